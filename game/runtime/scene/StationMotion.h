// Scene components that keep the station alive to the eye: fans and turbines that turn
// (Spinner) and the red lamps that flash through the station while a sabotage holds the tasks
// (AlarmLights, switched by the tasks manager's locked and unlocked events in the scene data).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace engine {
class World;
}  // namespace engine

namespace game {

class Spinner : public engine::Component {
public:
    engine::Vector3 _axis{0.f, 0.f, 1.f};  // local axis it turns about
    float _speed = 180.f;                  // degrees per second
    float _spinUp = 1.5f;                  // seconds from still to full speed after Run
    bool _running = true;

    void Run() { _running = true; }
    void Stop() { _running = false; }
    // Degrees per second right now (it winds up and down rather than jumping).
    float CurrentSpeed() const { return current_; }
    void Update() override;

private:
    float current_ = -1.f;  // below zero: not yet started (a running spinner starts at speed)
};

// Its children are the alarm lamps (and their light on the floor): hidden until Run, then their
// materials pulse between dark and bright `_color` `_rate` times a second until Stop. An
// AudioSource on the same object (the siren) plays from Run to Stop.
class AlarmLights : public engine::Component {
public:
    engine::Color _color{1.f, 0.12f, 0.08f, 1.f};
    float _rate = 1.4f;
    bool _running = false;

    void Run();
    // A sabotage of one station (its index does not change the alarm).
    void RunFor(int) { Run(); }
    void Stop();
    bool Running() const { return _running; }
    // 0..1: how bright the lamps are now.
    float Pulse() const { return pulse_; }
    void Start() override;
    void Update() override;

private:
    void Show(bool on);
    float time_ = 0.f;
    float pulse_ = 0.f;
    // The lamps' own material instances, one per shared material, so the pulse touches only them.
    std::vector<std::pair<engine::MaterialPtr, engine::Color>> materials_;
    bool collected_ = false;
};

// A burst of sparks at its object when Play is called (a task station's completion event, say):
// `_style` is "TaskDone", "Sabotage" or "Kill", `_offset` is local to the object.
class Sparks : public engine::Component {
public:
    std::string _style = "TaskDone";
    engine::Vector3 _offset{0.f, 1.f, 0.f};

    void Play();
};

// Plays its object's AudioSource now and then (`_interval` seconds, give or take a third) while
// the object's renderers are drawn on this machine: a ghost's whisper reaches only those who see
// the ghost.
class WhisperWhileSeen : public engine::Component {
public:
    float _interval = 7.f;

    void Update() override;

private:
    bool Seen();
    float wait_ = -1.f;
    float time_ = 0.f;
    bool wasSeen_ = false;
};

void RegisterStationMotionTypes(engine::World& world);

}  // namespace game
