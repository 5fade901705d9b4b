// The campaign monster's rules without the level around it: the patrols' choice of waypoints
// and their loop guard, one kill at a time among the monsters, the hold on the pivot, the
// spotting noise, and the leaves' inverted distance test and missing velocity target.
#include <gtest/gtest.h>

#include <set>

#include "engine/bt/BehaviorTree.h"
#include "engine/bt/WithinDistance.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/ai/AiRegistration.h"
#include "game/ai/CustomPatrol.h"
#include "game/ai/ImpostorAI.h"
#include "game/ai/KillHold.h"
#include "game/ai/MonsterLeaves.h"

using namespace game;
using engine::bt::TaskStatus;

namespace {

// Each test gets its own world with one empty scene loaded, plus a tree context owned by an object
// in that world. Tasks are built one by one through Make and ticked by hand, so most tests need no
// behaviour tree and no frames.
struct MonsterFixture : ::testing::Test {
    engine::World world{[] {
        engine::WorldOptions o;
        o.logLevel = engine::LogLevel::Error;
        return o;
    }()};
    // Members are destroyed in reverse order, so the scope, declared after the world, is gone
    // before the world it refers to.
    engine::World::Scope scope{world};
    engine::bt::TreeContext context;
    std::vector<std::string> errors, warnings;
    void SetUp() override {
        RegisterAiTypes(world);
        world.Scenes().RegisterScene("Level", [](engine::Scene&) {});
        world.Scenes().LoadSceneNow("Level");
        context.owner = world.CreateObject("Monster");
        context.world = &world;
        // The listener is added last, so lines logged while the scene loaded are not in the lists
        // and a test starts with both empty. The tests also count on warnings arriving here
        // although the world's log level is Error.
        world.Logger().OnLine.Add([this](engine::LogLevel level, const std::string& line) {
            if (level == engine::LogLevel::Error) errors.push_back(line);
            if (level == engine::LogLevel::Warning) warnings.push_back(line);
        });
    }
    engine::GameObject* At(const char* name, engine::Vector3 p) {
        engine::GameObject* g = world.CreateObject(name);
        g->GetTransform().SetPosition(p);
        return g;
    }
    // Takes a task through the steps it needs before its first Tick: its fields are read from the
    // node, then it is attached to the context, then awakened. Configuration problems are checked
    // with EXPECT because gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    template <class T>
    std::unique_ptr<T> Make(const engine::Json& node) {
        auto task = std::make_unique<T>();
        std::vector<std::string> problems;
        engine::bt::TaskConfig config(node, problems);
        task->Configure(config);
        EXPECT_TRUE(problems.empty());
        task->Attach(context);
        task->OnAwake();
        return task;
    }
};

TEST_F(MonsterFixture, PatrolsChooseWaypointsByTheirDistanceToTheTarget) {
    engine::GameObject* target = At("Player", {0.f, 0.f, 0.f});
    engine::bt::ObjectList points;
    // The target stands at the origin, so x is the distance: indices 0 to 4 lie at 2, 6, 8, 12 and
    // 20. The index sets in the cases below follow from that, for example 6 and 8 are the
    // distances between 4 and 10, which gives {1, 2}.
    for (float x : {2.f, 6.f, 8.f, 12.f, 20.f}) points.emplace_back(At("Point", {x, 0.f, 0.f}));
    context.variables.Set("Points", points);
    context.variables.Set("Target", engine::Ref<engine::GameObject>(target));
    struct Case {
        const char* name;
        std::unique_ptr<CustomPatrol> patrol;
        std::set<int> valid;
    };
    // A value starting with $ names a context variable set above; the plain number is used as it
    // stands.
    const engine::Json common = {{"waypoints", "$Points"}, {"target", "$Target"}, {"distanceToTarget", 10.f}};
    engine::Json ring = common;
    ring["minDistanceToTarget"] = 4.f;
    std::vector<Case> cases;
    cases.push_back({"ring between 4 and 10", Make<CustomPatrol>(ring), {1, 2}});
    cases.push_back({"away, beyond 10", Make<PatrolAwayFromTarget>(common), {3, 4}});
    cases.push_back({"near, within 10", Make<PatrolNearTarget>(common), {0, 1, 2}});
    for (Case& c : cases) {
        c.patrol->Tick();  // starts: finds the target and goes to a first, valid waypoint
        const int current = c.patrol->CurrentWaypoint();
        EXPECT_TRUE(c.valid.count(current)) << c.name << " started at " << current;
        // Every later choice is another valid waypoint than the current one.
        std::set<int> expected = c.valid;
        expected.erase(current);
        std::set<int> chosen;
        // Repeated calls must not move CurrentWaypoint, or the excluded index would change and
        // turn up in the set. The near patrol has two candidates left once its current one is
        // removed, so it takes many draws for both to appear; the other two patrols have one.
        for (int i = 0; i < 200; ++i) chosen.insert(c.patrol->ChooseWaypoint());
        EXPECT_EQ(chosen, expected) << c.name;
    }
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(warnings.size() > 0) << "a patrol without a navigation agent says so";
}

TEST_F(MonsterFixture, APatrolWithNoValidWaypointBreaksItsLoopAndStillPicksOne) {
    engine::GameObject* target = At("Player", {0.f, 0.f, 0.f});
    engine::bt::ObjectList points;
    // With all three points within 3 of the target, none is beyond the 10 that this patrol asks
    // for.
    for (float x : {1.f, 2.f, 3.f}) points.emplace_back(At("Point", {x, 0.f, 0.f}));
    context.variables.Set("Points", points);
    context.variables.Set("Target", engine::Ref<engine::GameObject>(target));
    auto away = Make<PatrolAwayFromTarget>({{"waypoints", "$Points"}, {"target", "$Target"}, {"distanceToTarget", 10.f}});
    away->Tick();
    // The first Tick picks a waypoint too and may log the same error, so the list is emptied to
    // count the error of a single choice.
    errors.clear();
    const int index = away->ChooseWaypoint();
    EXPECT_GE(index, 0);
    EXPECT_LT(index, 3);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Infinite loop - breaking"), std::string::npos);
}

TEST_F(MonsterFixture, PatrolsFailWithoutWaypointsAndNameAMissingTarget) {
    // Two things are missing here: the list is empty and no object carries the tag. The message
    // about the target has to be the first error logged.
    context.variables.Set("Points", engine::bt::ObjectList{});
    auto patrol = Make<CustomPatrol>({{"waypoints", "$Points"}, {"targetTag", "Nobody"}});
    EXPECT_EQ(patrol->Tick(), TaskStatus::Failure);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("No target set for custom patrol"), std::string::npos);
}

// The two monsters share nothing in this test but the world, so the kill in progress has to be
// visible from one to the other. No frame runs in between, which means FreezeTarget and
// ResetKillState must take effect at once.
TEST_F(MonsterFixture, OneKillAtATimeAndASecondFreezeIsIgnored) {
    engine::GameObject* player = At("Player", {0.f, 0.f, 0.f});
    engine::GameObject* other = At("Other", {5.f, 0.f, 0.f});
    auto* first = At("MonsterA", {1.f, 0.f, 0.f})->AddComponent<ImpostorAI>();
    auto* second = At("MonsterB", {-1.f, 0.f, 0.f})->AddComponent<ImpostorAI>();
    // Both reach the player in the same frame: the second freeze finds a kill in progress.
    first->FreezeTarget(player);
    second->FreezeTarget(player);
    EXPECT_TRUE(first->Killing());
    EXPECT_EQ(first->Victim(), player);
    EXPECT_FALSE(second->Killing());
    // A monster that is killing ignores another freeze.
    first->FreezeTarget(other);
    EXPECT_EQ(first->Victim(), player);
    // Once the kill is reset, the other monster may kill.
    first->ResetKillState();
    second->FreezeTarget(other);
    EXPECT_TRUE(second->Killing());
}

// The rule is a plain function of three positions, so this test needs no world. The first two rows
// bracket the one metre limit. The last row has victim and killer both 2 m away and expects no
// hold, which makes the comparison with the killer a strict one.
TEST(KillHoldTest, TheVictimIsHeldWithinOneMetreOfThePivotOrCloserToItThanTheKiller) {
    struct Case {
        engine::Vector3 victim, killer, pivot;
        bool held;
    };
    const Case cases[] = {
        {{0.99f, 0, 0}, {5, 0, 0}, {0, 0, 0}, true},     // within 1 m, whatever the killer
        {{1.01f, 0, 0}, {0.5f, 0, 0}, {0, 0, 0}, false}, // out of the metre, the killer closer
        {{3, 0, 0}, {4, 0, 0}, {0, 0, 0}, true},         // closer than the killer
        {{0, 9, 0.5f}, {5, 0, 0}, {0, 0, 0}, true},      // height does not count
        {{2, 0, 0}, {-2, 0, 0}, {0, 0, 0}, false},       // as far as the killer
    };
    for (const Case& c : cases) EXPECT_EQ(VictimReachesPivot(c.victim, c.killer, c.pivot), c.held);
}

TEST_F(MonsterFixture, TheSpottingNoisePlaysWhenTheChaseStartsAndWhenItEnds) {
    auto* monster = At("MonsterA", {0.f, 0.f, 0.f})->AddComponent<ImpostorAI>();
    engine::GameObject* player = At("Player", {3.f, 0.f, 0.f});
    monster->SetChaseTarget(player);
    // Setting the same target again is not a new chase, so the count stays at 1.
    monster->SetChaseTarget(player);
    EXPECT_TRUE(monster->Chasing());
    EXPECT_EQ(monster->SpottingNoises(), 1);
    monster->SetChaseTarget(nullptr);
    EXPECT_FALSE(monster->Chasing());
    EXPECT_EQ(monster->SpottingNoises(), 2);
}

TEST_F(MonsterFixture, OutsideDistanceIsTheWithinDistanceAnswerInverted) {
    engine::GameObject* target = At("Player", {0.f, 0.f, 0.f});
    context.variables.Set("Target", engine::Ref<engine::GameObject>(target));
    // Both tasks read the same node, so OutsideDistance has to accept the field names of
    // WithinDistance.
    const engine::Json node = {{"targetObject", "$Target"}, {"magnitude", 5.f}};
    auto within = Make<engine::bt::WithinDistance>(node);
    auto outside = Make<OutsideDistance>(node);
    // The value 5 sits exactly on the limit. Whichever way WithinDistance answers there, the other
    // task must answer the opposite.
    for (float x : {0.f, 4.9f, 5.f, 12.f}) {
        context.owner->GetTransform().SetPosition({x, 0.f, 0.f});
        const TaskStatus w = within->Tick();
        const TaskStatus o = outside->Tick();
        EXPECT_NE(w, o) << "at " << x;
        // Being different is not enough: Running against Failure would pass the check above but
        // fails this one.
        EXPECT_EQ(o == TaskStatus::Success, w == TaskStatus::Failure) << "at " << x;
    }
    context.variables.Set("Target", engine::Ref<engine::GameObject>());
    EXPECT_EQ(outside->Tick(), TaskStatus::Success) << "no target is never within reach";
}

TEST_F(MonsterFixture, VelocityOfAMissingObjectFailsWithAWarning) {
    auto velocity = Make<GetTransformVelocity>({{"targetObject", "$Nothing"}, {"storeValue", "$Speed"}});
    // Building the task may already have logged something, and the warning of interest is the one
    // from Tick.
    warnings.clear();
    EXPECT_EQ(velocity->Tick(), TaskStatus::Failure);
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings.back().find("Transform is null"), std::string::npos);

    engine::GameObject* runner = At("Runner", {0.f, 0.f, 0.f});
    context.variables.Set("Runner", engine::Ref<engine::GameObject>(runner));
    auto measure = Make<GetTransformVelocity>({{"targetObject", "$Runner"}, {"storeValue", "$Speed"}});
    // This tick gives the task a starting position. The runner then moves 2 units after the frame,
    // so the next tick sees that distance together with that frame's delta time.
    measure->Tick();
    world.Frame(0.5f);
    runner->GetTransform().SetPosition({2.f, 0.f, 0.f});
    measure->Tick();
    // Dividing by the world's own delta time instead of 0.5 keeps the check right if the world
    // shortens a long step. With the full 0.5 s the speed is 4.
    EXPECT_NEAR(engine::bt::AsFloat(context.variables.At("Speed")), 2.f / world.Time().DeltaTime(), 1e-3f);
}

TEST_F(MonsterFixture, TheShippedMonsterTreeLoads) {
    // The node types named in the tree file must be known before it loads, which is why SetUp
    // registers the AI types first. The message guards against an empty error list because front()
    // on one is undefined.
    auto* tree = context.owner->AddComponent<engine::bt::BehaviorTree>();
    EXPECT_TRUE(tree->LoadFile("Monster")) << (errors.empty() ? "" : errors.front());
}

}  // namespace
