// Navigation agents on the two-room level: walking to a destination and arriving, stopping
// distance, stopping and resuming, warping, and leaving the crowd when disabled.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/Navigation.h"
#include "tests/engine/nav/NavTestLevels.h"

using namespace engine;

namespace {

// Each test gets a new world with a navmesh built from the two-room triangles. There are no
// colliders behind it, so agents walk on the navmesh alone, and a test moves time forward by
// running frames through RunUntil.
struct AgentFixture : ::testing::Test {
    World world{[] {
        WorldOptions o;
        o.logLevel = LogLevel::Error;
        return o;
    }()};
    Navigation* nav = nullptr;

    void SetUp() override {
        nav = &InstallNavigation(world);
        // With the cache off, the navmesh comes from the triangles below in every test, and no
        // file from another run can stand in for it.
        nav->useCache = false;
        world.Scenes().RegisterScene("Level", [](Scene&) {});
        // The scene is loaded before the build because changing scene can empty the navmesh, which
        // would throw away one built earlier.
        world.Scenes().LoadSceneNow("Level");
        navtest::Triangles t = navtest::TwoRooms();
        ASSERT_TRUE(nav->BuildFromTriangles(t.vertices, t.indices, 0));
    }
    NavMeshAgent* Spawn(const Vector3& at) {
        GameObject* g = world.CreateObject("Walker");
        g->GetTransform().SetPosition(at);
        return g->AddComponent<NavMeshAgent>();
    }
    // Steps frames of 1/50 s until `done` or `seconds` pass; returns the seconds it took.
    template <class Pred>
    float RunUntil(Pred done, float seconds) {
        // Counts simulated seconds, not real ones. The condition is tested before each frame, so
        // one that already holds returns 0 without a frame, and one that is always false simply
        // lets the given time pass.
        float t = 0.f;
        while (t < seconds && !done()) {
            world.Frame(0.02f);
            t += 0.02f;
        }
        return t;
    }
};

TEST_F(AgentFixture, WalksThroughTheDoorAndArrives) {
    NavMeshAgent* agent = Spawn({-5.f, 0.f, -3.f});
    ASSERT_TRUE(agent->IsOnNavMesh());
    const Vector3 target{5.f, 0.f, -3.f};
    ASSERT_TRUE(agent->SetDestination(target));
    EXPECT_TRUE(agent->HasPath());
    EXPECT_FALSE(agent->HasArrived());
    float took = RunUntil([&] { return agent->HasArrived(); }, 20.f);
    ASSERT_TRUE(agent->HasArrived()) << "still " << agent->RemainingDistance() << " m away";
    Vector3 p = agent->GetTransform().Position();
    EXPECT_NEAR(p.x, target.x, 0.1f);
    EXPECT_NEAR(p.z, target.z, 0.1f);
    EXPECT_EQ(agent->PathStatus(), NavMeshPathStatus::PathComplete);
    EXPECT_LT(agent->RemainingDistance(), 0.1f);
    // The way round through the door is about 16 m at 3.5 m/s.
    EXPECT_GT(took, 12.f / agent->Speed());
    // Arrived agents stand still.
    RunUntil([] { return false; }, 0.5f);
    EXPECT_LT(glm::distance(agent->GetTransform().Position(), p), 0.05f);
    // It faces the way it last walked: from the door towards +x and -z.
    Vector3 facing = agent->GetTransform().Forward();
    // From the door's middle at (0, 3) to the target at (5, -3) the direction is (5, -6), or about
    // (0.64, -0.77) once normalised, so both bounds leave room for the turn at the corner.
    EXPECT_GT(facing.x, 0.3f);
    EXPECT_LT(facing.z, 0.f);
}

TEST_F(AgentFixture, StopsWithinTheStoppingDistance) {
    NavMeshAgent* agent = Spawn({-8.f, 0.f, 0.f});
    agent->SetStoppingDistance(2.f);
    agent->SetSpeed(5.f);
    ASSERT_TRUE(agent->SetDestination({-2.f, 0.f, 0.f}));
    RunUntil([&] { return agent->HasArrived(); }, 10.f);
    ASSERT_TRUE(agent->HasArrived());
    float gap = glm::distance(agent->GetTransform().Position(), Vector3{-2.f, 0.f, 0.f});
    // The upper bound fails if the agent gives up too early, the lower one if it runs on past the
    // 2 m mark.
    EXPECT_LE(gap, 2.05f);
    EXPECT_GT(gap, 1.8f);
    // And it stays there rather than coasting on.
    RunUntil([] { return false; }, 1.f);
    EXPECT_NEAR(glm::distance(agent->GetTransform().Position(), Vector3{-2.f, 0.f, 0.f}), gap, 0.02f);
}

TEST_F(AgentFixture, StoppedAgentHoldsAndResumes) {
    NavMeshAgent* agent = Spawn({-8.f, 0.f, 0.f});
    ASSERT_TRUE(agent->SetDestination({-2.f, 0.f, 0.f}));
    RunUntil([] { return false; }, 0.5f);
    agent->SetIsStopped(true);
    RunUntil([] { return false; }, 1.f);  // braking
    Vector3 held = agent->GetTransform().Position();
    RunUntil([] { return false; }, 1.f);
    EXPECT_LT(glm::distance(agent->GetTransform().Position(), held), 0.02f);
    // Standing still is not arriving: half a second at 3.5 m/s covers at most 1.75 m of the 6 m
    // walk.
    EXPECT_FALSE(agent->HasArrived());
    // No new destination is set, so the agent must have kept its path while stopped.
    agent->SetIsStopped(false);
    RunUntil([&] { return agent->HasArrived(); }, 10.f);
    EXPECT_TRUE(agent->HasArrived());
}

TEST_F(AgentFixture, WarpMovesAtOnceAndDropsThePath) {
    NavMeshAgent* agent = Spawn({-8.f, 0.f, 0.f});
    ASSERT_TRUE(agent->SetDestination({-2.f, 0.f, 0.f}));
    ASSERT_TRUE(agent->Warp({6.f, 0.3f, 3.f}));
    EXPECT_NEAR(agent->GetTransform().Position().x, 6.f, 0.05f);
    EXPECT_NEAR(agent->GetTransform().Position().y, 0.f, 0.15f);  // put on the navmesh
    EXPECT_FALSE(agent->HasPath());
    // A second of frames shows that the old path is really gone; otherwise the agent would start
    // walking back towards it.
    RunUntil([] { return false; }, 1.f);
    EXPECT_NEAR(agent->GetTransform().Position().x, 6.f, 0.05f);
    EXPECT_FALSE(agent->Warp({50.f, 0.f, 0.f}));  // nowhere near the navmesh
}

TEST_F(AgentFixture, DisabledAgentLeavesTheCrowdAndRejoinsWhereItStands) {
    NavMeshAgent* agent = Spawn({-8.f, 0.f, 0.f});
    agent->SetEnabled(false);
    EXPECT_FALSE(agent->IsOnNavMesh());
    // While disabled the agent is out of the crowd and refuses a destination.
    EXPECT_FALSE(agent->SetDestination({-2.f, 0.f, 0.f}));
    agent->GetTransform().SetPosition({-6.f, 0.f, 2.f});
    agent->SetEnabled(true);
    EXPECT_TRUE(agent->IsOnNavMesh());
    // The object was moved from x = -8 to x = -6 while the agent was off, so rejoining must take
    // the position from the transform and not from where the agent left.
    EXPECT_NEAR(agent->NextPosition().x, -6.f, 0.05f);
}

TEST_F(AgentFixture, UnreachableDestinationIsPartialAndEndsAtTheNearestPoint) {
    NavMeshAgent* agent = Spawn({-5.f, 0.f, 0.f});
    // The platform top is on the navmesh but cut off.
    ASSERT_TRUE(agent->SetDestination({8.f, 3.f, -3.f}));
    RunUntil([&] { return agent->HasArrived(); }, 20.f);
    EXPECT_TRUE(agent->HasArrived());
    // Arriving and reaching the target are separate things: the agent ends its partial path on the
    // floor, below y = 0.5, while the target is 3 m up. A point with no navmesh near it is refused
    // outright.
    EXPECT_EQ(agent->PathStatus(), NavMeshPathStatus::PathPartial);
    EXPECT_LT(agent->GetTransform().Position().y, 0.5f);
    EXPECT_FALSE(agent->SetDestination({60.f, 0.f, 0.f}));
}

TEST_F(AgentFixture, SceneDataSetsTheTunables) {
    world.Scenes().RegisterScene("Agents", Json::parse(R"({"name": "Agents", "objects": [
        {"name": "Monster", "position": [-4, 0, 0],
         "components": [{"type": "NavMeshAgent", "_speed": 6, "_stoppingDistance": 1.5}]}]})"));
    // Loaded on top of the fixture's scene. This test spawns no walker, so the search below can
    // find just the agent from the scene data.
    world.Scenes().LoadSceneNow("Agents", LoadSceneMode::Additive);
    auto* a = world.FindObjectOfType<NavMeshAgent>();
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->Speed(), 6.f);
    EXPECT_FLOAT_EQ(a->StoppingDistance(), 1.5f);
}

}  // namespace
