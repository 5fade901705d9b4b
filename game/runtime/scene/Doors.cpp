#include "game/runtime/scene/Doors.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"

namespace game {

void BaseDoor::Awake() {
    _player.Reset(GetComponent<engine::AudioSource>());
}

void BaseDoor::Start() {
    // Added on the first frame, after the scene's navmesh was built from its static geometry,
    // so the paths run through the doorways the doors open for.
    if (_addPanelCollider) AddPanelCollider();
    FirstFrame();
}

void BaseDoor::AddPanelCollider() {
    engine::Transform* pivot = _pivot.Get();
    if (!pivot || pivot->ChildCount() == 0) return;
    engine::GameObject& panel = pivot->GetChild(0)->GetGameObject();
    if (panel.GetComponent<engine::Collider>()) return;
    // A plain collider, no body: it follows the pivot (colliders are synced from their
    // transforms every step) and stops characters, but starts no trigger contacts, so the
    // door's own sensor never counts its panel as someone at the door.
    panel.AddComponent<engine::BoxCollider>();  // unit box, scaled by the panel's own scale
}

float BaseDoor::FrameTime() const {
    return GetWorld().Time().DeltaTime();
}

void BaseDoor::Open(bool open) {
    const bool accepted = open ? (_state == state::Closed || _state == state::Closing)
                               : (_state == state::Open || _state == state::Opening);
    if (!accepted) return;
    StopAllRoutines();
    StartRoutine(Move(open));
}

void BaseDoor::PlayerAudio(bool open) {
    engine::AudioSource* source = _player.Get();
    if (!source) return;
    source->SetClip(open ? _openAudio : _closeAudio);
    source->Play();
}

engine::Routine BaseDoor::Move(bool open) {
    _state = open ? state::Opening : state::Closing;
    if (open || !_playCloseAudioLast) PlayerAudio(open);
    while (!OpeningRoutine(open))
        co_await engine::NextFrame{};
    if (!open && _playCloseAudioLast) PlayerAudio(false);
    _state = open ? state::Open : state::Closed;
}

void Door::FirstFrame() {
    angle_ = static_cast<float>(_closedAngle);
    engine::Transform* pivot = _pivot.Get();
    if (!pivot) return;
    engine::Vector3 e = pivot->LocalEulerAngles();
    e.y = angle_;
    pivot->SetLocalEulerAngles(e);
}

bool Door::OpeningRoutine(bool open) {
    engine::Transform* pivot = _pivot.Get();
    if (!pivot) return true;
    const float target = static_cast<float>(open ? _openAngle : _closedAngle);
    angle_ = engine::MoveTowards(angle_, target, _openSpeed * FrameTime());
    engine::Vector3 e = pivot->LocalEulerAngles();
    e.y = angle_;
    pivot->SetLocalEulerAngles(e);
    return std::fabs(angle_ - target) <= 0.1f;
}

void SlidingDoor::FirstFrame() {
    if (engine::Transform* pivot = _pivot.Get()) pivot->SetLocalPosition(_closedPosition);
}

bool SlidingDoor::OpeningRoutine(bool open) {
    engine::Transform* pivot = _pivot.Get();
    if (!pivot) return true;
    const engine::Vector3 target = open ? _openPosition : _closedPosition;
    engine::Vector3 p = engine::MoveTowards(pivot->LocalPosition(), target, _openSpeed * FrameTime());
    const engine::Vector3 d = p - target;
    if (glm::dot(d, d) < 0.01f) {
        pivot->SetLocalPosition(target);
        return true;
    }
    pivot->SetLocalPosition(p);
    return false;
}

void RegisterDoorTypes(engine::World& world) {
    auto& types = world.Types();
    types.Register<BaseDoor>("BaseDoor")
        .Field("_pivot", &BaseDoor::_pivot)
        .Field("_openAudio", &BaseDoor::_openAudio)
        .Field("_closeAudio", &BaseDoor::_closeAudio)
        .Field("_playCloseAudioLast", &BaseDoor::_playCloseAudioLast)
        .Field("_openSpeed", &BaseDoor::_openSpeed)
        .Field("_addPanelCollider", &BaseDoor::_addPanelCollider)
        .Method("Open", &BaseDoor::Open)
        .Method("PlayerAudio", &BaseDoor::PlayerAudio);
    types.Register<Door, BaseDoor>("Door")
        .Field("_closedAngle", &Door::_closedAngle)
        .Field("_openAngle", &Door::_openAngle);
    types.Register<SlidingDoor, BaseDoor>("SlidingDoor")
        .Field("_closedPosition", &SlidingDoor::_closedPosition)
        .Field("_openPosition", &SlidingDoor::_openPosition);
}

}  // namespace game
