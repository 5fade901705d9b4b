// The open station's pointer for a gamepad or the keyboard alone: the left stick, the d-pad or the
// arrow keys move a cursor drawn over the task view, and the south button or Enter presses it.
// It feeds the input's own pointer, so the widgets' pointer routing and the station's buttons
// take it exactly as they take the mouse; the mouse moving takes the pointer back.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
class Input;
class RectTransform;
class World;
}  // namespace engine

namespace game {

class StationPadPointer {
public:
    // Full deflection's speed, in screen heights per second, and the stick's dead zone.
    float speed = 0.8f;
    float deadZone = 0.2f;

    // Once per frame while the manager runs; `open` is true while a station's view is up and
    // `paused` while a menu (the pause) is over it: the cursor then lets go and waits where it
    // is, and the pad is the menu's. Returns true in the frame the pad's east button asks to
    // leave the station.
    bool Step(engine::World& world, bool open, bool paused = false);
    // The cursor is the pad's or the keys' (drawn), not the mouse's.
    bool Active() const { return active_; }
    // Where it points, in pixels from the top left (as Input::PointerPosition).
    engine::Vector2 Position() const { return position_; }
    // The drawn cursor (built on the first open).
    engine::GameObject* Cursor() const { return cursor_.Get(); }

private:
    engine::Vector2 Direction(const engine::Input& input) const;
    void Release(engine::Input& input);
    void Draw(engine::World& world, bool shown);

    engine::Vector2 position_{0.f};
    engine::Vector2 injected_{-1.f};
    bool active_ = false;
    bool pressed_ = false;
    bool wasOpen_ = false;
    engine::Ref<engine::GameObject> cursor_;
};

}  // namespace game
