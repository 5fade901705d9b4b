// The two stations played on turning parts: align an engine by moving a lever until its picture
// stands at 0 degrees, and calibrate a row of spinning dials by stopping each one at 0 in turn.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneEvent.h"
#include "game/tasks/BaseTask.h"

namespace engine {
class AudioSource;
class GameObject;
class Transform;
class World;
}  // namespace engine

namespace game {

class SpinningUI;

class AlignEngineOutputTask : public BaseTask {
public:
    // Turns the engine to the blend from _startAngle (0) to _endAngle (1) and says whether it
    // now stands within the threshold of 0 degrees.
    void Rotate(float value);
    bool Aligned() const { return aligned_; }

    engine::Ref<engine::Transform> _engineRect;
    float _startAngle = 60.f;
    float _endAngle = -60.f;
    float _rightAngleThreshold = 5.f;
    engine::SceneEvent<bool> _onRightAngle;

protected:
    // Finishes when aligned; otherwise nothing happens.
    bool TryComplete() override;

private:
    bool aligned_ = false;
};

class CalibrateDistributorTask : public BaseTask {
public:
    // The stop of the current dial at `value` degrees: near 0 moves on to the next dial (the
    // last one finishes), a miss starts over at the first dial.
    void TryCalibrate(float value);
    std::int32_t CurrentSpinner() const { return _currentSpinner; }

    float _calibrationThreshold = 5.f;
    std::vector<engine::Ref<SpinningUI>> _spinners;
    std::vector<engine::Ref<engine::GameObject>> _alignIndicators;
    engine::Ref<engine::AudioSource> _correctAudio, _wrongAudio;
    std::int32_t _currentSpinner = 0;

protected:
    void InternalOpen() override;
    void OpenedRoutine() override;

private:
    bool Calibrated(float angle) const;
    SpinningUI* Spinner(std::int32_t index) const;
};

void RegisterDialStations(engine::World& world);

}  // namespace game
