/*
 * Drives spinning parts, flashing alarm lamps, spark bursts and an occasional whisper. Spinner,
 * AlarmLights and WhisperWhileSeen advance in Update by the frame's duration, while Sparks acts
 * only when played. AlarmLights switches its children on and off through Show, which also gives
 * the lamps their own materials the first time they are shown; Update then animates those copies.
 */
#include "game/runtime/scene/StationMotion.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/render/Bursts.h"
#include "engine/render/Renderer.h"

namespace game {

void Spinner::Update() {
    const float dt = GetWorld().Time().DeltaTime();
    // A negative value marks the first frame: a spinner already running takes its full speed at
    // once, a stopped one begins at 0.
    if (current_ < 0.f) current_ = _running ? _speed : 0.f;
    const float goal = _running ? _speed : 0.f;
    // The speed moves by a constant rate: 180 degrees per second over 1.5 s is 120 per second, so
    // a 0.02 s frame changes it by 2.4. With `_spinUp` at 0 or below, the step is the whole gap
    // and the speed jumps.
    const float step = _spinUp > 0.f ? std::abs(_speed) / _spinUp * dt : std::abs(goal - current_);
    if (current_ < goal)
        current_ = std::min(goal, current_ + step);
    else
        current_ = std::max(goal, current_ - step);
    // A near-zero axis cannot be normalized, so it turns nothing.
    if (current_ == 0.f || glm::length(_axis) < 1e-6f) return;
    engine::Transform& t = GetTransform();
    t.SetLocalRotation(t.LocalRotation() * glm::angleAxis(glm::radians(current_ * dt), glm::normalize(_axis)));
}

void AlarmLights::Start() {
    Show(_running);
}

void AlarmLights::Run() {
    // A second Run during an alarm changes nothing: the pulse, sparks and siren do not start over.
    if (_running) return;
    _running = true;
    time_ = 0.f;
    Show(true);
    // Sparks fly from every lamp as it trips.
    engine::Transform& t = GetTransform();
    for (size_t i = 0; i < t.ChildCount(); ++i)
        if (t.GetChild(i)->GetGameObject().Name().rfind("Lamp", 0) == 0)
            engine::SpawnBurst(GetWorld(), t.GetChild(i)->Position(), engine::bursts::Sabotage());
    // Its siren, when the object carries one (looped in the effects' volume).
    if (auto* siren = GetComponent<engine::AudioSource>()) siren->Play();
}

void AlarmLights::Stop() {
    if (!_running) return;
    _running = false;
    pulse_ = 0.f;
    Show(false);
    if (auto* siren = GetComponent<engine::AudioSource>()) siren->Stop();
}

// Only the children are switched, so this object stays active. The materials are collected once,
// on the first showing, and later alarms reuse them.
void AlarmLights::Show(bool on) {
    engine::Transform& t = GetTransform();
    for (size_t i = 0; i < t.ChildCount(); ++i) t.GetChild(i)->GetGameObject().SetActive(on);
    if (!on || collected_) return;
    collected_ = true;
    std::vector<engine::Renderer*> renderers;
    GetGameObject().GetComponentsInChildren(renderers, true);
    // One instance per shared material, handed to every lamp that used it.
    std::vector<std::pair<const engine::Material*, engine::MaterialPtr>> made;
    for (engine::Renderer* r : renderers) {
        std::vector<engine::MaterialPtr> slots = r->SharedMaterials();
        for (auto& m : slots) {
            if (!m) continue;
            engine::MaterialPtr mine;
            for (auto& [from, to] : made)
                if (from == m.get()) mine = to;
            if (!mine) {
                mine = std::make_shared<engine::Material>(*m);
                mine->SetName(m->Name() + " (Alarm)");
                made.emplace_back(m.get(), mine);
                // The original colour is kept because Update scales its alpha anew each frame;
                // scaling the current alpha would fade it away for good.
                materials_.emplace_back(mine, m->GetColor("_Color"));
            }
            m = mine;
        }
        // The slots were edited in a local list, so they take effect only when handed back.
        r->SetMaterials(std::move(slots));
    }
}

void AlarmLights::Update() {
    if (!_running) return;
    time_ += GetWorld().Time().DeltaTime();
    // A hard rise and a slower fade: reads as a rotating beacon, not a soft glow.
    const float phase = std::fmod(time_ * _rate, 1.f);
    // At a rate of 1.4 a cycle lasts about 0.71 s: the first fifth climbs from 0 to 1, then the
    // fade falls to about 0.09 before the next cycle starts from 0.
    pulse_ = phase < 0.2f ? phase / 0.2f : std::exp(-(phase - 0.2f) * 3.f);
    for (auto& [m, base] : materials_) {
        m->SetColor("_EmissionColor", engine::Color(engine::Vector3(_color) * pulse_, 1.f));
        // Additive floor light fades with the lamp.
        if (m->IsTransparent()) m->SetColor("_Color", engine::Color(engine::Vector3(base), base.a * pulse_));
    }
}

void Sparks::Play() {
    // Any style other than "Kill" or "Sabotage" gives the TaskDone burst.
    engine::BurstStyle style = _style == "Kill"       ? engine::bursts::Kill()
                               : _style == "Sabotage" ? engine::bursts::Sabotage()
                                                      : engine::bursts::TaskDone();
    engine::SpawnBurst(GetWorld(), GetTransform().TransformPoint(_offset), style);
}

// One enabled renderer is enough to count as seen.
bool WhisperWhileSeen::Seen() {
    std::vector<engine::Renderer*> renderers;
    GetGameObject().GetComponentsInChildren(renderers, false);
    for (engine::Renderer* r : renderers)
        if (r->Enabled()) return true;
    return false;
}

void WhisperWhileSeen::Update() {
    auto* voice = GetComponent<engine::AudioSource>();
    if (!voice) return;
    const bool seen = Seen();
    if (!seen) {
        // The voice is stopped only on the frame sight is lost; being seen again starts a new 0.3
        // s wait.
        if (wasSeen_) voice->Stop();
        wasSeen_ = false;
        return;
    }
    // The first whisper comes as the ghost is first seen; the next ones at uneven intervals.
    if (!wasSeen_) wait_ = 0.3f;
    wasSeen_ = true;
    wait_ -= GetWorld().Time().DeltaTime();
    if (wait_ > 0.f) return;
    voice->Play();
    // Stepping by 0.618 and keeping the fraction spreads the waits without a random source: 0.618,
    // then 0.236. With an interval of 7 that gives about 7.5 s, then 5.8 s, within a range of
    // roughly 4.7 to 9.3 s.
    time_ += 0.618f;
    const float jitter = std::fmod(time_, 1.f);
    wait_ = _interval * (0.67f + 0.66f * jitter);
}

void RegisterStationMotionTypes(engine::World& world) {
    auto& types = world.Types();
    types.Register<Spinner>("Spinner")
        .Field("_axis", &Spinner::_axis)
        .Field("_speed", &Spinner::_speed)
        .Field("_spinUp", &Spinner::_spinUp)
        .Field("_running", &Spinner::_running)
        .Method("Run", &Spinner::Run)
        .Method("Stop", &Spinner::Stop);
    types.Register<AlarmLights>("AlarmLights")
        .Field("_color", &AlarmLights::_color)
        .Field("_rate", &AlarmLights::_rate)
        .Method("Run", &AlarmLights::Run)
        .Method("RunFor", &AlarmLights::RunFor)
        .Method("Stop", &AlarmLights::Stop);
    types.Register<Sparks>("Sparks")
        .Field("_style", &Sparks::_style)
        .Field("_offset", &Sparks::_offset)
        .Method("Play", &Sparks::Play);
    types.Register<WhisperWhileSeen>("WhisperWhileSeen").Field("_interval", &WhisperWhileSeen::_interval);
}

}  // namespace game
