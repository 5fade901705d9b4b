// Plain records the physics queries fill and the contact calls hand out: ray hits, contact
// points and collisions, the force modes of rigidbodies and how queries treat trigger colliders.
// Pointers in these records stay valid until the end of the frame (destruction is deferred).
#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

// Whether a query sees trigger colliders. UseGlobal follows PhysicsWorld::queriesHitTriggers.
enum class QueryTriggerInteraction : std::uint8_t { UseGlobal = 0, Ignore = 1, Collide = 2 };

// How Rigidbody::AddForce applies its vector: Force (newtons, over the fixed step, mass
// matters), Acceleration (metres per second squared, over the step, mass ignored), Impulse
// (newton-seconds, at once, mass matters), VelocityChange (metres per second, at once).
enum class ForceMode : std::uint8_t { Force = 0, Impulse = 1, VelocityChange = 2, Acceleration = 5 };

// One hit of a ray or shape cast.
struct RaycastHit {
    Vector3 point{0.f};    // world-space hit point (for shape casts: the contact point)
    Vector3 normal{0.f};   // world-space surface normal, facing the caster
    float distance = 0.f;  // along the cast direction from its origin, metres
    Collider* collider = nullptr;
    // Texture coordinate at the hit point; only mesh colliders with coordinates have one.
    Vector2 textureCoord{0.f};
    bool hasTextureCoord = false;
    int triangleIndex = -1;  // mesh colliders only

    Transform* GetTransform() const;
    Rigidbody* GetRigidbody() const;
};

// One point of contact between two colliders (the depenetration queries and collisions).
struct ContactPoint {
    Vector3 point{0.f};
    // World-space direction that pushes `thisCollider` (or the query shape) out of `otherCollider`.
    Vector3 normal{0.f};
    // Negative when the two overlap: the depth of the overlap is -separation.
    float separation = 0.f;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What OnCollisionEnter/OnCollisionExit hand to the components of one side of a contact.
struct Collision {
    static constexpr int kMaxContacts = 4;
    Collider* collider = nullptr;      // the other side's collider
    Collider* thisCollider = nullptr;  // this side's collider
    GameObject* gameObject = nullptr;  // the other side's object
    Rigidbody* rigidbody = nullptr;    // the other side's rigidbody, when it has one
    Vector3 relativeVelocity{0.f};     // other's velocity minus this side's, at the first contact
    Vector3 impulse{0.f};              // total impulse the solver applied this step
    ContactPoint contacts[kMaxContacts];
    int contactCount = 0;
};

}  // namespace engine
