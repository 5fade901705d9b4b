/*
 * Runs two stations that are judged by how near an angle is to 0 degrees. The engine station turns
 * a lever value into an angle, remembers whether it was close enough, and finishes when
 * TryComplete is called in that state. The dial station keeps one current dial running: its stop
 * event leads to TryCalibrate, which starts the next dial, goes back to the first, or finishes the
 * task. Angles are compared through DeltaAngle, so 358 degrees counts as 2 away from 0.
 */
#include "game/tasks/minigames/DialStations.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/tasks/minigames/DialWidgets.h"
#include "game/tasks/minigames/MinigameSupport.h"

namespace game {

// ---- align the engine ----

void AlignEngineOutputTask::Rotate(float value) {
    value = std::clamp(value, 0.f, 1.f);
    // With the default 60 and -60, a value of 0.5 gives 0 degrees, while 0.55 gives -6 and falls
    // outside the threshold of 5.
    const float angle = _startAngle + (_endAngle - _startAngle) * value;
    if (engine::Transform* picture = _engineRect.Get()) {
        // Reads the angles back first so that x and y keep their present tilt.
        engine::Vector3 euler = picture->LocalEulerAngles();
        euler.z = angle;
        picture->SetLocalEulerAngles(euler);
    }
    aligned_ = std::fabs(engine::DeltaAngle(angle, 0.f)) <= _rightAngleThreshold;
    // Sent on every call, not just when the answer changes, so listeners must cope with repeats.
    _onRightAngle.Invoke(aligned_);
}

bool AlignEngineOutputTask::TryComplete() {
    // Relies on the last Rotate. Until one has been made the station counts as not aligned,
    // however the picture stands.
    if (!aligned_) return false;
    SetProgress(1.f);
    return true;
}

// ---- calibrate the dials ----

SpinningUI* CalibrateDistributorTask::Spinner(std::int32_t index) const {
    // An index past the end is a normal case: _currentSpinner equals the dial count once the last
    // dial is done.
    if (index < 0 || index >= static_cast<std::int32_t>(_spinners.size())) return nullptr;
    return _spinners[static_cast<size_t>(index)].Get();
}

bool CalibrateDistributorTask::Calibrated(float angle) const {
    return std::fabs(engine::DeltaAngle(angle, 0.f)) <= _calibrationThreshold;
}

void CalibrateDistributorTask::InternalOpen() {
    engine::Random& random = GetWorld().Random();
    // Stopped quietly: the dials' stop event is the player's answer, not ours.
    for (auto& spinner : _spinners)
        if (SpinningUI* s = spinner.Get()) {
            s->StopSilently();
            s->SetValue(static_cast<float>(random.Range(0, 360)));
        }
    _currentSpinner = 0;
    if (SpinningUI* first = Spinner(0)) first->Run(true);
}

void CalibrateDistributorTask::OpenedRoutine() {
    // Dials and indicators are paired by index, and the longer list's extra entries are left
    // alone.
    const size_t count = std::min(_spinners.size(), _alignIndicators.size());
    for (size_t i = 0; i < count; ++i) {
        SpinningUI* spinner = _spinners[i].Get();
        engine::GameObject* indicator = _alignIndicators[i].Get();
        if (spinner && indicator) indicator->SetActive(Calibrated(spinner->Value()));
    }
}

void CalibrateDistributorTask::TryCalibrate(float value) {
    SpinningUI* current = Spinner(_currentSpinner);
    // After the last dial there is no current one, so late calls end here and cannot finish the
    // task twice.
    if (!current) return;
    // A direct call (not from the dial's own stop) must not report a second stop.
    current->StopSilently();
    if (!Calibrated(value)) {
        // A miss on the third dial makes the player stop all of them again. The others stay at the
        // angle they stopped at and spin on from there when their turn comes.
        _currentSpinner = 0;
        if (SpinningUI* first = Spinner(0)) first->Run(true);
        PlayStationSound(_wrongAudio.Get());
        return;
    }
    ++_currentSpinner;
    if (_currentSpinner >= static_cast<std::int32_t>(_spinners.size())) {
        // The last dial returns here, so the sound for a correct stop is played just for the dials
        // before it.
        SetProgress(1.f);
        return;
    }
    if (SpinningUI* next = Spinner(_currentSpinner)) next->Run(true);
    PlayStationSound(_correctAudio.Get());
}

void RegisterDialStations(engine::World& world) {
    world.Types()
        .Register<AlignEngineOutputTask, BaseTask>("AlignEngineOutputTask")
        .Field("_engineRect", &AlignEngineOutputTask::_engineRect)
        .Field("_startAngle", &AlignEngineOutputTask::_startAngle)
        .Field("_endAngle", &AlignEngineOutputTask::_endAngle)
        .Field("_rightAngleThreshold", &AlignEngineOutputTask::_rightAngleThreshold)
        .Field("_onRightAngle", &AlignEngineOutputTask::_onRightAngle)
        .Method("Rotate", &AlignEngineOutputTask::Rotate);
    world.Types()
        .Register<CalibrateDistributorTask, BaseTask>("CalibrateDistributorTask")
        .Field("_calibrationThreshold", &CalibrateDistributorTask::_calibrationThreshold)
        .Field("_spinners", &CalibrateDistributorTask::_spinners)
        .Field("_alignIndicators", &CalibrateDistributorTask::_alignIndicators)
        .Field("_correctAudio", &CalibrateDistributorTask::_correctAudio)
        .Field("_wrongAudio", &CalibrateDistributorTask::_wrongAudio)
        .Method("TryCalibrate", &CalibrateDistributorTask::TryCalibrate);
}

}  // namespace game
