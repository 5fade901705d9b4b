/*
 * Turns a hinge through a timed open, hold and close. Awake keeps the scene's rotation as the
 * closed pose, SetAngle applies each angle on top of it, and Swing replaces a running routine with
 * a new one that carries on from the last angle set.
 */
#include "game/hiding/HidingSpotDoor.h"

#include <algorithm>

#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace game {

void HidingSpotDoor::Register(engine::World& world) {
    world.Types()
        .Register<HidingSpotDoor>("HidingSpotDoor")
        .Field("_openAngle", &HidingSpotDoor::_openAngle)
        .Field("_openSeconds", &HidingSpotDoor::_openSeconds)
        .Field("_holdSeconds", &HidingSpotDoor::_holdSeconds)
        .Field("_closeSeconds", &HidingSpotDoor::_closeSeconds)
        .Method("Swing", &HidingSpotDoor::Swing);
}

void HidingSpotDoor::Awake() {
    closed_ = GetTransform().LocalRotation();
}

void HidingSpotDoor::SetAngle(float degrees) {
    angle_ = degrees;
    GetTransform().SetLocalRotation(closed_ * engine::AngleAxis(degrees, engine::Up()));
}

void HidingSpotDoor::Swing() {
    StopAllRoutines();
    StartRoutine(SwingRoutine());
}

engine::Routine HidingSpotDoor::SwingRoutine() {
    swinging_ = true;
    // Eased by frames, from wherever the door stands now.
    const float from = angle_;
    for (float t = 0.f; t < _openSeconds; t += GetWorld().Time().DeltaTime()) {
        // From 0 to -100 degrees in 0.15 s, t = 0.075 gives -50.
        SetAngle(from + (_openAngle - from) * std::clamp(t / _openSeconds, 0.f, 1.f));
        co_await engine::NextFrame{};
    }
    // The loop stops before its fraction reaches 1, so the exact end angle is set here.
    SetAngle(_openAngle);
    co_await engine::Seconds{_holdSeconds};
    for (float t = 0.f; t < _closeSeconds; t += GetWorld().Time().DeltaTime()) {
        SetAngle(_openAngle * (1.f - std::clamp(t / _closeSeconds, 0.f, 1.f)));
        co_await engine::NextFrame{};
    }
    SetAngle(0.f);
    swinging_ = false;
}

}  // namespace game
