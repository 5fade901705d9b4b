// The scrolling widgets: a scrollbar (a handle on a track, its value 0 at the top or left), a
// scroll view that slides its content inside its own rectangle, clips what falls outside and
// follows a linked scrollbar both ways, and the volume bar of the settings menu, a slider paired
// with a scrollbar so either can be dragged and both always show one value.
#pragma once

#include "engine/core/Object.h"
#include "engine/ui/Controls.h"

namespace engine {

class RectTransform;

enum class ScrollbarDirection { LeftToRight = 0, TopToBottom = 1 };

class Scrollbar : public Selectable {
public:
    float _value = 0.f;  // 0 … 1
    float _size = 0.2f;  // the handle's share of the track, 0 … 1
    int _direction = static_cast<int>(ScrollbarDirection::TopToBottom);
    SceneEvent<float> onValueChanged;

    float Value() const { return _value; }
    // Clamps to 0 … 1; raises onValueChanged when the value changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float Size() const { return _size; }
    void SetSize(float s);
    bool Vertical() const { return _direction == static_cast<int>(ScrollbarDirection::TopToBottom); }

private:
    void Set(float v, bool notify);
};

// Slides `_content` (a child laid out from the view's top left) vertically. Position 0 shows the
// top of the content, 1 its bottom; content shorter than the view stays at the top.
class ScrollRect : public Component {
public:
    Ref<RectTransform> _content;
    Ref<Scrollbar> _verticalScrollbar;
    float _scrollSensitivity = 40.f;  // canvas units per wheel step
    SceneEvent<float> onValueChanged;

    float VerticalNormalizedPosition() const { return position_; }
    void SetVerticalNormalizedPosition(float t);
    // Scrolls by canvas units (positive: further down the content).
    void ScrollBy(float units);
    // Height of the content beyond the view, in canvas units (0 when it all fits).
    float Overflow() const;
    float ContentHeight() const;

    // Places the content and keeps the scrollbar's handle and value in step.
    void LateUpdate() override;
    void Start() override;

private:
    void Apply(bool notify);
    float position_ = 0.f;
    Ref<Scrollbar> linked_;
    SubscriptionId barListener_ = 0;
};

// The settings menu's bar: setting its value moves the slider and the scrollbar together; a drag
// of either moves the other; the slider's change event is the bar's notification.
class VolumeBar : public Component {
public:
    Ref<Slider> _slider;
    Ref<Scrollbar> _scrollbar;

    float Value() const;
    void SetValue(float v);
    void Awake() override;
    void OnDestroy() override;

private:
    void Link();
    bool linked_ = false;
    bool syncing_ = false;
    SubscriptionId sliderListener_ = 0, barListener_ = 0;
};

}  // namespace engine
