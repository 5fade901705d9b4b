// A countdown used for cooldowns, durations and refresh rates. Start it with Reset(), advance it
// with Tick() every frame and test Running(); Tick(true) fires once per period. The remaining
// time is not clamped: it may go below zero, and a negative delta lengthens it.
#pragma once

namespace Kelvane::Utilities {

class Timer {
public:
    Timer() = default;
    explicit Timer(float time) : _time(time) {}

    float Time() const { return _time; }
    float CurrentTime() const { return _currentTime; }
    bool Running() const { return _currentTime > 0.f; }

    void SetTime(float time, bool reset) {
        _time = time;
        if (reset) _currentTime = time;
    }
    void Reset() { _currentTime = _time; }
    // A uniform random remaining time in [0, Time()] from the world's random generator, to
    // stagger the timers of many objects.
    void ResetRandom();
    void Clear() { _currentTime = 0.f; }

    // Counts down by the current world's scaled frame time; true when the new value is <= 0.
    bool Tick();
    // With `autoReset`, a timer that ran out restarts at the full duration (the overshoot is
    // dropped) and the call returns true.
    bool Tick(bool autoReset);
    bool Tick(float deltaTime) { return Tick(deltaTime, false); }
    bool Tick(float deltaTime, bool autoReset) {
        _currentTime -= deltaTime;
        if (_currentTime > 0.f) return false;
        if (autoReset) _currentTime = _time;
        return true;
    }

private:
    float _time = 0.f;
    float _currentTime = 0.f;
};

}  // namespace Kelvane::Utilities
