/*
 * Turns stick, d-pad and key input into an injected pointer position and button, and draws a
 * cursor there. Step runs the whole cycle each frame: it closes or suspends, gives way to the
 * mouse, reads the direction, moves, presses and draws. Control passes between mouse and pad by
 * comparing the input's pointer with the position injected last, and a press begun here is ended
 * by Release on the paths that give the pointer up.
 */
#include "game/tasks/StationPadPointer.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"

namespace game {

namespace {
// Over every HUD canvas, the task view's own bar included.
constexpr int kCursorSortOrder = 60;

bool PadHeld(const engine::GamepadState& pad, engine::GamepadButton b) {
    return pad.connected && pad.held[size_t(b)];
}
}  // namespace

engine::Vector2 StationPadPointer::Direction(const engine::Input& input) const {
    const engine::GamepadState& pad = input.Gamepad();
    engine::Vector2 dir{0.f};
    if (pad.connected) {
        // Screen y grows downwards, as the stick's y does.
        const engine::Vector2 stick{pad.axes[size_t(engine::GamepadAxis::LeftX)],
                                    pad.axes[size_t(engine::GamepadAxis::LeftY)]};
        // The dead zone tests the stick's length, not each axis: (0.15, 0.15) is about 0.21 long
        // and passes a zone of 0.2. Deflection beyond it is used unscaled.
        if (glm::length(stick) >= deadZone) dir += stick;
        dir.x += float(PadHeld(pad, engine::GamepadButton::DPadRight)) - float(PadHeld(pad, engine::GamepadButton::DPadLeft));
        dir.y += float(PadHeld(pad, engine::GamepadButton::DPadDown)) - float(PadHeld(pad, engine::GamepadButton::DPadUp));
    }
    if (!input.keyboardCaptured) {
        dir.x += float(input.GetKey(engine::KeyCode::RightArrow)) - float(input.GetKey(engine::KeyCode::LeftArrow));
        dir.y += float(input.GetKey(engine::KeyCode::DownArrow)) - float(input.GetKey(engine::KeyCode::UpArrow));
    }
    const float length = glm::length(dir);
    // Only lengths over 1 are shortened: right and down together give (1, 1), which becomes about
    // (0.71, 0.71), so diagonals are no faster. A half-pushed stick keeps its half speed.
    return length > 1.f ? dir / length : dir;
}

// Ends only a press that was injected here, so a button held on the mouse itself is left alone.
void StationPadPointer::Release(engine::Input& input) {
    if (!pressed_) return;
    pressed_ = false;
    input.InjectPointerButton(0, false);
}

bool StationPadPointer::Step(engine::World& world, bool open, bool paused) {
    engine::Input& input = engine::Input::Of(world);
    if (!open) {
        Release(input);
        active_ = false;
        wasOpen_ = false;
        Draw(world, false);
        return false;
    }
    const engine::Vector2 screen{float(input.screenWidth), float(input.screenHeight)};
    // wasOpen_ stays true here, so after the pause the cursor continues from its old position
    // instead of being centred again.
    if (wasOpen_ && (paused || input.gamepadCaptured)) {
        Release(input);
        active_ = false;
        Draw(world, false);
        return false;
    }
    if (!wasOpen_) {
        // Each station starts with the cursor in the middle of the view, hidden until used.
        wasOpen_ = true;
        active_ = false;
        position_ = screen * 0.5f;
        injected_ = engine::Vector2{-1.f};
    }
    // The mouse moved on its own: it has the pointer now, and the cursor goes from where it is.
    if (active_ && input.PointerPosition() != injected_) {
        active_ = false;
        position_ = input.PointerPosition();
        Release(input);
    }

    const engine::GamepadState& pad = input.Gamepad();
    const engine::Vector2 dir = Direction(input);
    const bool keys = !input.keyboardCaptured;
    const bool held = PadHeld(pad, engine::GamepadButton::South) ||
                      (keys && input.GetKey(engine::KeyCode::Return));
    const bool back = pad.connected && pad.down[size_t(engine::GamepadButton::East)];

    // While the mouse leads, the position follows it, so the first push of the stick starts from
    // the mouse's last place.
    if (!active_ && input.PointerDelta() != engine::Vector2{0.f}) position_ = input.PointerPosition();
    // A change of the button counts as use as well as a direction does: pressing without moving
    // shows the cursor and clicks where it stands.
    if (dir != engine::Vector2{0.f} || held != pressed_) {
        active_ = true;
        // At speed 0.8 on a screen 1080 high, a frame of 1/60 second moves 14.4 pixels. Unscaled
        // time keeps the cursor moving when game time is slowed or stopped.
        const float step = speed * screen.y * world.Time().UnscaledDeltaTime();
        position_ = glm::clamp(position_ + dir * step, engine::Vector2{0.f}, screen - engine::Vector2{1.f});
        // The press lands where the cursor is drawn: the position goes with it.
        input.InjectPointerPosition(position_);
        injected_ = position_;
        if (held != pressed_) {
            pressed_ = held;
            input.InjectPointerButton(0, held);
        }
    }
    Draw(world, active_);
    return back;
}

void StationPadPointer::Draw(engine::World& world, bool shown) {
    if (!cursor_) {
        // The canvas is built when the cursor is first shown, so Cursor() gives null until then.
        if (!shown) return;
        engine::Canvas* canvas = engine::CreateCanvas(world, "Station Pointer", kCursorSortOrder);
        engine::GameObject& root = canvas->GetGameObject();
        // A dark ring round a light disc with a dark centre: seen over light and dark panels.
        const struct {
            const char* name;
            float size;
            engine::Color color;
        } rings[] = {{"Cursor", 36.f, {0.05f, 0.06f, 0.1f, 0.85f}},
                     {"Disc", 26.f, {1.f, 1.f, 1.f, 0.95f}},
                     {"Dot", 8.f, {0.05f, 0.06f, 0.1f, 1.f}}};
        // Each ring becomes the parent of the next, so moving or hiding the outermost one takes
        // the others along.
        engine::GameObject* parent = &root;
        for (const auto& ring : rings) {
            engine::Image* image = engine::CreatePanel(world, *parent, ring.name,
                                                       engine::UiPlace{engine::Vector2{0.5f}, engine::Vector2{0.f},
                                                                       engine::Vector2{ring.size}},
                                                       ring.color);
            // A radius of half the size turns the square panel into a circle, such as 18 for the
            // ring of 36.
            image->_cornerRadius = ring.size * 0.5f;
            // The cursor sits under the pointer: it must not count as UI the pointer is over.
            image->_raycastTarget = false;
            parent = &image->GetGameObject();
        }
        cursor_ = &root.GetTransform().GetChild(0)->GetGameObject();
    }
    engine::GameObject* cursor = cursor_.Get();
    cursor->SetActive(shown);
    if (!shown) return;
    engine::Input& input = engine::Input::Of(world);
    if (auto* rect = cursor->GetComponent<engine::RectTransform>()) {
        // The position becomes a fraction of the screen and serves as the anchor, so the canvas's
        // own scale does not matter: (960, 270) on 1920 by 1080 gives (0.5, 0.25). The lower bound
        // of 1 avoids a division by zero.
        const engine::Vector2 at{position_.x / float(std::max(1, input.screenWidth)),
                                 position_.y / float(std::max(1, input.screenHeight))};
        rect->_anchorMin = rect->_anchorMax = at;
        rect->_pivot = engine::Vector2{0.5f};
        rect->SetAnchoredPosition(engine::Vector2{0.f});
    }
}

}  // namespace game
