// Gamepad focus in the UI: while the pointer is offered (the cursor is shown: a menu, the pause,
// an end panel) and a pad is connected, the d-pad or left stick moves a focus between the
// controls of the topmost canvas that has any, the south button presses the focused one and
// the east button presses that canvas's way back (a button named Back, Cancel, Close, Stay or
// Resume). Sliders take left and right as steps; an open drop-down takes up and down. While a
// character in play claims the pad (Input::gamepadClaimed) the pad is the character's, until the
// back (view) button hands it to the on-screen controls and back again.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class World;
class Input;
class Selectable;

class UiNavigation {
public:
    static UiNavigation& Of(World& world);

    // The focused control, or null.
    Selectable* Focused() const { return focused_.Get(); }
    void SetFocus(Selectable* control);
    // The pad drives the UI this frame (the player's controls leave it alone meanwhile).
    bool Engaged() const { return engaged_; }
    // The focus is drawn once the pad was used, until the pointer moves or presses.
    bool ShowFocus() const { return engaged_ && padUsed_ && focused_; }
    // The screen rectangle (pixels) of the focused control as drawn last frame.
    const UiRect& FocusRect() const { return focusRect_; }

    // Names of the buttons the back button presses (exact, as the objects are named).
    std::vector<std::string> backButtonNames{"Back", "Cancel", "Close", "Stay", "Resume"};
    // Stick deflection that counts as a push, the delay before a held direction repeats and the
    // repeat period, in seconds.
    float stickThreshold = 0.5f;
    float repeatDelay = 0.4f;
    float repeatPeriod = 0.15f;

    // The UI system, while drawing: a control that can be pressed, where it was drawn (screen
    // pixels) and the sort order of its canvas.
    void BeginFrame();
    void Offer(Selectable& control, const UiRect& screenRect, int canvasOrder);
    // After drawing: reads the pad and moves, presses or steps (cursorShown from the world's
    // cursor). Sets the input's gamepadCaptured.
    void EndFrame(World& world, Input& input, bool cursorShown, float unscaledDt);

private:
    struct Target {
        Ref<Selectable> control;
        UiRect rect;
        int order;
    };
    enum class Dir { None, Up, Down, Left, Right };
    Dir ReadDirection(const Input& input, float dt);
    void Move(Dir dir, const std::vector<const Target*>& scope);
    void Press(Selectable& control);
    void Back(const std::vector<const Target*>& scope);

    std::vector<Target> offered_;
    Ref<Selectable> focused_;
    UiRect focusRect_;
    bool engaged_ = false;
    bool padUsed_ = false;
    bool controlsAsked_ = false;  // the back button took the pad from the character
    Dir held_ = Dir::None;
    float heldFor_ = 0.f;
    float nextRepeat_ = 0.f;
};

}  // namespace engine
