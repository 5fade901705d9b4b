/*
 * Keeps scroll positions and volume controls in step with the widgets that show them. ScrollRect
 * turns a position from 0 to 1 into an offset of its content and mirrors it to a scrollbar, whose
 * changes come back through a listener. VolumeBar ties a slider and a scrollbar together in the
 * same two-way manner. Silent setters, checks for unchanged values and a guard flag stop these
 * loops from echoing.
 */
#include "engine/ui/ScrollWidgets.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Scrollbar::SetValue(float v) { Set(v, true); }
void Scrollbar::SetValueWithoutNotify(float v) { Set(v, false); }

void Scrollbar::SetSize(float s) { _size = std::clamp(s, 0.f, 1.f); }

void Scrollbar::Set(float v, bool notify) {
    v = std::clamp(v, 0.f, 1.f);
    // Setting the current value again notifies nobody, which also ends a round trip between linked
    // widgets.
    if (v == _value) return;
    _value = v;
    if (notify) onValueChanged.Invoke(v);
}

// Measured from the content's top to the lowest edge of the content or its direct active children;
// deeper descendants are not looked at.
float ScrollRect::ContentHeight() const {
    RectTransform* content = _content.Get();
    if (!content) return 0.f;
    UiRect own = content->Rect();
    float bottom = own.max.y;
    // Rows added under the content count even when nobody resized it.
    for (Transform* child : content->GetTransform().Children()) {
        GameObject& go = child->GetGameObject();
        if (!go.ActiveSelf()) continue;
        if (auto* rt = go.GetComponent<RectTransform>()) bottom = std::max(bottom, rt->Rect().max.y);
    }
    return bottom - own.min.y;
}

float ScrollRect::Overflow() const {
    float view = RectOf(GetGameObject()).Size().y;
    return std::max(0.f, ContentHeight() - view);
}

void ScrollRect::SetVerticalNormalizedPosition(float t) {
    t = std::clamp(t, 0.f, 1.f);
    if (t == position_) return;
    position_ = t;
    Apply(true);
}

// Converts canvas units to a share of the overflow: 100 units with an overflow of 400 move the
// position by 0.25. Without overflow the position returns to the top, which also avoids dividing
// by zero.
void ScrollRect::ScrollBy(float units) {
    float overflow = Overflow();
    if (overflow <= 0.f) return SetVerticalNormalizedPosition(0.f);
    SetVerticalNormalizedPosition(position_ + units / overflow);
}

void ScrollRect::Start() { Apply(false); }

void ScrollRect::LateUpdate() {
    // A scrollbar set in the scene (or swapped later) is followed from here on.
    if (linked_.Get() != _verticalScrollbar.Get()) {
        // The listener handle belongs to the old bar, so it is removed there before linked_ and
        // barListener_ are replaced.
        if (Scrollbar* old = linked_.Get()) old->onValueChanged.RemoveListener(barListener_);
        linked_ = _verticalScrollbar;
        if (Scrollbar* bar = linked_.Get())
            barListener_ = bar->onValueChanged.AddListener([this](float v) { SetVerticalNormalizedPosition(v); });
    }
    // Repeated each frame because rows may come, go or resize, changing the overflow at an
    // unchanged position; listeners are not told.
    Apply(false);
}

void ScrollRect::Apply(bool notify) {
    RectTransform* content = _content.Get();
    float overflow = Overflow();
    if (content) {
        Vector2 p = content->AnchoredPosition();
        // With y pointing down, a negative offset moves the content up: an overflow of 400 at
        // position 0.5 gives -200. Any y set elsewhere is overwritten, while x is kept.
        content->SetAnchoredPosition(Vector2{p.x, -overflow * position_});
    }
    if (Scrollbar* bar = _verticalScrollbar.Get()) {
        float view = RectOf(GetGameObject()).Size().y;
        float total = std::max(view, ContentHeight());
        // The handle shows the visible share: a view of 300 over content of 600 gives 0.5, and
        // content that fits gives 1.
        bar->SetSize(total > 0.f ? view / total : 1.f);
        bar->SetValueWithoutNotify(position_);
    }
    if (notify) onValueChanged.Invoke(position_);
}

float VolumeBar::Value() const {
    if (Slider* s = _slider.Get()) return s->Value();
    if (Scrollbar* b = _scrollbar.Get()) return b->Value();
    return 0.f;
}

void VolumeBar::Awake() { Link(); }

void VolumeBar::Link() {
    // Both Awake and SetValue call this, so a value set before Awake still reaches linked widgets;
    // the flag keeps the listeners from being added twice.
    if (linked_) return;
    linked_ = true;
    Slider* slider = _slider.Get();
    Scrollbar* bar = _scrollbar.Get();
    if (slider && bar) {
        sliderListener_ = slider->onValueChanged.AddListener([this](float v) {
            // While one widget updates the other, the answering notification returns here instead
            // of bouncing back.
            if (syncing_) return;
            syncing_ = true;
            if (Slider* s = _slider.Get(); s && _scrollbar) _scrollbar->SetValue(s->NormalizedValue());
            syncing_ = false;
            (void)v;
        });
        barListener_ = bar->onValueChanged.AddListener([this](float v) {
            if (syncing_) return;
            syncing_ = true;
            if (Slider* s = _slider.Get()) s->SetNormalizedValue(v);
            syncing_ = false;
        });
    }
}

void VolumeBar::SetValue(float v) {
    Link();
    Slider* slider = _slider.Get();
    if (slider) {
        // The slider notifies (the scene binds that to the settings) and drags the bar along.
        slider->SetValue(v);
        // Copies the position the slider ended up with, silently, so the bar agrees with it and
        // its listeners do not fire again.
        if (Scrollbar* bar = _scrollbar.Get()) bar->SetValueWithoutNotify(slider->NormalizedValue());
    } else if (Scrollbar* bar = _scrollbar.Get()) {
        bar->SetValue(v);
    }
}

// The listeners capture this, so they must not outlive the object on widgets that may remain.
void VolumeBar::OnDestroy() {
    if (Slider* s = _slider.Get()) s->onValueChanged.RemoveListener(sliderListener_);
    if (Scrollbar* b = _scrollbar.Get()) b->onValueChanged.RemoveListener(barListener_);
}

}  // namespace engine
