/*
 * Connects menu controls to small reactions. The components look up the control they work with in
 * Awake or Start and listen to its events; the slider label and the multi-image button hand their
 * subscriptions back in OnDestroy. Web addresses go through one Browser kept in the world's
 * registry, so what was opened can be read in one place even without a window. The sliding panel
 * runs as a routine that moves one step a frame. RegisterMenuWidgets ties type, field and method
 * names to the C++ members.
 */
#include "engine/ui/MenuWidgets.h"

#include <SDL2/SDL.h>

#include <charconv>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine {

// ---- SliderLabel ----

std::string SliderLabel::Format(float value) {
    // The general number format: the shortest text that reads back as the same value.
    char buffer[32];
    // to_chars writes no terminating zero, so the string is cut at result.ptr. A float in its
    // shortest form takes no more than 15 characters, as in -1.17549435e-38, so the buffer cannot
    // run out.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void SliderLabel::Start() {
    text_ = Ref<Text>(GetComponent<Text>());
    Slider* slider = _slider.Get();
    // Without a slider the text keeps what it already says.
    if (!slider) return;
    // Remembers the slider actually listened to, so OnDestroy unsubscribes there even if _slider
    // is pointed elsewhere later.
    listened_ = _slider;
    subscription_ = slider->onValueChanged.AddListener([this](float v) { Show(v); });
    Show(slider->Value());
}

void SliderLabel::OnDestroy() {
    if (Slider* slider = listened_.Get(); slider && subscription_) slider->onValueChanged.RemoveListener(subscription_);
    subscription_ = 0;
}

void SliderLabel::Show(float value) {
    if (Text* text = text_.Get()) text->SetText(Format(value));
}

// ---- SubmitableTextField ----

void SubmitableTextField::Awake() {
    if (auto* field = GetComponent<InputField>())
        field->onSubmit.AddListener([this](std::string text) { _onSubmit.Invoke(std::move(text)); });
}

// ---- Browser and UrlButton ----

Browser& Browser::Of(World& world) {
    // The first call creates the world's Browser and later calls find the same one, so Opened()
    // gathers the addresses of all callers.
    if (auto* browser = world.Registry().Get<Browser>()) return *browser;
    return world.Registry().Emplace<Browser>(world);
}

void Browser::Open(const std::string& url) {
    // Noted before anything can fail, so the list holds what was asked for, not what succeeded.
    opened_.push_back(url);
    world_->Logger().Info("Opening " + url);
    // Only a game with a window has a person in front of it to read the page.
    auto* ui = world_->Registry().Get<UiSystem>();
    // The order of the tests matters: SDL_OpenURL is reached only with a window, and its nonzero
    // result means failure.
    if (ui && !ui->IsHeadless() && SDL_OpenURL(url.c_str()) != 0)
        world_->Logger().Warning("The browser did not open " + url + ": " + SDL_GetError());
}

void UrlButton::Awake() {
    // Without a Button nothing is wired, but Open can still be called directly or by its
    // registered name.
    if (auto* button = GetComponent<Button>()) button->onClick.AddListener([this] { Open(); });
}

void UrlButton::Open() { Browser::Of(GetWorld()).Open(_url); }

// ---- AutoChildOrder ----

void AutoChildOrder::Start() { GetTransform().SetSiblingIndex(0); }

// ---- MultiImageButton ----

void MultiImageButton::Awake() {
    subscription_ = onStateTransition.Add([this](SelectionState s, bool instant) { DoStateTransition(s, instant); });
}

void MultiImageButton::OnDestroy() {
    if (subscription_) onStateTransition.Remove(subscription_);
    subscription_ = 0;
}

Color MultiImageButton::StateColor(SelectionState state) const {
    switch (state) {
        case SelectionState::Normal: return _normalColor;
        case SelectionState::Highlighted: return _highlightedColor;
        case SelectionState::Pressed: return _pressedColor;
        case SelectionState::Selected: return _selectedColor;
        case SelectionState::Disabled: return _disabledColor;
    }
    // Reached only by a value outside the enum; white leaves a picture's colour as it is.
    return Color{1.f};
}

void MultiImageButton::DoStateTransition(SelectionState state, bool instant) {
    // Looked up once, at the first transition, and remembered even when nothing is found; a
    // MultiImageTargetGraphics added afterwards is not picked up.
    if (!looked_) {
        targets_ = Ref<MultiImageTargetGraphics>(GetComponent<MultiImageTargetGraphics>());
        looked_ = true;
    }
    MultiImageTargetGraphics* targets = targets_.Get();
    if (!targets || targets->GetTargetGraphics().empty()) return;
    const Color color = StateColor(state);
    for (const Ref<Graphic>& ref : targets->GetTargetGraphics())
        if (Graphic* g = ref.Get()) g->CrossFadeColor(color, instant ? 0.f : _fadeDuration, true, true);
}

// ---- IgnoreUiRaycastWhenInactive ----

bool IgnoreUiRaycastWhenInactive::IsRaycastLocationValid(Vector2) const {
    return GetGameObject().ActiveInHierarchy();
}

// ---- UIPosition ----

void UIPosition::Move(bool toTarget) {
    // A running slide is stopped first, otherwise two routines would pull the rectangle towards
    // different goals.
    if (moving_) StopRoutine(routine_);
    // Set before the routine starts, because Slide clears it when it is done.
    moving_ = true;
    routine_ = StartRoutine(Slide(toTarget ? _targetPosition : _startPosition));
}

Routine UIPosition::Slide(Vector2 goal) {
    auto* rect = GetComponent<RectTransform>();
    if (!rect) {
        moving_ = false;
        co_return;
    }
    for (;;) {
        const Vector2 at = rect->AnchoredPosition();
        const Vector2 to = goal - at;
        // Compares squared lengths, so it stops within about 0.32 units of the goal; the line
        // after the loop closes the rest.
        if (glm::dot(to, to) <= 0.1f) break;
        const float step = _speed * GetWorld().Time().UnscaledDeltaTime();
        const float length = glm::length(to);
        // Moves along the straight line and takes the goal itself when the step would pass it. At
        // speed 5 and a frame of 0.1 s the step is 0.5, so a distance of 10 becomes 9.5. The
        // length cannot be zero here, as the test above has already left the loop.
        rect->SetAnchoredPosition(step >= length ? goal : at + to / length * step);
        co_await NextFrame{};
    }
    rect->SetAnchoredPosition(goal);
    moving_ = false;
}

// ---- types ----

void RegisterMenuWidgets(World& world) {
    TypeRegistry& t = world.Types();
    t.Register<SliderLabel>("SliderLabel").Field("_slider", &SliderLabel::_slider);
    t.Register<SubmitableTextField>("SubmitableTextField").Field("_onSubmit", &SubmitableTextField::_onSubmit);
    t.Register<UrlButton>("UrlButton").Field("_url", &UrlButton::_url).Method("Open", &UrlButton::Open);
    t.Register<AutoChildOrder>("AutoChildOrder").Field("_first", &AutoChildOrder::_first);
    t.Register<MultiImageTargetGraphics>("MultiImageTargetGraphics")
        .Field("_targetGraphics", &MultiImageTargetGraphics::_targetGraphics);
    // Its colours, fade and click come with the button it is.
    t.Register<MultiImageButton, Button>("MultiImageButton");
    t.Register<IgnoreUiRaycastWhenInactive>("IgnoreUiRaycastWhenInactive");
    t.Register<UIPosition>("UIPosition")
        .Field("_targetPosition", &UIPosition::_targetPosition)
        .Field("_startPosition", &UIPosition::_startPosition)
        .Field("_speed", &UIPosition::_speed)
        .Method("Move", &UIPosition::Move);
}

}  // namespace engine
