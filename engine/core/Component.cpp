/*
 * Switches a component on and off and forwards its routine, type and idle-hook requests to the
 * world reached through its object. SetEnabled shares the awoken_, running_ and started_ flags
 * with GameObject's wake and sleep code, so a step done on one side is not repeated by the other.
 * Type looks up the dynamic type and keeps the result.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

Component::~Component() = default;

Transform& Component::GetTransform() const { return gameObject_->GetTransform(); }

World& Component::GetWorld() const { return gameObject_->GetWorld(); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!gameObject_) return;
    World& w = gameObject_->GetWorld();
    if (enabled) {
        // On an inactive object only the flag changes; WakeComponents reads it once the object
        // becomes active.
        if (!gameObject_->ActiveInHierarchy() || gameObject_->building_ || IsDestroying()) return;
        if (!awoken_) {
            awoken_ = true;
            Awake();
        }
        // Awake may have called SetEnabled itself: off leaves enabled_ false, off and on again has
        // already set running_.
        if (!running_ && enabled_) {
            running_ = true;
            w.RegisterRunning(*this);
            OnEnable();
            if (!started_) w.QueueStart(*this);
        }
    } else if (running_) {
        running_ = false;
        w.UnregisterRunning(*this);
        OnDisable();
    }
}

RoutineHandle Component::StartRoutine(Routine routine) { return GetWorld().StartRoutine(*this, std::move(routine)); }

void Component::StopRoutine(RoutineHandle handle) { GetWorld().StopRoutine(*this, handle); }

void Component::Update() { GetWorld().NoteIdleHook(*this, kIdleUpdate); }
void Component::FixedUpdate() { GetWorld().NoteIdleHook(*this, kIdleFixed); }
void Component::LateUpdate() { GetWorld().NoteIdleHook(*this, kIdleLate); }

void Component::StopAllRoutines() { GetWorld().StopRoutinesOf(*this); }

const TypeInfo* Component::Type() const {
    const TypeRegistry& types = GetWorld().Types();
    if (!type_) {
        type_ = types.Find(std::type_index(typeid(*this)));
    } else {
        types.Link();  // a base registered since is known to the kept type too
    }
    return type_;
}

}  // namespace engine
