#include <gtest/gtest.h>

#include <filesystem>

#include "TestComponents.h"

using namespace engine;
using coretest::Recorder;

namespace coretest {
// The process id in the path keeps test runs in parallel processes apart. A call wipes what an
// earlier call with the same name left, so a test that reopens a world must reuse the returned
// options instead of asking again.
WorldOptions TempWorldOptions(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("crewfall-core-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    WorldOptions o;
    o.name = name;
    o.dataDir = (dir / "data").string();
    o.configDir = (dir / "config").string();
    o.logLevel = LogLevel::Error;
    return o;
}
}  // namespace coretest

namespace {

struct LifecycleTest : ::testing::Test {
    std::vector<std::string> journal;  // outlives the world, whose teardown still writes to it
    World world{coretest::TempWorldOptions("lifecycle")};
    // Declared after the world so that it ends first, while the world still exists.
    World::Scope scope{world};

    Recorder* Add(GameObject* obj, const char* tag) {
        auto* r = obj->AddComponent<Recorder>();
        // Awake already ran with no journal; record it by hand for ordering tests below.
        r->journal = &journal;
        r->tag = tag;
        return r;
    }
};

TEST_F(LifecycleTest, HooksRunInOrderAndDestroyIsDeferredToTheEndOfTheFrame) {
    world.Scenes().RegisterScene("Empty", Json{{"objects", Json::array()}});
    world.Scenes().LoadSceneNow("Empty");
    GameObject* obj = world.CreateObject("Thing");
    Recorder* r = Add(obj, "a");
    EXPECT_TRUE(journal.empty()) << "Awake and OnEnable ran inside AddComponent, before the journal was set";

    world.Frame(0.05f);  // 2 fixed steps of 0.02 s, remainder carried
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Start"}));
    EXPECT_EQ(r->updates, 1);
    EXPECT_EQ(r->lateUpdates, 1);
    EXPECT_EQ(r->fixedUpdates, 2);
    world.Frame(0.01f);  // carried 0.01 + 0.01 makes a third step
    EXPECT_EQ(r->fixedUpdates, 3);

    // A Ref tests false once its target is freed, so it can be checked after the raw pointers r
    // and obj have gone stale.
    Ref<Recorder> ref(r);
    Ref<GameObject> objRef(obj);
    world.Destroy(obj);
    EXPECT_TRUE(ref) << "destruction waits for the end of the frame";
    EXPECT_EQ(world.Find("Thing"), nullptr) << "a destroyed object is no longer found";
    world.Frame(0.02f);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(objRef);
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Start", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(LifecycleTest, InactiveObjectsWakeWhenActivatedAndSleepWhenDeactivated) {
    GameObject* parent = world.CreateObject("Parent");
    GameObject* child = world.CreateObject("Child", &parent->GetTransform());
    parent->SetActive(false);
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());

    // On an inactive object AddComponent runs no Awake, so here the journal is set in time to
    // catch it.
    auto* r = child->AddComponent<Recorder>();
    r->journal = &journal;
    world.Frame(0.02f);
    EXPECT_TRUE(journal.empty()) << "no hook runs on an inactive object";
    EXPECT_EQ(r->updates, 0);

    parent->SetActive(true);
    // Activation runs Awake and OnEnable before SetActive returns; Start waits for the next frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    world.Frame(0.02f);
    EXPECT_EQ(r->updates, 1);

    // Toggling the component adds OnDisable and OnEnable at once, but no second Awake or Start.
    r->SetEnabled(false);
    r->SetEnabled(true);
    parent->SetActive(false);
    EXPECT_EQ(journal, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.OnDisable", "r.OnEnable",
                                                 "r.OnDisable"}));
    world.Frame(0.02f);
    EXPECT_EQ(r->updates, 1);
}

// A component that, during its own Update, destroys or disables another one and adds a third.
class Meddler : public Component {
public:
    Recorder* victim = nullptr;
    GameObject* spawnOn = nullptr;
    Recorder* spawned = nullptr;
    void Update() override {
        // The meddler was added to the object before its victim, so its Update comes first in the
        // walk.
        if (victim) victim->SetEnabled(false);
        victim = nullptr;
        if (spawnOn && !spawned) spawned = spawnOn->AddComponent<Recorder>();
    }
};

TEST_F(LifecycleTest, ChangesDuringTheUpdateWalkAreSafe) {
    GameObject* obj = world.CreateObject("Obj");
    auto* meddler = obj->AddComponent<Meddler>();
    Recorder* victim = obj->AddComponent<Recorder>();
    meddler->victim = victim;
    meddler->spawnOn = obj;
    world.Frame(0.02f);
    EXPECT_EQ(victim->updates, 0) << "disabled before its turn in the same walk";
    ASSERT_NE(meddler->spawned, nullptr);
    EXPECT_EQ(meddler->spawned->updates, 0) << "a new component updates only after its Start";
    world.Frame(0.02f);
    EXPECT_EQ(meddler->spawned->updates, 1);
}

TEST_F(LifecycleTest, DestroyingAParentTakesItsChildrenAndDelayedDestroyWaitsScaledTime) {
    GameObject* parent = world.CreateObject("P");
    GameObject* child = world.CreateObject("C", &parent->GetTransform());
    Ref<GameObject> childRef(child);
    // The delay runs on game time: after 0.05 s the child must still live, and at 0.05 + 0.06 =
    // 0.11 s the 0.1 s have passed.
    world.Destroy(parent, 0.1f);
    world.Frame(0.05f);
    EXPECT_TRUE(childRef);
    world.Frame(0.06f);
    EXPECT_FALSE(childRef);
}

// Lookups by type are kept per object: each change to its components must show in the very next
// lookup, by kind, by a base kind, for all of a kind and by registered name.
TEST_F(LifecycleTest, ComponentLookupsFollowEveryChangeToTheObjectsComponents) {
    coretest::Door::Register(world.Types());
    world.Types().Register<Recorder>("Recorder");
    GameObject* obj = world.CreateObject("Obj");
    Recorder* recorder = obj->AddComponent<Recorder>();
    auto lookups = [&](const char* when, coretest::Door* door, Component* first) {
        SCOPED_TRACE(when);
        EXPECT_EQ(obj->GetComponent<coretest::Door>(), door);
        EXPECT_EQ(obj->GetComponent("Door"), door);
        EXPECT_EQ(obj->GetComponent<Component>(), first);
        std::vector<coretest::Door*> doors;
        obj->GetComponents(doors);
        EXPECT_EQ(doors, door ? std::vector<coretest::Door*>{door} : std::vector<coretest::Door*>{});
    };
    lookups("before any door", nullptr, recorder);
    auto* front = obj->AddComponent<coretest::Door>();
    lookups("a door added", front, recorder);
    world.Destroy(front);
    lookups("the door being destroyed", nullptr, recorder);
    auto* back = obj->AddComponent<coretest::Door>();
    lookups("another door beside the one going", back, recorder);
    world.Frame(0.02f);
    lookups("the first door freed", back, recorder);
    world.DestroyImmediate(recorder);
    EXPECT_EQ(obj->GetComponent<Recorder>(), nullptr);
    lookups("the recorder destroyed at once", back, back);
}

// A component without per-frame work is passed by once it is known to have none; the ones
// around it keep every call while the list of running components shifts under them.
TEST_F(LifecycleTest, ComponentsWithoutPerFrameWorkAreSkippedAndTheRestKeepTheirCalls) {
    struct Quiet : Component {};
    GameObject* obj = world.CreateObject("Obj");
    auto* quiet = obj->AddComponent<Quiet>();
    Recorder* a = obj->AddComponent<Recorder>();
    obj->AddComponent<Quiet>();
    Recorder* b = obj->AddComponent<Recorder>();
    world.Frame(0.02f);  // the quiet ones are found out
    world.Frame(0.02f);
    const int before = a->updates;
    EXPECT_EQ(b->updates, before);
    quiet->SetEnabled(false);  // everything after it moves down one place
    world.Frame(0.02f);
    a->SetEnabled(false);
    a->SetEnabled(true);  // a comes back at the end, where a quiet one was before
    world.Frame(0.02f);
    EXPECT_EQ(a->updates, before + 2);
    EXPECT_EQ(b->updates, before + 2);
    EXPECT_EQ(a->lateUpdates, a->updates);
    EXPECT_EQ(b->lateUpdates, b->updates);
}

}  // namespace
