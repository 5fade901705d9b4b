// The scene event components as a designer chains them: values, counts, delays, lifetimes,
// loops, one-time flags, thresholds and trigger contacts, each checked through what it raises.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/runtime/scene/ContactEvent.h"
#include "game/runtime/scene/LifecycleEvents.h"
#include "game/runtime/scene/PlayerEvents.h"
#include "game/runtime/scene/SceneComponents.h"
#include "game/runtime/scene/TimedEvents.h"
#include "game/runtime/scene/ValueEvents.h"
#include "tests/game/runtime/RuntimeTestWorld.h"

namespace {

// Each test builds its components by hand, attaches listeners that record what is raised, and then
// drives them through direct calls or frames. The scope is declared after the world it refers to,
// so it is destroyed before it.
class SceneEventsTest : public ::testing::Test {
protected:
    SceneEventsTest() : world(runtimetest::TempWorldOptions("events")), scope(world) {
        game::RegisterSceneComponents(world);
        world.Scenes().RegisterScene("Test", [](engine::Scene&) {});
        world.Scenes().LoadSceneNow("Test");
    }
    // Puts a new T on an object of its own, so repeated calls give independent components even
    // when the objects share the default name.
    template <class T>
    T* Make(const char* name = "Thing") {
        return world.CreateObject(name)->AddComponent<T>();
    }
    void Frames(int n, float dt = 1.f / 60.f) {
        for (int i = 0; i < n; ++i)
            world.Frame(dt);
    }
    engine::World world;
    engine::World::Scope scope;
};

// The four expected entries are Switch(true), SwitchValueFull(0.5) giving false, the flip back to
// true, and TriggerCurrent. SwitchNoEvent raises nothing but does change the state, which is why
// TriggerCurrent then reports false.
TEST_F(SceneEventsTest, BooleanEventRaisesOnlyForValuesItAccepts) {
    auto* e = Make<game::BooleanEvent>();
    std::vector<bool> raised;
    e->_switchEvent.AddListener([&](bool b) { raised.push_back(b); });
    e->Switch(true);
    e->SwitchValue(0.5f);  // neither 0 nor 1: ignored
    EXPECT_TRUE(e->_state);
    e->SwitchValueFull(0.5f);  // anything but 1 is false
    e->Switch();               // flips
    e->SwitchNoEvent(false);
    e->TriggerCurrent();
    EXPECT_EQ(raised, (std::vector<bool>{true, false, true, false}));
}

// The count goes 1, 2, 3, 4, then down through 3 to 2, and up to 3 again. Completion is raised on
// the two upward arrivals at 3; passing 3 on the way down must not raise it, or the result would
// be 3.
TEST_F(SceneEventsTest, CountEventRaisesEachTimeTheTotalIsReachedExactly) {
    auto* e = Make<game::CountEvent>();
    e->_total = 3;
    int complete = 0;
    e->_onCountComplete.AddListener([&] { ++complete; });
    for (int i = 0; i < 4; ++i)
        e->CountUp();
    EXPECT_EQ(complete, 1);  // the fourth goes past the total
    e->CountDown();
    e->CountDown();
    e->CountUp();  // back to exactly 3
    EXPECT_EQ(complete, 2);
}

// With 0.6, the entries at 0.25 and 0.5 are passed and fire in list order, while 0.75 is not
// reached.
TEST_F(SceneEventsTest, ThresholdEventFiresEveryPassedEntryInListOrder) {
    auto* e = Make<game::ThresholdEvent>();
    std::vector<int> fired;
    e->_thresholds.resize(3);
    const float values[] = {0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 3; ++i) {
        e->_thresholds[i]._value = values[i];
        // The index is captured by value because the loop variable is gone by the time the event
        // fires.
        e->_thresholds[i]._event.AddListener([&fired, i] { fired.push_back(i); });
    }
    e->TriggerThreshold(0.6f);
    EXPECT_EQ(fired, (std::vector<int>{0, 1}));
}

TEST_F(SceneEventsTest, EventsListAndRandomEventIgnoreWhatIsNotInTheList) {
    auto* list = Make<game::EventsList>();
    list->_events.resize(2);
    int second = 0;
    list->_events[1].AddListener([&] { ++second; });
    // The ids are one below the list, one past its end and one valid, so a single call gets
    // through.
    for (int id : {-1, 2, 1})
        list->CallEvent(id);
    EXPECT_EQ(second, 1);
    Make<game::RandomEvent>()->Trigger();  // empty: nothing, no crash
}

TEST_F(SceneEventsTest, DelayEventFiresAtOnceForZeroAndNeverAfterCancel) {
    auto* e = Make<game::DelayEvent>();
    int fired = 0;
    e->_trigger.AddListener([&] { ++fired; });
    e->Trigger(0.f);
    EXPECT_EQ(fired, 1);  // inside the call
    // The wait is cancelled half way, after 0.5 s. The 60 frames that follow run well past the
    // original 1 s, so a countdown that survived Cancel would show up here.
    e->Trigger(1.f);
    Frames(30);
    e->Cancel();
    Frames(60);
    EXPECT_EQ(fired, 1);
    e->Trigger(0.5f);
    e->Trigger(0.5f);  // two countdowns run side by side
    // 40 frames are about 0.67 s, enough for both 0.5 s countdowns to end. A second Trigger does
    // not replace the first, so the count rises by two.
    Frames(40);
    EXPECT_EQ(fired, 3);
    e->GetGameObject().SetActive(false);
    e->Trigger(0.f);  // inactive object: ignored
    EXPECT_EQ(fired, 3);
}

TEST_F(SceneEventsTest, LifetimeEventRunsOnceToOneThenOnlyRestartRunsItAgain) {
    auto* e = Make<game::LifetimeEvent>();
    // At speed 2 a frame of 1/60 s adds 2/60 to the value, so 30 steps take it from 0 to 1.
    e->_speed = 2.f;
    int finished = 0;
    float last = 0.f;
    e->_event.AddListener([&](float v) { last = v; });
    e->_onFinish.AddListener([&] { ++finished; });
    Frames(1);   // a frame of 1/60 s has run: the first step takes its duration
    e->Run();    // first step at once
    Frames(29);  // 30 steps of 1/60 s at speed 2: value 1
    EXPECT_FLOAT_EQ(last, 1.f);
    EXPECT_EQ(finished, 0);
    Frames(1);
    EXPECT_EQ(finished, 1);  // on the frame after it reached 1
    // A finished event ignores Run: five more frames would otherwise move the value, and the
    // finish count must stay at 1.
    e->Run();
    Frames(5);
    EXPECT_EQ(finished, 1);
    // Restart goes back to 0 and takes its first step inside the call, so the value is already
    // 2/60. Of the 31 frames that follow, 29 bring it to 1, one raises the finish and one is
    // spare.
    e->Restart();
    EXPECT_NEAR(e->_value, 2.f / 60.f, 1e-5f);
    Frames(31);
    EXPECT_EQ(finished, 2);
}

TEST_F(SceneEventsTest, LoopEventWrapsAboutOnceASecond) {
    auto* e = Make<game::LoopEvent>();
    int loops = 0;
    e->_onLoop.AddListener([&] { ++loops; });
    e->Run();
    // 185 frames are about 3.08 s. The five extra frames leave room for the third wrap to come
    // slightly late, yet are far too few for a fourth.
    Frames(60 * 3 + 5);
    EXPECT_EQ(loops, 3);
    e->Stop();
    Frames(120);
    EXPECT_EQ(loops, 3);
}

// Three components with the same id stand in for three runs. The first finds no stored flag,
// raises the first-time event and sets OneTime_4; the other two find the flag. Older components
// stay in the world while later ones start, so the totals also show that each raises its event
// once.
TEST_F(SceneEventsTest, OnetimeEventKnowsTheFirstRunOnThisDevice) {
    int first = 0, later = 0;
    for (int run = 0; run < 3; ++run) {
        auto* e = Make<game::OnetimeEvent>();
        // The id and the listeners have to be in place before the frame below, in which the
        // component checks its flag and raises one of the two events.
        e->_id = 4;
        e->_onFirstTime.AddListener([&] { ++first; });
        e->_onSubsequentTimes.AddListener([&] { ++later; });
        Frames(1);
    }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(later, 2);
    EXPECT_EQ(world.Prefs().GetInt("OneTime_4"), 1);
}

// Scene data wires a switch to objects: a plain event flips the switch, whose state turns a lamp
// on and off; an object argument names the thing to switch off.
TEST_F(SceneEventsTest, SceneDataChainsEventsWithValueAndObjectArguments) {
    // The targets are paths from the root object, so they depend on the names in this definition.
    // A binding without an argument passes on the raised value, as with the lamp's SetActive, or
    // calls the method plainly, as with Switch. The default event of -1 matches no entry, so the
    // switch still holds its default of true when the test makes its first call.
    const engine::Json def = engine::Json::parse(R"({
      "name": "Panel",
      "components": [
        {"type": "BooleanEvent", "_defaultValue": true,
         "_switchEvent": [{"target": "/Panel/Lamp", "component": "GameObject", "method": "SetActive"}]},
        {"type": "ObjectEvents"},
        {"type": "EventsList", "_defaultEvent": -1, "_events": [
          [{"target": "/Panel", "component": "BooleanEvent", "method": "Switch"}],
          [{"target": "/Panel", "component": "ObjectEvents", "method": "DisableObject", "argument": {"object": "/Panel/Sign"}}]
        ]}],
      "children": [{"name": "Lamp"}, {"name": "Sign"}]})");
    engine::GameObject* panel = world.InstantiateDefinition(def, world.Scenes().GetActiveScene());
    ASSERT_NE(panel, nullptr);
    Frames(1);
    auto* list = panel->GetComponent<game::EventsList>();
    engine::GameObject& lamp = panel->GetTransform().Find("Lamp")->GetGameObject();
    list->CallEvent(0);  // true -> false
    EXPECT_FALSE(lamp.ActiveSelf());
    list->CallEvent(0);
    EXPECT_TRUE(lamp.ActiveSelf());
    // The object argument is resolved from its path, so DisableObject switches off the sign and
    // not the panel that carries the component.
    list->CallEvent(1);
    EXPECT_FALSE(panel->GetTransform().Find("Sign")->GetGameObject().ActiveSelf());
}

// Each Trigger raises the crewmate event again; it is not limited to the first call.
TEST_F(SceneEventsTest, PlayerTypeEventInTheCampaignIsAlwaysTheCrewmate) {
    // No match controller online: the campaign's rule, whatever else is in the world.
    auto* e = Make<game::PlayerTypeEvent>();
    int crew = 0, impostor = 0;
    e->_onCrewmate.AddListener([&] { ++crew; });
    e->_onImpostor.AddListener([&] { ++impostor; });
    e->Trigger();
    e->Trigger();
    EXPECT_EQ(crew, 2);
    EXPECT_EQ(impostor, 0);
}

TEST_F(SceneEventsTest, SequencedEventFiresHalfASecondApartAfterItsStartDelay) {
    auto* e = Make<game::SequencedEvent>();
    e->_events.resize(3);
    std::vector<double> at;
    for (auto& ev : e->_events)
        ev.AddListener([&] { at.push_back(world.Time().Time()); });
    Frames(1);
    const double start = world.Time().Time();
    e->Trigger();
    Frames(150);
    // This stops the test if an event is absent, because the loop below indexes three entries.
    ASSERT_EQ(at.size(), 3u);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(at[k] - start, 1.0 + 0.5 * double(k), 0.02) << k;
}

// Two bodies walk into and out of a trigger volume, in both modes.
TEST_F(SceneEventsTest, ContactEventCountsEntriesByMode) {
    // Physics has to be installed in the world before trigger contacts can be raised.
    engine::InstallPhysics(world);
    for (bool accumulative : {true, false}) {
        auto* volume = world.CreateObject("Volume");
        volume->AddComponent<engine::BoxCollider>()->SetTrigger(true);
        auto* e = volume->AddComponent<game::ContactEvent>();
        e->_accumulative = accumulative;
        e->_autoSnap = false;
        int enters = 0, exits = 0;
        e->_onContact.AddListener([&](engine::GameObject*) { ++enters; });
        e->_onExitContact.AddListener([&](engine::GameObject*) { ++exits; });
        std::vector<engine::GameObject*> bodies;
        for (int i = 0; i < 2; ++i) {
            auto* b = world.CreateObject("Body");
            // The bodies begin outside the volume and get two frames there, so the later move to
            // the origin counts as an entry.
            b->GetTransform().SetPosition({0.f, 0.f, 10.f});
            b->AddComponent<engine::SphereCollider>();
            b->AddComponent<engine::Rigidbody>()->SetKinematic(true);
            bodies.push_back(b);
        }
        Frames(2);
        for (auto* b : bodies)
            b->GetTransform().SetPosition({0.f, 0.f, 0.f});
        Frames(3);
        // The component tracks both bodies in either mode; the mode changes what is raised, not
        // what is counted.
        EXPECT_EQ(e->ContactCount(), 2u);
        for (auto* b : bodies)
            b->GetTransform().SetPosition({0.f, 0.f, 10.f});
        Frames(3);
        // Accumulative mode raises on the first entry and on the last exit, giving 1 and 1. The
        // other mode raises for each of the two entries and for no exit, giving 2 and 0.
        EXPECT_EQ(enters, accumulative ? 1 : 2) << "accumulative " << accumulative;
        EXPECT_EQ(exits, accumulative ? 1 : 0) << "accumulative " << accumulative;
        world.Destroy(volume);
        for (auto* b : bodies)
            world.Destroy(b);
        // The frame lets the destruction take effect before the next mode builds its own volume at
        // the same place. It also runs while enters and exits still exist, which the listeners
        // hold by reference.
        Frames(1);
    }
}

}  // namespace
