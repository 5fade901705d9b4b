// The UI controls: buttons, toggles (with groups), sliders, drop-downs and text input fields, plus
// a pointer-event trigger for anything clickable. Every control keeps its state as plain data and
// raises scene-bound events, so scenes wire them to game operations and tests drive them through
// Click/SetValue/Submit exactly as a finger would through the UI system.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/SceneEvent.h"
#include "engine/ui/Graphics.h"

namespace engine {

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

struct ColorBlock {
    Color normalColor{1.f};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1.f};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.f};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1.f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.f;
    float fadeDuration = 0.1f;
};

enum class Transition { None = 0, ColorTint = 1 };

// Base of every control: interactable flag, visual state and its colour transition on the target
// graphic (the Graphic on the same object unless set).
class Selectable : public Component {
public:
    bool _interactable = true;
    int _transition = static_cast<int>(Transition::ColorTint);
    Color _normalColor{1.f};
    Color _highlightedColor{0.96f, 0.96f, 0.96f, 1.f};
    Color _pressedColor{0.78f, 0.78f, 0.78f, 1.f};
    Color _selectedColor{0.96f, 0.96f, 0.96f, 1.f};
    Color _disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float _colorMultiplier = 1.f;
    float _fadeDuration = 0.1f;
    Ref<Graphic> _targetGraphic;

    bool Interactable() const { return _interactable; }
    void SetInteractable(bool on);
    // Interactable, running, and no canvas group above forbids it.
    bool IsInteractable() const;
    ColorBlock Colors() const;
    void SetColors(const ColorBlock& colors);
    Graphic* TargetGraphic() const;
    SelectionState CurrentState() const { return state_; }

    // Raised on every change of state (instant when there is no fade), after the tint started.
    Callback<SelectionState, bool> onStateTransition;

    // The UI system reports the pointer over the control each frame.
    void SetPointerState(bool hovered, bool pressed);

    void OnEnable() override;
    void OnDisable() override;

protected:
    void RefreshState(bool instant);
    bool hovered_ = false;
    bool pressed_ = false;
    SelectionState state_ = SelectionState::Normal;
    bool everTransitioned_ = false;
};

class Button : public Selectable {
public:
    SceneEvent<> onClick;
    // A click as from the pointer: raises onClick when interactable; false when it was ignored.
    bool Click();
};

class ToggleGroup;

class Toggle : public Selectable {
public:
    bool _isOn = false;
    Ref<ToggleGroup> _group;
    Ref<Graphic> _graphic;  // the check mark, shown exactly while on (optional)
    SceneEvent<bool> onValueChanged;

    bool IsOn() const { return _isOn; }
    // Sets the state; raises onValueChanged when it changes (and turns the group's others off).
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    // A click: flips the state when interactable (a group may refuse to turn its last one off).
    bool Click();
    void SetGroup(ToggleGroup* group);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Set(bool on, bool notify);
};

// Keeps at most one of its toggles on.
class ToggleGroup : public Component {
public:
    bool _allowSwitchOff = false;
    bool AnyTogglesOn() const;
    void SetAllTogglesOff(bool notify = true);
    const std::vector<Ref<Toggle>>& Toggles() const { return toggles_; }

private:
    friend class Toggle;
    void Register(Toggle* t);
    void Unregister(Toggle* t);
    void NotifyOn(Toggle* t, bool notify);
    std::vector<Ref<Toggle>> toggles_;
};

enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Slider : public Selectable {
public:
    float _minValue = 0.f;
    float _maxValue = 1.f;
    bool _wholeNumbers = false;
    float _value = 0.f;
    int _direction = static_cast<int>(SliderDirection::LeftToRight);
    SceneEvent<float> onValueChanged;

    float Value() const { return _value; }
    // Clamps (and rounds with whole numbers); raises onValueChanged when the value changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float MinValue() const { return _minValue; }
    float MaxValue() const { return _maxValue; }
    // Changing the range or whole-numbers mode re-clamps the value (raising the event if it moved).
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetWholeNumbers(bool on);
    bool WholeNumbers() const { return _wholeNumbers; }
    float NormalizedValue() const;
    void SetNormalizedValue(float t);

    void Awake() override;

private:
    float Clamped(float v) const;
    void Set(float v, bool notify);
};

class Dropdown : public Selectable {
public:
    std::vector<std::string> _options;  // rich text allowed
    int _value = 0;
    float _fontSize = 24.f;
    SceneEvent<int> onValueChanged;

    const std::vector<std::string>& Options() const { return _options; }
    void AddOptions(const std::vector<std::string>& options);
    void AddOption(std::string option) { _options.push_back(std::move(option)); }
    // Removes every option; the value goes back to 0 without an event.
    void ClearOptions();
    int Value() const { return _value; }
    // Clamps to the options; raises onValueChanged when the value changes.
    void SetValue(int v);
    void SetValueWithoutNotify(int v);
    // The caption shown on the closed drop-down: the chosen option, or "" with none.
    std::string CaptionText() const;
    void RefreshShownValue() {}

    // The list of options, opened by a click.
    void Show();
    void Hide();
    bool IsExpanded() const { return expanded_; }
    // Picks an option as the list would: sets the value and closes the list.
    void Select(int index);
    bool Click();

private:
    void Set(int v, bool notify);
    bool expanded_ = false;
};

enum class ContentType { Standard = 0, IntegerNumber = 1, DecimalNumber = 2, Alphanumeric = 3 };

class InputField : public Selectable {
public:
    std::string _text;
    std::string _placeholder;
    int _characterLimit = 0;  // 0: none (characters, not bytes)
    int _contentType = static_cast<int>(ContentType::Standard);
    bool _readOnly = false;
    float _fontSize = 24.f;
    SceneEvent<std::string> onValueChanged;
    SceneEvent<std::string> onEndEdit;
    SceneEvent<std::string> onSubmit;

    const std::string& GetText() const { return _text; }
    // Sets the text (cut to the limit and filtered by the content type); raises onValueChanged
    // when it changes.
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);
    // Types characters at the end, as the keyboard would (ignored when read-only).
    void TypeText(const std::string& utf8);
    // Enter: raises onSubmit and onEndEdit with the text and leaves the field.
    void Submit();
    void ActivateInputField();
    void DeactivateInputField();
    bool IsFocused() const { return focused_; }

private:
    std::string Filter(const std::string& text) const;
    bool focused_ = false;
};

enum class PointerEventType { PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick };

// Pointer events on any UI element (the minimap's icons use it for clicks). Entries are code
// listeners; a click raises the PointerClick ones in the order they were added.
class EventTrigger : public Component {
public:
    SubscriptionId AddListener(PointerEventType type, std::function<void()> fn);
    void RemoveListener(SubscriptionId id);
    size_t ListenerCount(PointerEventType type) const;
    // Raises the entries of that type (the UI system calls it; tests may too).
    void Raise(PointerEventType type);
    void OnPointerClick() { Raise(PointerEventType::PointerClick); }

    bool Hovered() const { return hovered_; }
    void SetHovered(bool hovered);

private:
    Callback<> entries_[5];
    struct Owned {
        SubscriptionId id;
        int type;
        SubscriptionId inner;
    };
    std::vector<Owned> owned_;
    SubscriptionId lastId_ = 0;
    bool hovered_ = false;
};

}  // namespace engine
