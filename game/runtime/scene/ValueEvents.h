// Scene event components that turn one call into events: a stored switch, a counter, a chosen
// entry of a list, thresholds, a colour or gradient lookup, a negation. Designers chain them in
// scene data; the input manager drives the SwitchEvent of each ability button.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"
#include "game/runtime/scene/SceneCurves.h"

namespace engine {
class World;
}

namespace game {

using BoolEvent = engine::SceneEvent<bool>;
using FloatEvent = engine::SceneEvent<float>;
using ColorValueEvent = engine::SceneEvent<engine::Color>;
using ObjectEvent = engine::SceneEvent<engine::GameObject*>;
using PlainEvent = engine::SceneEvent<>;

// A stored switch that raises its state whenever it is set.
class BooleanEvent : public engine::Component {
public:
    bool _defaultValue = false;
    BoolEvent _switchEvent;
    bool _state = false;

    void Start() override { _state = _defaultValue; }
    void Switch(bool value);
    void Switch();  // flips the state
    // Only exactly 0 or 1 switch; anything else is ignored without an event.
    void SwitchValue(float value);
    // True only for exactly 1.
    void SwitchValueFull(float value);
    void SwitchNoEvent(bool value) { _state = value; }
    void ResetStatus() { _state = _defaultValue; }  // silent, like the first frame
    void TriggerCurrent() { _switchEvent.Invoke(_state); }
};

class ColorEvent : public engine::Component {
public:
    engine::Color _color{1.f, 1.f, 1.f, 1.f};
    ColorValueEvent _event;

    void Trigger() { _event.Invoke(_color); }
};

// Raises once each time the count reaches the total exactly (from below or coming back).
class CountEvent : public engine::Component {
public:
    int _total = 1;
    int _currentCount = 0;
    PlainEvent _onCountComplete;

    void CountUp();
    void CountDown() { --_currentCount; }
    void ResetCount() { _currentCount = 0; }
};

class EventsList : public engine::Component {
public:
    int _defaultEvent = 0;
    std::vector<PlainEvent> _events;

    void Start() override { CallEvent(_defaultEvent); }
    // Ids outside the list are ignored.
    void CallEvent(int id);
};

class GradientEvent : public engine::Component {
public:
    Gradient _gradient;
    ColorValueEvent _event;

    void Trigger(float value) { _event.Invoke(_gradient.Evaluate(value)); }
};

class InverseEvent : public engine::Component {
public:
    FloatEvent _singleEvent;

    void Trigger(float value) { _singleEvent.Invoke(-value); }
};

class RandomEvent : public engine::Component {
public:
    std::vector<PlainEvent> _events;

    // One entry, uniformly; nothing for an empty list.
    void Trigger();
};

class SwitchEvent : public engine::Component {
public:
    PlainEvent _switchOn;
    PlainEvent _switchOff;

    void Switch(bool on) { (on ? _switchOn : _switchOff).Invoke(); }
};

class ThresholdEvent : public engine::Component {
public:
    struct ThresholdData {
        float _value = 0.5f;
        PlainEvent _event;
        void TryTrigger(float value) {
            if (value >= _value) _event.Invoke();
        }
    };
    std::vector<ThresholdData> _thresholds;

    // Every entry the value reaches fires, in list order.
    void TriggerThreshold(float value);
};

void RegisterValueEventTypes(engine::World& world);

}  // namespace game

namespace engine {
// A threshold entry is written as {"_value": 0.5, "_event": [listeners...]}.
template <>
struct FieldCodec<game::ThresholdEvent::ThresholdData> {
    static void Read(const Json& j, game::ThresholdEvent::ThresholdData& value, LoadContext& ctx);
    static Json Write(const game::ThresholdEvent::ThresholdData& value);
};
// A list of events is written as a list of listener lists.
template <>
struct FieldCodec<std::vector<game::PlainEvent>> {
    static void Read(const Json& j, std::vector<game::PlainEvent>& value, LoadContext& ctx);
    static Json Write(const std::vector<game::PlainEvent>& value);
};
template <>
struct FieldCodec<std::vector<game::ThresholdEvent::ThresholdData>> {
    static void Read(const Json& j, std::vector<game::ThresholdEvent::ThresholdData>& value,
                     LoadContext& ctx);
    static Json Write(const std::vector<game::ThresholdEvent::ThresholdData>& value);
};
}  // namespace engine
