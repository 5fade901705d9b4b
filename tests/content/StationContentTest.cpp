// The station and lobby scenes as the game loads them: every component type, field and material
// they name exists, and they hold the places the match needs (spawn points, patrol points,
// hiding spots with triggers, task stations with unique ids, paired challenge stations).
#include "game/hiding/HidingRegistration.h"
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/nav/LevelMarker.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiSystem.h"
#include "game/tasks/TasksManager.h"
#include "game/tasks/TasksRegistration.h"
#include "game/runtime/scene/StationMotion.h"
#include "game/runtime/scene/SceneComponents.h"

using namespace engine;

namespace {

// One scene loaded into a world of its own, with what went wrong while loading kept for the tests.
// The log listener holds a pointer to this object, so it must stay where it was built; the tests
// keep it on the heap or as a local and never move it.
struct LoadedScene {
    std::unique_ptr<World> world;
    Scene* scene = nullptr;
    std::vector<std::string> problems;  // warnings and errors logged while loading

    explicit LoadedScene(const std::string& name) {
        WorldOptions o;
        o.logLevel = LogLevel::Off;
        world = std::make_unique<World>(o);
        // The listener goes in before anything is installed, so it also hears complaints from the
        // registrations. A line starting with "Material '" counts only if it names station.json;
        // any other line above Info counts whatever it says.
        world->Logger().OnLine.Add([this](LogLevel level, const std::string& line) {
            // Other material files belong to the renderer and the characters, not to the level.
            bool otherMaterialFile =
                line.rfind("Material '", 0) == 0 && line.find("station.json") == std::string::npos;
            if (level != LogLevel::Info && !otherMaterialFile) problems.push_back(line);
        });
        // All systems and component types are registered before the scene is loaded at the end,
        // because the scene file names those types and an unknown one could not be created.
        InstallPhysics(*world);
        InstallNavigation(*world).useCache = false;
        RegisterRenderTypes(*world);
        RegisterAnimTypes(world->Types());
        game::RegisterHidingTypes(*world);
        RegisterAudioTypes(*world);
        RegisterUiTypes(*world);
        game::RegisterTaskTypes(*world);
        SynthesizeGameClips(ClipLibrary::Of(*world));  // the doors name their sounds
        game::RegisterSceneComponents(*world);  // the doors, lamps and the creature's route
        scene = world->Scenes().LoadSceneNow(name);
    }
    std::vector<LevelMarker*> Markers(const char* kind) { return FindLevelMarkers(*world, kind); }
    GameObject* Find(const char* path) { return world->Find(path); }
};

// Keeps a failure message readable: only the first ten lines are given, however many were logged.
std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size() && i < 10; ++i)
        out += lines[i] + "\n";
    return out;
}

// The trigger BoxCollider a place's child "Trigger"/"Interact" must carry.
bool HasChildTrigger(GameObject& place, const char* child, int layer) {
    // A missing child or collider gives false instead of a crash, so one badly built place is
    // reported and the caller's loop goes on to the next.
    Transform* t = place.GetTransform().Find(child);
    if (!t) return false;
    auto* box = t->GetGameObject().GetComponent<BoxCollider>();
    return box && box->IsTrigger() && t->GetGameObject().Layer() == layer;
}

// The station is loaded once and shared by all tests of this suite, so a test that changes the
// world must put back what the others rely on. The pointer is cleared after the delete so that it
// never dangles.
struct Station : ::testing::Test {
    static inline LoadedScene* s = nullptr;
    static void SetUpTestSuite() { s = new LoadedScene("Station"); }
    static void TearDownTestSuite() {
        delete s;
        s = nullptr;
    }
};

TEST_F(Station, LoadsWithoutAWarning) {
    ASSERT_NE(s->scene, nullptr);
    EXPECT_TRUE(s->problems.empty()) << Join(s->problems);
    EXPECT_TRUE(GetNavigation(*s->world)->HasNavMesh());
}

TEST_F(Station, RoomsFitTheMovementRangeAndSpanAboutSixtyMetres) {
    GameObject* rooms = s->Find("Station/Rooms");
    ASSERT_NE(rooms, nullptr);
    EXPECT_GE(rooms->GetTransform().ChildCount(), 10u);
    // The box starts inside out, so the first collider sets both corners and later ones only widen
    // it. Without any collider the corners stay at 1e9 and the limit of 300 below fails.
    Vector3 lo{1e9f}, hi{-1e9f};
    for (auto* c : s->world->FindObjectsOfType<Collider>()) {
        Vector3 a, b;
        c->GetBounds(a, b);
        lo = glm::min(lo, a);
        hi = glm::max(hi, b);
    }
    for (float v : {lo.x, lo.z, hi.x, hi.z})
        EXPECT_LE(std::abs(v), 300.f);
    // The longer side of the plan is measured over all colliders in the scene, not only those
    // under Rooms, and height plays no part.
    float across = std::max(hi.x - lo.x, hi.z - lo.z);
    EXPECT_GT(across, 50.f);
    EXPECT_LT(across, 80.f);
}

TEST_F(Station, HasTheSpawnAndPatrolPlaces) {
    struct Need {
        const char* container;
        const char* kind;
        size_t least;
    } needs[] = {{"Station/SpawnPoints/Crewmate", "CrewmateSpawn", 12},
                 {"Station/SpawnPoints/Impostor", "ImpostorSpawn", 3},
                 {"Station/SpawnPoints/Monster", "MonsterSpawn", 3},
                 {"Station/PatrolPoints", "PatrolPoint", 20}};
    for (auto& n : needs) {
        SCOPED_TRACE(n.kind);
        GameObject* container = s->Find(n.container);
        ASSERT_NE(container, nullptr);
        EXPECT_GE(container->GetTransform().ChildCount(), n.least);
        // Markers are counted in the whole scene but children only in this container. With 12
        // children, a thirteenth marker placed elsewhere breaks the equality.
        EXPECT_EQ(s->Markers(n.kind).size(), container->GetTransform().ChildCount());
        // Spawn points are far enough apart that two capsules never start inside each other.
        auto markers = s->Markers(n.kind);
        // Starting j at i + 1 compares each pair once and never a marker with itself, whose
        // distance of 0 would fail.
        for (size_t i = 0; i < markers.size(); ++i)
            for (size_t j = i + 1; j < markers.size(); ++j)
                EXPECT_GT(glm::distance(markers[i]->GetTransform().Position(),
                                        markers[j]->GetTransform().Position()),
                          0.85f);
    }
}

TEST_F(Station, HidingSpotsAreLockersAndVentsWithTriggers) {
    auto spots = s->Markers("HidingSpot");
    EXPECT_GE(spots.size(), 8u);
    std::map<std::string, int> variants;
    std::set<std::uint32_t> ids;
    for (LevelMarker* m : spots) {
        SCOPED_TRACE(m->GetGameObject().Name());
        ++variants[m->_variant];
        EXPECT_NE(m->_id, 0u);
        // Inserting an id that is already in the set gives false, which is how a duplicate shows.
        EXPECT_TRUE(ids.insert(m->_id).second);
        EXPECT_TRUE(m->GetGameObject().CompareTag("HidingSpot"));
        EXPECT_TRUE(HasChildTrigger(m->GetGameObject(), "Trigger", s->world->Layers().NameToLayer("Hide")));
        EXPECT_NE(m->GetTransform().Find("TeleportPoint"), nullptr);
        Transform* occluder = m->GetTransform().Find("Occluder");
        ASSERT_NE(occluder, nullptr);
        // The occluder must be there but switched off in the freshly loaded scene.
        EXPECT_FALSE(occluder->GetGameObject().ActiveSelf());
    }
    // Looking up a missing variant adds it with a count of 0, so the size alone could not show
    // that vents are missing; these two checks do. The size check then catches a third, unexpected
    // variant.
    EXPECT_GE(variants["Locker"], 1);
    EXPECT_GE(variants["Vent"], 1);
    EXPECT_EQ(variants.size(), 2u);
}

TEST_F(Station, TaskStationsHaveUniqueNonZeroIdsAndChallengesArePaired) {
    auto tasks = s->Markers("Task");
    auto challenges = s->Markers("ChallengeTask");
    EXPECT_GE(tasks.size(), 16u);
    EXPECT_EQ(challenges.size(), 4u);  // two challenge stations, each with its pair
    // One set serves both lists, so a challenge station may not reuse the id of an ordinary task
    // either.
    std::set<std::uint32_t> ids;
    std::set<std::string> names;
    const int taskLayer = s->world->Layers().NameToLayer("Task");
    for (auto* list : {&tasks, &challenges})
        for (LevelMarker* m : *list) {
            SCOPED_TRACE(m->GetGameObject().Name());
            EXPECT_NE(m->_id, 0u);
            EXPECT_TRUE(ids.insert(m->_id).second) << "id " << m->_id << " is used twice";
            EXPECT_FALSE(m->_variant.empty());
            EXPECT_FALSE(m->_label.empty());
            EXPECT_TRUE(m->GetGameObject().CompareTag("TaskStation"));
            EXPECT_TRUE(HasChildTrigger(m->GetGameObject(), "Interact", taskLayer));
            EXPECT_NE(m->GetTransform().Find("CameraPoint"), nullptr);
            names.insert(m->GetGameObject().Name());
        }
    for (LevelMarker* m : challenges) {
        SCOPED_TRACE(m->GetGameObject().Name());
        // The asserts stop the test here, as the lines below follow the pair and would otherwise
        // go through a null pointer.
        ASSERT_TRUE(m->_pair);
        auto* pair = m->_pair->GetComponent<LevelMarker>();
        ASSERT_NE(pair, nullptr);
        EXPECT_EQ(pair->_kind, "ChallengeTask");
        EXPECT_EQ(pair->_pair.Get(), &m->GetGameObject());  // pairs point at each other
        // Climbing from the pair to its root and finding Rooms there shows that it stands in the
        // station's own hierarchy.
        EXPECT_NE(pair->GetGameObject().GetTransform().Root().Find("Rooms"), nullptr);
    }
    // An ordinary task must not carry a pair, which only challenge stations use.
    for (LevelMarker* m : tasks)
        EXPECT_FALSE(m->_pair);
}

// A station's or hiding spot's front (where a player stands to use it) is clear of every wall:
// a plan that hangs a console in a doorway or against a bay's opening leaves its front in a wall.
TEST_F(Station, NoStationOrHidingSpotFrontIsInsideAWall) {
    const int walls = s->world->Layers().NameToLayer("Walls");
    // The lower and upper corner of each solid wall. Triggers on the same layer are left out,
    // since they block nobody.
    std::vector<std::pair<Vector3, Vector3>> wallBoxes;
    for (auto* c : s->world->FindObjectsOfType<Collider>())
        if (c->GetGameObject().Layer() == walls && !c->IsTrigger()) {
            Vector3 a, b;
            c->GetBounds(a, b);
            wallBoxes.emplace_back(a, b);
        }
    // With no walls collected, the overlap checks below would pass without testing anything.
    ASSERT_GT(wallBoxes.size(), 50u);
    int looked = 0;
    for (const char* kind : {"Task", "FollowUpTask", "ChallengeTask", "HidingSpot"})
        for (LevelMarker* m : s->Markers(kind)) {
            // Hiding spots name their front child differently from the task stations, so the kind
            // decides which one is measured.
            Transform* front = m->GetTransform().Find(std::string(kind) == "HidingSpot" ? "Trigger" : "Interact");
            ASSERT_NE(front, nullptr) << m->GetGameObject().Name();
            Vector3 a, b;
            front->GetGameObject().GetComponent<BoxCollider>()->GetBounds(a, b);
            ++looked;
            for (auto& [lo, hi] : wallBoxes) {
                // Two boxes overlap only if they do so on all three axes. Across the floor 2 cm of
                // overlap is forgiven, so a front may touch its wall: one starting at x 1.00
                // passes beside a wall ending at 1.01 (1.00 < 0.99 is false) but fails at 1.05
                // (1.00 < 1.03).
                bool inside = a.x < hi.x - 0.02f && b.x > lo.x + 0.02f && a.z < hi.z - 0.02f && b.z > lo.z + 0.02f &&
                              a.y < hi.y && b.y > lo.y;
                EXPECT_FALSE(inside) << m->GetGameObject().Name() << " stands in a wall";
            }
        }
    // Guards against a pass with too few markers found, as an empty list would skip every overlap
    // check.
    EXPECT_GT(looked, 30);
}

TEST_F(Station, HasGhostlyObjectsWithColliders) {
    auto ghostly = s->world->FindGameObjectsWithTag("Ghostly");
    EXPECT_GE(ghostly.size(), 2u);
    for (GameObject* g : ghostly)
        EXPECT_NE(g->GetComponent<Collider>(), nullptr) << g->Name();
}

// The low setting leaves out the renderers marked as detail: only decoration of the rooms and
// corridors, never something a player collides with, hides in, works at or walks through.
TEST_F(Station, OnlyDecorationIsLeftOutAtTheLowSetting) {
    std::vector<MeshRenderer*> renderers;
    s->Find("Station")->GetComponentsInChildren(renderers, true);
    std::map<std::string, int> detailsIn;
    for (MeshRenderer* r : renderers) {
        if (!r->_detail) continue;
        GameObject& go = r->GetGameObject();
        EXPECT_EQ(go.GetComponent<Collider>(), nullptr) << go.Name() << " is solid";
        // Climbs until the parent is the root, which leaves the object directly below it: from
        // Station/Rooms/Bay/Crate the walk goes over Bay and stops at Rooms.
        Transform* top = &go.GetTransform();
        while (top->Parent() && top->Parent()->Parent()) top = top->Parent();
        ++detailsIn[top->GetGameObject().Name()];
    }
    // Both places must have some detail, or the loop below would pass on a station with nothing
    // marked.
    EXPECT_GT(detailsIn["Rooms"], 0);
    EXPECT_GT(detailsIn["Corridors"], 0);
    for (auto& [place, n] : detailsIn)
        EXPECT_TRUE(place == "Rooms" || place == "Corridors") << n << " detail renderers in " << place;
}

// The station in motion: its wall fans turn, and a sabotage (the tasks manager's locked event, as
// the scene wires it) sets the alarm lamps flashing in every room until the tasks unlock.
TEST_F(Station, FansTurnAndASabotageFlashesTheAlarmUntilRepaired) {
    World& world = *s->world;
    World::Scope scope(world);
    std::vector<game::Spinner*> fans = world.FindObjectsOfType<game::Spinner>();
    EXPECT_GE(fans.size(), 4u);
    std::vector<Quaternion> before;
    // Rotations are stored in the order of the fans, and the later comparison pairs them by index,
    // so the list is fetched once and reused.
    for (auto* f : fans) before.push_back(f->GetTransform().LocalRotation());
    GameObject* alarmObject = s->Find("Station/Alarm");
    ASSERT_NE(alarmObject, nullptr);
    auto* alarm = alarmObject->GetComponent<game::AlarmLights>();
    ASSERT_NE(alarm, nullptr);
    // Counts the active direct children of the alarm object; an active flag adds 1 and an inactive
    // one 0.
    auto lampsShown = [&] {
        size_t shown = 0;
        Transform& t = alarmObject->GetTransform();
        for (size_t i = 0; i < t.ChildCount(); ++i) shown += t.GetChild(i)->GetGameObject().ActiveSelf();
        return shown;
    };
    // Ten frames of a sixtieth make a sixth of a second, in which each fan must visibly turn.
    for (int i = 0; i < 10; ++i) world.Frame(1.f / 60.f);
    // The dot product of two unit quaternions is the cosine of half the angle between them, and
    // its sign is dropped because q and -q are the same rotation. A difference above 1e-4 means a
    // turn of more than about 1.6 degrees.
    for (size_t i = 0; i < fans.size(); ++i)
        EXPECT_GT(1.f - std::abs(glm::dot(before[i], fans[i]->GetTransform().LocalRotation())), 1e-4f)
            << fans[i]->GetGameObject().Name() << " did not turn";
    EXPECT_EQ(lampsShown(), 0u) << "no alarm before a sabotage";

    auto* tasks = world.FindObjectOfType<game::TasksManager>();
    ASSERT_NE(tasks, nullptr);
    // Raising the event directly tests the wiring from the tasks manager to the alarm, without
    // playing a sabotage.
    tasks->_onTasksLocked.Invoke();
    // No frame runs between the event and these checks, so alarm, lamps and siren must all start
    // within the Invoke call.
    EXPECT_TRUE(alarm->Running());
    EXPECT_GE(lampsShown(), 2u * 11u) << "a lamp and a red wash in every room";
    auto* siren = alarmObject->GetComponent<AudioSource>();
    ASSERT_NE(siren, nullptr);
    EXPECT_TRUE(siren->IsPlaying());
    float brightest = 0.f;
    // The pulse rises and falls, so its peak over one second is checked and not its value at a
    // chosen frame.
    for (int i = 0; i < 60; ++i) {
        world.Frame(1.f / 60.f);
        brightest = std::max(brightest, alarm->Pulse());
    }
    EXPECT_GT(brightest, 0.9f);
    tasks->_onTasksUnlocked.Invoke();
    EXPECT_FALSE(alarm->Running());
    EXPECT_EQ(lampsShown(), 0u);
    EXPECT_FALSE(siren->IsPlaying());
    // An impostor's sabotage locks one station by its index.
    tasks->_onTasksLockedSpecific.Invoke(std::uint8_t{3});
    EXPECT_TRUE(alarm->Running());
    // Also leaves the shared station without a running alarm.
    tasks->_onTasksUnlocked.Invoke();
    EXPECT_FALSE(alarm->Running());
}

TEST(Lobby, LoadsWithSpawnPointsForAFullRoom) {
    // The lobby gets a world of its own that ends with this test, apart from the shared station.
    LoadedScene lobby("Lobby");
    ASSERT_NE(lobby.scene, nullptr);
    EXPECT_TRUE(lobby.problems.empty()) << Join(lobby.problems);
    EXPECT_GE(lobby.Markers("CrewmateSpawn").size(), 12u);
    EXPECT_GE(lobby.Markers("PatrolPoint").size(), 4u);
    EXPECT_TRUE(GetNavigation(*lobby.world)->HasNavMesh());
}

TEST(ContentFiles, LayersNameTheLayersTheLevelUses) {
    WorldOptions o;
    o.logLevel = LogLevel::Off;
    World world(o);
    // No scene is loaded here: the names must be known to a bare world. A level that asks for a
    // layer by name depends on each of them.
    for (const char* name : {"Default", "Ground", "Walls", "Player", "Trigger", "Hide", "Task", "Background"})
        EXPECT_GE(world.Layers().NameToLayer(name), 0) << name;
    EXPECT_EQ(world.Layers().NameToLayer("Default"), 0);
    // These numbers are fixed as well as the names, so reordering the layers fails here even when
    // every name still exists.
    EXPECT_EQ(world.Layers().NameToLayer("Background"), 28);  // the monster camera's far layer
    EXPECT_EQ(world.Layers().NameToLayer("Invisible"), 4);    // the invisibility layer of the settings
}

}  // namespace
