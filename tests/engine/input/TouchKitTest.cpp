/*
 * Checks that on-screen controls, keyboard, mouse and gamepad merge into one set of answers from
 * TouchKit. The fixture builds a world with the default touch rig and runs one frame, because the
 * tests aim fingers at control positions that exist only after layout. Tests inject raw input
 * through Input, call Step, and read the result from TouchKit or from a TouchInput component.
 * Input and TouchKit are both looked up from the same world, so what is injected into one reaches
 * the other on the next Step.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/TouchKit.h"

namespace engine {
namespace {

WorldOptions Quiet() {
    WorldOptions o;
    o.name = "touch";
    o.logLevel = LogLevel::Off;
    return o;
}

// world is declared first, so it is ready before the constructor body uses it. The raw pointers
// below refer to things reached through that world and must not be used beyond it.
class TouchKitTest : public ::testing::Test {
protected:
    TouchKitTest() : world(Quiet()) {
        InstallInput(world);
        rig = CreateDefaultTouchRig(world);
        in = &Input::Of(world);
        kit = &TouchKit::Of(world);
        Step();  // lays the controls out
        // The button is found by its key, so the tests do not depend on the order of the buttons.
        // use stays null if none has F, which the first test checks.
        for (auto& b : kit->Buttons())
            if (b->Key() == KeyCode::F) use = b.Get();
        stick = kit->Sticks().front().Get();
    }
    void Step() { world.Frame(1.f / 60.f); }
    World world;
    TouchControlRig* rig;
    Input* in;
    TouchKit* kit;
    TouchButton* use = nullptr;
    TouchStick* stick = nullptr;
};

// Runs the same press, hold and release through every source. The cases share one kit, so each
// must let go completely before the next begins.
TEST_F(TouchKitTest, KeyDownMergesKeysScreenButtonsAndGamepad) {
    ASSERT_NE(use, nullptr);
    struct Case {
        const char* how;
        std::function<void()> press, release;
    } cases[] = {
        {"keyboard", [&] { in->InjectKey(KeyCode::F, true); }, [&] { in->InjectKey(KeyCode::F, false); }},
        {"finger", [&] { in->InjectTouch(1, TouchPhase::Began, use->ScreenCenter()); },
         [&] { in->InjectTouch(1, TouchPhase::Ended, use->ScreenCenter()); }},
        {"mouse",
         [&] {
             // The pointer is put over the button before the frame that handles the press; a mouse
             // press counts for F only through the button under it.
             in->InjectPointerPosition(use->ScreenCenter());
             in->InjectPointerButton(0, true);
         },
         [&] { in->InjectPointerButton(0, false); }},
        {"simulated", [&] { use->SimulatePress(); }, [&] { use->SimulateRelease(); }},
        {"gamepad",
         [&] {
             in->InjectGamepadConnected(true);
             in->InjectGamepadButton(GamepadButton::West, true);
         },
         [&] { in->InjectGamepadButton(GamepadButton::West, false); }},
    };
    for (const Case& c : cases) {
        c.press();
        Step();
        EXPECT_TRUE(kit->GetKeyDown(KeyCode::F)) << c.how;
        EXPECT_FALSE(kit->GetKeyDown(KeyCode::Space)) << c.how;
        Step();
        EXPECT_FALSE(kit->GetKeyDown(KeyCode::F)) << c.how;
        EXPECT_TRUE(kit->GetKey(KeyCode::F)) << c.how;
        c.release();
        Step();
        EXPECT_TRUE(kit->GetKeyUp(KeyCode::F)) << c.how;
        EXPECT_FALSE(kit->GetKey(KeyCode::F)) << c.how;
        // One more frame lets the up edge pass, so the next case starts with no edge left over.
        Step();
    }
}

TEST_F(TouchKitTest, AFingersMouseEchoDoesNotPressTwiceAndPadsNeedTheirManager) {
    in->InjectTouch(4, TouchPhase::Began, use->ScreenCenter());
    // The true at the end of these calls marks them as mouse events made from a touch, which must
    // not count as a second press of the same button.
    in->InjectPointerPosition(use->ScreenCenter(), true);
    in->InjectPointerButton(0, true, true);
    Step();
    EXPECT_TRUE(use->Held());
    in->InjectTouch(4, TouchPhase::Ended, use->ScreenCenter());
    Step();
    EXPECT_FALSE(use->Held());  // the echo still held does not keep it down
    in->InjectPointerButton(0, false, true);
    Step();
    // Without a gamepad manager the pad presses nothing.
    world.DestroyImmediate(rig->GetGameObject().GetComponent<GamepadManager>());
    in->InjectGamepadConnected(true);
    in->InjectGamepadButton(GamepadButton::South, true);
    Step();
    EXPECT_FALSE(kit->GetKeyDown(KeyCode::Space));
    EXPECT_EQ(kit->ActiveGamepadManager(), nullptr);
}

TEST_F(TouchKitTest, HidingTheRigReleasesItsButtons) {
    in->InjectTouch(2, TouchPhase::Began, use->ScreenCenter());
    Step();
    EXPECT_TRUE(kit->GetKey(KeyCode::F));
    EXPECT_EQ(kit->ActiveRig(), rig);
    rig->Show(false);
    Step();
    EXPECT_FALSE(rig->IsShown());
    EXPECT_EQ(kit->ActiveRig(), nullptr);
    EXPECT_FALSE(kit->GetKey(KeyCode::F));
    rig->Show(true);
    Step();
    Step();
    // The finger has been down since before the rig was hidden.
    EXPECT_FALSE(kit->GetKeyDown(KeyCode::F));  // the old finger does not press it again
    EXPECT_FALSE(kit->GetKey(KeyCode::F));
}

TEST_F(TouchKitTest, StickAndKeysMoveAndFreeFingersLook) {
    Vector2 c = stick->ScreenCenter();
    float r = stick->ScreenRadius();
    in->InjectTouch(5, TouchPhase::Began, c);
    Step();
    // Screen y grows downward, so a negative offset means forward. Two radii is past the rim, so
    // the result is clamped from 2 to 1.
    in->InjectTouch(5, TouchPhase::Moved, c + Vector2{0.f, -r * 2.f});  // far up the screen
    Step();
    EXPECT_NEAR(kit->Movement().x, 0.f, 1e-4);
    EXPECT_NEAR(kit->Movement().y, 1.f, 1e-4);  // clamped to full forward
    in->InjectKey(KeyCode::D, true);
    Step();
    // Stick (0, 1) plus D (1, 0) gives (1, 1), of length 1.41. It is scaled back to length 1, so x
    // is about 0.71 and moving diagonally is no faster.
    EXPECT_NEAR(glm::length(kit->Movement()), 1.f, 1e-4);
    EXPECT_GT(kit->Movement().x, 0.5f);
    in->InjectKey(KeyCode::D, false);
    in->InjectTouch(5, TouchPhase::Moved, c + Vector2{r * 0.05f, 0.f});  // inside the dead zone
    Step();
    EXPECT_EQ(kit->Movement(), Vector2{0.f});

    auto* look = world.CreateObject("Player")->AddComponent<TouchInput>();
    look->SetLookSensitivityMultiplier(2.f);
    // A spot clear of the controls. Finger 5 still holds the stick, so the look delta must come
    // from this finger alone.
    Vector2 free{640.f, 300.f};
    in->InjectTouch(6, TouchPhase::Began, free);
    Step();
    in->InjectTouch(6, TouchPhase::Moved, free + Vector2{40.f, 0.f});
    Step();
    EXPECT_EQ(kit->LookDelta(), (Vector2{40.f, 0.f}));
    EXPECT_FLOAT_EQ(look->Look().x, 40.f * look->_lookDegreesPerPixel * 2.f);
    // Both fingers are still down, so the zeros come from the component being disabled, with no
    // frame needed in between.
    look->SetEnabled(false);
    EXPECT_EQ(look->Look(), Vector2{0.f});
    EXPECT_EQ(look->Movement(), Vector2{0.f});
}

TEST_F(TouchKitTest, ControlsScaleWithTheScreen) {
    // The layout scales with the screen height: going from 720 to 1440 doubles the radius. The
    // button's centre sits 130 units above the bottom edge, now 260 pixels, which puts it at y
    // 1180.
    float r720 = use->ScreenRadius();
    in->screenWidth = 2560;
    in->screenHeight = 1440;
    Step();
    EXPECT_FLOAT_EQ(use->ScreenRadius(), r720 * 2.f);
    EXPECT_GT(use->ScreenCenter().x, 2000.f);  // still at the bottom right
    EXPECT_FLOAT_EQ(use->ScreenCenter().y, 1440.f - 130.f * 2.f);
}

}  // namespace
}  // namespace engine
