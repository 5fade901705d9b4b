// The touch input kit of a world: it lays out and updates the on-screen controls from the touches
// (and the mouse, on a desktop), and answers the game's key queries by merging the keyboard, the
// on-screen buttons and a gamepad, so "F went down" is true whichever of them pressed it.
#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"

namespace engine {

class World;

class TouchKit {
public:
    explicit TouchKit(World& world) : world_(world) {}
    // The world's kit, made on first use.
    static TouchKit& Of(World& world);

    // Merged key queries: keyboard, on-screen buttons and the gamepad mapping.
    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    // The same press without the keyboard: on-screen buttons and the gamepad mapping only (the
    // player's command reads the keyboard through its own, rebindable keys).
    bool GetControlKeyDown(KeyCode key) const;

    // x right, y forward, length at most 1: stick, WASD/arrows and the gamepad's left stick.
    Vector2 Movement() const { return movement_; }
    // Look drag in pixels this frame: free fingers, the mouse with the secondary button held, the
    // gamepad's right stick.
    Vector2 LookDelta() const { return look_; }

    // The rig that is shown now (the last one enabled), or null.
    TouchControlRig* ActiveRig() const;
    GamepadManager* ActiveGamepadManager() const;
    const std::vector<Ref<TouchButton>>& Buttons() const { return buttons_; }
    const std::vector<Ref<TouchStick>>& Sticks() const { return sticks_; }

    // Lays out the controls and reads the fingers; the input system calls it after the raw input.
    void Update();

    // Registration by the components themselves.
    void Add(TouchControl* control);
    void Remove(TouchControl* control);
    void AddRig(TouchControlRig* rig);
    void RemoveRig(TouchControlRig* rig);
    void AddGamepad(GamepadManager* manager);
    void RemoveGamepad(GamepadManager* manager);

private:
    struct Finger {
        std::int64_t id;
        Vector2 position;
        Vector2 delta;
        bool began, ended;
    };
    void GatherFingers(const Input& input);
    bool KeyboardOpen() const;  // no text field has the keyboard
    bool PadKey(KeyCode key, int which) const;  // 0 held, 1 down, 2 up
    float ScaleFor(const TouchControl& c) const;

    World& world_;
    std::vector<Ref<TouchButton>> buttons_;
    std::vector<Ref<TouchStick>> sticks_;
    std::vector<Ref<TouchControlRig>> rigs_;
    std::vector<Ref<GamepadManager>> pads_;
    std::vector<Finger> fingers_;
    std::vector<std::int64_t> lookFingers_;  // fingers that began on free screen
    Vector2 movement_{0.f};
    Vector2 look_{0.f};
    bool mouseDown_ = false;
};

}  // namespace engine
