// A world's time: frame and fixed-step durations, time scale, scaled and unscaled clocks. Time
// is only ever advanced by World::Frame, so tests step it exactly.
#pragma once

#include <cstdint>

namespace engine {

class Clock {
public:
    // Scaled duration of the current frame; inside a fixed step, the fixed step.
    float DeltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    // Wall duration of the current frame, not slowed by the time scale or pausing.
    float UnscaledDeltaTime() const { return unscaledDeltaTime_; }
    float FixedDeltaTime() const { return fixedDeltaTime_; }
    void SetFixedDeltaTime(float seconds) { fixedDeltaTime_ = seconds > 0.f ? seconds : fixedDeltaTime_; }
    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale < 0.f ? 0.f : scale; }
    // Longest scaled frame the simulation takes in one go; longer frames are cut to it.
    float MaximumDeltaTime() const { return maximumDeltaTime_; }
    void SetMaximumDeltaTime(float seconds) { maximumDeltaTime_ = seconds; }

    // Scaled seconds since the world started; inside a fixed step, the fixed-step time.
    double Time() const { return inFixedStep_ ? fixedTime_ : time_; }
    double FixedTime() const { return fixedTime_; }
    double UnscaledTime() const { return unscaledTime_; }
    double RealtimeSinceStartup() const { return unscaledTime_; }
    // Scaled seconds since the last scene load that replaced the open scenes.
    double TimeSinceLevelLoad() const { return time_ - levelLoadTime_; }
    // Frames begun so far: 1 during the first frame.
    std::int64_t FrameCount() const { return frameCount_; }
    bool InFixedStep() const { return inFixedStep_; }

private:
    friend class World;
    friend class SceneManager;
    float deltaTime_ = 0.f;
    float unscaledDeltaTime_ = 0.f;
    float fixedDeltaTime_ = 0.02f;
    float timeScale_ = 1.f;
    float maximumDeltaTime_ = 1.f / 3.f;
    double time_ = 0.0;
    double fixedTime_ = 0.0;
    double unscaledTime_ = 0.0;
    double levelLoadTime_ = 0.0;
    double fixedAccumulator_ = 0.0;
    std::int64_t frameCount_ = 0;
    bool inFixedStep_ = false;
};

}  // namespace engine
