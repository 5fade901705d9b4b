/*
 * Turns pointer reports, clicks and code calls into control state, colour tints and events. A
 * click on a button, toggle or drop-down must first pass IsInteractable, then is announced to the
 * world's UI, and only then acts. Sliders, drop-downs and toggles send their notifying and silent
 * setters through one private Set, which drops a call that changes nothing and stores the new
 * value before raising the event, so a listener reads the new state. Toggles also share their
 * group's list, which they join while enabled and leave when disabled.
 */
#include "engine/ui/Controls.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/UiSystem.h"

namespace engine {

// ---- Selectable ----

void Selectable::SetInteractable(bool on) {
    if (_interactable == on) return;
    _interactable = on;
    RefreshState(false);
}

bool Selectable::IsInteractable() const {
    return _interactable && IsActiveAndEnabled() && GroupsAllowInteraction(GetGameObject());
}

ColorBlock Selectable::Colors() const {
    return ColorBlock{_normalColor,   _highlightedColor, _pressedColor, _selectedColor,
                      _disabledColor, _colorMultiplier,  _fadeDuration};
}

void Selectable::SetColors(const ColorBlock& c) {
    _normalColor = c.normalColor;
    _highlightedColor = c.highlightedColor;
    _pressedColor = c.pressedColor;
    _selectedColor = c.selectedColor;
    _disabledColor = c.disabledColor;
    _colorMultiplier = c.colorMultiplier;
    _fadeDuration = c.fadeDuration;
    RefreshState(true);
}

Graphic* Selectable::TargetGraphic() const {
    // An explicit target wins; otherwise the lookup runs on each call and may find nothing, so
    // callers check for null.
    if (_targetGraphic) return _targetGraphic.Get();
    return GetComponent<Graphic>();
}

void Selectable::SetPointerState(bool hovered, bool pressed) {
    if (hovered == hovered_ && pressed == pressed_) {
        RefreshState(false);  // a canvas group may have changed
        return;
    }
    hovered_ = hovered;
    pressed_ = pressed;
    RefreshState(false);
}

void Selectable::OnEnable() {
    // Forgets the pointer from before, so a control hidden while pressed does not come back
    // pressed.
    hovered_ = pressed_ = false;
    RefreshState(true);
}

void Selectable::OnDisable() {
    hovered_ = pressed_ = false;
    // Set directly, so disabling raises no onStateTransition. The white tint below is the neutral
    // multiplier and leaves the graphic its own colour.
    state_ = SelectionState::Normal;
    if (Graphic* g = TargetGraphic(); g && _transition == int(Transition::ColorTint))
        g->CrossFadeColor(Color{1.f}, 0.f, true, true);
}

void Selectable::RefreshState(bool instant) {
    // The order is the priority: a control that is both hovered and pressed shows Pressed, and a
    // forbidden one shows Disabled whatever the pointer does.
    SelectionState next = !(_interactable && GroupsAllowInteraction(GetGameObject()))
                              ? SelectionState::Disabled
                          : pressed_ ? SelectionState::Pressed
                          : hovered_ ? SelectionState::Highlighted
                                     : SelectionState::Normal;
    // state_ starts as Normal, so without everTransitioned_ the first refresh would look like no
    // change and the normal colour would never be applied.
    if (next == state_ && everTransitioned_) return;
    state_ = next;
    everTransitioned_ = true;
    if (_transition == int(Transition::ColorTint)) {
        Color c;
        switch (next) {
            case SelectionState::Normal:
                c = _normalColor;
                break;
            case SelectionState::Highlighted:
                c = _highlightedColor;
                break;
            case SelectionState::Pressed:
                c = _pressedColor;
                break;
            case SelectionState::Selected:
                c = _selectedColor;
                break;
            case SelectionState::Disabled:
                c = _disabledColor;
                break;
        }
        // The fade ignores the time scale, so controls still react visibly while the game is
        // paused.
        if (Graphic* g = TargetGraphic())
            g->CrossFadeColor(c * _colorMultiplier, instant ? 0.f : _fadeDuration, true, true);
    }
    // Raised for Transition::None too, so listeners can supply visuals of their own.
    onStateTransition.Invoke(next, instant || _fadeDuration <= 0.f);
}

// ---- Button ----

namespace {
// Tells the world's UI that a control took a click (the game's click sound listens).
void AnnounceClick(World& world) {
    // In a world with no UiSystem registered the click is silent but still takes effect.
    if (UiSystem* ui = world.Registry().Get<UiSystem>()) ui->OnControlClicked.Invoke();
}
}  // namespace

bool Button::Click() {
    if (!IsInteractable()) return false;
    AnnounceClick(GetWorld());
    onClick.Invoke();
    return true;
}

// ---- Toggle and ToggleGroup ----

void Toggle::Start() {
    // Brings the check mark in line with a stored _isOn; Set could not do it, as it returns early
    // when the value is unchanged.
    if (_graphic) _graphic->SetEnabled(_isOn);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (_group) _group->Register(this);
}

void Toggle::OnDisable() {
    if (_group) _group->Unregister(this);
    Selectable::OnDisable();
}

void Toggle::SetGroup(ToggleGroup* group) {
    // Only enabled toggles are in a group's list; a disabled one just stores the new group and
    // joins it in OnEnable.
    if (_group && IsActiveAndEnabled()) _group->Unregister(this);
    _group.Reset(group);
    if (group && IsActiveAndEnabled()) {
        group->Register(this);
        // A lit newcomer turns the new group's other toggles off, with their events, to keep at
        // most one on.
        if (_isOn) group->NotifyOn(this, true);
    }
}

void Toggle::SetIsOn(bool on) {
    Set(on, true);
}
void Toggle::SetIsOnWithoutNotify(bool on) {
    Set(on, false);
}

void Toggle::Set(bool on, bool notify) {
    if (_isOn == on) return;
    // A group that must keep one on refuses to turn off its only lit toggle.
    if (!on && _group && !_group->_allowSwitchOff && IsActiveAndEnabled()) {
        bool otherOn = false;
        for (auto& t : _group->Toggles())
            if (t && t.Get() != this && t->_isOn) otherOn = true;
        // The refusal also covers the silent setter. With A the only lit toggle, A stays on and no
        // event is raised; lighting B instead turns A off through NotifyOn.
        if (!otherOn) return;
    }
    _isOn = on;
    if (_graphic) _graphic->SetEnabled(on);
    // The others go off before this toggle's own event, so listeners hear their false first and
    // then this true.
    if (on && _group && IsActiveAndEnabled()) _group->NotifyOn(this, notify);
    if (notify) onValueChanged.Invoke(on);
}

bool Toggle::Click() {
    if (!IsInteractable()) return false;
    AnnounceClick(GetWorld());
    SetIsOn(!_isOn);
    // True means the click was taken, not that the state changed: the group may have refused it.
    return true;
}

void ToggleGroup::Register(Toggle* t) {
    for (auto& r : toggles_)
        if (r.Get() == t) return;
    toggles_.push_back(Ref<Toggle>(t));
}

void ToggleGroup::Unregister(Toggle* t) {
    std::erase_if(toggles_, [t](const Ref<Toggle>& r) { return !r || r.Get() == t; });
}

void ToggleGroup::NotifyOn(Toggle* on, bool notify) {
    // Works on a copy because a handler may enable, disable or regroup toggles, which changes
    // toggles_ during the loop. Each toggle's _isOn is still read live.
    auto copy = toggles_;
    for (auto& t : copy) {
        if (!t || t.Get() == on || !t->_isOn) continue;
        t->_isOn = false;
        if (t->_graphic) t->_graphic->SetEnabled(false);
        if (notify) t->onValueChanged.Invoke(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    for (auto& t : toggles_)
        if (t && t->_isOn) return true;
    return false;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    auto copy = toggles_;
    for (auto& t : copy) {
        if (!t || !t->_isOn) continue;
        // Written directly because Toggle::Set would refuse to turn off the last lit toggle when
        // _allowSwitchOff is false.
        t->_isOn = false;
        if (t->_graphic) t->_graphic->SetEnabled(false);
        if (notify) t->onValueChanged.Invoke(false);
    }
}

// ---- Slider ----

void Slider::Awake() {
    _value = Clamped(_value);
}

float Slider::Clamped(float v) const {
    // A NaN would pass through the clamp and, since it never equals _value, raise the event on
    // every set.
    if (v != v) v = _minValue;  // NaN
    // Sorting the bounds lets a reversed range work: minimum 10 and maximum 0 clamp to 0..10.
    float lo = std::min(_minValue, _maxValue), hi = std::max(_minValue, _maxValue);
    v = std::clamp(v, lo, hi);
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    if (_wholeNumbers) v = std::round(v);
    return v;
}

void Slider::Set(float v, bool notify) {
    float c = Clamped(v);
    if (c == _value) return;
    _value = c;
    if (notify) onValueChanged.Invoke(_value);
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Slider::SetMinValue(float v) {
    _minValue = _wholeNumbers ? std::round(v) : v;
    // Passing the current value back through Set moves it only if it no longer fits: 0.2 with a
    // new minimum of 0.5 becomes 0.5.
    Set(_value, true);
}
void Slider::SetMaxValue(float v) {
    _maxValue = _wholeNumbers ? std::round(v) : v;
    Set(_value, true);
}
void Slider::SetWholeNumbers(bool on) {
    _wholeNumbers = on;
    Set(_value, true);
}

float Slider::NormalizedValue() const {
    // An empty range would divide by zero below. A reversed one works: value 7.5 between minimum
    // 10 and maximum 0 gives -2.5 / -10 = 0.25.
    if (_maxValue == _minValue) return 0.f;
    return Clamp01((_value - _minValue) / (_maxValue - _minValue));
}

void Slider::SetNormalizedValue(float t) {
    // From 10 to 20, t = 0.25 gives 12.5, or 13 with whole numbers.
    SetValue(_minValue + (_maxValue - _minValue) * Clamp01(t));
}

// ---- Dropdown ----

void Dropdown::AddOptions(const std::vector<std::string>& options) {
    _options.insert(_options.end(), options.begin(), options.end());
}

void Dropdown::ClearOptions() {
    _options.clear();
    _value = 0;
    expanded_ = false;
}

void Dropdown::Set(int v, bool notify) {
    // With three options, 7 becomes 2 and -1 becomes 0. The empty case is separate because
    // std::clamp needs its upper bound not to be below its lower one.
    int c = _options.empty() ? 0 : std::clamp(v, 0, int(_options.size()) - 1);
    if (c == _value) return;
    _value = c;
    if (notify) onValueChanged.Invoke(_value);
}

void Dropdown::SetValue(int v) {
    Set(v, true);
}
void Dropdown::SetValueWithoutNotify(int v) {
    Set(v, false);
}

std::string Dropdown::CaptionText() const {
    // _value is a public field that may not match the options, and even 0 is out of range when
    // there are none.
    if (_value < 0 || _value >= int(_options.size())) return "";
    return _options[size_t(_value)];
}

void Dropdown::Show() {
    if (IsInteractable() && !_options.empty()) expanded_ = true;
}
void Dropdown::Hide() {
    expanded_ = false;
}

void Dropdown::Select(int index) {
    // Closed before the value changes, so a handler sees the list shut. An index outside the
    // options only closes it and is not clamped as in SetValue.
    expanded_ = false;
    if (index < 0 || index >= int(_options.size())) return;
    SetValue(index);
}

bool Dropdown::Click() {
    if (!IsInteractable()) return false;
    AnnounceClick(GetWorld());
    if (expanded_)
        Hide();
    else
        Show();
    return true;
}

// ---- InputField ----

namespace {

// Number of UTF-8 characters (lead bytes) in text.
size_t CharCount(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

// Cuts text to at most `limit` whole UTF-8 characters.
std::string CutToChars(const std::string& s, size_t limit) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // Cuts at the lead byte of the first character too many, so the last one kept stays
            // whole: "aéb" with limit 2 is cut at byte 3, giving "aé".
            if (n == limit) return s.substr(0, i);
            ++n;
        }
    }
    return s;
}

}  // namespace

std::string InputField::Filter(const std::string& text) const {
    std::string out;
    auto type = static_cast<ContentType>(_contentType);
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\r') continue;  // single-line fields
        switch (type) {
            case ContentType::Standard:
                out += char(c);
                break;
            case ContentType::IntegerNumber:
                if (std::isdigit(c) || (c == '-' && out.empty())) out += char(c);
                break;
            case ContentType::DecimalNumber:
                // Tests look at the output so far, not the input: "x-5" keeps its minus as "-5",
                // and "1.2.3" becomes "1.23".
                if (std::isdigit(c) || (c == '-' && out.empty()) ||
                    (c == '.' && out.find('.') == std::string::npos))
                    out += char(c);
                break;
            case ContentType::Alphanumeric:
                // The ASCII test comes first so that bytes of multi-byte characters are dropped
                // whatever the locale says.
                if (c < 0x80 && std::isalnum(c)) out += char(c);
                break;
        }
    }
    // Applied after filtering, so rejected characters use up none of the limit.
    if (_characterLimit > 0 && CharCount(out) > size_t(_characterLimit))
        out = CutToChars(out, size_t(_characterLimit));
    return out;
}

void InputField::SetText(std::string text) {
    std::string f = Filter(text);
    if (f == _text) return;
    _text = std::move(f);
    onValueChanged.Invoke(_text);
}

void InputField::SetTextWithoutNotify(std::string text) {
    _text = Filter(text);
}

void InputField::TypeText(const std::string& utf8) {
    if (_readOnly || !IsInteractable()) return;
    // The joined text is filtered as a whole, so a minus typed after digits or a character past
    // the limit is dropped, and no event follows if nothing changed.
    SetText(_text + utf8);
}

void InputField::Submit() {
    if (!IsActiveAndEnabled()) return;
    // Focus goes before the events, so a handler calling DeactivateInputField raises no second
    // onEndEdit, and one that activates the field again keeps it focused.
    focused_ = false;
    onSubmit.Invoke(_text);
    onEndEdit.Invoke(_text);
}

void InputField::ActivateInputField() {
    if (IsInteractable()) focused_ = true;
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    focused_ = false;
    onEndEdit.Invoke(_text);
}

// ---- EventTrigger ----

SubscriptionId EventTrigger::AddListener(PointerEventType type, std::function<void()> fn) {
    int t = std::clamp(static_cast<int>(type), 0, 4);
    SubscriptionId inner = entries_[t].Add(std::move(fn));
    // The caller gets an id of the trigger's own, starting at 1; owned_ maps it back to the entry
    // list and that list's inner id.
    owned_.push_back(Owned{++lastId_, t, inner});
    return lastId_;
}

void EventTrigger::RemoveListener(SubscriptionId id) {
    for (auto it = owned_.begin(); it != owned_.end(); ++it) {
        if (it->id != id) continue;
        entries_[it->type].Remove(it->inner);
        owned_.erase(it);
        // Must leave at once, since the erase invalidated the iterator. An unknown or already
        // removed id does nothing.
        return;
    }
}

size_t EventTrigger::ListenerCount(PointerEventType type) const {
    return entries_[std::clamp(static_cast<int>(type), 0, 4)].Count();
}

void EventTrigger::Raise(PointerEventType type) {
    if (!IsActiveAndEnabled()) return;
    entries_[std::clamp(static_cast<int>(type), 0, 4)].Invoke();
}

void EventTrigger::SetHovered(bool hovered) {
    if (hovered == hovered_) return;
    // Stored before raising, and kept even when Raise ignores the event because the trigger is
    // disabled.
    hovered_ = hovered;
    Raise(hovered ? PointerEventType::PointerEnter : PointerEventType::PointerExit);
}

}  // namespace engine
