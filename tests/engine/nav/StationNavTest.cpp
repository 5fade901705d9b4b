// Navigation on the real station level: the navmesh is built from its collision geometry when
// the scene loads, every room reaches every other, the sealed corridor really is sealed, the
// marked places stand on the navmesh, and the cache is used on the next load.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/nav/LevelMarker.h"
#include "engine/nav/NavMeshAgent.h"
#include "tests/engine/nav/StationLevel.h"

using namespace engine;

namespace {

struct StationNav : ::testing::Test {
    static inline navtest::StationWorld* station = nullptr;
    static void SetUpTestSuite() { station = new navtest::StationWorld(); }
    static void TearDownTestSuite() {
        delete station;
        station = nullptr;
    }
};

TEST_F(StationNav, NavMeshIsBuiltWhenTheLevelLoads) {
    ASSERT_NE(station->scene, nullptr);
    EXPECT_TRUE(station->nav->HasNavMesh());
    EXPECT_EQ(station->nav->LastBuildSource(), Navigation::BuildSource::Built);
    EXPECT_GT(station->nav->Mesh().PolygonCount(), 50);
}

TEST_F(StationNav, EveryRoomReachesEveryOtherRoom) {
    auto rooms = station->RoomCentres();
    ASSERT_GE(rooms.size(), 10u);
    NavMeshPath path;
    for (size_t a = 0; a < rooms.size(); ++a)
        for (size_t b = 0; b < rooms.size(); ++b) {
            if (a == b) continue;
            SCOPED_TRACE(rooms[a].first + " -> " + rooms[b].first);
            ASSERT_TRUE(station->nav->CalculatePath(rooms[a].second, rooms[b].second, kAllNavAreas, path));
            EXPECT_EQ(path.Status(), NavMeshPathStatus::PathComplete);
            EXPECT_LT(glm::distance(path.Corner(path.CornerCount() - 1), rooms[b].second), 0.3f);
            // Never shorter than the straight line: it went round walls, not through them.
            EXPECT_GE(path.Length() + 0.01f, glm::distance(rooms[a].second, rooms[b].second));
        }
}

TEST_F(StationNav, SealedCorridorMakesTheWalkGoRound) {
    GameObject* bulkhead = station->world->Find("Station/Ghostly/SealedBulkhead");
    ASSERT_NE(bulkhead, nullptr);
    EXPECT_TRUE(bulkhead->CompareTag("Ghostly"));
    const Vector3 hatch = bulkhead->GetTransform().Position();
    const float halfWidth = bulkhead->GetTransform().LocalScale().z / 2.f;
    Vector3 pump = station->world->Find("Station/Rooms/PumpRoom")->GetTransform().Position();
    Vector3 cargo = station->world->Find("Station/Rooms/CargoBay")->GetTransform().Position();
    NavMeshPath path;
    ASSERT_TRUE(station->nav->CalculatePath(pump, cargo, kAllNavAreas, path));
    EXPECT_EQ(path.Status(), NavMeshPathStatus::PathComplete);
    // No leg of the walk crosses the hatch's plane inside the corridor it seals.
    for (int i = 0; i + 1 < path.CornerCount(); ++i) {
        Vector3 a = path.Corner(i), b = path.Corner(i + 1);
        if ((a.x - hatch.x) * (b.x - hatch.x) >= 0.f) continue;
        float t = (hatch.x - a.x) / (b.x - a.x);
        float z = a.z + t * (b.z - a.z);
        EXPECT_GT(std::abs(z - hatch.z), halfWidth) << "leg " << i << " goes through the sealed hatch";
    }
    EXPECT_GT(path.Length(), 1.3f * glm::distance(pump, cargo));
}

TEST_F(StationNav, EveryMarkedPlaceIsReachableFromTheAtrium) {
    // As the bots plan: both ends snapped to the navmesh (start within 1 m, target within 1, 3
    // or 6 m), then a path that must be complete. Spawn and patrol points stand on the navmesh.
    auto snap = [&](const Vector3& p, std::initializer_list<float> radii, bool& found) {
        NavMeshHit hit;
        for (float r : radii)
            if (station->nav->SamplePosition(p, hit, r, kAllNavAreas)) {
                found = true;
                return hit.position;
            }
        found = false;
        return p;
    };
    bool found = false;
    Vector3 atrium =
        snap(station->world->Find("Station/Rooms/Atrium")->GetTransform().Position(), {1.f}, found);
    ASSERT_TRUE(found);
    NavMeshPath path;
    for (const char* kind : {"CrewmateSpawn", "ImpostorSpawn", "MonsterSpawn", "PatrolPoint", "HidingSpot",
                             "Task", "ChallengeTask"}) {
        const std::string k = kind;
        const bool standsOnMesh = k.find("Spawn") != std::string::npos || k == "PatrolPoint";
        auto markers = FindLevelMarkers(*station->world, kind);
        ASSERT_FALSE(markers.empty()) << kind;
        for (LevelMarker* m : markers) {
            SCOPED_TRACE(k + " " + m->GetGameObject().Name());
            Vector3 target = snap(
                m->GetTransform().Position(),
                standsOnMesh ? std::initializer_list<float>{0.5f} : std::initializer_list<float>{1.f, 3.f},
                found);
            ASSERT_TRUE(found);
            station->nav->CalculatePath(atrium, target, kAllNavAreas, path);
            EXPECT_EQ(path.Status(), NavMeshPathStatus::PathComplete);
        }
    }
}

TEST_F(StationNav, FurnitureIsOffTheNavMeshAndDoorwaysAreOnIt) {
    // Paths must not lead into a locker or through a console; the corridor doors, which open
    // for whoever walks up, must not cut the station apart.
    struct Case {
        const char* container;
        const char* child;  // the part whose floor is looked at
        bool walkable;
        float radius;
    };
    for (const Case& c : {Case{"Station/HidingSpots", "TeleportPoint", false, 0.3f},
                          Case{"Station/TaskStations", "Console", false, 0.3f},
                          Case{"Station/Doors", "", true, 0.5f}}) {
        GameObject* container = station->world->Find(c.container);
        ASSERT_NE(container, nullptr) << c.container;
        int looked = 0;
        for (Transform* item : container->GetTransform().Children()) {
            Transform* part = item;
            if (*c.child) {
                part = nullptr;
                for (Transform* kid : item->Children())
                    if (kid->GetGameObject().Name() == c.child) part = kid;
            }
            // Vents have no floor to stand on inside; only lockers are looked at.
            if (!part || (*c.child == 'T' && item->GetGameObject().Name().rfind("Locker", 0) != 0)) continue;
            ++looked;
            Vector3 floor = part->Position();
            floor.y = 0.f;
            NavMeshHit hit;
            EXPECT_EQ(station->nav->SamplePosition(floor, hit, c.radius, kAllNavAreas), c.walkable)
                << item->GetGameObject().Name();
        }
        EXPECT_GT(looked, 3) << c.container;
    }
}

TEST_F(StationNav, AgentWalksFromTheAtriumToTheObservatory) {
    World& world = *station->world;
    GameObject* g = world.CreateObject("Monster");
    g->GetTransform().SetPosition(world.Find("Station/Rooms/Atrium")->GetTransform().Position());
    auto* agent = g->AddComponent<NavMeshAgent>();
    agent->SetSpeed(6.f);
    Vector3 target = world.Find("Station/Rooms/Observatory")->GetTransform().Position();
    ASSERT_TRUE(agent->SetDestination(target));
    for (int i = 0; i < 50 * 30 && !agent->HasArrived(); ++i)
        world.Frame(0.02f);
    EXPECT_TRUE(agent->HasArrived());
    EXPECT_LT(glm::distance(g->GetTransform().Position(), target), 0.2f);
    world.DestroyImmediate(g);
}

TEST(StationNavCache, SecondLoadUsesTheCacheAndAChangedLevelRebuilds) {
    std::string dir = (std::filesystem::temp_directory_path() / "crewfall-station-navcache").string();
    std::filesystem::remove_all(dir);
    std::uint64_t firstKey = 0;
    {
        navtest::StationWorld first(dir);
        ASSERT_TRUE(first.nav->HasNavMesh());
        EXPECT_EQ(first.nav->LastBuildSource(), Navigation::BuildSource::Built);
        firstKey = first.nav->CurrentKey();
    }
    {
        navtest::StationWorld second(dir);
        EXPECT_EQ(second.nav->LastBuildSource(), Navigation::BuildSource::Cache);
        EXPECT_EQ(second.nav->CurrentKey(), firstKey);

        // A crate pushed into the atrium changes the static geometry.
        GameObject* crate = second.world->CreateObject("Crate");
        crate->GetTransform().SetPosition({3.f, 0.5f, 0.f});
        crate->AddComponent<BoxCollider>();
        ASSERT_TRUE(second.nav->BuildFromPhysics());
        EXPECT_EQ(second.nav->LastBuildSource(), Navigation::BuildSource::Built);
        EXPECT_NE(second.nav->CurrentKey(), firstKey);
        NavMeshHit hit;
        ASSERT_TRUE(second.nav->SamplePosition({3.f, 0.f, 0.f}, hit, 2.f, kAllNavAreas));
        EXPECT_GT(glm::distance(Vector3(hit.position.x, 0.f, hit.position.z), Vector3(3.f, 0.f, 0.f)), 0.5f);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

TEST(StationNavSceneChange, LeavingTheLevelEmptiesTheNavMeshAndComingBackRestoresIt) {
    navtest::StationWorld s;
    ASSERT_TRUE(s.nav->HasNavMesh());
    s.world->Scenes().RegisterScene("Menu", [](Scene&) {});
    s.world->Scenes().LoadSceneNow("Menu");
    EXPECT_FALSE(s.nav->HasNavMesh());
    NavMeshPath path;
    EXPECT_FALSE(s.nav->CalculatePath({0.f, 0.f, 0.f}, {9.f, 0.f, 20.f}, kAllNavAreas, path));
    EXPECT_EQ(path.Status(), NavMeshPathStatus::PathInvalid);
    s.world->Scenes().LoadSceneNow("Station");
    EXPECT_TRUE(s.nav->HasNavMesh());
    EXPECT_TRUE(s.nav->CalculatePath({0.f, 0.f, 0.f}, {9.f, 0.f, 20.f}, kAllNavAreas, path));
}

}  // namespace
