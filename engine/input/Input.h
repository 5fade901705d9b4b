// A world's raw input devices: keyboard keys, the pointer (mouse) with its buttons, touches, typed
// text and gamepads. Events arrive from SDL through the window or are injected by tests; they
// queue up and take effect together at the start of the next frame, so "went down this frame" is
// exact and a press and release between two frames still reads as one down and one up.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/KeyCode.h"

union SDL_Event;

namespace engine {

class World;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    std::int64_t id = 0;
    Vector2 position{0.f};  // pixels, origin at the top left
    Vector2 delta{0.f};     // movement since the last frame
    TouchPhase phase = TouchPhase::Began;
};

enum class GamepadButton : std::uint8_t {
    South,
    East,
    West,
    North,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight,
    Count
};
enum class GamepadAxis : std::uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

struct GamepadState {
    bool connected = false;
    std::array<bool, static_cast<size_t>(GamepadButton::Count)> held{};
    std::array<bool, static_cast<size_t>(GamepadButton::Count)> down{};
    std::array<bool, static_cast<size_t>(GamepadButton::Count)> up{};
    std::array<float, static_cast<size_t>(GamepadAxis::Count)> axes{};  // -1..1 (triggers 0..1)
};

class Input {
public:
    static constexpr int kPointerButtons = 3;  // 0 primary, 1 secondary, 2 middle

    Input() = default;
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // The world's input, made on first use.
    static Input& Of(World& world);

    // Keyboard, as of this frame.
    bool GetKey(KeyCode key) const { return Index(key) >= 0 && keys_[Index(key)].held; }
    bool GetKeyDown(KeyCode key) const { return Index(key) >= 0 && keys_[Index(key)].down; }
    bool GetKeyUp(KeyCode key) const { return Index(key) >= 0 && keys_[Index(key)].up; }
    bool AnyKeyDown() const;
    // The lowest-numbered key that went down this frame (None when none did): what a key being
    // rebound in the settings takes.
    KeyCode FirstKeyDown() const;
    // Characters typed this frame (UTF-8), for text fields.
    const std::string& TypedText() const { return typed_; }

    // Pointer in pixels of the drawable surface, origin at the top left (as the UI lays out).
    Vector2 PointerPosition() const { return pointer_; }
    // The same point with the origin at the bottom left, the way cameras take screen points
    // (Camera::ScreenPointToRay).
    Vector2 PointerScreenPoint() const { return Vector2{pointer_.x, float(screenHeight) - pointer_.y}; }
    Vector2 PointerDelta() const { return pointerDelta_; }
    float ScrollDelta() const { return scroll_; }
    bool GetPointer(int button = 0) const { return ValidButton(button) && buttons_[button].held; }
    bool GetPointerDown(int button = 0) const { return ValidButton(button) && buttons_[button].down; }
    bool GetPointerUp(int button = 0) const { return ValidButton(button) && buttons_[button].up; }
    // True while the pointer events come from a finger (SDL's touch-made mouse): the touch list
    // already holds that finger, so touch controls skip the pointer then.
    bool PointerIsTouch() const { return pointerIsTouch_; }

    // Fingers on the screen this frame; ended ones stay one frame with phase Ended.
    const std::vector<Touch>& Touches() const { return touches_; }
    const Touch* FindTouch(std::int64_t id) const;

    // The first connected gamepad (a merged view when several are connected).
    const GamepadState& Gamepad() const { return gamepad_; }

    // The UI sets these every frame: whether the pointer is over a widget (so gameplay ignores
    // the press), and the size of the screen the pixels refer to.
    bool pointerOverUi = false;
    // Set by the UI while a text field has the keyboard: the game's key queries then read no keys,
    // so typing a room name never walks the character.
    bool keyboardCaptured = false;
    // Set by the UI while the gamepad moves the focus through a menu: the player's controls then
    // leave the sticks and face buttons to the menu (the start button still pauses and resumes).
    bool gamepadCaptured = false;
    // Set by the game in a frame in which a person's character in play reads the pad (cleared as
    // every frame starts): the UI then leaves the pad to the character unless the player asks for
    // the on-screen controls with the back (view) button.
    bool gamepadClaimed = false;
    int screenWidth = 1280;
    int screenHeight = 720;

    // Injection (tests, bots of the UI, and the SDL feed). Takes effect at the next BeginFrame.
    void InjectKey(KeyCode key, bool down);
    void InjectText(std::string utf8);
    void InjectPointerPosition(Vector2 position, bool fromTouch = false);
    void InjectPointerButton(int button, bool down, bool fromTouch = false);
    void InjectScroll(float amount);
    void InjectTouch(std::int64_t id, TouchPhase phase, Vector2 position);
    void InjectGamepadConnected(bool connected);
    void InjectGamepadButton(GamepadButton button, bool down);
    void InjectGamepadAxis(GamepadAxis axis, float value);
    // A press and release, convenient in tests: both land in the next frame.
    void TapKey(KeyCode key) {
        InjectKey(key, true);
        InjectKey(key, false);
    }

    // Translates one SDL event into the queue (keyboard, mouse, finger, text, controllers).
    void HandleSdlEvent(const SDL_Event& event);

    // Clears last frame's edges and applies the queued events; the input system calls it first
    // thing in every frame.
    void BeginFrame();
    // Drops every held key, button and touch (the window lost focus).
    void ReleaseAll();

private:
    struct Edge {
        bool held = false, down = false, up = false;
        void Press() {
            if (!held) down = true;
            held = true;
        }
        void Release() {
            if (held) up = true;
            held = false;
        }
    };
    // One queued device event (a plain record: which fields matter depends on the kind).
    struct Event {
        enum class Kind {
            Key,
            Text,
            PointerMove,
            PointerButton,
            Scroll,
            Touch,
            PadConnect,
            PadButton,
            PadAxis
        };
        Kind kind = Kind::Key;
        KeyCode key = KeyCode::None;
        bool down = false;
        bool fromTouch = false;
        int index = 0;  // pointer button, gamepad button or axis
        float value = 0.f;
        std::int64_t touchId = 0;
        TouchPhase phase = TouchPhase::Began;
        Vector2 position{0.f};
        std::string text;
    };

    static int Index(KeyCode key) {
        int k = static_cast<int>(key);
        return (k > 0 && k < kKeyCount) ? k : -1;
    }
    static bool ValidButton(int b) { return b >= 0 && b < kPointerButtons; }
    void Apply(const Event& e);

    std::array<Edge, kKeyCount> keys_{};
    std::array<Edge, kPointerButtons> buttons_{};
    Vector2 pointer_{0.f};
    Vector2 pointerDelta_{0.f};
    Vector2 pointerAtFrameStart_{0.f};
    float scroll_ = 0.f;
    bool pointerIsTouch_ = false;
    std::string typed_;
    std::vector<Touch> touches_;
    GamepadState gamepad_;
    std::vector<Event> queue_;
    std::vector<void*> controllers_;  // SDL_GameController handles opened for this world
    bool sdlControllers_ = false;     // this input started SDL's game-controller part

public:
    // Starts SDL's game-controller part for this input (once); false with SDL's reason.
    bool StartControllers(std::string& error);
};

}  // namespace engine
