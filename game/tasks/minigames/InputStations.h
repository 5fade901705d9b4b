// The stations played with the panel's buttons: count up to a number, press buttons in a fixed
// order, and start a countdown whose end the level binds to whatever it unlocks or completes.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneEvent.h"
#include "game/runtime/Timer.h"
#include "game/tasks/BaseTask.h"

namespace engine {
class AudioSource;
class GameObject;
class Text;
class World;
}  // namespace engine

namespace game {

class CounterTask : public BaseTask {
public:
    // Up one, or down one without going below 0; reaching the total finishes.
    void IncreaseCount(bool increase);
    void IncreaseCount();
    std::int32_t CurrentCount() const { return _currentCount; }

    // Also sets the count back to 0.
    void ResetStatus() override;

    std::int32_t _totalAmount = 5;
    std::int32_t _currentCount = 0;
    // Optional: shows "count / total" on the panel.
    engine::Ref<engine::Text> _countText;

protected:
    void InternalOpen() override { ShowCount(); }

private:
    void ShowCount();
    void CheckFinished();
};

class OrderedTask : public BaseTask {
public:
    struct ItemData {
        std::int32_t _value = 0;
        engine::Ref<engine::GameObject> _indicator;
        bool CheckValue(std::int32_t value) const { return value == _value; }
    };

    // The next press: the expected value lights its entry and advances (the last finishes); a
    // wrong one fails the station and starts the order over.
    void SendInput(std::int32_t value);
    std::int32_t Current() const { return _current; }

    // Back to the first entry with every indicator dark; status and progress untouched.
    void ResetProgress() override;
    void Fail() override;

    std::vector<ItemData> _order;
    std::int32_t _current = 0;
    engine::Ref<engine::AudioSource> _correctAudio, _wrongAudio;

protected:
    void InternalOpen() override { ResetProgress(); }
};

class TimerTask : public BaseTask {
public:
    // Restarts the countdown at its full time; _onTimerStart follows one frame later.
    void StartTimer();
    // Remaining time to 0, without an event.
    void StopTimer() { _timer.Clear(); }
    const Kelvane::Utilities::Timer& Countdown() const { return _timer; }

    Kelvane::Utilities::Timer _timer{10.f};
    bool _closeOnStartTimer = false;
    engine::SceneEvent<> _onTimerStart, _onTimerEnds;
    // Optional: shows the seconds left on the panel.
    engine::Ref<engine::Text> _remainingText;

    // Counts down every frame, open or not: a countdown started and then left runs on, so a
    // station that closes when its timer starts still hears the end.
    void Update() override;

protected:
    void InternalOpen() override { ShowRemaining(); }

private:
    void ShowRemaining();
};

void RegisterInputStations(engine::World& world);

}  // namespace game
