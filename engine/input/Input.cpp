/*
 * Collects device events in a queue and turns them into one steady snapshot per frame. The Inject
 * methods only append a record; BeginFrame clears the previous frame's edges, then feeds the queue
 * through Apply in arrival order, and Apply alone changes held keys, buttons, touches and axes
 * from those records. Queries made between two BeginFrame calls therefore agree with each other,
 * however many events arrive meanwhile.
 */
#include "engine/input/Input.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine {

Input& Input::Of(World& world) {
    if (Input* input = world.Registry().Get<Input>()) return *input;
    return world.Registry().Emplace<Input>();
}

bool Input::AnyKeyDown() const {
    for (const Edge& k : keys_)
        if (k.down) return true;
    return false;
}

// Scans from 1 because Index never yields slot 0. With several keys down in one frame, the lowest
// number wins, not the first pressed.
KeyCode Input::FirstKeyDown() const {
    for (int k = 1; k < kKeyCount; ++k)
        if (keys_[k].down) return static_cast<KeyCode>(k);
    return KeyCode::None;
}

// The pointer leads into touches_, which BeginFrame erases from and appends to, so don't keep it
// past the current frame.
const Touch* Input::FindTouch(std::int64_t id) const {
    for (const Touch& t : touches_)
        if (t.id == id) return &t;
    return nullptr;
}

// Fills only the fields that Apply reads for this kind. The key's range is checked there, not
// here.
void Input::InjectKey(KeyCode key, bool down) {
    Event e;
    e.kind = Event::Kind::Key;
    e.key = key;
    e.down = down;
    queue_.push_back(std::move(e));
}
void Input::InjectText(std::string utf8) {
    Event e;
    e.kind = Event::Kind::Text;
    e.text = std::move(utf8);
    queue_.push_back(std::move(e));
}
void Input::InjectPointerPosition(Vector2 position, bool fromTouch) {
    Event e;
    e.kind = Event::Kind::PointerMove;
    e.position = position;
    e.fromTouch = fromTouch;
    queue_.push_back(std::move(e));
}
void Input::InjectPointerButton(int button, bool down, bool fromTouch) {
    Event e;
    e.kind = Event::Kind::PointerButton;
    e.index = button;
    e.down = down;
    e.fromTouch = fromTouch;
    queue_.push_back(std::move(e));
}
void Input::InjectScroll(float amount) {
    Event e;
    e.kind = Event::Kind::Scroll;
    e.value = amount;
    queue_.push_back(std::move(e));
}
void Input::InjectTouch(std::int64_t id, TouchPhase phase, Vector2 position) {
    Event e;
    e.kind = Event::Kind::Touch;
    e.touchId = id;
    e.phase = phase;
    e.position = position;
    queue_.push_back(std::move(e));
}
// The down field carries the connected flag for this kind.
void Input::InjectGamepadConnected(bool connected) {
    Event e;
    e.kind = Event::Kind::PadConnect;
    e.down = connected;
    queue_.push_back(std::move(e));
}
void Input::InjectGamepadButton(GamepadButton button, bool down) {
    Event e;
    e.kind = Event::Kind::PadButton;
    e.index = static_cast<int>(button);
    e.down = down;
    queue_.push_back(std::move(e));
}
void Input::InjectGamepadAxis(GamepadAxis axis, float value) {
    Event e;
    e.kind = Event::Kind::PadAxis;
    e.index = static_cast<int>(axis);
    e.value = value;
    queue_.push_back(std::move(e));
}

void Input::BeginFrame() {
    // Only the edges are reset; held survives until a release is applied.
    for (Edge& k : keys_)
        k.down = k.up = false;
    for (Edge& b : buttons_)
        b.down = b.up = false;
    gamepad_.down.fill(false);
    gamepad_.up.fill(false);
    typed_.clear();
    scroll_ = 0.f;
    gamepadClaimed = false;
    // Fingers that ended last frame leave; the others are stationary until they move.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.delta = Vector2{0.f};
    }
    // Taken before any event is applied, so the delta is the frame's net movement: x going 10, 30,
    // 25 gives 15.
    pointerAtFrameStart_ = pointer_;

    std::vector<Event> events;
    // Swapping empties the queue first, so the loop walks a list that can't grow under it.
    events.swap(queue_);
    for (const Event& e : events)
        Apply(e);
    pointerDelta_ = pointer_ - pointerAtFrameStart_;
}

void Input::Apply(const Event& e) {
    using K = Event::Kind;
    switch (e.kind) {
        case K::Key: {
            int i = Index(e.key);
            if (i < 0) return;
            // Press and Release set an edge only when held changes. A tap within one batch leaves
            // down and up both true and held false.
            if (e.down)
                keys_[i].Press();
            else
                keys_[i].Release();
            return;
        }
        case K::Text:
            typed_ += e.text;
            return;
        case K::PointerMove:
            pointer_ = e.position;
            pointerIsTouch_ = e.fromTouch;
            return;
        case K::PointerButton:
            if (!ValidButton(e.index)) return;
            pointerIsTouch_ = e.fromTouch;
            if (e.down)
                buttons_[e.index].Press();
            else
                buttons_[e.index].Release();
            return;
        case K::Scroll:
            scroll_ += e.value;
            return;
        case K::Touch: {
            auto it = std::find_if(touches_.begin(), touches_.end(),
                                   [&](const Touch& t) { return t.id == e.touchId; });
            if (e.phase == TouchPhase::Began) {
                Touch fresh{e.touchId, e.position, Vector2{0.f}, TouchPhase::Began};
                if (it == touches_.end())
                    touches_.push_back(fresh);
                else
                    *it = fresh;  // a lost end: start over
                return;
            }
            if (it == touches_.end()) return;  // a move or end of a finger we never saw begin
            // Sums every step of the frame: x going 10, 14, 20 gives a delta of 10. It must run
            // before position is overwritten.
            it->delta += e.position - it->position;
            it->position = e.position;
            // A finger that began this frame keeps Began even if it also moved, so its start isn't
            // hidden; an end or cancel replaces any phase.
            if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled)
                it->phase = e.phase;
            else if (it->phase != TouchPhase::Began)
                it->phase = TouchPhase::Moved;
            return;
        }
        case K::PadConnect:
            // Unplugging counts as letting go: each held button gets an up edge before held is
            // cleared, and the axes return to rest.
            if (!e.down) {
                for (size_t b = 0; b < gamepad_.held.size(); ++b)
                    if (gamepad_.held[b]) gamepad_.up[b] = true;
                gamepad_.held.fill(false);
                gamepad_.axes.fill(0.f);
            }
            gamepad_.connected = e.down;
            return;
        case K::PadButton: {
            // A negative index becomes a huge unsigned value, so the one comparison rejects both
            // ends of the range.
            size_t b = static_cast<size_t>(e.index);
            if (b >= gamepad_.held.size()) return;
            // Both edges compare with the old held value, so held is assigned last.
            if (e.down && !gamepad_.held[b]) gamepad_.down[b] = true;
            if (!e.down && gamepad_.held[b]) gamepad_.up[b] = true;
            gamepad_.held[b] = e.down;
            return;
        }
        case K::PadAxis: {
            size_t a = static_cast<size_t>(e.index);
            if (a >= gamepad_.axes.size()) return;
            gamepad_.axes[a] = std::clamp(e.value, -1.f, 1.f);
            return;
        }
    }
}

// Queues releases instead of clearing state, so readers see ordinary up edges and Canceled touches
// after the next BeginFrame. Gamepad state is left as it is.
void Input::ReleaseAll() {
    for (int k = 1; k < kKeyCount; ++k)
        if (keys_[k].held) InjectKey(static_cast<KeyCode>(k), false);
    for (int b = 0; b < kPointerButtons; ++b)
        if (buttons_[b].held) InjectPointerButton(b, false, pointerIsTouch_);
    for (const Touch& t : touches_)
        InjectTouch(t.id, TouchPhase::Canceled, t.position);
}

}  // namespace engine
