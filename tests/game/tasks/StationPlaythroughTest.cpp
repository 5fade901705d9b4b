// The station as the game loads it, played headless the way a person plays it: for one station
// of each of the nine minigames, open it through the tasks manager, wait for the task camera,
// then drag its widgets with the pointer (through the manager's pointer routing) and press its
// own buttons until it finishes and the view closes. Simon says is repeated from the lights it
// shows, not from its hidden sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/minimap/MiniMap.h"
#include "engine/nav/Navigation.h"
#include "engine/ui/Controls.h"
#include "game/hiding/HidingRegistration.h"
#include "game/tasks/TaskList.h"
#include "game/tasks/minigames/DialStations.h"
#include "game/tasks/minigames/DialWidgets.h"
#include "game/tasks/minigames/InputStations.h"
#include "game/tasks/minigames/DragStations.h"
#include "game/tasks/minigames/DragWidgets.h"
#include "game/tasks/minigames/SimonSaysTask.h"
#include "tests/game/tasks/MinigameRig.h"

namespace game {
namespace {

using Status = BaseTask::completionStatus;

// Every play runs in this one world and scene, and lines logged as errors gather in problems to be
// judged once at the end.
class StationPlaythrough : public ::testing::Test {
protected:
    void SetUp() override {
        // Scene components are created by type name, so all the modules and types have to be
        // registered before the scene is loaded.
        engine::InstallPhysics(world);
        engine::InstallInput(world);
        engine::InstallNavigation(world).useCache = false;
        engine::RegisterRenderTypes(world);
        engine::RegisterAnimTypes(world.Types());
        engine::RegisterAudioTypes(world);
        engine::RegisterUiTypes(world);
        engine::RegisterMinimapTypes(world);
        RegisterTaskTypes(world);
        RegisterHidingTypes(world);
        RegisterSceneComponents(world);
        engine::SynthesizeGameClips(engine::ClipLibrary::Of(world));
        // Attached before the load so that errors raised while loading count too. Lines that
        // mention a scene event are kept at any log level.
        world.Logger().OnLine.Add([this](engine::LogLevel level, const std::string& line) {
            if (level == engine::LogLevel::Error || line.find("Scene event") != std::string::npos) problems.push_back(line);
        });
        ASSERT_TRUE(world.Scenes().LoadSceneNow("Station"));
        manager = TasksManager::Instance(world);
        ASSERT_NE(manager, nullptr);
        Step(2);
    }
    void Step(int frames = 1) {
        // A frame is a fixed sixtieth of a second, which is how the tests turn time into frames:
        // 120 frames are two seconds.
        for (int i = 0; i < frames; ++i) world.Frame(1.f / 60.f);
    }
    // The first station of the deck's pool that plays this minigame, ready to be done.
    template <class T>
    T* StationOf() {
        // Searches the whole pool, not the dealt tasks, so the result does not depend on which
        // stations were dealt.
        for (BaseTask* t : world.FindObjectOfType<TaskList>(true)->TaskPool())
            if (auto* s = dynamic_cast<T*>(t)) {
                // A station that was not dealt is marked complete and cannot be used, so its
                // status is put back before it is played.
                s->ResetStatus();
                return s;
            }
        return nullptr;
    }
    // Opens the station and waits for the task camera to look at it; its buttons come with the view.
    void OpenView(BaseTask& station) {
        // Found before opening, so the same object can be checked both before and after the view
        // switches.
        engine::GameObject& buttons = station.GetTransform().Find("Controls")->GetGameObject();
        manager->OpenTask(station);
        Step();
        EXPECT_FALSE(buttons.ActiveSelf()) << "no buttons over the level before the view switches";
        // Waits up to two seconds for the camera and then goes on; the assertions below report a
        // view that never came.
        for (int i = 0; i < 120 && !manager->TaskCamera()->GetGameObject().ActiveSelf(); ++i) Step();
        ASSERT_EQ(manager->CurrentTask(), &station);
        ASSERT_TRUE(manager->TaskCamera()->GetGameObject().ActiveSelf());
        // The buttons are checked a frame after the camera, which gives them time to follow it.
        Step();
        EXPECT_TRUE(buttons.ActiveSelf());
    }
    // Gives the child's position at the moment of the call, so a widget that was dragged has to be
    // asked for again. A missing child is reported and yields the origin, which keeps the play
    // running.
    engine::Vector3 At(BaseTask& station, const std::string& child) {
        engine::Transform* t = station.GetTransform().Find(child);
        EXPECT_NE(t, nullptr) << child;
        return t ? t->Position() : engine::Vector3{0.f};
    }
    engine::Button& ButtonOf(BaseTask& station, const std::string& name) {
        engine::Transform* t = station.GetTransform().Find("Controls/" + name);
        EXPECT_NE(t, nullptr) << name;
        auto* b = t ? t->GetGameObject().GetComponent<engine::Button>() : nullptr;
        EXPECT_NE(b, nullptr) << name;
        return *b;
    }
    // No frame is stepped here. A play that calls this straight after a click, such as
    // CounterTask, thereby requires the whole view to be gone within that click. Stations with a
    // follow-up pass WaitSubtask.
    void ExpectDone(BaseTask& station, Status status = Status::Complete) {
        EXPECT_EQ(station.CompletionStatus(), status) << station.Describe();
        EXPECT_EQ(manager->CurrentTask(), nullptr);
        EXPECT_FALSE(manager->TaskCamera()->GetGameObject().ActiveSelf());
        EXPECT_FALSE(station.GetTransform().Find("Controls")->GetGameObject().ActiveSelf())
            << "the station's buttons go with its view";
        EXPECT_FALSE(station.GetTransform().Find("Panel")->GetGameObject().ActiveSelf()) << "and its panel";
    }

    engine::World world;
    // Declared after the world, as is the finger, so both are destroyed before the world they
    // refer to.
    engine::World::Scope scope{world};
    TasksManager* manager = nullptr;
    testing::Finger finger{world};
    std::vector<std::string> problems;
};

TEST_F(StationPlaythrough, EveryMinigameIsPlayedToItsEndWithThePointerAndItsButtons) {
    // Keyed by name, so the plays run in alphabetical order and not in the order they are written
    // here.
    std::map<std::string, std::function<void()>> plays;

    plays["AlignEngineOutputTask"] = [&] {
        auto* s = StationOf<AlignEngineOutputTask>();
        ASSERT_NE(s, nullptr);
        OpenView(*s);
        const engine::Vector3 top = At(*s, "Panel/Layout/Handle");
        // Let go far from the middle: the needle is off and nothing happens.
        finger.Slide(top, top + (At(*s, "Panel/Layout/Slot") - top) * 0.3f);
        EXPECT_EQ(s->CompletionStatus(), Status::Idle);
        // Read again, because the short slide may have left the handle away from the top.
        const engine::Vector3 handle = At(*s, "Panel/Layout/Handle");
        // Half way along the slot's path is the aligned position, and letting go there finishes
        // the task.
        finger.Slide(handle, s->GetTransform().Find("Panel/Layout/Slot")->GetGameObject().GetComponent<UIPath>()->CalculatePoint(0.5f));
        ExpectDone(*s);
    };
    // Each dial is stopped when its needle comes within 3 degrees of the top.
    auto calibrate = [&](CalibrateDistributorTask& s) {
        OpenView(s);
        for (int dial = 0; dial < 3; ++dial) {
            SpinningUI* spinner = s._spinners[static_cast<size_t>(dial)].Get();
            // The difference is taken the short way round, so 358 degrees counts as 2 off and
            // stops the wait. The limit is 600 frames, ten seconds a dial.
            for (int f = 0; f < 600 && std::fabs(engine::DeltaAngle(spinner->Value(), 0.f)) > 3.f; ++f) Step();
            // Dials count from 0 and their buttons from 1, so dial 0 is stopped by Stop1.
            ButtonOf(s, "Stop" + std::to_string(dial + 1)).Click();
            Step();
        }
        ExpectDone(s);
    };
    plays["CalibrateDistributorTask"] = [&] {
        auto* s = StationOf<CalibrateDistributorTask>();
        ASSERT_NE(s, nullptr);
        calibrate(*s);
    };
    plays["ChartCourseTask"] = [&] {
        auto* s = StationOf<ChartCourseTask>();
        ASSERT_NE(s, nullptr);
        OpenView(*s);
        for (int leg = 0; leg < 3; ++leg) {
            UIPath* path = s->_paths[static_cast<size_t>(leg)].Get();
            const engine::Vector3 end = path->EndPoint();
            // Each slide goes a fifth of the leg past its end: for a leg from 0 to 1 the pointer
            // lets go at 1.2. The marker is looked up again every time because the next leg starts
            // where it now lies.
            finger.Slide(At(*s, "Panel/Layout/Marker"), end + (end - path->StartPoint()) * 0.2f);
        }
        ExpectDone(*s);
    };
    plays["CleanO2Filter"] = [&] {
        auto* s = StationOf<CleanO2Filter>();
        ASSERT_NE(s, nullptr);
        OpenView(*s);
        ASSERT_EQ(s->Spawned().size(), 5u);
        const engine::Vector3 chute = At(*s, "Panel/Layout/Chute");
        // Dropping a leaf back inside the filter keeps it there.
        const engine::Vector3 first = s->Spawned()[0]->GetTransform().Position();
        finger.Slide(first, At(*s, "Panel/Layout/Area"));
        EXPECT_EQ(s->Spawned().size(), 5u);
        // Each slide takes the leaf at the front, as leaves leave the list once dropped in the
        // chute. Twenty tries for five leaves allow for some slides that remove none, and still
        // end the loop.
        for (int tries = 0; tries < 20 && !s->Spawned().empty(); ++tries)
            finger.Slide(s->Spawned()[0]->GetTransform().Position(), chute);
        Step();
        ExpectDone(*s);
    };
    plays["CounterTask"] = [&] {
        auto* s = StationOf<CounterTask>();
        ASSERT_NE(s, nullptr);
        OpenView(*s);
        // One press of Less and four of More must not be enough; the fifth More finishes the
        // station within the click.
        ButtonOf(*s, "Less").Click();
        for (int i = 0; i < 4; ++i) ButtonOf(*s, "More").Click();
        EXPECT_EQ(s->CompletionStatus(), Status::Idle);
        ButtonOf(*s, "More").Click();
        ExpectDone(*s);
    };
    plays["FixWiringTask"] = [&] {
        auto* s = StationOf<FixWiringTask>();
        ASSERT_NE(s, nullptr);
        OpenView(*s);
        // The first plug into the wrong socket goes home.
        const engine::Vector3 home = At(*s, "Panel/Layout/Plug1");
        finger.Slide(home, At(*s, "Panel/Layout/Socket2"));
        EXPECT_LT(glm::length(At(*s, "Panel/Layout/Plug1") - home), 1e-4f);
        for (int i = 1; i <= 4; ++i)
            finger.Slide(At(*s, "Panel/Layout/Plug" + std::to_string(i)), At(*s, "Panel/Layout/Socket" + std::to_string(i)));
        // The furnace panel has a follow-up: the burners, now waiting to be tuned.
        ExpectDone(*s, Status::WaitSubtask);
        // Fails with a null pointer if the follow-up is missing or is another kind of station.
        auto* burners = dynamic_cast<CalibrateDistributorTask*>(s->SubTask());
        ASSERT_NE(burners, nullptr);
        EXPECT_EQ(burners->CompletionStatus(), Status::Idle);
        EXPECT_TRUE(burners->Highlighted());
        // Played like any other station. Completing it must also move its parent from WaitSubtask
        // to Complete, with the parent never opened again.
        calibrate(*burners);
        EXPECT_EQ(s->CompletionStatus(), Status::Complete) << "the follow-up finishes its station";
    };
    plays["OrderedTask"] = [&] {
        auto* s = StationOf<OrderedTask>();
        ASSERT_NE(s, nullptr);
        OpenView(*s);
        for (int key = 1; key <= 5; ++key) ButtonOf(*s, "Key" + std::to_string(key)).Click();
        ExpectDone(*s);
    };
    plays["SimonSaysTask"] = [&] {
        auto* s = StationOf<SimonSaysTask>();
        ASSERT_NE(s, nullptr);
        OpenView(*s);
        for (int level = 0; level < 3; ++level) {
            // Watch: note each light as it comes on.
            std::vector<int> seen;
            // Holds each light's state in the previous frame, so a light that stays on for many
            // frames is noted once. A symbol that goes on, off and on again is noted twice. All
            // start as dark, so one lit in the first frame counts as well.
            std::vector<bool> was(s->_steps.size(), false);
            for (int f = 0; f < 1200 && s->ShowingOrder(); ++f) {
                Step();
                for (size_t i = 0; i < s->_steps.size(); ++i) {
                    const bool lit = s->_steps[i]->ActiveSelf();
                    if (lit && !was[i]) seen.push_back(static_cast<int>(i));
                    was[i] = lit;
                }
            }
            // Level 0 must show one light, level 1 two and level 2 three. A missed or doubled
            // light stops the play before any button is pressed.
            ASSERT_EQ(seen.size(), static_cast<size_t>(level + 1));
            for (int symbol : seen) ButtonOf(*s, "Symbol" + std::to_string(symbol + 1)).Click();
        }
        ExpectDone(*s);
    };
    plays["TimerTask"] = [&] {
        auto* s = StationOf<TimerTask>();
        ASSERT_NE(s, nullptr);
        OpenView(*s);
        ButtonOf(*s, "Start").Click();
        // Rounded up to whole frames plus five. A timer of 10 seconds gives 605: it must still be
        // counting after 595 frames and be done after 605, five frames of slack on either side.
        const int frames = static_cast<int>(std::ceil(s->_timer.Time() * 60.f)) + 5;
        Step(frames - 10);
        EXPECT_EQ(s->CompletionStatus(), Status::Idle) << "still counting";
        Step(10);
        ExpectDone(*s);
    };

    // Guards against two plays sharing a key, where the later would silently replace the earlier.
    ASSERT_EQ(plays.size(), 9u);
    for (auto& [name, play] : plays) {
        SCOPED_TRACE(name);
        // A fatal assertion inside a play returns from that play alone, so the remaining stations
        // are still tried.
        play();
        Step(5);
    }
    // The message is built only when the check fails, so front() is never called on an empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
}

// A countdown, once started, runs to its end whether or not its station stays open: the level
// binds that end to the station's completion.
// The furnace's wiring is one task of the deck: its stage finishing again while it waits for the
// burners adds nothing, nor do the burners themselves.
TEST_F(StationPlaythrough, TheFurnacesWiringCountsOnceForItsDealHoweverOftenItsStageFinishes) {
    TaskList* deck = world.FindObjectOfType<TaskList>(true);
    BaseTask* wiring = deck->GetTaskById(9);
    ASSERT_NE(wiring, nullptr);
    const auto dealt = deck->ChosenTasks();
    ASSERT_NE(std::find(dealt.begin(), dealt.end(), wiring), dealt.end()) << "the campaign deals the wiring";
    BaseTask* burners = wiring->SubTask();
    ASSERT_NE(burners, nullptr);
    wiring->SetProgress(1.f);
    EXPECT_EQ(deck->GetCompletedTasks(), 1);
    EXPECT_EQ(wiring->CompletionStatus(), Status::WaitSubtask);
    wiring->SetProgress(1.f);
    EXPECT_EQ(deck->GetCompletedTasks(), 1) << "one deal counts once";
    burners->SetProgress(1.f);
    EXPECT_EQ(wiring->CompletionStatus(), Status::Complete);
    EXPECT_EQ(deck->GetCompletedTasks(), 1);
}

TEST_F(StationPlaythrough, AStartedCountdownRunsOnAfterItsStationClosesAndFinishesIt) {
    struct Case {
        const char* name;
        bool closeOnStart;  // the station closes itself as the timer starts
    };
    for (const Case c : {Case{"closes as its timer starts", true}, Case{"left by the player", false}}) {
        SCOPED_TRACE(c.name);
        auto* s = StationOf<TimerTask>();
        ASSERT_NE(s, nullptr);
        s->_closeOnStartTimer = c.closeOnStart;
        int ended = 0;
        const auto listener = s->_onTimerEnds.AddListener([&] { ++ended; });
        OpenView(*s);
        ButtonOf(*s, "Start").Click();
        if (!c.closeOnStart) manager->CloseTask(false);
        Step(2);
        EXPECT_EQ(manager->CurrentTask(), nullptr);
        EXPECT_FALSE(s->Opened());
        EXPECT_EQ(s->CompletionStatus(), Status::Idle) << "still counting";
        Step(static_cast<int>(std::ceil(s->_timer.Time() * 60.f)) + 5);
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(s->CompletionStatus(), Status::Complete);
        EXPECT_TRUE(s->GetTransform().Find("Panel/Layout/Finished")->GetGameObject().ActiveSelf());
        s->_onTimerEnds.RemoveListener(listener);
    }
}

}  // namespace
}  // namespace game
