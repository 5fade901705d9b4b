// Private to engine_physics: the Bullet objects behind a PhysicsWorld, and the records it keeps
// for each collider and body. Nothing outside this folder includes it.
#pragma once

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
namespace detail {

// Broadphase filter groups. Static colliders block bodies and are seen by queries; colliders
// attached to a body and triggers are only seen by queries (the body's compound blocks).
enum FilterGroup : int {
    kGroupStatic = 1,
    kGroupAttached = 2,
    kGroupBody = 4,
    kGroupQuery = 8,
};

// userIndex of our btCollisionObjects.
inline constexpr int kTagCollider = 1;
inline constexpr int kTagBody = 2;

inline btVector3 ToBt(const Vector3& v) {
    return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}

struct BodyRecord;

struct ColliderProxy {
    Collider* collider = nullptr;
    Ref<Collider> ref;
    btCollisionObject object;
    std::unique_ptr<btCollisionShape> shape;
    // Mesh colliders: the scaled vertices and indices Bullet reads, and its BVH.
    std::vector<btScalar> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;

    bool inWorld = false;
    bool hasPose = false;
    Matrix4 lastMatrix{0.f};  // the object's local-to-world matrix at the last sync
    // The object's Transform::MoveCount when its matrix was last read: the step's sync skips a
    // collider whose object has not moved since (most of a level never does).
    std::uint64_t seenMoves = 0;
    Vector3 scale{1.f};       // the object's lossy scale the shape was built for
    btTransform objectPose;   // the object's position and rotation
    btTransform shapePose;    // objectPose with the scaled centre applied (the Bullet object's pose)

    // The shape's world-space parameters, for the hand-written overlap tests.
    Vector3 halfExtents{0.f};              // box
    float radius = 0.f;                    // sphere, capsule
    Vector3 segmentA{0.f}, segmentB{0.f};  // capsule cap centres, world space

    BodyRecord* body = nullptr;  // the rigidbody this collider belongs to, if any
    size_t index = 0;            // position in Impl::proxies
};

struct BodyRecord {
    Rigidbody* rigidbody = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderProxy*> colliders;  // attached colliders, in collider order
    bool inWorld = false;
    bool compoundDirty = true;
    Matrix4 lastMatrix{0.f};
    btVector3 pendingForce{0, 0, 0};
    btVector3 pendingTorque{0, 0, 0};
    btVector3 stepStart{0, 0, 0};  // position before the step, for the depenetration limit
    bool hasMoveTarget = false;    // MovePosition/MoveRotation asked for a pose
    Vector3 moveTargetPosition{0.f};
    Quaternion moveTargetRotation{1.f, 0.f, 0.f, 0.f};
    size_t index = 0;
};

}  // namespace detail

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &configuration};

    std::vector<detail::ColliderProxy*> proxies;  // every enabled collider
    std::vector<detail::BodyRecord*> bodies;      // every enabled rigidbody

    // Trigger and collision contacts of the last step, sorted by (a, b) collider order.
    struct Pair {
        std::uint64_t a = 0, b = 0;
        Ref<Collider> first, second;
        // Collisions only: what the first contact of the pair looked like (normal toward `first`).
        ContactPoint points[Collision::kMaxContacts];
        int pointCount = 0;
        Vector3 impulse{0.f};
        bool operator<(const Pair& o) const { return a != o.a ? a < o.a : b < o.b; }
        bool operator==(const Pair& o) const { return a == o.a && b == o.b; }
    };
    std::vector<Pair> triggerPairs, newTriggerPairs;
    std::vector<Pair> collisionPairs, newCollisionPairs;
    std::vector<Pair> exitScratch, enterScratch, endScratch;
    // Enters found this step and not yet raised: a contact that ends before its enter was
    // raised ends silently.
    std::vector<Pair> triggerEnters, collisionEnters;
    size_t nextTriggerEnter = 0, nextCollisionEnter = 0;

    // Scratch space of the queries (kept between calls so queries allocate nothing).
    mutable btAlignedObjectArray<const btDbvtNode*> stack;
    mutable std::vector<detail::ColliderProxy*> candidates;

    detail::ColliderProxy* FindProxy(const Collider& c) const { return c.Proxy(); }
    // Fills `candidates` with the proxies whose broadphase box overlaps [min, max].
    void Candidates(const btVector3& min, const btVector3& max) const;
};

namespace detail {
// Builds (or rebuilds) the proxy's Bullet shape for the collider's parameters and `scale`.
void BuildShape(ColliderProxy& proxy, const Vector3& scale);
// Recomputes the proxy's world poses and overlap parameters from its object's matrix; true when
// the shape had to be rebuilt (the scale changed).
bool UpdatePose(ColliderProxy& proxy, const Matrix4& matrix);
// Decomposes a local-to-world matrix into position, rotation and scale.
void Decompose(const Matrix4& m, Vector3& position, Quaternion& rotation, Vector3& scale);
}  // namespace detail

}  // namespace engine
