// Navmesh building and queries on a small two-room level: complete, partial and invalid paths,
// the corner buffer, nearest points, and the navmesh cache on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core/World.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/Navigation.h"
#include "tests/engine/nav/NavTestLevels.h"

using namespace engine;

namespace {

// A world whose saves and caches live in a fresh temporary folder.
struct TempWorld {
    std::string dir;
    std::unique_ptr<World> world;
    explicit TempWorld(const std::string& tag) {
        // The seed can be the same for every case in a run, so the tag is what keeps two cases
        // apart. Use a different tag for each.
        dir = (std::filesystem::temp_directory_path() /
               ("crewfall-nav-" + tag + "-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed())))
                  .string();
        // A run that was cut short may have left this folder behind, and an old cache file in it
        // would turn an expected build into a cache hit.
        std::filesystem::remove_all(dir);
        Restart();
    }
    ~TempWorld() {
        // The world goes first because it saves its preferences when it ends, which would write
        // into the folder after its removal.
        world.reset();
        std::filesystem::remove_all(dir);
    }
    // A new world on the same folders, as after a restart of the game.
    void Restart() {
        // Ended before the new world is made. Assigning alone would construct the new one while
        // the old one still exists, and the old one's last save would come after the new one had
        // started.
        world.reset();
        WorldOptions o;
        o.dataDir = dir + "/data";
        o.configDir = dir + "/config";
        o.logLevel = LogLevel::Error;
        world = std::make_unique<World>(o);
    }
};

struct TwoRoomNav : ::testing::Test {
    NavMesh mesh;
    void SetUp() override {
        navtest::Triangles t = navtest::TwoRooms();
        std::vector<unsigned char> data;
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so no query is made on a mesh
        // that was not built.
        ASSERT_TRUE(BuildNavMeshData(t.vertices, t.indices, NavBuildSettings{}, data, error)) << error;
        ASSERT_TRUE(mesh.Load(data, error)) << error;
    }
};

TEST_F(TwoRoomNav, PathThroughTheDoorIsComplete) {
    NavMeshPath path;
    ASSERT_TRUE(mesh.CalculatePath({-5.f, 0.f, -3.f}, {5.f, 0.f, -3.f}, kAllNavAreas, path));
    EXPECT_EQ(path.Status(), NavMeshPathStatus::PathComplete);
    // A start, at least one bend and an end make three.
    ASSERT_GE(path.CornerCount(), 3);  // it must bend through the door, not cross the wall
    EXPECT_NEAR(path.Corner(0).x, -5.f, 0.25f);
    EXPECT_NEAR(path.Corner(path.CornerCount() - 1).x, 5.f, 0.25f);
    // Without this flag the loop would also pass if no corner lay near the wall at all.
    bool throughDoor = false;
    for (int i = 0; i < path.CornerCount(); ++i) {
        const Vector3& c = path.Corner(i);
        if (std::abs(c.x) < 1.f) {
            EXPECT_GT(c.z, 2.f);
            EXPECT_LT(c.z, 4.f);
            throughDoor = true;
        }
    }
    EXPECT_TRUE(throughDoor);
    // The straight line is 10 long. Going by z = 2 at the wall takes about 7.07 on each side, some
    // 14.1 in all, so a bound of 12 tells the detour from a path through the wall.
    EXPECT_GT(path.Length(), 10.f + 2.f);
}

TEST_F(TwoRoomNav, UnreachableTargetGivesPartialAndOffMeshGivesInvalid) {
    NavMeshPath path;
    // The top of the platform is walkable but nothing climbs to it.
    mesh.CalculatePath({-5.f, 0.f, 0.f}, {8.f, 3.f, -3.f}, kAllNavAreas, path);
    EXPECT_EQ(path.Status(), NavMeshPathStatus::PathPartial);
    // A partial path still carries corners, unlike the invalid ones below.
    EXPECT_GT(path.CornerCount(), 0);

    struct Case {
        Vector3 start, target;
    } invalid[] = {{{-5.f, 0.f, 0.f}, {40.f, 0.f, 0.f}},   // target far off the level
                   {{-5.f, 20.f, 0.f}, {5.f, 0.f, 0.f}}};  // start high above it
    for (auto& c : invalid) {
        EXPECT_FALSE(mesh.CalculatePath(c.start, c.target, kAllNavAreas, path));
        EXPECT_EQ(path.Status(), NavMeshPathStatus::PathInvalid);
        // The same path object held corners from the partial result, so this also shows that a
        // failed query clears them.
        EXPECT_EQ(path.CornerCount(), 0);
    }
    // No area in the mask: nothing to walk on.
    EXPECT_FALSE(mesh.CalculatePath({-5.f, 0.f, 0.f}, {-4.f, 0.f, 0.f}, 0, path));
}

TEST_F(TwoRoomNav, SmallCornerBufferIsReportedAndNeverOverrun) {
    Vector3 buffer[3] = {};
    Vector3 guard{123.f};
    NavMeshPathStatus status;
    // The route needs at least three corners but only two may be written, although the array has
    // three slots. The untouched third slot shows that the limit is kept.
    int n = mesh.CalculatePath({-5.f, 0.f, -3.f}, {5.f, 0.f, -3.f}, kAllNavAreas, buffer, 2, status);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(status, NavMeshPathStatus::PathPartial);
    EXPECT_EQ(buffer[2], Vector3(0.f));
    EXPECT_EQ(guard, Vector3(123.f));

    NavMeshPath tiny(2);
    mesh.CalculatePath({-5.f, 0.f, -3.f}, {5.f, 0.f, -3.f}, kAllNavAreas, tiny);
    // The status alone cannot tell a full buffer from a target that cannot be reached, as both
    // give PathPartial; this flag can.
    EXPECT_TRUE(tiny.BufferTooSmall());
    EXPECT_EQ(tiny.Status(), NavMeshPathStatus::PathPartial);
}

TEST_F(TwoRoomNav, SamplePositionFindsTheNearestPointWithinTheRadius) {
    NavMeshHit hit;
    // The query point is 1 above the floor and the radius is 2, so the floor is found at a
    // distance of about 1. The tolerances allow for a mesh that follows the floor only roughly.
    ASSERT_TRUE(mesh.SamplePosition({-5.f, 1.f, 0.f}, hit, 2.f, kAllNavAreas));
    EXPECT_NEAR(hit.position.y, 0.f, 0.2f);
    EXPECT_NEAR(hit.position.x, -5.f, 0.1f);
    EXPECT_NEAR(hit.distance, 1.f, 0.2f);
    // Inside the wall the nearest walkable point is beside it, kept clear by the agent radius.
    ASSERT_TRUE(mesh.SamplePosition({0.f, 0.f, -2.f}, hit, 1.f, kAllNavAreas));
    // The query sits at x = 0, so the nearest point may be on either side; the absolute value
    // accepts both, from 0.45 outwards.
    EXPECT_GE(std::abs(hit.position.x), 0.15f + 0.3f);
    // Now the point is 3 above the floor, beyond the radius of 2.
    EXPECT_FALSE(mesh.SamplePosition({-5.f, 3.f, 0.f}, hit, 2.f, kAllNavAreas));
    // The hit was filled by the successful query before, so a miss has to reset it.
    EXPECT_FALSE(hit.hit);
    // A radius of 0 finds nothing, even for a point at floor height.
    EXPECT_FALSE(mesh.SamplePosition({-5.f, 0.f, 0.f}, hit, 0.f, kAllNavAreas));
}

TEST(NavBuild, RejectsBadGeometry) {
    std::vector<unsigned char> data;
    std::string error;
    EXPECT_FALSE(BuildNavMeshData({}, {}, NavBuildSettings{}, data, error));
    // Three vertices allow indices 0 to 2, so 7 must be refused before it is used to read a
    // vertex.
    EXPECT_FALSE(
        BuildNavMeshData({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 7}, NavBuildSettings{}, data, error));
    EXPECT_NE(error.find("out of range"), std::string::npos);
    NavMesh mesh;
    EXPECT_FALSE(mesh.Load({1, 2, 3, 4}, error));
    EXPECT_FALSE(mesh.IsLoaded());
}

TEST(NavCache, ReusedWhenGeometryIsUnchangedAndRebuiltWhenItChanges) {
    TempWorld t("cache");
    navtest::Triangles level = navtest::TwoRooms();
    {
        // The reference belongs to this world, so it stays in a block that ends before Restart
        // destroys the world.
        Navigation& nav = InstallNavigation(*t.world);
        ASSERT_TRUE(nav.BuildFromTriangles(level.vertices, level.indices, 42));
        EXPECT_EQ(nav.LastBuildSource(), Navigation::BuildSource::Built);
        EXPECT_TRUE(std::filesystem::exists(nav.Cache().PathFor(nav.CurrentKey())));
        // A search from the back limited to position 0 gives 0 only if the folder begins with the
        // cache path.
        EXPECT_EQ(nav.Cache().Folder().rfind(t.world->GetPaths().cachePath, 0), 0u);
    }
    t.Restart();
    Navigation& nav = InstallNavigation(*t.world);
    ASSERT_TRUE(nav.BuildFromTriangles(level.vertices, level.indices, 42));
    // The new world has nothing in memory, so the mesh can only have come from the file written
    // before the restart.
    EXPECT_EQ(nav.LastBuildSource(), Navigation::BuildSource::Cache);
    NavMeshPath path;
    // A mesh read from the cache must answer queries like one just built.
    EXPECT_TRUE(nav.CalculatePath({-5.f, 0.f, -3.f}, {5.f, 0.f, -3.f}, kAllNavAreas, path));
    EXPECT_EQ(path.Status(), NavMeshPathStatus::PathComplete);

    // Moved geometry hashes differently: a new build and a second cache file.
    const std::uint64_t oldKey = nav.CurrentKey();
    level.AddBox({-5.f, 0.5f, 0.f}, {1.f, 1.f, 1.f});
    ASSERT_TRUE(nav.BuildFromTriangles(level.vertices, level.indices, 43));
    EXPECT_EQ(nav.LastBuildSource(), Navigation::BuildSource::Built);
    EXPECT_NE(nav.CurrentKey(), oldKey);
    EXPECT_TRUE(std::filesystem::exists(nav.Cache().PathFor(nav.CurrentKey())));

    // Other build settings never take the old file either.
    nav.settings.agentRadius = 0.6f;
    // Triangles and last argument are those of the build before, for which a file exists, so the
    // agent radius alone has to force the new build.
    ASSERT_TRUE(nav.BuildFromTriangles(level.vertices, level.indices, 43));
    EXPECT_EQ(nav.LastBuildSource(), Navigation::BuildSource::Built);
}

TEST(NavCache, DamagedFileIsRebuiltWithAWarning) {
    TempWorld t("corrupt");
    navtest::Triangles level = navtest::TwoRooms();
    std::string path;
    {
        Navigation& nav = InstallNavigation(*t.world);
        ASSERT_TRUE(nav.BuildFromTriangles(level.vertices, level.indices, 7));
        path = nav.Cache().PathFor(nav.CurrentKey());
    }
    // Measured while the file is whole; the damages take their offsets from it and the last check
    // compares against it.
    const auto size = std::filesystem::file_size(path);
    struct Damage {
        const char* what;
        std::function<void()> apply;
    } damages[] = {
        {"flipped byte",
         [&] {
             std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
             f.seekg(static_cast<std::streamoff>(size / 2));
             char c = static_cast<char>(f.get());
             // A file stream needs a seek between reading and writing, and the read moved the
             // position one byte on. Inverting the bits guarantees a different value whatever the
             // byte was.
             f.seekp(static_cast<std::streamoff>(size / 2));
             f.put(static_cast<char>(~c));
         }},
        {"truncated", [&] { std::filesystem::resize_file(path, size / 3); }},
        {"garbage", [&] { std::ofstream(path, std::ios::binary) << "not a navmesh"; }},
    };
    // Each damage starts from a whole file because the rebuild in the round before has replaced
    // the damaged one.
    for (auto& d : damages) {
        SCOPED_TRACE(d.what);
        d.apply();
        t.Restart();
        std::vector<std::string> warnings;
        // Added before navigation is installed, so no warning from the load is missed. Warnings
        // arrive here although the world's log level is Error.
        t.world->Logger().OnLine.Add([&](LogLevel level, const std::string& line) {
            if (level == LogLevel::Warning) warnings.push_back(line);
        });
        Navigation& nav = InstallNavigation(*t.world);
        // A damaged cache is no failure to the caller: the build still succeeds, from the
        // triangles.
        ASSERT_TRUE(nav.BuildFromTriangles(level.vertices, level.indices, 7));
        EXPECT_EQ(nav.LastBuildSource(), Navigation::BuildSource::Built);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("ignoring the cached navmesh"), std::string::npos);
        EXPECT_EQ(std::filesystem::file_size(path), size);  // written again whole
    }
}

}  // namespace
