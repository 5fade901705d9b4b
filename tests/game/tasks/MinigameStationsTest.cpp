// Each minigame station on its own in a small campaign rig: the rule of every station with its
// edge cases (alignment at the blend's middle, a calibration miss, the counter's floor and
// overshoot, a cable connected twice, litter piling up over openings, Simon's growing levels and
// restarts, a course leg that needs a full value, ordered presses, the countdown).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/Controls.h"
#include "game/tasks/minigames/DialStations.h"
#include "game/tasks/minigames/DialWidgets.h"
#include "game/tasks/minigames/DragStations.h"
#include "game/tasks/minigames/DragWidgets.h"
#include "game/tasks/minigames/InputStations.h"
#include "game/tasks/minigames/SimonSaysTask.h"
#include "tests/game/tasks/MinigameRig.h"

namespace game {
namespace {

using Status = BaseTask::completionStatus;
using testing::Control;

// Builds a station object with one task component from `fields`. The object takes the same name as
// the task, so Station and Object find it at "Stations/<name>" and its children one level below.
// `_id` is filled in as 1 only when the caller gave none; a scene with two stations passes its own
// for the second, as the "Quick" timer does with 2.
engine::Json Def(const std::string& type, const std::string& name, engine::Json fields,
                     engine::Json children = engine::Json::array()) {
    fields["type"] = type;
    fields["_name"] = name;
    if (!fields.contains("_id")) fields["_id"] = 1;
    fields["_cameraPoint"] = "View";
    return {{"name", name}, {"components", {fields}}, {"children", children}};
}

// One entry of an event's call list as the scene data writes it: which object, which component on
// it, which method. It carries no "argument"; a call that needs a fixed one, such as the counter's
// Down button, is written out in full.
engine::Json Call(const std::string& target, const std::string& component, const std::string& method) {
    return {{"target", target}, {"component", component}, {"method", method}};
}

class MinigameStationsTest : public testing::MinigameRig {};

// The alignment rule is first checked on a closed station through its event and picture, then on
// an open one, where completing has a visible effect on the manager.
TEST_F(MinigameStationsTest, TheEngineIsAlignedOnlyNearZeroAndOnlyThenCompletes) {
    Load({Def("AlignEngineOutputTask", "Align", {{"_engineRect", "Stations/Align/Engine"}},
                  {{{"name", "Engine"}, {"rotation", {10, 20, 0}}}})});
    auto* align = Station<AlignEngineOutputTask>("Align");
    engine::Transform& picture = Object("Stations/Align/Engine")->GetTransform();
    std::vector<bool> heard;
    align->_onRightAngle.AddListener([&](bool aligned) { heard.push_back(aligned); });
    // The expected angles follow 60 - 120 * value with the value held to 0..1. So 0.5 gives 0,
    // 0.52 gives -2.4, and 1.5 counts as 1 and gives -60, not -120.
    struct Case {
        float value, angle;
        bool aligned;
    };
    // 0.52 turns to -2.4 degrees: inside the default 5.
    for (Case c : {Case{0.f, 60.f, false}, Case{1.5f, -60.f, false}, Case{0.52f, -2.4f, true}, Case{0.5f, 0.f, true}}) {
        SCOPED_TRACE(c.value);
        heard.clear();
        align->Rotate(c.value);
        // Comparing the whole list proves exactly one report per Rotate, and that the unaligned
        // result is reported too.
        ASSERT_EQ(heard, std::vector<bool>{c.aligned});
        // DeltaAngle compares around the circle, because a turn of -60 may be read back as 300.
        EXPECT_NEAR(engine::DeltaAngle(picture.LocalEulerAngles().z, c.angle), 0.f, 1e-3f);
        EXPECT_NEAR(picture.LocalEulerAngles().x, 10.f, 1e-3f) << "x and y stay";
        EXPECT_NEAR(picture.LocalEulerAngles().y, 20.f, 1e-3f);
    }
    Open(*align);
    // The loop above ended aligned at 0.5, so the picture has to be turned away again before the
    // refusal can be tried.
    align->Rotate(0.f);
    align->TryCompleteTask();
    EXPECT_EQ(align->CompletionStatus(), Status::Idle) << "not aligned: nothing happens";
    EXPECT_EQ(manager->CurrentTask(), align);
    align->Rotate(0.5f);
    align->TryCompleteTask();
    EXPECT_EQ(align->CompletionStatus(), Status::Complete);
    EXPECT_EQ(manager->CurrentTask(), nullptr) << "a finished station is closed as completed";
}

// Plays the dials through their own stop events: each dial's `_onStop` is bound in the scene data
// to the station's TryCalibrate, so the test never calls the station's check itself. Stopping a
// dial is the whole input, and CurrentSpinner tells which dial is awaited next.
TEST_F(MinigameStationsTest, ACalibrationMissStartsOverAtTheFirstDialWhichKeepsItsAngle) {
    engine::Json dials = engine::Json::array();
    engine::Json spinners = engine::Json::array(), indicators = engine::Json::array();
    // Dials and lamps are siblings under the station, and both path lists are filled in the same
    // order, so entry i of `_spinners` belongs with entry i of `_alignIndicators`.
    for (int i = 0; i < 3; ++i) {
        const std::string name = "Dial" + std::to_string(i);
        dials.push_back({{"name", name},
                         {"components",
                          {{{"type", "SpinningUI"},
                            {"_speed", 90},
                            {"_onStop", {Call("Stations/Calibrate", "CalibrateDistributorTask", "TryCalibrate")}}}}}});
        dials.push_back({{"name", "Lamp" + std::to_string(i)}});
        spinners.push_back("Stations/Calibrate/" + name);
        indicators.push_back("Stations/Calibrate/Lamp" + std::to_string(i));
    }
    Load({Def("CalibrateDistributorTask", "Calibrate", {{"_spinners", spinners}, {"_alignIndicators", indicators}},
                  dials)});
    auto* calibrate = Station<CalibrateDistributorTask>("Calibrate");
    auto dial = [&](int i) { return calibrate->_spinners[static_cast<size_t>(i)].Get(); };
    Open(*calibrate);
    EXPECT_TRUE(dial(0)->Running());
    EXPECT_FALSE(dial(1)->Running() || dial(2)->Running());
    // Starts at 1 because dial 0 is already running and has turned since the station opened; only
    // the waiting dials still hold the whole angle they were given.
    for (int i = 1; i < 3; ++i) {
        const float v = dial(i)->Value();
        EXPECT_TRUE(v >= 0.f && v <= 359.f && v == std::floor(v)) << "a whole angle: " << v;
    }

    // The dial's stop is the player's answer: 2 degrees counts, 90 is a miss.
    dial(0)->SetValue(2.f);
    // The value must be set before the stop, since Run(false) reports at once and the station
    // judges the dial inside that call. That is why the next dial can be checked without a frame
    // between.
    dial(0)->Run(false);
    EXPECT_EQ(calibrate->CurrentSpinner(), 1);
    EXPECT_TRUE(dial(1)->Running());
    Step();
    EXPECT_TRUE(Object("Stations/Calibrate/Lamp0")->ActiveSelf()) << "the calibrated dial's lamp is lit";
    // The second dial misses, which sends the station back to dial 0 and not just to another try
    // at dial 1.
    dial(1)->SetValue(90.f);
    dial(1)->Run(false);
    EXPECT_EQ(calibrate->CurrentSpinner(), 0);
    EXPECT_TRUE(dial(0)->Running());
    EXPECT_FALSE(dial(1)->Running());
    EXPECT_FLOAT_EQ(dial(0)->Value(), 2.f) << "the first dial turns on from where it stopped";
    EXPECT_FLOAT_EQ(dial(1)->Value(), 90.f);

    // All three stops count as hits: 358 lies 2 degrees from zero across the wrap, so nearness is
    // measured around the circle. The current dial is looked up anew in each pass because a hit
    // moves the station on to the next one.
    for (float stop : {358.f, 3.f, 1.f}) {
        SpinningUI* current = dial(calibrate->CurrentSpinner());
        current->SetValue(stop);
        current->Run(false);
    }
    EXPECT_EQ(calibrate->CompletionStatus(), Status::Complete);
    EXPECT_EQ(manager->CurrentTask(), nullptr);
}

// Checks the count first by direct calls from chosen starting counts, then through two buttons
// whose calls come from the scene data.
TEST_F(MinigameStationsTest, TheCounterNeverGoesBelowZeroAndFinishesAtOrPastItsTotal) {
    Load({Def("CounterTask", "Counter", {}),
          {{"name", "Up"},
           {"components", {{{"type", "Button"}, {"_onClick", {Call("Stations/Counter", "CounterTask", "IncreaseCount")}}}}}},
          {{"name", "Down"},
           {"components",
            {{{"type", "Button"},
              {"_onClick",
               {{{"target", "Stations/Counter"}, {"component", "CounterTask"}, {"method", "IncreaseCount"},
                 {"argument", false}}}}}}}}});
    auto* counter = Station<CounterTask>("Counter");
    struct Case {
        int start;
        bool up;
        int count;
        bool finished;
    };
    // A start of 0 going down stays at 0. With the default total, 4 going up reaches 5 and
    // finishes, and 7 going up to 8 finishes as well, so completion is not an exact match with the
    // total.
    for (Case c : {Case{0, false, 0, false}, Case{2, false, 1, false}, Case{4, true, 5, true}, Case{7, true, 8, true}}) {
        SCOPED_TRACE(c.start);
        // The order matters: a finished case leaves the station complete, so its status is reset
        // before it is opened again, and the starting count is written last because a reset sets
        // the count to 0.
        counter->ResetStatus();
        Open(*counter);
        counter->_currentCount = c.start;
        counter->IncreaseCount(c.up);
        EXPECT_EQ(counter->CurrentCount(), c.count);
        EXPECT_EQ(counter->CompletionStatus() == Status::Complete, c.finished);
        // Closes the cases that did not finish, so that the next pass opens the station from a
        // closed state.
        manager->CloseTask(false);
    }
    counter->ResetStatus();
    EXPECT_EQ(counter->CurrentCount(), 0) << "a reset sets the count back";
    Open(*counter);
    auto* up = Object("Stations/Up")->GetComponent<engine::Button>();
    auto* down = Object("Stations/Down")->GetComponent<engine::Button>();
    up->Click();
    up->Click();
    down->Click();
    EXPECT_EQ(counter->CurrentCount(), 1) << "a button without an argument counts up, false counts down";
    // Two clicks up and one down left the count at 1, so four more bring it to 5 and finish the
    // station.
    for (int i = 0; i < 4; ++i) up->Click();
    EXPECT_EQ(counter->CompletionStatus(), Status::Complete);
}

// Calls TryConnect directly, without a pointer. The cables have their own reset on release
// switched off, so a return to the start position can only come from the station.
TEST_F(MinigameStationsTest, ACableConnectedTwiceGoesBackToItsStart) {
    engine::Json cable = {{"type", "MouseDragable"}, {"_autoResetOnRelease", false}};
    Load({Def("FixWiringTask", "Wiring", {{"_cables", {"Stations/Wiring/Red", "Stations/Wiring/Blue"}}},
                  {Control("Red", {-0.2f, 0.1f, 1.f}, {cable}), Control("Blue", {-0.2f, -0.1f, 1.f}, {cable})})});
    auto* wiring = Station<FixWiringTask>("Wiring");
    engine::GameObject* red = Object("Stations/Wiring/Red");
    engine::GameObject* blue = Object("Stations/Wiring/Blue");
    Open(*wiring);
    // Stands in for the player's drag: the red cable is put away from its start at (-0.2, 0.1, 1),
    // so that staying and going back can be told apart.
    red->GetTransform().SetLocalPosition({0.3f, 0.1f, 1.f});
    wiring->TryConnect(red);
    // Left holds the cables not yet connected, one of two after red.
    EXPECT_EQ(wiring->Left().size(), 1u);
    EXPECT_EQ(red->GetTransform().LocalPosition(), (engine::Vector3{0.3f, 0.1f, 1.f})) << "connected, it stays";
    wiring->TryConnect(red);
    EXPECT_EQ(red->GetTransform().LocalPosition(), (engine::Vector3{-0.2f, 0.1f, 1.f}));
    EXPECT_EQ(wiring->Left().size(), 1u) << "the second try changes nothing else";
    EXPECT_EQ(wiring->CompletionStatus(), Status::Idle);
    // Blue alone finishes the wiring, which shows that red still counts as connected although its
    // second try moved it back.
    wiring->TryConnect(blue);
    EXPECT_EQ(wiring->CompletionStatus(), Status::Complete);
}

// Follows the litter count through an open, two cleanings, a close and a second open. The pieces
// are kinematic and without gravity, so they stay where they were spawned while frames run.
TEST_F(MinigameStationsTest, ReopeningAFilterAddsFivePiecesToThoseLeft) {
    const engine::Json litter = {
        {"name", "Litter"},
        {"layer", testing::kTaskControlsLayer},
        {"components",
         {{{"type", "MouseDragable"}, {"_autoResetOnRelease", false}},
          {{"type", "BoxCollider"}, {"size", {0.05, 0.05, 0.02}}, {"isTrigger", true}},
          {{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}}}}};
    Load({Def("CleanO2Filter", "Filter", {{"_spawnArea", "Stations/Filter/Panel/Area"}, {"_cleanablePrefab", "Litter"}},
                  {{{"name", "Panel"},
                    {"position", {0, 0, 1}},
                    {"children", {{{"name", "Area"}, {"position", {0.1, 0, 0}}, {"scale", {0.3, 0.2, 0.0}}}}}}})},
         {{"Litter", litter}});
    auto* filter = Station<CleanO2Filter>("Filter");
    engine::Transform& panel = Object("Stations/Filter/Panel")->GetTransform();
    Open(*filter);
    ASSERT_EQ(filter->Spawned().size(), 5u);
    for (const auto& piece : filter->Spawned()) {
        engine::Transform& t = piece->GetTransform();
        // Pieces become children of the area's parent, not of the area, so its scale of (0.3, 0.2,
        // 0) does not squash them.
        EXPECT_EQ(t.Parent(), &panel);
        // Positions are in the panel's space, so the area's offset of 0.1 is taken off first. The
        // area's scale then serves as the half axes of an ellipse: a piece at x = 0.3 from the
        // middle with y = 0 lies just on its edge. The limit of 1.0001 leaves room for rounding.
        const engine::Vector3 p = t.LocalPosition() - engine::Vector3{0.1f, 0.f, 0.f};
        EXPECT_LE((p.x / 0.3f) * (p.x / 0.3f) + (p.y / 0.2f) * (p.y / 0.2f), 1.0001f) << "inside the area";
        EXPECT_NEAR(p.z, 0.f, 1e-5f);
    }
    filter->CleanLitter(Object("Stations/Filter/Panel"));
    EXPECT_EQ(filter->Spawned().size(), 5u) << "only litter is cleaned";
    // The same index twice cleans two different pieces, because a cleaned piece leaves the list
    // and another takes place 0.
    filter->CleanLitter(filter->Spawned()[0].Get());
    filter->CleanLitter(filter->Spawned()[0].Get());
    manager->CloseTask(false);
    Step();
    Open(*filter);
    // Of the first five pieces three were left, and opening again adds five: 5 - 2 + 5 = 8.
    // Closing without completing does not clear them.
    EXPECT_EQ(filter->Spawned().size(), 8u);
    while (!filter->Spawned().empty()) filter->CleanLitter(filter->Spawned().back().Get());
    // The station finishes only through CleanLitter, on the piece that empties the list.
    EXPECT_EQ(filter->CompletionStatus(), Status::Complete);
}

// Plays a full game through SendInput, then a second one that fails in its second level. Input
// counts only while the station is open and no sequence is showing, so every round waits for the
// show to end before it presses.
TEST_F(MinigameStationsTest, SimonSaysAsksForOneThenTwoThenThreeAndAWrongPressDealsANewSequence) {
    engine::Json children = engine::Json::array(), groups = engine::Json::array(), steps = engine::Json::array(),
                 buttons = engine::Json::array();
    // Three progress groups make three levels, and the dealt order holds three symbols to match.
    // Four steps and four buttons give the symbols 0 to 3.
    for (int i = 0; i < 3; ++i) {
        children.push_back({{"name", "Simon" + std::to_string(i)}});
        children.push_back({{"name", "Player" + std::to_string(i)}});
        groups.push_back({{"_simonIndicator", "Stations/Simon/Simon" + std::to_string(i)},
                          {"_playerIndicator", "Stations/Simon/Player" + std::to_string(i)}});
    }
    for (int i = 0; i < 4; ++i) {
        children.push_back({{"name", "Light" + std::to_string(i)}});
        // The buttons stand 0.1 apart, so the feedback's position later tells which one was
        // pressed.
        children.push_back({{"name", "Button" + std::to_string(i)}, {"position", {0.1 * i, 0, 1}}});
        steps.push_back("Stations/Simon/Light" + std::to_string(i));
        buttons.push_back("Stations/Simon/Button" + std::to_string(i));
    }
    children.push_back({{"name", "Feedback"}});
    Load({Def("SimonSaysTask", "Simon",
                  {{"_progressIndicators", groups}, {"_steps", steps}, {"_playerButtons", buttons},
                   {"_pressFeedback", "Stations/Simon/Feedback"}},
                  children)});
    auto* simon = Station<SimonSaysTask>("Simon");
    int failed = 0;
    simon->_onFailed.AddListener([&] { ++failed; });
    // Runs frames until the show ends and returns the number of lit lights summed over those
    // frames, which measures how long symbols were shown and leaves out the dark gaps. The cap of
    // 600 frames, 10 seconds, turns a show that never ends into a failed check instead of a hang.
    auto waitForShow = [&] {
        int lit = 0;
        for (int f = 0; f < 600 && simon->ShowingOrder(); ++f) {
            Step();
            for (auto& s : simon->_steps) lit += s->ActiveSelf();
        }
        EXPECT_FALSE(simon->ShowingOrder());
        return lit;
    };

    simon->SendInput(0);
    EXPECT_TRUE(simon->Order().empty()) << "a closed station takes no input";
    Open(*simon);
    ASSERT_EQ(simon->Order().size(), 3u);
    // Sends the right symbol on purpose: a wrong one would leave the index at 0 even if input were
    // being accepted.
    simon->SendInput(simon->Order()[0]);
    EXPECT_EQ(simon->CurrentIndex(), 0) << "input is ignored while the sequence shows";
    // Level 1 shows one symbol for half a second (30 frames), level 3 three.
    EXPECT_NEAR(waitForShow(), 30, 2);

    int presses = 0;
    for (int level = 0; level < 3; ++level) {
        if (level > 0) {
            // The lit time grows with the level, 60 frames for two symbols and 90 for three, and
            // the tolerance of two frames a symbol grows with it.
            EXPECT_NEAR(waitForShow(), 30 * (level + 1), 2 * (level + 1));
        }
        // Each level repeats the order from its beginning and adds one more symbol, so level 2
        // (counted from 0) presses entries 0, 1 and 2 of the same sequence.
        for (int i = 0; i <= level; ++i) {
            simon->SendInput(simon->Order()[static_cast<size_t>(i)]);
            ++presses;
        }
        // The last level is left out because finishing it completes the station instead of
        // starting another show.
        if (level < 2) {
            EXPECT_EQ(simon->CurrentLevel(), level + 1);
            EXPECT_TRUE(Object("Stations/Simon/Simon" + std::to_string(level))->ActiveSelf());
        }
    }
    EXPECT_EQ(presses, 1 + 2 + 3);
    EXPECT_EQ(simon->CompletionStatus(), Status::Complete);
    EXPECT_TRUE(Object("Stations/Simon/Feedback")->ActiveSelf());
    EXPECT_EQ(Object("Stations/Simon/Feedback")->GetTransform().Position(),
              Object("Stations/Simon/Button" + std::to_string(simon->Order()[2]))->GetTransform().Position())
        << "the feedback sits on the last button pressed";

    // Reach level 2, then miss.
    simon->ResetStatus();
    Open(*simon);
    waitForShow();
    // One right press finishes the first level, and the one after the next show moves the index to
    // 1, so the miss falls in the middle of a level.
    simon->SendInput(simon->Order()[0]);
    waitForShow();
    simon->SendInput(simon->Order()[0]);
    ASSERT_EQ(simon->CurrentIndex(), 1);
    // Adding one modulo 4 gives a valid button that is never the right one, also for symbol 3,
    // which becomes 0.
    simon->SendInput((simon->Order()[1] + 1) % 4);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(simon->CurrentLevel(), 0);
    EXPECT_TRUE(simon->ShowingOrder()) << "a new sequence is shown from the first level";
    // This lamp was lit by the first level finished in this game, so the miss has to switch it
    // off.
    EXPECT_FALSE(Object("Stations/Simon/Simon0")->ActiveSelf());
    EXPECT_EQ(simon->CompletionStatus(), Status::Idle);
    EXPECT_EQ(manager->CurrentTask(), simon) << "a failed station stays open";
}

// Feeds path values straight into EvaluatePath, without dragging. Both legs share one curve and
// differ only in where their objects stand, y = 0 and y = 0.2, so the marker's height tells which
// leg it is on.
TEST_F(MinigameStationsTest, ACourseLegNeedsAFullValueAndTheLastLegFinishes) {
    engine::Json leg = {{"type", "UIPath"}, {"_start", {-0.3, 0, 0}}, {"_end", {0.3, 0, 0}}, {"_control", {0, 0.2, 0}}};
    Load({Def("ChartCourseTask", "Chart",
                  {{"_dragable", "Stations/Chart/Marker"}, {"_paths", {"Stations/Chart/Leg0", "Stations/Chart/Leg1"}}},
                  {{{"name", "Leg0"}, {"position", {0, 0, 1}}, {"components", {leg}}},
                   {{"name", "Leg1"}, {"position", {0, 0.2, 1}}, {"components", {leg}}},
                   Control("Marker", {0, 0, 1}, {{{"type", "PathDragable"}}})})});
    auto* chart = Station<ChartCourseTask>("Chart");
    engine::Transform& marker = Object("Stations/Chart/Marker")->GetTransform();
    Open(*chart);
    // The marker was placed at x = 0 in the scene, so being at -0.3 shows that opening the station
    // moved it.
    EXPECT_LT(glm::length(marker.Position() - engine::Vector3{-0.3f, 0.f, 1.f}), 1e-4f) << "on the first leg's start";
    chart->EvaluatePath(0.99f);
    EXPECT_EQ(chart->CurrentPath(), 0);
    chart->EvaluatePath(1.f);
    EXPECT_EQ(chart->CurrentPath(), 1);
    EXPECT_LT(glm::length(marker.Position() - engine::Vector3{-0.3f, 0.2f, 1.f}), 1e-4f);
    // A value beyond 1 ends a leg just as 1 does, and as this is the last leg it finishes the
    // course.
    chart->EvaluatePath(1.5f);
    EXPECT_EQ(chart->CompletionStatus(), Status::Complete);
    EXPECT_EQ(Logged("complete chart course"), 1);
    chart->EvaluatePath(1.f);
    // The index stands at 2, one past the last leg, and stays there, so it is no longer a valid
    // index into `_paths`.
    EXPECT_EQ(chart->CurrentPath(), 2) << "a finished course ignores further legs";
}

TEST_F(MinigameStationsTest, AWrongPressStartsTheOrderOverAndTheLastRightOneFinishes) {
    engine::Json order = engine::Json::array(), lamps = engine::Json::array();
    for (int i = 0; i < 3; ++i) {
        lamps.push_back({{"name", "Lamp" + std::to_string(i)}});
        // The values come out as 3, 1, 3. The repeat means a press has to be judged by its place
        // in the order and not by whether its value occurs there.
        order.push_back({{"_value", (i * 2 + 3) % 4}, {"_indicator", "Stations/Ordered/Lamp" + std::to_string(i)}});
    }
    Load({Def("OrderedTask", "Ordered", {{"_order", order}}, lamps)});
    auto* ordered = Station<OrderedTask>("Ordered");
    int failed = 0;
    ordered->_onFailed.AddListener([&] { ++failed; });
    auto lit = [&](int i) { return Object("Stations/Ordered/Lamp" + std::to_string(i))->ActiveSelf(); };
    Open(*ordered);
    EXPECT_FALSE(lit(0) || lit(1) || lit(2)) << "opening darkens every entry";
    ordered->SendInput(3);
    EXPECT_TRUE(lit(0));
    // Gives the progress a value of its own, so that the 0 below can only come from the restart.
    ordered->SetProgress(0.5f);
    // 3 was right for the first entry but the second expects 1. The wrong press is not taken as
    // the first press of a new round either: the current entry is 0 and its lamp is dark.
    ordered->SendInput(3);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(ordered->Current(), 0);
    EXPECT_FALSE(lit(0));
    EXPECT_FLOAT_EQ(ordered->Progress(), 0.f);
    for (int v : {3, 1, 3}) ordered->SendInput(v);
    EXPECT_EQ(ordered->CompletionStatus(), Status::Complete);
    ordered->SendInput(3);
    EXPECT_EQ(failed, 1) << "a finished station ignores presses";
}

// Covers a timer whose end event completes its own station through SetProgress with 1, and one
// that closes its station as soon as it starts.
TEST_F(MinigameStationsTest, TheCountdownAnnouncesItsStartAFrameLateAndItsEndOnce) {
    Load({Def("TimerTask", "Timer",
                  {{"_timer", 0.5}, {"_onTimerEnds", {{{"target", "Stations/Timer"}, {"component", "TimerTask"},
                                                         {"method", "SetProgress"}, {"argument", 1.0}}}}}),
          Def("TimerTask", "Quick", {{"_id", 2}, {"_closeOnStartTimer", true}})});
    auto* timer = Station<TimerTask>("Timer");
    int started = 0, ended = 0;
    timer->_onTimerStart.AddListener([&] { ++started; });
    timer->_onTimerEnds.AddListener([&] { ++ended; });
    Open(*timer);
    // A full second, twice the timer's 0.5, so a countdown started by opening would have ended by
    // now.
    Step(60);
    EXPECT_EQ(ended, 0) << "opening does not start it";
    timer->StartTimer();
    EXPECT_EQ(started, 0);
    Step();
    EXPECT_EQ(started, 1);
    // 40 frames are about 0.67 seconds, enough for the 30 frames of the countdown with some to
    // spare, which also gives a second end report the chance to show up.
    Step(40);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(timer->CompletionStatus(), Status::Complete) << "the level bound the end to the completion";

    auto* quick = Station<TimerTask>("Quick");
    Open(*quick);
    quick->StartTimer();
    // Checked without a frame between: the close happens inside StartTimer, unlike the start
    // event.
    EXPECT_EQ(manager->CurrentTask(), nullptr);
    EXPECT_EQ(quick->CompletionStatus(), Status::Idle) << "closed, not completed";
}

}  // namespace
}  // namespace game
