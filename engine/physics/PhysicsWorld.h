// The collision world of one engine::World (Bullet underneath): colliders and bodies, the fixed
// step, trigger and collision calls, and the synchronous queries (rays, lines, overlaps, sphere
// and capsule sweeps) that the game and the character motor ask on the main thread. Queries
// write into caller-owned buffers and allocate nothing per call.
//
// Contact rule: a pair of colliders makes a trigger contact when at least one is a trigger and
// at least one of the two has a body (a Rigidbody on it or a parent, or a moving-body collider
// such as a character's capsule) whose collision detection is on, and the two are not parts of
// the same object hierarchy (one root) or of the same body. Contacts are found after each
// fixed step; exits come first, then enters, each in ascending (lower collider order, higher
// collider order). OnTriggerEnter/Exit go to every component (disabled ones too, as engines do)
// of both colliders' objects. A collider that is disabled, deactivated or destroyed ends its
// contacts at once with OnTriggerExit calls while it still exists.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

class Collider;
class Rigidbody;

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

class PhysicsWorld final : public WorldSystem {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    World& GetWorld() const { return *world_; }
    Vector3 Gravity() const { return gravity_; }
    void SetGravity(const Vector3& gravity);
    // Whether queries with QueryTriggerInteraction::UseGlobal see trigger colliders.
    bool queriesHitTriggers = true;

    // First hit along the ray (direction need not be normalised; a zero direction hits nothing).
    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                 float maxDistance = kInfinity, std::uint32_t layerMask = kAllLayers,
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;
    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
                 std::uint32_t layerMask = kAllLayers,
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;
    // Every collider the ray crosses (one hit per collider), nearest first. When there are more
    // than `capacity`, the nearest `capacity` are kept. Returns how many were written.
    int RaycastAll(const Vector3& origin, const Vector3& direction, RaycastHit* hits, int capacity,
                   float maxDistance = kInfinity, std::uint32_t layerMask = kAllLayers,
                   QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;
    // First hit on the segment from start to end.
    bool Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit,
                  std::uint32_t layerMask = kAllLayers,
                  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;
    bool Linecast(const Vector3& start, const Vector3& end, std::uint32_t layerMask = kAllLayers,
                  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;

    // Colliders touching or inside the sphere, in ascending collider order, at most `capacity`
    // of them. Returns how many were written; `total` (when given) gets how many there were.
    int OverlapSphere(const Vector3& center, float radius, Collider** results, int capacity,
                      std::uint32_t layerMask = kAllLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal,
                      int* total = nullptr) const;
    bool CheckSphere(const Vector3& center, float radius, std::uint32_t layerMask = kAllLayers,
                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;
    int OverlapCapsule(const Vector3& point1, const Vector3& point2, float radius, Collider** results,
                       int capacity, std::uint32_t layerMask = kAllLayers,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal,
                       const Transform* ignoreRoot = nullptr) const;

    // Sweeps: the first collider a moving sphere or capsule (cap centres point1, point2) meets
    // along `direction` within `maxDistance`. A surface the cast starts on or in is reported only
    // when the cast moves into it, never when it moves away (use CapsuleContacts to push out of
    // overlaps). Colliders under `ignoreRoot` are skipped (a character ignores itself).
    bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                    float maxDistance = kInfinity, std::uint32_t layerMask = kAllLayers,
                    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal,
                    const Transform* ignoreRoot = nullptr) const;
    bool CapsuleCast(const Vector3& point1, const Vector3& point2, float radius, const Vector3& direction,
                     RaycastHit& hit, float maxDistance = kInfinity, std::uint32_t layerMask = kAllLayers,
                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal,
                     const Transform* ignoreRoot = nullptr) const;
    // Where a capsule at rest overlaps colliders: one deepest contact per collider, with the
    // direction and depth that push the capsule out. Returns how many were written.
    int CapsuleContacts(const Vector3& point1, const Vector3& point2, float radius, ContactPoint* contacts,
                        int capacity, std::uint32_t layerMask = kAllLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore,
                        const Transform* ignoreRoot = nullptr) const;

    // World-space triangles of every enabled non-trigger collider that has no non-kinematic
    // rigidbody and is not a moving body, on the layers of the mask (for the navmesh builder).
    // Appends to the vectors; indices refer to `vertices`.
    void CollectStaticTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices,
                                std::uint32_t layerMask = kAllLayers) const;
    // A hash of the same geometry (shapes, sizes, poses, in collider order): equal hashes mean
    // the navmesh built from it may be reused.
    std::uint64_t StaticGeometryHash(std::uint32_t layerMask = kAllLayers) const;

    // Moves every collider and kinematic body to its object's transform now (the fixed step
    // does this by itself; call it when code moved objects and queries must see it at once).
    void SyncTransforms();
    // The same for one collider (a character's capsule after each move, so the characters
    // moved after it in the same step meet it where it is).
    void SyncCollider(Collider& collider);
    // Number of colliders taking part now.
    int ColliderCount() const;

    // The collider's root object transform (Transform::Root).
    static Transform& RootOf(const Collider& collider);

    // WorldSystem: syncs transforms, steps the bodies, writes them back, raises contacts.
    void FixedStep(World& world, float fixedDeltaTime) override;

    // Used by Collider and Rigidbody.
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void ColliderChanged(Collider& collider);
    void AddBody(Rigidbody& body);
    void RemoveBody(Rigidbody& body);
    void BodyChanged(Rigidbody& body);

    struct Impl;

private:
    // Finds this step's trigger and collision contacts and raises enter/exit calls.
    void UpdateContacts();
    // Raises the exits of every contact of a collider leaving the world.
    void EndContactsOf(Collider& collider);
    void RaiseTrigger(Collider& a, Collider& b, bool enter);
    // The nearest hit along a ray; fills `out` when given.
    bool FirstHit(const Vector3& origin, const Vector3& direction, float maxDistance, std::uint32_t layerMask,
                  QueryTriggerInteraction triggers, RaycastHit* out) const;

    World* world_;
    Vector3 gravity_{0.f, -9.81f, 0.f};
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
