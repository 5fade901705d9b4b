// A simulated body for the colliders on its object and its children: mass, gravity, forces and
// velocity, or kinematic (moved by its transform and pushing others). The simulation writes the
// body's pose back to the object's transform after every fixed step.
#pragma once

#include <limits>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

class PhysicsWorld;
class TypeRegistry;
void RegisterPhysicsTypes(TypeRegistry& types);

namespace detail {
struct BodyRecord;
}

class Rigidbody final : public Component {
public:
    ~Rigidbody() override;

    float Mass() const { return mass_; }
    void SetMass(float mass);
    bool IsKinematic() const { return isKinematic_; }
    void SetKinematic(bool kinematic);
    bool UseGravity() const { return useGravity_; }
    void SetUseGravity(bool use);
    // With collision detection off the body passes through everything and starts no trigger
    // contacts; queries still see its colliders.
    bool DetectCollisions() const { return detectCollisions_; }
    void SetDetectCollisions(bool detect);
    // The fastest the body is pushed out of an overlap, metres per second.
    float MaxDepenetrationVelocity() const { return maxDepenetrationVelocity_; }
    void SetMaxDepenetrationVelocity(float speed);
    bool FreezeRotation() const { return freezeRotation_; }
    void SetFreezeRotation(bool freeze);
    float Drag() const { return drag_; }
    void SetDrag(float drag);
    float AngularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);

    Vector3 Velocity() const;
    void SetVelocity(const Vector3& velocity);
    Vector3 AngularVelocity() const;  // radians per second
    void SetAngularVelocity(const Vector3& velocity);
    // Force and Acceleration act over the next fixed step; Impulse and VelocityChange at once.
    // Ignored on kinematic bodies.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    // Kinematic bodies: moves to the pose at the next fixed step, pushing bodies on the way.
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);
    void WakeUp();
    bool IsSleeping() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    detail::BodyRecord* Record() const { return record_; }

private:
    friend void RegisterPhysicsTypes(TypeRegistry& types);
    friend class PhysicsWorld;
    void Changed();

    float mass_ = 1.f;
    bool isKinematic_ = false;
    bool useGravity_ = true;
    bool detectCollisions_ = true;
    float maxDepenetrationVelocity_ = 1e32f;
    bool freezeRotation_ = false;
    float drag_ = 0.f;
    float angularDrag_ = 0.05f;

    // Velocity and forces asked for before the body exists in the simulation.
    Vector3 pendingVelocity_{0.f};
    Vector3 pendingAngularVelocity_{0.f};
    detail::BodyRecord* record_ = nullptr;
    PhysicsWorld* physics_ = nullptr;
};

}  // namespace engine
