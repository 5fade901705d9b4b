/*
 * Turns button presses and passing frames into progress for three stations. Presses arrive through
 * the methods registered at the end, under names that scene data can call. The counting and
 * ordered stations move their position, redraw their panel and call SetProgress(1) once the target
 * is reached. The countdown sets no progress itself: Update ticks the timer and raises an event at
 * its end. Labels and indicators are optional, so their references are tested before use.
 */
#include "game/tasks/minigames/InputStations.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <variant>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/ui/Graphics.h"
#include "game/runtime/TimerField.h"
#include "game/tasks/minigames/MinigameSupport.h"

namespace engine {
// An ordered station's entries in scene data: [{"_value": 2, "_indicator": "path"}, ...].
template <>
struct FieldCodec<std::vector<game::OrderedTask::ItemData>> {
    // Array order becomes the order of presses. An entry without _value expects 0, and one without
    // _indicator lights nothing.
    static void Read(const Json& j, std::vector<game::OrderedTask::ItemData>& value, LoadContext& ctx) {
        if (!j.is_array()) throw std::invalid_argument("expected an array of {_value, _indicator}");
        value.clear();
        value.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            value[i]._value = j[i].value("_value", 0);
            if (j[i].contains("_indicator")) FieldCodec<Ref<GameObject>>::Read(j[i]["_indicator"], value[i]._indicator, ctx);
        }
    }
    static Json Write(const std::vector<game::OrderedTask::ItemData>& value) {
        Json out = Json::array();
        for (const auto& item : value)
            out.push_back({{"_value", item._value}, {"_indicator", FieldCodec<Ref<GameObject>>::Write(item._indicator)}});
        return out;
    }
};
}  // namespace engine

namespace game {

// ---- counter ----

void CounterTask::ShowCount() {
    if (engine::Text* text = _countText.Get())
        text->SetText(std::to_string(_currentCount) + " / " + std::to_string(_totalAmount));
}

// Runs after presses in both directions and tests with >=, so a press beyond the total sets the
// progress to 1 again. With a total of 0 the first press finishes, even one counting down.
void CounterTask::CheckFinished() {
    ShowCount();
    if (_currentCount >= _totalAmount) SetProgress(1.f);
}

void CounterTask::IncreaseCount(bool increase) {
    _currentCount += increase ? 1 : -1;
    if (_currentCount < 0) _currentCount = 0;
    CheckFinished();
}

void CounterTask::IncreaseCount() {
    ++_currentCount;
    CheckFinished();
}

void CounterTask::ResetStatus() {
    BaseTask::ResetStatus();
    _currentCount = 0;
    // Without this an open panel would keep the old count until the next press.
    ShowCount();
}

// ---- ordered presses ----

void OrderedTask::ResetProgress() {
    _current = 0;
    for (auto& item : _order)
        if (engine::GameObject* indicator = item._indicator.Get()) indicator->SetActive(false);
}

// Overridden so that a Fail() from any caller, not just a wrong press, rewinds the order.
void OrderedTask::Fail() {
    BaseTask::Fail();
    ResetProgress();
}

// With entries 2, 0, 1: pressing 2 lights the first entry and moves _current to 1; pressing 1 then
// fails, because 0 is expected, and the next press must be 2 again.
void OrderedTask::SendInput(std::int32_t value) {
    if (_completionStatus != completionStatus::Idle) return;
    // After the last match _current equals the size, so further presses stop here until
    // ResetProgress. An empty order ignores every press.
    if (_current < 0 || _current >= static_cast<std::int32_t>(_order.size())) return;
    const ItemData& item = _order[static_cast<size_t>(_current)];
    if (!item.CheckValue(value)) {
        Fail();
        PlayStationSound(_wrongAudio.Get());
        return;
    }
    if (engine::GameObject* indicator = item._indicator.Get()) indicator->SetActive(true);
    ++_current;
    PlayStationSound(_correctAudio.Get());
    if (_current >= static_cast<std::int32_t>(_order.size())) SetProgress(1.f);
}

// ---- countdown ----

void TimerTask::StartTimer() {
    // Reset comes first so that ShowRemaining writes the full time, not what was left of an
    // earlier run.
    _timer.Reset();
    DelayTask(_onTimerStart);
    ShowRemaining();
    if (_closeOnStartTimer) CommandOpen(false, false);
}

void TimerTask::ShowRemaining() {
    if (engine::Text* text = _remainingText.Get()) {
        // Rounding up makes 9.2 read "10 s" and 0.3 read "1 s", so "0 s" means no time is left.
        // The clamp keeps an overshot timer from reading below zero.
        const float left = _timer.CurrentTime() > 0.f ? _timer.CurrentTime() : 0.f;
        text->SetText(std::to_string(static_cast<int>(std::ceil(left))) + " s");
    }
}

void TimerTask::Update() {
    // A timer at 0 is not ticked, which is why one cleared by StopTimer raises no end event.
    if (_timer.CurrentTime() <= 0.f) return;
    const bool ended = _timer.Tick(GetWorld().Time().DeltaTime());
    // Written before the event, so a listener that restarts the timer keeps its fresh label.
    ShowRemaining();
    if (ended) _onTimerEnds.Invoke();
}

void RegisterInputStations(engine::World& world) {
    world.Types()
        .Register<CounterTask, BaseTask>("CounterTask")
        .Field("_totalAmount", &CounterTask::_totalAmount)
        .Field("_currentCount", &CounterTask::_currentCount)
        .Field("_countText", &CounterTask::_countText)
        // With a bool the press counts up or down; without one it counts up.
        .RawMethod("IncreaseCount", [](CounterTask& counter, const engine::EventArg& arg) {
            // A press without a value arrives as monostate and is sorted out first, as it holds
            // nothing to convert to bool.
            if (std::holds_alternative<std::monostate>(arg))
                counter.IncreaseCount();
            else
                counter.IncreaseCount(engine::ConvertEventArg<bool>(arg));
        });
    world.Types()
        .Register<OrderedTask, BaseTask>("OrderedTask")
        .Field("_order", &OrderedTask::_order)
        .Field("_correctAudio", &OrderedTask::_correctAudio)
        .Field("_wrongAudio", &OrderedTask::_wrongAudio)
        .Method("SendInput", &OrderedTask::SendInput);
    world.Types()
        .Register<TimerTask, BaseTask>("TimerTask")
        .Field("_timer", &TimerTask::_timer)
        .Field("_closeOnStartTimer", &TimerTask::_closeOnStartTimer)
        .Field("_onTimerStart", &TimerTask::_onTimerStart)
        .Field("_onTimerEnds", &TimerTask::_onTimerEnds)
        .Field("_remainingText", &TimerTask::_remainingText)
        .Method("StartTimer", &TimerTask::StartTimer)
        .Method("StopTimer", &TimerTask::StopTimer);
}

}  // namespace game
