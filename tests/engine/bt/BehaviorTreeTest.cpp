// The behaviour-tree runtime: how the composites order their children (as a table of scripted
// leaves), reactive parents interrupting what runs below them, trees built from JSON with their
// errors named, and shared variables bound to an object's properties.
#include <gtest/gtest.h>

#include "engine/bt/BehaviorTree.h"
#include "engine/bt/TaskLibrary.h"
#include "engine/bt/WithinDistance.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

using namespace engine;
using namespace engine::bt;

namespace {

// A leaf that answers from a script, one status per tick (the last one repeats), and counts.
struct Scripted : Action {
    // Must hold at least one status: the last index is found by subtracting one from the size,
    // which wraps round on an empty script.
    std::vector<TaskStatus> script;
    std::size_t at = 0;
    int starts = 0, ends = 0, updates = 0;
    bool conditional = false;
    // Marks the leaf as a condition, the kind of child that the reactive composites below ask
    // again on each tick.
    bool IsConditional() const override { return conditional; }
    void OnStart() override { ++starts; }
    void OnEnd() override { ++ends; }
    TaskStatus OnUpdate() override {
        ++updates;
        // Clamping the index repeats the last entry: {F, F, S} answers F twice and then S from the
        // third tick on.
        TaskStatus s = script[std::min(at, script.size() - 1)];
        ++at;
        return s;
    }
};

constexpr TaskStatus S = TaskStatus::Success, F = TaskStatus::Failure, R = TaskStatus::Running;

struct TreeFixture : ::testing::Test {
    // The options have to be ready when the member is initialised, so a lambda called on the spot
    // builds them.
    World world{[] {
        WorldOptions o;
        o.logLevel = LogLevel::Error;
        return o;
    }()};
    // The owner and world are filled in by SetUp, before any test attaches a task to it.
    TreeContext context;
    void SetUp() override {
        world.Scenes().RegisterScene("Level", [](Scene&) {});
        world.Scenes().LoadSceneNow("Level");
        context.owner = world.CreateObject("Owner");
        context.world = &world;
    }
    // The parent takes ownership and the test keeps a raw pointer for reading the counters, valid
    // only while the parent lives.
    Scripted* Leaf(ParentTask& parent, std::vector<TaskStatus> script, bool conditional = false) {
        auto leaf = std::make_unique<Scripted>();
        leaf->script = std::move(script);
        leaf->conditional = conditional;
        Scripted* raw = leaf.get();
        parent.Add(std::move(leaf));
        return raw;
    }
    // Gives the context to a task and then to everything below it. Call it once the tree is
    // complete, as a leaf added later would not be reached.
    void Attach(Task& t) {
        t.Attach(context);
        t.ForEachChild([&](Task& c) { Attach(c); });
    }
};

TEST_F(TreeFixture, CompositesAnswerByTheirChildren) {
    struct Case {
        const char* name;
        // A factory rather than a task, so that each case begins with a fresh parent that carries
        // no running state.
        std::function<std::unique_ptr<ParentTask>()> make;
        std::vector<std::vector<TaskStatus>> children;
        TaskStatus expected;
    };
    // A parallel fails as soon as one child fails, even with another still running, whereas one
    // success beside a running child leaves it running.
    const std::vector<Case> cases = {
        {"sequence: all succeed", [] { return std::make_unique<Sequence>(); }, {{S}, {S}}, S},
        {"sequence: second fails", [] { return std::make_unique<Sequence>(); }, {{S}, {F}, {S}}, F},
        {"sequence: running holds", [] { return std::make_unique<Sequence>(); }, {{S}, {R}}, R},
        {"selector: first succeeds", [] { return std::make_unique<Selector>(); }, {{S}, {F}}, S},
        {"selector: all fail", [] { return std::make_unique<Selector>(); }, {{F}, {F}}, F},
        {"selector: falls to the second", [] { return std::make_unique<Selector>(); }, {{F}, {S}}, S},
        {"parallel: one running", [] { return std::make_unique<Parallel>(); }, {{S}, {R}}, R},
        {"parallel: one fails", [] { return std::make_unique<Parallel>(); }, {{R}, {F}}, F},
        {"inverter: success", [] { return std::make_unique<Inverter>(); }, {{S}}, F},
        {"inverter: failure", [] { return std::make_unique<Inverter>(); }, {{F}}, S},
        {"inverter: running", [] { return std::make_unique<Inverter>(); }, {{R}}, R},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ParentTask> parent = c.make();
        for (const auto& script : c.children) Leaf(*parent, script);
        Attach(*parent);
        EXPECT_EQ(parent->Tick(), c.expected) << c.name;
    }
}

TEST_F(TreeFixture, ASequenceStopsAtTheFailureAndEndsWhatRan) {
    Sequence seq;
    Scripted* a = Leaf(seq, {S});
    Scripted* b = Leaf(seq, {F});
    Scripted* c = Leaf(seq, {S});
    Attach(seq);
    EXPECT_EQ(seq.Tick(), F);
    // The failing child is ended as well as the one that succeeded, and the child after it is
    // never updated.
    EXPECT_EQ(a->ends, 1);
    EXPECT_EQ(b->ends, 1);
    EXPECT_EQ(c->updates, 0);
}

TEST_F(TreeFixture, AReactiveSelectorInterruptsTheLowerChildWhenAHigherOneWakes) {
    Selector sel;
    Json node = {{"reactive", true}};
    std::vector<std::string> problems;
    TaskConfig config(node, problems);
    sel.Configure(config);
    // Tick by tick: the guard fails and the patrol starts, the guard fails again and the patrol
    // goes on, then the guard succeeds and the patrol is ended.
    Scripted* guard = Leaf(sel, {F, F, S}, true);
    Scripted* patrol = Leaf(sel, {R});
    Attach(sel);
    EXPECT_EQ(sel.Tick(), R);
    EXPECT_EQ(sel.Tick(), R);
    EXPECT_EQ(patrol->starts, 1) << "the running patrol is continued, not restarted";
    EXPECT_EQ(sel.Tick(), S);
    EXPECT_EQ(guard->updates, 3);
    EXPECT_EQ(patrol->ends, 1) << "the patrol was interrupted";
    EXPECT_FALSE(patrol->IsRunning());
}

TEST_F(TreeFixture, AReactiveSequenceRechecksItsConditionsEveryTick) {
    Sequence seq;
    Json node = {{"reactive", true}};
    std::vector<std::string> problems;
    TaskConfig config(node, problems);
    seq.Configure(config);
    // The third tick asks the condition again and gets a failure, so the sequence fails and the
    // chase is ended although it still answers Running.
    Scripted* seen = Leaf(seq, {S, S, F}, true);
    Scripted* chase = Leaf(seq, {R});
    Attach(seq);
    EXPECT_EQ(seq.Tick(), R);
    EXPECT_EQ(seq.Tick(), R);
    EXPECT_EQ(seq.Tick(), F);
    EXPECT_EQ(seen->updates, 3);
    EXPECT_EQ(chase->starts, 1);
    EXPECT_EQ(chase->ends, 1);
}

TEST_F(TreeFixture, ARaceEndsWithTheFirstChildToSucceed) {
    Parallel race;
    Json node = {{"successOnOne", true}};
    std::vector<std::string> problems;
    TaskConfig config(node, problems);
    race.Configure(config);
    // Both run on the first tick. On the second this one succeeds, which settles the race and ends
    // the patrol in mid-run.
    Leaf(race, {R, S});
    Scripted* patrol = Leaf(race, {R});
    Attach(race);
    EXPECT_EQ(race.Tick(), R);
    EXPECT_EQ(race.Tick(), S);
    EXPECT_EQ(patrol->ends, 1);
}

TEST_F(TreeFixture, WaitRunsForItsTimeOfGameTime) {
    // Runs through the component and real frames, because the wait is measured in the world's time
    // and not in ticks.
    BehaviorTree* tree = context.owner->AddComponent<BehaviorTree>();
    ASSERT_TRUE(tree->Load(Json::parse(R"({"variables": {"T": 0.5},
        "root": {"type": "Sequence", "children": [{"type": "Wait", "waitTime": "$T"},
                 {"type": "SetVariable", "variable": "$Done", "value": true}]}})"),
                           "test"));
    // Otherwise the finished tree would begin again.
    tree->_restartWhenComplete = false;
    float t = 0.f;
    // Done is not declared in the tree, so it must read as false until it is set. The two second
    // limit makes a wait that never ends fail instead of hanging.
    while (!AsBool(tree->Variables().At("Done")) && t < 2.f) {
        world.Frame(0.05f);
        t += 0.05f;
    }
    // The tolerance allows about two frames of 0.05 s, since the wait can only start and finish on
    // a frame.
    EXPECT_NEAR(t, 0.5f, 0.11f);
}

TEST_F(TreeFixture, EveryProblemOfATreeIsNamedAndTheTreeDoesNothing) {
    // Each child carries one mistake: an unknown type, an unknown input, a children list on a leaf
    // (wrong even when empty) and one child too many.
    const Json bad = Json::parse(R"({"root": {"type": "Sequence", "children": [
        {"type": "Wiat", "waitTime": 1},
        {"type": "Wait", "waitTme": 1},
        {"type": "Wait", "children": []},
        {"type": "Inverter", "children": [{"type": "Wait"}, {"type": "Wait"}]}]}})");
    std::vector<std::string> problems;
    // Building goes on after the first mistake, so a single call must report all four while still
    // returning no tree.
    EXPECT_EQ(TaskLibrary::Of(world).Build(bad["root"], problems), nullptr);
    auto has = [&](const std::string& text) {
        for (const std::string& p : problems)
            if (p.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("no task type 'Wiat'"));
    EXPECT_TRUE(has("'Wait' has no input 'waitTme'"));
    EXPECT_TRUE(has("'Wait' takes no children"));
    EXPECT_TRUE(has("'Inverter' takes at most 1 child"));
    BehaviorTree* tree = context.owner->AddComponent<BehaviorTree>();
    // The component must refuse the same data and be left without a root, not with a partly built
    // tree.
    EXPECT_FALSE(tree->Load(bad, "bad.json"));
    EXPECT_EQ(tree->Root(), nullptr);
    world.Frame(0.02f);  // ticking a tree that failed to load is harmless
}

// Offers a field by name, so that a tree on the same object can bind a variable to it. Returning
// false says the name is not one of its own.
struct Tunables : Component, IVariableSource {
    float range = 4.f;
    bool ReadProperty(std::string_view name, Value& out) const override {
        if (name != "Range") return false;
        out = range;
        return true;
    }
};

TEST_F(TreeFixture, BoundVariablesReadTheObjectsPropertiesAtEachRestart) {
    auto* tunables = context.owner->AddComponent<Tunables>();
    BehaviorTree* tree = context.owner->AddComponent<BehaviorTree>();
    ASSERT_TRUE(tree->Load(Json::parse(R"({"variables": {"R": {"property": "Range"}},
        "root": {"type": "SetVariable", "variable": "$Copy", "value": "$R"}})"),
                           "test"));
    // The first run copies 4 and finishes within the frame, so the next frame starts the tree
    // anew.
    world.Frame(0.02f);
    EXPECT_FLOAT_EQ(AsFloat(tree->Variables().At("Copy")), 4.f);
    // The change is not pushed to the tree; it shows only once the binding is read again.
    tunables->range = 9.f;
    world.Frame(0.02f);  // the root finished last tick: the bindings were read again
    EXPECT_FLOAT_EQ(AsFloat(tree->Variables().At("Copy")), 9.f);
}

}  // namespace

namespace {

TEST_F(TreeFixture, WithinDistanceKeepsToItsRangeAndFieldOfView) {
    GameObject* target = world.CreateObject("Target");
    // Inputs written with a dollar sign name shared variables: Target is read from the context and
    // Seen is written to it.
    context.variables.Set("Target", Ref<GameObject>(target));
    Json node = {{"targetObject", "$Target"}, {"magnitude", 5.f}, {"fieldOfViewAngle", 90.f},
                 {"returnedObject", "$Seen"}};
    std::vector<std::string> problems;
    TaskConfig config(node, problems);
    WithinDistance within;
    within.Configure(config);
    // An input name the task did not know would have been recorded here.
    ASSERT_TRUE(problems.empty());
    within.Attach(context);
    struct Case {
        Vector3 at;  // the target; the tree's object stands at the origin facing +z
        TaskStatus expected;
    };
    // A 90 degree field reaches 45 degrees to either side. The third target is about 4.6 away,
    // inside both limits; the fourth is only about 3.2 away, so it is the angle alone that rules
    // it out.
    const Case cases[] = {
        {{0.f, 0.f, 4.f}, S},    // ahead, in range
        {{0.f, 0.f, 6.f}, F},    // ahead, too far
        {{3.f, 0.f, 3.5f}, S},   // 40 degrees off: inside the 90 degree cone
        {{3.f, 0.f, 1.f}, F},    // 72 degrees off
        {{0.f, 0.f, -2.f}, F},   // behind
    };
    for (const Case& c : cases) {
        // No frame is needed between cases, as the task reads the new position when it is ticked.
        target->GetTransform().SetPosition(c.at);
        EXPECT_EQ(within.Tick(), c.expected) << c.at.x << "," << c.at.z;
    }
    // The last two cases failed, so a failing check must leave the object found earlier in place.
    EXPECT_EQ(AsObject(context.variables.At("Seen")), target);
}

}  // namespace
