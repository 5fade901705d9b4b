// Rigidbody components: their settings, forces and velocities, passed on to the simulated body.
#include "engine/physics/Rigidbody.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using namespace detail;

// Keeps a body's settings on the component and passes them to the simulated body when there is
// one. Enabling registers the component with the physics world, and disabling or destroying it
// takes it out again. Settings go out in two ways: some setters store a value and report it
// through Changed, others write straight to the Bullet body. Forces and move targets gather in the
// record for the fixed step, while velocities set without a body wait in the pending fields.
Rigidbody::~Rigidbody() {
    if (physics_ && record_) physics_->RemoveBody(*this);
}

void Rigidbody::OnEnable() {
    InstallPhysics(GetWorld()).AddBody(*this);
}
void Rigidbody::OnDisable() {
    if (physics_) physics_->RemoveBody(*this);
}
void Rigidbody::OnDestroy() {
    if (physics_) physics_->RemoveBody(*this);
}

void Rigidbody::Changed() {
    // Without a record there is nothing to update: the setter has already stored its value on the
    // component.
    if (physics_ && record_) physics_->BodyChanged(*this);
}

void Rigidbody::SetMass(float mass) {
    // The floor keeps the division by mass in AddForce finite, and Bullet treats a mass of zero as
    // a static body.
    mass_ = std::max(mass, 1e-7f);
    Changed();
}
void Rigidbody::SetKinematic(bool kinematic) {
    if (kinematic == isKinematic_) return;
    isKinematic_ = kinematic;
    Changed();
}
void Rigidbody::SetUseGravity(bool use) {
    useGravity_ = use;
    if (record_ && record_->body && physics_) {
        record_->body->setGravity(use ? ToBt(physics_->Gravity()) : btVector3(0, 0, 0));
        // A sleeping body is not integrated, so without waking it new gravity would leave it
        // hanging where it rests.
        record_->body->activate(true);
    }
}
void Rigidbody::SetDetectCollisions(bool detect) {
    if (detect == detectCollisions_) return;
    detectCollisions_ = detect;
    Changed();
}
void Rigidbody::SetMaxDepenetrationVelocity(float speed) {
    maxDepenetrationVelocity_ = std::max(speed, 0.f);
}
void Rigidbody::SetFreezeRotation(bool freeze) {
    freezeRotation_ = freeze;
    if (record_ && record_->body && !isKinematic_) {
        record_->body->setAngularFactor(freeze ? 0.f : 1.f);
        // A zero angular factor only stops new torque from turning the body; spin it already has
        // would carry on unless cleared here.
        if (freeze) record_->body->setAngularVelocity(btVector3(0, 0, 0));
    }
}
void Rigidbody::SetDrag(float drag) {
    drag_ = std::max(drag, 0.f);
    Changed();
}
void Rigidbody::SetAngularDrag(float drag) {
    angularDrag_ = std::max(drag, 0.f);
    Changed();
}

Vector3 Rigidbody::Velocity() const {
    if (record_ && record_->body) return FromBt(record_->body->getLinearVelocity());
    return pendingVelocity_;
}
void Rigidbody::SetVelocity(const Vector3& velocity) {
    if (record_ && record_->body) {
        // A kinematic body gets its motion from its pose, so the request is dropped, not saved for
        // later.
        if (record_->body->isKinematicObject()) return;
        record_->body->setLinearVelocity(ToBt(velocity));
        record_->body->activate(true);
    } else {
        pendingVelocity_ = velocity;
    }
}
Vector3 Rigidbody::AngularVelocity() const {
    if (record_ && record_->body) return FromBt(record_->body->getAngularVelocity());
    return pendingAngularVelocity_;
}
void Rigidbody::SetAngularVelocity(const Vector3& velocity) {
    if (record_ && record_->body) {
        if (record_->body->isKinematicObject()) return;
        record_->body->setAngularVelocity(ToBt(velocity));
        record_->body->activate(true);
    } else {
        pendingAngularVelocity_ = velocity;
    }
}

// Force and Acceleration add up in the record and need one to exist. Impulse and VelocityChange go
// through SetVelocity, so without a body they add to pendingVelocity_.
void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    if (isKinematic_) return;
    switch (mode) {
        case ForceMode::Force:
            if (record_) record_->pendingForce += ToBt(force);
            break;
        case ForceMode::Acceleration:
            // Scaled to a force, so mass cancels out later: at mass 2, an acceleration of 3 is
            // stored as 6.
            if (record_) record_->pendingForce += ToBt(force * mass_);
            break;
        case ForceMode::Impulse:
            // At mass 2, an impulse of 10 adds 5 to the speed at once.
            SetVelocity(Velocity() + force / mass_);
            break;
        case ForceMode::VelocityChange:
            SetVelocity(Velocity() + force);
            break;
    }
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (isKinematic_ || !record_ || !record_->body) return;
    btRigidBody& b = *record_->body;
    switch (mode) {
        case ForceMode::Force:
            record_->pendingTorque += ToBt(torque);
            break;
        case ForceMode::Acceleration:
            record_->pendingTorque += ToBt(torque * mass_);
            break;
        case ForceMode::Impulse:
            b.applyTorqueImpulse(ToBt(torque));
            b.activate(true);
            break;
        case ForceMode::VelocityChange:
            b.setAngularVelocity(b.getAngularVelocity() + ToBt(torque));
            b.activate(true);
            break;
    }
}

void Rigidbody::MovePosition(const Vector3& position) {
    if (!record_) {
        GetTransform().SetPosition(position);
        return;
    }
    // The target is a full pose. The first request fills the other half from the current
    // transform; a later one keeps what MoveRotation already asked for, so the two calls combine
    // in either order.
    if (!record_->hasMoveTarget) record_->moveTargetRotation = GetTransform().Rotation();
    record_->moveTargetPosition = position;
    record_->hasMoveTarget = true;
}

void Rigidbody::MoveRotation(const Quaternion& rotation) {
    if (!record_) {
        GetTransform().SetRotation(rotation);
        return;
    }
    if (!record_->hasMoveTarget) record_->moveTargetPosition = GetTransform().Position();
    record_->moveTargetRotation = rotation;
    record_->hasMoveTarget = true;
}

void Rigidbody::WakeUp() {
    if (record_ && record_->body) record_->body->activate(true);
}

bool Rigidbody::IsSleeping() const {
    // False when there is no body, so a disabled component never counts as asleep.
    return record_ && record_->body && !record_->body->isActive();
}

}  // namespace engine
