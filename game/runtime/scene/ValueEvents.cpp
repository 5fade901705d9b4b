/*
 * Turns incoming values into scene events: a remembered bool, a counter, a pick by index or by
 * chance, and a set of thresholds. Incoming calls arrive through the names registered below, and
 * each method updates its own state before it raises anything. The second half converts lists of
 * events and thresholds to and from JSON. Those codecs keep list order, because callers address
 * events by position.
 */
#include "game/runtime/scene/ValueEvents.h"

#include "engine/core/World.h"

namespace game {

// Stores the value first, so a listener that reads or flips the state sees the new one. Setting
// the value it already has raises the event again.
void BooleanEvent::Switch(bool value) {
    _state = value;
    _switchEvent.Invoke(_state);
}

void BooleanEvent::Switch() {
    Switch(!_state);
}

// Reacts only to exactly 0 or 1. A value passing through 0.5 leaves the state alone and raises
// nothing.
void BooleanEvent::SwitchValue(float value) {
    if (value != 0.f && value != 1.f) return;
    Switch(value != 0.f);
}

// Here everything other than exactly 1 means false, so 0.5 switches off and raises the event,
// where SwitchValue would ignore it.
void BooleanEvent::SwitchValueFull(float value) {
    Switch(value == 1.f);
}

void CountEvent::CountUp() {
    ++_currentCount;
    // Equality, not at least: with `_total` 3 the third call raises the event, and a fourth counts
    // on to 4 in silence.
    if (_currentCount == _total) _onCountComplete.Invoke();
}

void EventsList::CallEvent(int id) {
    // An index outside the list is ignored, so listeners may pass any number.
    if (id < 0 || id >= static_cast<int>(_events.size())) return;
    _events[static_cast<size_t>(id)].Invoke();
}

void RandomEvent::Trigger() {
    // An empty list offers no index to draw, so this check has to come before the draw.
    if (_events.empty()) return;
    int index = GetWorld().Random().Range(0, static_cast<int>(_events.size()));
    _events[static_cast<size_t>(index)].Invoke();
}

// Every entry receives the value, in list order; one entry reacting does not keep the later ones
// from being tried.
void ThresholdEvent::TriggerThreshold(float value) {
    for (auto& entry : _thresholds)
        entry.TryTrigger(value);
}

// The strings are what scene data refers to, so renaming one breaks the scenes that use it even
// though the code still compiles.
void RegisterValueEventTypes(engine::World& world) {
    auto& types = world.Types();
    types.Register<BooleanEvent>("BooleanEvent")
        .Field("_defaultValue", &BooleanEvent::_defaultValue)
        .Field("_switchEvent", &BooleanEvent::_switchEvent)
        // Switch with a value sets it; Switch with none (a plain event) flips it.
        .RawMethod("Switch",
                   [](BooleanEvent& e, const engine::EventArg& arg) {
                       if (std::holds_alternative<std::monostate>(arg))
                           e.Switch();
                       else
                           e.Switch(engine::ConvertEventArg<bool>(arg));
                   })
        .Method("SwitchValue", &BooleanEvent::SwitchValue)
        .Method("SwitchValueFull", &BooleanEvent::SwitchValueFull)
        .Method("SwitchNoEvent", &BooleanEvent::SwitchNoEvent)
        .Method("ResetStatus", &BooleanEvent::ResetStatus)
        .Method("TriggerCurrent", &BooleanEvent::TriggerCurrent);
    types.Register<ColorEvent>("ColorEvent")
        .Field("_color", &ColorEvent::_color)
        .Field("_event", &ColorEvent::_event)
        .Method("Trigger", &ColorEvent::Trigger);
    types.Register<CountEvent>("CountEvent")
        .Field("_total", &CountEvent::_total)
        .Field("_currentCount", &CountEvent::_currentCount)
        .Field("_onCountComplete", &CountEvent::_onCountComplete)
        .Method("CountUp", &CountEvent::CountUp)
        .Method("CountDown", &CountEvent::CountDown)
        .Method("ResetCount", &CountEvent::ResetCount);
    types.Register<EventsList>("EventsList")
        .Field("_defaultEvent", &EventsList::_defaultEvent)
        .Field("_events", &EventsList::_events)
        .Method("CallEvent", &EventsList::CallEvent);
    types.Register<GradientEvent>("GradientEvent")
        .Field("_gradient", &GradientEvent::_gradient)
        .Field("_event", &GradientEvent::_event)
        .Method("Trigger", &GradientEvent::Trigger);
    types.Register<InverseEvent>("InverseEvent")
        .Field("_singleEvent", &InverseEvent::_singleEvent)
        .Method("Trigger", &InverseEvent::Trigger);
    types.Register<RandomEvent>("RandomEvent")
        .Field("_events", &RandomEvent::_events)
        .Method("Trigger", &RandomEvent::Trigger);
    // Switch is overloaded, so the cast names the version taking a bool; without it the member
    // pointer would be ambiguous.
    types.Register<SwitchEvent>("SwitchEvent")
        .Field("_switchOn", &SwitchEvent::_switchOn)
        .Field("_switchOff", &SwitchEvent::_switchOff)
        .Method("Switch", static_cast<void (SwitchEvent::*)(bool)>(&SwitchEvent::Switch));
    types.Register<ThresholdEvent>("ThresholdEvent")
        .Field("_thresholds", &ThresholdEvent::_thresholds)
        .Method("TriggerThreshold", &ThresholdEvent::TriggerThreshold);
}

}  // namespace game

namespace engine {

// A threshold without `_value` gets 0.5, and one without `_event` passes null on to the listener
// reader.
void FieldCodec<game::ThresholdEvent::ThresholdData>::Read(const Json& j,
                                                           game::ThresholdEvent::ThresholdData& value,
                                                           LoadContext& ctx) {
    if (!j.is_object()) throw std::invalid_argument("a threshold is {\"_value\": v, \"_event\": [...]}");
    value._value = j.value("_value", 0.5f);
    ReadSceneListeners(j.value("_event", Json()), value._event, ctx);
}

// Both keys are always written, so a threshold that was read without `_value` comes back with its
// 0.5 spelled out.
Json FieldCodec<game::ThresholdEvent::ThresholdData>::Write(
    const game::ThresholdEvent::ThresholdData& value) {
    return {{"_value", value._value}, {"_event", FieldCodec<game::PlainEvent>::Write(value._event)}};
}

// Null means an empty list. Otherwise entry i of the JSON fills element i, which keeps the indexes
// used by EventsList and the firing order of a sequence.
void FieldCodec<std::vector<game::PlainEvent>>::Read(const Json& j, std::vector<game::PlainEvent>& value,
                                                     LoadContext& ctx) {
    value.clear();
    if (j.is_null()) return;
    if (!j.is_array()) throw std::invalid_argument("expected a list of events (each a list of listeners)");
    value.resize(j.size());  // sized once: the listeners' target fixups point into the elements
    for (size_t i = 0; i < j.size(); ++i)
        ReadSceneListeners(j[i], value[i], ctx);
}

Json FieldCodec<std::vector<game::PlainEvent>>::Write(const std::vector<game::PlainEvent>& value) {
    Json out = Json::array();
    for (auto& e : value)
        out.push_back(FieldCodec<game::PlainEvent>::Write(e));
    return out;
}

// An entry that is not an object throws out of the whole read, with the entries before it already
// filled and the later ones still at their defaults.
void FieldCodec<std::vector<game::ThresholdEvent::ThresholdData>>::Read(
    const Json& j, std::vector<game::ThresholdEvent::ThresholdData>& value, LoadContext& ctx) {
    value.clear();
    if (j.is_null()) return;
    if (!j.is_array()) throw std::invalid_argument("expected a list of thresholds");
    // Full size before the first entry is read: growing inside the loop could move elements whose
    // listeners already have fixups pointing at them. For the same reason the vector must not be
    // resized while fixups are pending.
    value.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i)
        FieldCodec<game::ThresholdEvent::ThresholdData>::Read(j[i], value[i], ctx);
}

// Writes the entries in order through the single threshold codec, so the result can be read back
// by the function above; an empty list becomes an empty array, not null.
Json FieldCodec<std::vector<game::ThresholdEvent::ThresholdData>>::Write(
    const std::vector<game::ThresholdEvent::ThresholdData>& value) {
    Json out = Json::array();
    for (auto& e : value)
        out.push_back(FieldCodec<game::ThresholdEvent::ThresholdData>::Write(e));
    return out;
}

}  // namespace engine
