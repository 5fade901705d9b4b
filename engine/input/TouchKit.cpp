/*
 * Merges touches, the mouse, the keyboard and a gamepad into one set of key states, a movement
 * vector and a look delta. Once per frame Update turns the raw input into a list of fingers, lays
 * out the controls, gives each new finger to a button, a stick or the look drag, and then computes
 * the readings. Key queries combine the button states stored by that update with the keyboard and
 * pad state read live from Input. A finger keeps its owner until it ends, which is why capture ids
 * and the look finger list outlive the frame.
 */
#include "engine/input/TouchKit.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine {

namespace {

constexpr std::int64_t kMouseFinger = -1;  // the desktop mouse acts as one more finger

template <class T>
void AddUnique(std::vector<Ref<T>>& list, T* item) {
    for (auto& r : list)
        if (r.Get() == item) return;
    list.push_back(Ref<T>(item));
}

// Also sweeps out references whose object is gone, whichever item was asked for.
template <class T>
void RemoveItem(std::vector<Ref<T>>& list, T* item) {
    std::erase_if(list, [item](const Ref<T>& r) { return !r || r.Get() == item; });
}

// Only shortens: a half-tilted stick keeps its length, and a zero vector never reaches the
// division.
Vector2 ClampLength(Vector2 v) {
    float l = glm::length(v);
    return l > 1.f ? v / l : v;
}

}  // namespace

TouchKit& TouchKit::Of(World& world) {
    if (TouchKit* kit = world.Registry().Get<TouchKit>()) return *kit;
    return world.Registry().Emplace<TouchKit>(world);
}

// Sorts by actual type; a control that is neither a button nor a stick is not kept and so gets no
// layout.
void TouchKit::Add(TouchControl* control) {
    if (auto* b = dynamic_cast<TouchButton*>(control)) AddUnique(buttons_, b);
    if (auto* s = dynamic_cast<TouchStick*>(control)) AddUnique(sticks_, s);
}
void TouchKit::Remove(TouchControl* control) {
    if (auto* b = dynamic_cast<TouchButton*>(control)) RemoveItem(buttons_, b);
    if (auto* s = dynamic_cast<TouchStick*>(control)) RemoveItem(sticks_, s);
}
void TouchKit::AddRig(TouchControlRig* rig) {
    AddUnique(rigs_, rig);
}
void TouchKit::RemoveRig(TouchControlRig* rig) {
    RemoveItem(rigs_, rig);
}
void TouchKit::AddGamepad(GamepadManager* m) {
    AddUnique(pads_, m);
}
void TouchKit::RemoveGamepad(GamepadManager* m) {
    RemoveItem(pads_, m);
}

// Searches from the back, so the rig enabled last wins and an earlier one takes over when it goes
// away.
TouchControlRig* TouchKit::ActiveRig() const {
    for (auto it = rigs_.rbegin(); it != rigs_.rend(); ++it)
        if (*it && (*it)->IsActiveAndEnabled()) return it->Get();
    return nullptr;
}

GamepadManager* TouchKit::ActiveGamepadManager() const {
    for (auto it = pads_.rbegin(); it != pads_.rend(); ++it)
        if (*it && (*it)->IsActiveAndEnabled()) return it->Get();
    return nullptr;
}

bool TouchKit::PadKey(KeyCode key, int which) const {
    GamepadManager* m = ActiveGamepadManager();
    // An unmapped pad button holds None, as east does by default, so without this test a query for
    // None would match it.
    if (!m || key == KeyCode::None) return false;
    const GamepadState& pad = Input::Of(world_).Gamepad();
    // Only the held state needs a connected pad; down and up edges are still read from the
    // recorded state after a disconnect.
    if (!pad.connected && which == 0) return false;
    const std::pair<KeyCode, GamepadButton> map[] = {{m->_southKey, GamepadButton::South},
                                                     {m->_westKey, GamepadButton::West},
                                                     {m->_northKey, GamepadButton::North},
                                                     {m->_eastKey, GamepadButton::East},
                                                     {m->_startKey, GamepadButton::Start}};
    // Goes on after a match that is not pressed, because two pad buttons may be mapped to the same
    // key.
    for (auto& [k, b] : map) {
        if (k != key) continue;
        size_t i = static_cast<size_t>(b);
        if ((which == 0 && pad.held[i]) || (which == 1 && pad.down[i]) || (which == 2 && pad.up[i]))
            return true;
    }
    return false;
}

bool TouchKit::KeyboardOpen() const { return !Input::Of(world_).keyboardCaptured; }

// A text field that captures the keyboard mutes only the keyboard part; pad and on-screen buttons
// still answer.
bool TouchKit::GetKey(KeyCode key) const {
    if ((KeyboardOpen() && Input::Of(world_).GetKey(key)) || PadKey(key, 0)) return true;
    for (auto& b : buttons_)
        if (b && b->Key() == key && b->held_) return true;
    return false;
}

// Edges belong to each source separately: pressing the on-screen button while the same key is held
// on the keyboard reports another down.
bool TouchKit::GetKeyDown(KeyCode key) const {
    if ((KeyboardOpen() && Input::Of(world_).GetKeyDown(key)) || PadKey(key, 1)) return true;
    for (auto& b : buttons_)
        if (b && b->Key() == key && b->down_) return true;
    return false;
}

bool TouchKit::GetControlKeyDown(KeyCode key) const {
    if (PadKey(key, 1)) return true;
    for (auto& b : buttons_)
        if (b && b->Key() == key && b->down_) return true;
    return false;
}

bool TouchKit::GetKeyUp(KeyCode key) const {
    if ((KeyboardOpen() && Input::Of(world_).GetKeyUp(key)) || PadKey(key, 2)) return true;
    for (auto& b : buttons_)
        if (b && b->Key() == key && b->up_) return true;
    return false;
}

// The smaller ratio wins. A 720x1280 portrait screen with the default reference gives
// min(1280/720, 720/1280) = 0.5625, so a radius of 105 becomes about 59 pixels. The lower bound of
// 1 keeps a zero reference size from dividing by zero.
float TouchKit::ScaleFor(const TouchControl& c) const {
    const Input& input = Input::Of(world_);
    float height = 720.f, width = 1280.f;
    if (auto* rig = c.GetComponentInParent<TouchControlRig>()) {
        height = std::max(1.f, rig->_referenceHeight);
        width = std::max(1.f, rig->_referenceWidth);
    }
    return std::min(float(input.screenHeight) / height, float(input.screenWidth) / width);
}

void TouchKit::GatherFingers(const Input& input) {
    fingers_.clear();
    for (const Touch& t : input.Touches())
        fingers_.push_back(Finger{t.id, t.position, t.delta, t.phase == TouchPhase::Began,
                                  t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled});
    // A real mouse counts as one more finger while its primary button is held; a finger's own
    // mouse echo does not (the finger is already in the list).
    if (!input.PointerIsTouch()) {
        bool down = input.GetPointerDown(0), up = input.GetPointerUp(0), held = input.GetPointer(0);
        // On the release frame the button is no longer held, so the finger is listed once more,
        // marked as ended. A release counts only if the mouse was a finger in the frame before, or
        // was pressed in this one.
        if (down || held || (up && mouseDown_))
            fingers_.push_back(
                Finger{kMouseFinger, input.PointerPosition(), input.PointerDelta(), down, up || !held});
        mouseDown_ = held;
    } else {
        mouseDown_ = false;
    }
}

void TouchKit::Update() {
    const Input& input = Input::Of(world_);
    // Dead references must go before anything else, since the loops and lambdas below dereference
    // the entries unchecked.
    std::erase_if(buttons_, [](const Ref<TouchButton>& r) { return !r; });
    std::erase_if(sticks_, [](const Ref<TouchStick>& r) { return !r; });
    GatherFingers(input);

    // For example, at 1920x1080 the scale is 1.5, and a stick anchored at (0, 1) with offset (170,
    // -170) lands at (0 + 255, 1080 - 255) = (255, 825).
    auto layout = [&](TouchControl& c) {
        float s = ScaleFor(c);
        c.screenCenter_ =
            Vector2{c._anchor.x * float(input.screenWidth), c._anchor.y * float(input.screenHeight)} +
            c._offset * s;
        c.screenRadius_ = c._radius * s;
    };
    auto findFinger = [&](std::int64_t id) -> const Finger* {
        for (auto& f : fingers_)
            if (f.id == id) return &f;
        return nullptr;
    };
    auto isCaptured = [&](std::int64_t id) {
        for (auto& b : buttons_)
            if (b->touchId_ == id) return true;
        for (auto& s : sticks_)
            if (s->touchId_ == id) return true;
        return false;
    };

    for (auto& b : buttons_)
        layout(*b);
    for (auto& s : sticks_)
        layout(*s);

    // New fingers: buttons take them first (a generous 15% more than the drawn circle), then
    // sticks (half as much again, so a thumb that lands a little off still steers).
    for (const Finger& f : fingers_) {
        // Only a finger's first frame can claim a control, so sliding onto a button later does not
        // press it.
        if (!f.began || isCaptured(f.id)) continue;
        bool taken = false;
        for (auto& b : buttons_) {
            // A button that cannot be pressed lets the finger through to the sticks or the look
            // drag. Where buttons overlap, the first in the list takes it.
            if (b->Captured() || !b->_interactable) continue;
            if (glm::distance(f.position, b->screenCenter_) <= b->screenRadius_ * 1.15f) {
                b->touchId_ = f.id;
                taken = true;
                break;
            }
        }
        if (taken) continue;
        for (auto& s : sticks_) {
            if (s->Captured()) continue;
            if (glm::distance(f.position, s->screenCenter_) <= s->screenRadius_ * 1.5f) {
                s->touchId_ = f.id;
                taken = true;
                break;
            }
        }
        // A finger nobody took drags the view, except the mouse when it is over other UI.
        if (!taken && !(f.id == kMouseFinger && input.pointerOverUi)) lookFingers_.push_back(f.id);
    }

    for (auto& b : buttons_) {
        bool wasHeld = b->held_;
        bool held = false;
        if (b->Captured()) {
            const Finger* f = findFinger(b->touchId_);
            if (!f || f->ended)
                b->touchId_ = TouchControl::kNoTouch;
            else
                held = true;
        }
        // A simulated press holds until a simulated release. Only the last request before an
        // update counts, as both share one field.
        if (b->simulated_ == 1) b->simulatedHeld_ = true;
        if (b->simulated_ == -1) b->simulatedHeld_ = false;
        b->simulated_ = 0;
        // Turning a held button non-interactable counts as a release and gives an up edge. The
        // capture and the simulated hold remain, so turning it back on while they last gives a new
        // down.
        held = (held || b->simulatedHeld_) && b->_interactable;
        b->down_ = held && !wasHeld;
        b->up_ = !held && wasHeld;
        b->held_ = held;
    }

    Vector2 stick{0.f};
    for (auto& s : sticks_) {
        s->value_ = Vector2{0.f};
        s->knob_ = s->screenCenter_;
        if (!s->Captured()) continue;
        const Finger* f = findFinger(s->touchId_);
        if (!f || f->ended) {
            s->touchId_ = TouchControl::kNoTouch;
            continue;
        }
        Vector2 d = (f->position - s->screenCenter_) / std::max(1.f, s->screenRadius_);
        d = ClampLength(d);
        s->knob_ = s->screenCenter_ + d * s->screenRadius_;
        float l = glm::length(d);
        // Rescales what lies beyond the dead zone so the value starts from zero instead of
        // jumping: with 0.12, a length of 0.56 reads (0.56 - 0.12) / 0.88 = 0.5. Screen y points
        // down, hence the sign change.
        if (l > s->_deadZone)
            s->value_ = Vector2{d.x, -d.y} * ((l - s->_deadZone) / (1.f - s->_deadZone)) / l;
        stick += s->value_;
    }

    // Keyboard movement: WASD and the up and down arrows (the left and right arrows turn the
    // player, for one without a mouse: the game's command source reads them).
    Vector2 keys{0.f};
    // Reads the raw keyboard rather than the merged GetKey, so buttons mapped to these keys do not
    // steer. Opposite keys cancel out.
    if (!input.keyboardCaptured) {
        if (input.GetKey(KeyCode::W) || input.GetKey(KeyCode::UpArrow)) keys.y += 1.f;
        if (input.GetKey(KeyCode::S) || input.GetKey(KeyCode::DownArrow)) keys.y -= 1.f;
        if (input.GetKey(KeyCode::D)) keys.x += 1.f;
        if (input.GetKey(KeyCode::A)) keys.x -= 1.f;
    }
    Vector2 pad{0.f};
    Vector2 padLook{0.f};
    if (GamepadManager* m = ActiveGamepadManager(); m && input.Gamepad().connected) {
        const auto& axes = input.Gamepad().axes;
        pad = Vector2{axes[size_t(GamepadAxis::LeftX)], -axes[size_t(GamepadAxis::LeftY)]};
        // Tests the length of the whole vector, so a small sideways drift survives while the stick
        // is pushed forward.
        if (glm::length(pad) < 0.15f) pad = Vector2{0.f};
        padLook = Vector2{axes[size_t(GamepadAxis::RightX)], axes[size_t(GamepadAxis::RightY)]};
        if (glm::length(padLook) < 0.15f) padLook = Vector2{0.f};
        // Turns a rate into this frame's pixels: full deflection at 900 per second and 1/60 s
        // gives 15. Unscaled time keeps the speed independent of the time scale.
        padLook *= m->_lookSpeed * world_.Time().UnscaledDeltaTime();
    }
    // Clamped after the sum, so W and D together give about (0.71, 0.71) and two sources at once
    // are no faster than one.
    movement_ = ClampLength(stick + keys + pad);

    // Starts over each frame with the pad's share; the drags below add to it.
    look_ = padLook;
    for (auto it = lookFingers_.begin(); it != lookFingers_.end();) {
        const Finger* f = findFinger(*it);
        if (!f) {
            it = lookFingers_.erase(it);
            continue;
        }
        // The first frame's delta is left out, so landing does not jerk the view; the last frame's
        // delta still counts before the finger is dropped.
        if (!f->began) look_ += f->delta;
        if (f->ended)
            it = lookFingers_.erase(it);
        else
            ++it;
    }
    if (input.GetPointer(1) && !input.PointerIsTouch()) look_ += input.PointerDelta();
}

}  // namespace engine
