// An open station played without a mouse and kept clear: the pad's stick, the d-pad and the
// arrow keys steer the station's own cursor and press with the south button or Enter through the
// same pointer routing the mouse uses; the mouse takes the pointer back; the HUD leaves the view;
// a follow-up offers itself only once its parent waits; the open station takes the presses.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include <glm/geometric.hpp>

#include "engine/input/TouchControls.h"
#include "engine/minimap/MiniMap.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "game/player/PlayerCommandInput.h"
#include "game/tasks/minigames/DragStations.h"
#include "game/tasks/minigames/DragWidgets.h"
#include "tests/game/tasks/MinigameRig.h"

namespace game {
namespace {

using Status = BaseTask::completionStatus;
using testing::Control;

// One cable on a panel a metre in front of the task camera: its anchor, the plug (a drag widget
// with its wire) and the socket it goes into.
engine::Json Wiring() {
    // Turning off the plug's automatic reset leaves its place after a release to the station,
    // which measures it against the socket.
    const engine::Json plug = {{"type", "MouseDragable"}, {"_autoResetOnRelease", false}};
    // Both ends of the wire are named by full scene path, as are the cables and sockets below.
    // Renaming the panel or a child means changing these strings and the paths the tests look up.
    const engine::Json wire = {{"type", "CableWire"},
                               {"_from", "Stations/Wiring/Panel/Anchor"},
                               {"_to", "Stations/Wiring/Panel/Plug"}};
    // The plug starts 0.45 across and 0.2 down from the socket, about 0.49 in all, far outside the
    // socket radius of 0.05. The station therefore cannot finish before a real drag, and the test
    // can ask for more than 0.3 of travel.
    return {{"name", "Wiring"},
            {"components",
             {{{"type", "FixWiringTask"},
               {"_name", "Wiring"},
               {"_id", 1},
               {"_cameraPoint", "View"},
               {"_cables", {"Stations/Wiring/Panel/Plug"}},
               {"_sockets", {"Stations/Wiring/Panel/Socket"}},
               {"_socketRadius", 0.05}}}},
            {"children",
             {{{"name", "Panel"},
               {"position", {0, 0, 1}},
               {"children",
                {{{"name", "Anchor"}, {"position", {-0.3, 0.1, 0}}},
                 Control("Plug", {-0.2f, 0.1f, 0.f}, {plug}),
                 {{"name", "Wire"}, {"components", {wire}}},
                 {{"name", "Socket"}, {"position", {0.25, -0.1, 0}}}}}}}}};
}

// Stick and DPad share the south button as their press; Arrows presses with Return. Hold makes
// that choice.
enum class Device { Stick, DPad, Arrows };

// Steering is a closed loop: SteerTo reads the cursor, injects a direction, steps a frame and
// reads again. Directions and the press are kept apart, so a test can hold the press with Hold,
// steer with SteerTo, and so drag.
class StationControlsTest : public testing::MinigameRig {
protected:
    engine::Input& In() { return engine::Input::Of(world); }
    engine::Vector2 Cursor() { return manager->PadPointer().Position(); }

    // Steers the station's cursor onto a world point with one device, a frame at a time.
    void SteerTo(Device device, const engine::Vector3& at) {
        // The target is projected once, before the loop. The point must therefore stay put on
        // screen while the cursor travels; for a drag, pass the socket's position and not that of
        // the moving plug.
        const engine::Vector2 target = finger.ScreenOf(at);
        // Running out of the 400 frames reports nothing here. A cursor that never arrives shows up
        // in the caller's checks.
        for (int frame = 0; frame < 400; ++frame) {
            const engine::Vector2 d = target - Cursor();
            // The stop box of 6 is wider than the dead zone of 5 on the next line, so while the
            // loop runs at least one direction is pressed. With d = (3, 20) just down is held;
            // with d = (5.5, 20) right and down are. If the dead zone were the wider one, the loop
            // could idle outside the box.
            if (std::abs(d.x) < 6.f && std::abs(d.y) < 6.f) break;
            const bool right = d.x > 5.f, left = d.x < -5.f, down = d.y > 5.f, up = d.y < -5.f;
            switch (device) {
                case Device::Stick: {
                    // Slows down close in, the way a thumb does.
                    const engine::Vector2 push = glm::normalize(d) * (glm::length(d) > 40.f ? 1.f : 0.4f);
                    // The length of d is at least 6 here, so normalizing never divides by zero. An
                    // offset of (30, 40) is 50 long and gives a full push of (0.6, 0.8); (12, 16)
                    // is 20 long and gives (0.24, 0.32).
                    In().InjectGamepadAxis(engine::GamepadAxis::LeftX, push.x);
                    In().InjectGamepadAxis(engine::GamepadAxis::LeftY, push.y);
                    break;
                }
                // All four directions are written every frame, the false ones too. That releases a
                // direction as soon as its axis has arrived, or when the cursor has overshot and
                // must turn back.
                case Device::DPad:
                    In().InjectGamepadButton(engine::GamepadButton::DPadRight, right);
                    In().InjectGamepadButton(engine::GamepadButton::DPadLeft, left);
                    In().InjectGamepadButton(engine::GamepadButton::DPadDown, down);
                    In().InjectGamepadButton(engine::GamepadButton::DPadUp, up);
                    break;
                case Device::Arrows:
                    In().InjectKey(engine::KeyCode::RightArrow, right);
                    In().InjectKey(engine::KeyCode::LeftArrow, left);
                    In().InjectKey(engine::KeyCode::DownArrow, down);
                    In().InjectKey(engine::KeyCode::UpArrow, up);
                    break;
            }
            Step();
        }
        // The loop breaks before injecting anything, so the last direction is still held at this
        // point. Without the release and a frame to take it in, the cursor would drift on during
        // the caller's next steps.
        Let();
        Step();
    }
    // Releases the directions of every device, whichever one was steering. South and Return are
    // left alone on purpose: a press begun with Hold must survive the steering, or the drag would
    // end early.
    void Let() {
        In().InjectGamepadAxis(engine::GamepadAxis::LeftX, 0.f);
        In().InjectGamepadAxis(engine::GamepadAxis::LeftY, 0.f);
        for (auto b : {engine::GamepadButton::DPadRight, engine::GamepadButton::DPadLeft,
                       engine::GamepadButton::DPadDown, engine::GamepadButton::DPadUp})
            In().InjectGamepadButton(b, false);
        for (auto k : {engine::KeyCode::RightArrow, engine::KeyCode::LeftArrow, engine::KeyCode::DownArrow,
                       engine::KeyCode::UpArrow})
            In().InjectKey(k, false);
    }
    // The press stays down until a second call with false, through any steering in between.
    void Hold(Device device, bool down) {
        if (device == Device::Arrows)
            In().InjectKey(engine::KeyCode::Return, down);
        else
            In().InjectGamepadButton(engine::GamepadButton::South, down);
        Step(2);  // the press reaches the pointer the frame after the cursor passes it on
    }
    engine::Vector3 World(const std::string& path) { return Object(path)->GetTransform().Position(); }
};

// One world serves all three passes, so each pass needs a fresh station: the one before it has
// been completed.
TEST_F(StationControlsTest, EachDeviceDragsThePlugIntoItsSocketWithTheStationsCursor) {
    for (Device device : {Device::Stick, Device::DPad, Device::Arrows}) {
        SCOPED_TRACE(int(device));
        if (device == Device::Stick) {
            Load({Wiring()});
        } else {
            // Later passes load the scene again by name instead of going through Load. The manager
            // is fetched anew because the old pointer belongs to the scene that was just replaced.
            world.Scenes().LoadSceneNow("Rig");
            manager = TasksManager::Instance(world);
            Step();
        }
        // The arrow keys are tried with no pad connected, so they have to work without one.
        In().InjectGamepadConnected(device != Device::Arrows);
        auto* wiring = Station<FixWiringTask>("Wiring");
        Open(*wiring);
        Step();
        EXPECT_FALSE(manager->PadPointer().Active()) << "no cursor until the pad or the keys are used";

        // Taken before the drag, as the point the plug's travel is measured from.
        const engine::Vector3 start = World("Stations/Wiring/Panel/Plug");
        SteerTo(device, start);
        ASSERT_TRUE(manager->PadPointer().Active());
        ASSERT_NE(manager->PadPointer().Cursor(), nullptr);
        EXPECT_TRUE(manager->PadPointer().Cursor()->ActiveSelf()) << "the cursor is drawn";
        Hold(device, true);
        const engine::Vector3 socket = World("Stations/Wiring/Panel/Socket");
        // The press is still down from Hold, so this steering drags the plug along with the
        // cursor.
        SteerTo(device, socket);
        // The wire runs from the anchor to wherever the plug is now.
        engine::Transform& wire = Object("Stations/Wiring/Panel/Wire")->GetTransform();
        // Read after the drag and before the release, so the wire is checked while it is being
        // pulled. With the plug right on the socket, the wire would be about 0.585 long, the
        // length of (0.55, -0.2), and centred halfway between its ends.
        const engine::Vector3 plug = World("Stations/Wiring/Panel/Plug");
        const engine::Vector3 anchor = World("Stations/Wiring/Panel/Anchor");
        EXPECT_GT(glm::length(plug - start), 0.3f) << "the plug followed the cursor";
        EXPECT_NEAR(wire.LocalScale().x, glm::length(plug - anchor), 1e-3f);
        EXPECT_LT(glm::length(wire.Position() - (plug + anchor) * 0.5f), 1e-3f);
        // The release is what completes the task. Nothing here calls CloseTask, so the station has
        // to close by itself.
        Hold(device, false);
        EXPECT_EQ(wiring->CompletionStatus(), Status::Complete);
        EXPECT_EQ(manager->CurrentTask(), nullptr);
        Step();
        EXPECT_FALSE(manager->PadPointer().Cursor()->ActiveSelf()) << "the cursor goes with the view";
    }
}

// One continuous session: each part starts from the state the part before it left, so the order
// matters.
TEST_F(StationControlsTest, TheMouseTakesThePointerBackAMenuTakesThePadAndEastLeaves) {
    Load({Wiring()});
    In().InjectGamepadConnected(true);
    Open(*Station<FixWiringTask>("Wiring"));
    Step();
    SteerTo(Device::Stick, World("Stations/Wiring/Panel/Plug"));
    ASSERT_TRUE(manager->PadPointer().Active());
    In().InjectPointerPosition({100.f, 100.f});
    Step(2);
    EXPECT_FALSE(manager->PadPointer().Active());
    EXPECT_FALSE(manager->PadPointer().Cursor()->ActiveSelf());
    EXPECT_EQ(In().PointerPosition(), (engine::Vector2{100.f, 100.f})) << "the mouse's point stands";
    // The pad again: the cursor goes on from where the mouse left it.
    In().InjectGamepadButton(engine::GamepadButton::DPadRight, true);
    Step();
    In().InjectGamepadButton(engine::GamepadButton::DPadRight, false);
    Step();
    // Right alone was held, so x must grow from the mouse's 100 while y stays there. A cursor that
    // resumed from its own old place near the plug would fail the y check.
    EXPECT_GT(Cursor().x, 100.f);
    EXPECT_NEAR(Cursor().y, 100.f, 0.01f);
    // A menu over the station has the pad: the cursor lets go and waits.
    In().gamepadCaptured = true;
    // Noted before the presses, so the exact comparison after three frames shows that the held
    // direction had no effect.
    const engine::Vector2 waiting = Cursor();
    In().InjectGamepadButton(engine::GamepadButton::DPadRight, true);
    In().InjectGamepadButton(engine::GamepadButton::South, true);
    Step(3);
    EXPECT_EQ(Cursor(), waiting);
    EXPECT_FALSE(In().GetPointer(0));
    EXPECT_FALSE(manager->PadPointer().Cursor()->ActiveSelf());
    // Both buttons go up while the menu still has the pad, so nothing is held when the capture
    // ends and the cursor does not move or press then.
    In().InjectGamepadButton(engine::GamepadButton::DPadRight, false);
    In().InjectGamepadButton(engine::GamepadButton::South, false);
    In().gamepadCaptured = false;
    Step();
    // Press and release are injected before the same frame: a tap shorter than a frame must still
    // close the station.
    In().InjectGamepadButton(engine::GamepadButton::East, true);
    In().InjectGamepadButton(engine::GamepadButton::East, false);
    Step();
    EXPECT_EQ(manager->CurrentTask(), nullptr);
}

// A station's panel is laid out for a landscape screen: opened on an upright one it scales with the
// width, so its hint and buttons are not cut off at the sides; laid flat, with the height again.
TEST_F(StationControlsTest, OnAnUprightScreenTheStationsPanelScalesWithTheWidth) {
    engine::UiOptions portrait;
    portrait.width = 720;
    portrait.height = 1280;
    engine::UiSystem& ui = engine::InstallUi(world, portrait);
    engine::Json station = Wiring();
    station["children"].push_back({{"name", "Controls"}, {"components", {{{"type", "Canvas"}}}}});
    Load({station});
    auto* canvas = Object("Stations/Wiring/Controls")->GetComponent<engine::Canvas>();
    ASSERT_FLOAT_EQ(canvas->_matchWidthOrHeight, 1.f) << "as the scene has it";
    for (const auto& [width, height, match] : {std::tuple{720, 1280, 0.f}, std::tuple{1280, 720, 1.f}}) {
        SCOPED_TRACE(width);
        ui.SetScreenSize(width, height);
        Open(*Station<FixWiringTask>("Wiring"));
        Step();
        EXPECT_FLOAT_EQ(canvas->_matchWidthOrHeight, match);
        manager->CloseTask(false);
        Step();
    }
}

TEST_F(StationControlsTest, TheHudLeavesTheViewWhileItIsUpAndComesBackAsItWas) {
    Load({Wiring()});
    engine::TouchControlRig* rig = engine::CreateDefaultTouchRig(world);
    world.DontDestroyOnLoad(&rig->GetGameObject());  // as the game keeps it
    engine::GameObject* list = world.CreateObject("Task List");
    manager->_taskListUI = list;
    auto* map = world.CreateObject("MiniMap")->AddComponent<engine::MiniMap>();
    engine::GameObject& rigObject = rig->GetGameObject();
    auto child = [&](const char* name) { return &rigObject.GetTransform().Find(name)->GetGameObject(); };
    child("Map Button")->SetActive(false);  // hidden before: it stays hidden after
    std::vector<bool> announced;
    manager->OnStationView.Add([&](bool up) { announced.push_back(up); });
    Step();

    Open(*Station<FixWiringTask>("Wiring"));
    Step();
    EXPECT_EQ(announced, std::vector<bool>{true});
    // The pause button too: its key would close the station, not pause.
    for (const char* name : {"Move Stick", "Use Button", "Ability Button", "Pause Button"})
        EXPECT_FALSE(child(name)->ActiveSelf()) << name;
    EXPECT_FALSE(list->ActiveSelf());
    EXPECT_FALSE(map->Enabled());

    manager->CloseTask(false);
    Step();
    EXPECT_EQ(announced, (std::vector<bool>{true, false}));
    for (const char* name : {"Move Stick", "Use Button", "Ability Button", "Pause Button"})
        EXPECT_TRUE(child(name)->ActiveSelf()) << name;
    EXPECT_FALSE(child("Map Button")->ActiveSelf());
    EXPECT_TRUE(list->ActiveSelf());
    EXPECT_TRUE(map->Enabled());

    // The rig outlives the scene: a scene that ends with a station open gives its controls back.
    Open(*Station<FixWiringTask>("Wiring"));
    Step();
    ASSERT_FALSE(child("Use Button")->ActiveSelf());
    world.Scenes().LoadSceneNow("Rig");
    Step();
    EXPECT_TRUE(child("Use Button")->ActiveSelf());
}

TEST_F(StationControlsTest, AFollowUpOffersItselfAndOpensOnlyWhileItsParentWaitsForIt) {
    // The extra fields are taken by value and filled up with the common ones, so each definition
    // carries its own name, id and links.
    auto def = [](const char* name, int id, engine::Json extra) {
        extra["type"] = "BaseTask";
        extra["_name"] = name;
        extra["_id"] = id;
        extra["_cameraPoint"] = "View";
        return engine::Json{{"name", name}, {"components", {extra}}};
    };
    Load({def("Wiring", 9, {{"_subTask", "Stations/Tuning"}}), def("Tuning", 19, engine::Json::object())});
    auto* parent = Station<BaseTask>("Wiring");
    auto* tuning = Station<BaseTask>("Tuning");
    engine::GameObject& someone = *world.CreateObject("Crewmate");
    EXPECT_FALSE(tuning->CanInteract(someone)) << "no prompt before the wiring is done";
    EXPECT_FALSE(manager->TaskCanBeOpened(*tuning));
    // A refused open is silent: there is still no current task after a frame.
    manager->OpenTask(*tuning);
    Step();
    EXPECT_EQ(manager->CurrentTask(), nullptr);

    // Full progress does not complete a station that has a follow-up. It moves to WaitSubtask, and
    // that state is what lets the follow-up be used.
    parent->SetProgress(1.f);
    ASSERT_EQ(parent->CompletionStatus(), Status::WaitSubtask);
    EXPECT_TRUE(tuning->CanInteract(someone));
    Open(*tuning);
}

TEST_F(StationControlsTest, AnOpenStationTakesThePlayersPressesButEscape) {
    Load({Wiring()});
    PlayerCommand everything;
    // Escape is left out of this command, so that AnyPress can be expected to be false at the
    // station.
    everything.kill = everything.invisibility = everything.hide = everything.use = true;
    everything.move = engine::Vector2{0.f, 1.f};
    PlayerCommand escape;
    escape.escape = true;
    PlayerCommandInput commands(world);
    // The four entries match the four reads of Current below: everything before opening,
    // everything at the station, escape, then everything after closing. Adding or removing frames
    // between the reads can shift which entry a read gets.
    commands.SetSource(std::make_shared<ScriptedCommandSource>(
        std::vector<ScriptedCommandSource::Step>{{1, everything}, {1, everything}, {1, escape}, {1, everything}}));
    // The gate is asked about the manager's present state, so one script gives different results
    // as the station opens and closes.
    commands.SetStationGate([this] { return manager->LocalStationOpen(); });

    EXPECT_TRUE(commands.Current().kill) << "no station open: the press is the player's";
    Open(*Station<FixWiringTask>("Wiring"));
    const PlayerCommand& atStation = commands.Current();
    EXPECT_FALSE(atStation.AnyPress());
    // Movement is blanked along with the presses, so the player does not walk off while the
    // station is open.
    EXPECT_EQ(atStation.move, engine::Vector2{0.f});
    Step();
    EXPECT_TRUE(commands.Current().escape) << "escape still closes the station";
    // The scripted escape is only read here and never reaches the manager, so the test closes the
    // station itself.
    manager->CloseTask(false);
    Step();
    EXPECT_TRUE(commands.Current().kill);
}

}  // namespace
}  // namespace game
