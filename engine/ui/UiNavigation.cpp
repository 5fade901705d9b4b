/*
 * Turns gamepad input into actions on UI controls, working on a list that is rebuilt each frame.
 * BeginFrame empties the list, Offer fills it, and EndFrame must come last, because it picks the
 * topmost canvas from the list and acts only on the controls there. The focus is a weak part of
 * this state: a reference plus the rectangle it was last seen at, and EndFrame checks both against
 * the fresh list before it presses, steps or moves.
 */
#include "engine/ui/UiNavigation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Controls.h"

namespace engine {

UiNavigation& UiNavigation::Of(World& world) {
    if (auto* n = world.Registry().Get<UiNavigation>()) return *n;
    return world.Registry().Emplace<UiNavigation>();
}

void UiNavigation::SetFocus(Selectable* control) {
    focused_ = Ref<Selectable>(control);
    // A control that was not offered this frame leaves the old rectangle in place; EndFrame copies
    // the right one once the control turns up in its scope.
    for (const Target& t : offered_)
        if (t.control.Get() == control) focusRect_ = t.rect;
}

void UiNavigation::BeginFrame() { offered_.clear(); }

void UiNavigation::Offer(Selectable& control, const UiRect& screenRect, int canvasOrder) {
    // A disabled control is left out entirely, so a canvas with nothing but disabled controls does
    // not count as the topmost one.
    if (!control.IsInteractable()) return;
    offered_.push_back(Target{Ref<Selectable>(&control), screenRect, canvasOrder});
}

UiNavigation::Dir UiNavigation::ReadDirection(const Input& input, float dt) {
    const GamepadState& pad = input.Gamepad();
    // A tap shorter than a frame still counts: it went down this frame.
    auto held = [&](GamepadButton b) { return pad.held[size_t(b)] || pad.down[size_t(b)]; };
    Dir now = Dir::None;
    if (held(GamepadButton::DPadUp))
        now = Dir::Up;
    else if (held(GamepadButton::DPadDown))
        now = Dir::Down;
    else if (held(GamepadButton::DPadLeft))
        now = Dir::Left;
    else if (held(GamepadButton::DPadRight))
        now = Dir::Right;
    else {
        const float x = pad.axes[size_t(GamepadAxis::LeftX)], y = pad.axes[size_t(GamepadAxis::LeftY)];
        // The stronger axis decides alone. With a threshold of 0.5, (0.6, 0.3) reads as Right,
        // (0.4, 0.4) as nothing, and a tie such as (0.6, 0.6) goes to the vertical and reads as
        // Down.
        if (std::max(std::abs(x), std::abs(y)) >= stickThreshold) {
            if (std::abs(x) > std::abs(y))
                now = x > 0.f ? Dir::Right : Dir::Left;
            else
                now = y > 0.f ? Dir::Down : Dir::Up;  // the stick's y grows downwards
        }
    }
    // A new direction acts at once and restarts the repeat clock; letting go also lands here and
    // returns None.
    if (now != held_) {
        held_ = now;
        heldFor_ = 0.f;
        nextRepeat_ = repeatDelay;
        return now;
    }
    if (now == Dir::None) return Dir::None;
    heldFor_ += dt;
    if (heldFor_ < nextRepeat_) return Dir::None;
    // The due time advances by a period instead of restarting from now, so a late frame does not
    // slow the rhythm: with the defaults, repeats fall due at 0.4, 0.55 and 0.7 seconds. One call
    // returns at most one step.
    nextRepeat_ += repeatPeriod;
    return now;
}

// Scores each control on the wanted side and focuses the lowest score. Without a candidate the
// focus stays put; it does not wrap around.
void UiNavigation::Move(Dir dir, const std::vector<const Target*>& scope) {
    const Vector2 from = focusRect_.Center();
    const Vector2 axis = dir == Dir::Up     ? Vector2{0.f, -1.f}
                         : dir == Dir::Down ? Vector2{0.f, 1.f}
                         : dir == Dir::Left ? Vector2{-1.f, 0.f}
                                            : Vector2{1.f, 0.f};
    const Target* best = nullptr;
    float bestScore = 0.f;
    for (const Target* t : scope) {
        if (t->control.Get() == focused_.Get()) continue;
        const Vector2 d = t->rect.Center() - from;
        const float along = glm::dot(d, axis);
        if (along <= 1.f) continue;  // not on that side
        // Straight ahead beats nearer but off to the side: a column's next row before the
        // neighbouring column's.
        const float across = std::abs(d.x * axis.y - d.y * axis.x);
        // Moving down from (100, 100), a control at (100, 180) scores 80, while one at (140, 130)
        // scores 30 + 2 * 40 = 110 and loses although it is nearer.
        const float score = along + 2.f * across;
        if (!best || score < bestScore) {
            best = t;
            bestScore = score;
        }
    }
    if (best) SetFocus(best->control.Get());
}

void UiNavigation::Press(Selectable& control) {
    if (auto* b = dynamic_cast<Button*>(&control))
        b->Click();
    else if (auto* t = dynamic_cast<Toggle*>(&control))
        t->Click();
    else if (auto* d = dynamic_cast<Dropdown*>(&control))
        d->IsExpanded() ? d->Hide() : d->Show();
    else if (auto* f = dynamic_cast<InputField*>(&control))
        f->ActivateInputField();
}

void UiNavigation::Back(const std::vector<const Target*>& scope) {
    // An open drop-down uses up the press, so leaving the canvas takes a second one.
    if (auto* d = dynamic_cast<Dropdown*>(focused_.Get()); d && d->IsExpanded()) {
        d->Hide();
        return;
    }
    // The first matching button in the order of offering wins; the order of backButtonNames does
    // not matter.
    for (const Target* t : scope) {
        auto* b = dynamic_cast<Button*>(t->control.Get());
        if (!b) continue;
        const std::string& name = b->GetGameObject().Name();
        if (std::find(backButtonNames.begin(), backButtonNames.end(), name) != backButtonNames.end()) {
            b->Click();
            return;
        }
    }
}

void UiNavigation::EndFrame(World&, Input& input, bool cursorShown, float unscaledDt) {
    // Controls destroyed since they were offered go first. The scope below points into this list,
    // so the list must not change while the scope is in use.
    std::erase_if(offered_, [](const Target& t) { return !t.control; });
    // Only the topmost canvas that offers anything: a dialog over a menu keeps the focus.
    int top = 0;
    bool any = false;
    // The flag lets the first target set the level even when its order is negative.
    for (const Target& t : offered_)
        if (!any || t.order > top) {
            top = t.order;
            any = true;
        }
    std::vector<const Target*> scope;
    for (const Target& t : offered_)
        if (t.order == top) scope.push_back(&t);

    const GamepadState& pad = input.Gamepad();
    if (!input.gamepadClaimed)
        controlsAsked_ = false;  // a menu of its own: the next match starts with the character
    else if (pad.down[size_t(GamepadButton::Back)])
        controlsAsked_ = !controlsAsked_;
    engaged_ = pad.connected && cursorShown && !scope.empty() && (!input.gamepadClaimed || controlsAsked_);
    input.gamepadCaptured = engaged_;
    if (input.GetPointerDown(0) || input.PointerDelta() != Vector2{0.f}) padUsed_ = false;
    if (!engaged_) {
        // Forgetting the direction makes one that is still held count as a new push when the UI
        // gets the pad back.
        held_ = Dir::None;
        return;
    }

    const Dir dir = ReadDirection(input, unscaledDt);
    const bool confirm = pad.down[size_t(GamepadButton::South)];
    // The way back needs no focus: it is the screen's, not a control's.
    if (pad.down[size_t(GamepadButton::East)]) {
        padUsed_ = true;
        Back(scope);
        return;
    }
    // Remembered before this frame's press sets padUsed_; otherwise the first press could not be
    // told from later ones.
    const bool wasShown = padUsed_;
    if (dir != Dir::None || confirm) padUsed_ = true;

    // The focus stays only on a control still offered at the top; else the first one (top row,
    // then leftmost) takes it, and the press that brings it there only shows it.
    const Target* current = nullptr;
    for (const Target* t : scope)
        if (t->control.Get() == focused_.Get()) current = t;
    if (!current) {
        // The scope can't be empty here, since engaged_ requires a target. Tops within one pixel
        // count as one row, so (20, 101) comes before (300, 100.5).
        const Target* first = *std::min_element(scope.begin(), scope.end(), [](const Target* a, const Target* b) {
            if (std::abs(a->rect.min.y - b->rect.min.y) > 1.f) return a->rect.min.y < b->rect.min.y;
            return a->rect.min.x < b->rect.min.x;
        });
        SetFocus(first->control.Get());
        // When the focus was already visible, for instance as a dialog opens, this frame's press
        // goes on to act on the new control.
        if (!wasShown) return;
    } else {
        focusRect_ = current->rect;
        if (!wasShown && (dir != Dir::None || confirm)) return;  // the first touch shows where it is
    }

    Selectable* control = focused_.Get();
    if (confirm) {
        Press(*control);
        return;
    }
    if (dir == Dir::None) return;
    if (auto* s = dynamic_cast<Slider*>(control); s && (dir == Dir::Left || dir == Dir::Right)) {
        // A range of 0 to 5 moves by 0.25 per push, or by 1 when the slider keeps whole numbers.
        // Up and down fall through to Move.
        const float step = s->WholeNumbers() ? 1.f : (s->MaxValue() - s->MinValue()) / 20.f;
        s->SetValue(s->Value() + (dir == Dir::Right ? step : -step));
        return;
    }
    if (auto* d = dynamic_cast<Dropdown*>(control); d && d->IsExpanded()) {
        if (dir == Dir::Up || dir == Dir::Down) d->SetValue(d->Value() + (dir == Dir::Down ? 1 : -1));
        // Left and right are swallowed too, so the focus can't wander off while the list is open.
        return;
    }
    Move(dir, scope);
}

}  // namespace engine
