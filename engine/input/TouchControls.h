// The on-screen controls of the touch kit: a movement stick and round action buttons that stand
// for key codes (use/hide F, ability Space, map E, pause Escape), grouped under a control rig that
// the game shows or hides. Each control is plain data: where it sits (an anchor on the screen, an
// offset and a radius in reference pixels of a 720-pixel-high screen) and what it reads now. The
// touch kit moves them every frame; the UI toolkit draws them.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/input/KeyCode.h"

namespace engine {

class World;

// Where a control is: anchor in screen fractions (0,0 top left; 1,1 bottom right), offset from it
// in reference pixels (y down), radius in reference pixels.
struct TouchPlacement {
    Vector2 anchor{0.f, 1.f};
    Vector2 offset{0.f};
    float radius = 60.f;
};

class TouchControl : public Component {
public:
    Vector2 _anchor{0.f, 1.f};
    Vector2 _offset{0.f};
    float _radius = 60.f;
    Color _color{1.f, 1.f, 1.f, 1.f};

    // Where the control was laid out this frame, in screen pixels.
    Vector2 ScreenCenter() const { return screenCenter_; }
    float ScreenRadius() const { return screenRadius_; }
    bool Captured() const { return touchId_ != kNoTouch; }

    void OnEnable() override;
    void OnDisable() override;

protected:
    friend class TouchKit;
    static constexpr std::int64_t kNoTouch = INT64_MIN;
    // Released when the control stops running, so a hidden rig never leaves a key held.
    virtual void ReleaseCapture() { touchId_ = kNoTouch; }
    Vector2 screenCenter_{0.f};
    float screenRadius_ = 0.f;
    std::int64_t touchId_ = kNoTouch;
};

// A round action button standing for a key.
class TouchButton : public TouchControl {
public:
    KeyCode _key = KeyCode::F;
    std::string _label;         // short text under the icon ("USE")
    std::string _icon = "Use";  // the neutral picture: a built-in icon name of the UI toolkit
    bool _interactable = true;
    // How opaque the button is drawn while it cannot be pressed (times its colour's alpha).
    float _disabledAlpha = 0.4f;

    KeyCode Key() const { return _key; }
    // The picture shown while the button is not pressed (the use button swaps use and hide).
    void SetNeutralSprite(std::string icon) { _icon = std::move(icon); }
    const std::string& NeutralSprite() const { return _icon; }

    bool Held() const { return held_; }
    bool Down() const { return down_; }
    bool Up() const { return up_; }

    // A press or release as if a finger did it; it takes effect at the next kit update.
    void SimulatePress() { simulated_ = 1; }
    void SimulateRelease() { simulated_ = -1; }

protected:
    friend class TouchKit;
    void ReleaseCapture() override;
    bool held_ = false, down_ = false, up_ = false;
    int simulated_ = 0;  // 1 press, -1 release, 0 nothing pending
    bool simulatedHeld_ = false;
};

// The movement stick: a value in the unit disc, x to the right and y forward (up the screen).
class TouchStick : public TouchControl {
public:
    float _deadZone = 0.12f;  // fraction of the radius that reads as zero

    Vector2 Value() const { return value_; }
    // Knob position in screen pixels (the centre while untouched).
    Vector2 KnobPosition() const { return knob_; }

protected:
    friend class TouchKit;
    void ReleaseCapture() override;
    Vector2 value_{0.f};
    Vector2 knob_{0.f};
};

// The root of the on-screen controls. Hiding the rig (deactivating its object) releases every
// control under it.
class TouchControlRig : public Component {
public:
    // The screen the controls' offsets and radii are laid out for: they scale by whichever side
    // of the real screen is the tighter fit, so a portrait screen keeps them apart and on it.
    float _referenceHeight = 720.f;
    float _referenceWidth = 1280.f;

    void Show(bool show);
    bool IsShown() const;
    void OnEnable() override;
    void OnDisable() override;
};

// The player's touch input: movement and look for the character, scaled by the look sensitivity
// the settings menu chooses. Reads nothing while disabled.
class TouchInput : public Component {
public:
    float _lookSensitivityMultiplier = 1.f;
    float _lookDegreesPerPixel = 0.25f;

    float LookSensitivityMultiplier() const { return _lookSensitivityMultiplier; }
    void SetLookSensitivityMultiplier(float m) { _lookSensitivityMultiplier = m; }
    // x right, y forward, length at most 1.
    Vector2 Movement() const;
    // Degrees of yaw (x) and pitch (y) asked for this frame.
    Vector2 Look() const;
};

// Turns a game controller into the action keys while it runs: south Space, west F, north E,
// start Escape (scene values). The end of a game destroys it to take the pad away.
class GamepadManager : public Component {
public:
    KeyCode _southKey = KeyCode::Space;
    KeyCode _westKey = KeyCode::F;
    KeyCode _northKey = KeyCode::E;
    KeyCode _eastKey = KeyCode::None;
    KeyCode _startKey = KeyCode::Escape;
    float _lookSpeed = 900.f;  // look pixels per second at full right-stick deflection

    void OnEnable() override;
    void OnDisable() override;
};

// Registers the touch kit's components (TouchButton, TouchStick, TouchControlRig, TouchInput,
// GamepadManager) with their scene fields.
void RegisterInputTypes(World& world);

// Builds the standard rig under a new object "Touch Controls": the stick at the bottom left, use
// (F) and ability (Space) at the bottom right, map (E) and pause (Escape) at the top.
TouchControlRig* CreateDefaultTouchRig(World& world);

}  // namespace engine
