// Private to engine_physics: the hand-written overlap tests behind OverlapSphere and
// OverlapCapsule (exact for boxes, spheres, capsules and triangle meshes), and small geometry
// helpers.
#pragma once

#include "engine/core/Math.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine::detail {

Vector3 ClosestPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b);
Vector3 ClosestPointOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c);
// Squared distance between segments p1-q1 and p2-q2.
float SegmentSegmentDistance2(const Vector3& p1, const Vector3& q1, const Vector3& p2, const Vector3& q2);
// Barycentric weights of p (projected onto the triangle's plane).
Vector3 Barycentric(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c);

bool SphereOverlaps(const ColliderProxy& proxy, const Vector3& center, float radius);
bool CapsuleOverlaps(PhysicsWorld::Impl& im, ColliderProxy& proxy, const Vector3& point1,
                     const Vector3& point2, float radius);

}  // namespace engine::detail

namespace engine {
bool CapsuleOverlapsByContact(PhysicsWorld::Impl& im, detail::ColliderProxy& p, const Vector3& point1,
                              const Vector3& point2, float radius);
}
