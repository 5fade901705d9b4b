// Exact overlap tests of a sphere or capsule against collider shapes.
#include "engine/physics/GeometryTests.h"

#include <algorithm>

namespace engine::detail {

// Turns each overlap question into a closest-point distance and compares its square with a squared
// radius, so no square root is taken and exact touching counts as overlap. SphereOverlaps carries
// the centre into the collider's own space for boxes and meshes and stays in world space for
// spheres and capsules. CapsuleOverlaps treats spheres and capsules the same way and leaves the
// other shapes to CapsuleOverlapsByContact, which asks Bullet.
Vector3 ClosestPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
    const Vector3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    // A segment of no length would divide by zero below, so it counts as the point a.
    if (len2 <= 1e-12f) return a;
    // The clamp keeps the result between the ends: with a = (0,0,0), b = (4,0,0) and p = (6,1,0)
    // the ratio is 24 / 16 = 1.5, which becomes 1 and gives b.
    return a + ab * std::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f);
}

Vector3 ClosestPointOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
    // Voronoi regions of the triangle, vertex, edge and face in turn.
    const Vector3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0.f && d2 <= 0.f) return a;
    const Vector3 bp = p - b;
    const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0.f && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    // On edge ab the two projections split the edge: d1 = 4 and d3 = -12 give 4 / 16, a quarter of
    // the way from a to b.
    if (vc <= 0.f && d1 >= 0.f && d3 <= 0.f) return a + ab * (d1 / (d1 - d3));
    const Vector3 cp = p - c;
    const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0.f && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.f && d2 >= 0.f && d6 <= 0.f) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.f && (d4 - d3) >= 0.f && (d5 - d6) >= 0.f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // Reached only when p projects inside the face. For a = (0,0,0), b = (4,0,0), c = (0,4,0) and
    // p = (1,1,5), va, vb and vc are 128, 64 and 64, so the result is (1,1,0).
    const float denom = 1.f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

float SegmentSegmentDistance2(const Vector3& p1, const Vector3& q1, const Vector3& p2, const Vector3& q2) {
    const Vector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    float s = 0.f, t = 0.f;
    if (a <= 1e-12f && e <= 1e-12f) return glm::dot(r, r);
    if (a <= 1e-12f) {
        t = std::clamp(f / e, 0.f, 1.f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= 1e-12f) {
            s = std::clamp(-c / a, 0.f, 1.f);
        } else {
            const float b = glm::dot(d1, d2), denom = a * e - b * b;
            // Parallel segments make denom zero; s = 0 is then a valid start, because t and the
            // clamps below adjust to it.
            s = denom > 1e-12f ? std::clamp((b * f - c * e) / denom, 0.f, 1.f) : 0.f;
            t = (b * s + f) / e;
            // When t leaves its range it is pinned to an end, and s must be found again for that
            // end, since the old s belonged to the unclamped line.
            if (t < 0.f) {
                t = 0.f;
                s = std::clamp(-c / a, 0.f, 1.f);
            } else if (t > 1.f) {
                t = 1.f;
                s = std::clamp((b - c) / a, 0.f, 1.f);
            }
        }
    }
    const Vector3 diff = (p1 + d1 * s) - (p2 + d2 * t);
    return glm::dot(diff, diff);
}

Vector3 Barycentric(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
    const Vector3 v0 = b - a, v1 = c - a, v2 = p - a;
    const float d00 = glm::dot(v0, v0), d01 = glm::dot(v0, v1), d11 = glm::dot(v1, v1);
    const float d20 = glm::dot(v2, v0), d21 = glm::dot(v2, v1);
    const float denom = d00 * d11 - d01 * d01;
    // A triangle without area has no unique weights, so all the weight goes to a.
    if (std::abs(denom) < 1e-20f) return {1.f, 0.f, 0.f};
    // Solves for the weights of b and c; the weight of a is the remainder, so the three sum to 1.
    // Outside the triangle some weights are negative.
    const float v = (d11 * d20 - d01 * d21) / denom, w = (d00 * d21 - d01 * d20) / denom;
    return {1.f - v - w, v, w};
}

namespace {

// Collects one yes or no over the triangles Bullet passes in. They arrive in the mesh's own space,
// so center must be in that space too.
struct SphereTriangles : btTriangleCallback {
    Vector3 center;
    float radius2;
    bool hit = false;
    void processTriangle(btVector3* t, int, int) override {
        // Bullet goes on calling after a hit, so the remaining triangles are skipped here.
        if (hit) return;
        const Vector3 q = ClosestPointOnTriangle(center, FromBt(t[0]), FromBt(t[1]), FromBt(t[2]));
        const Vector3 d = q - center;
        if (glm::dot(d, d) <= radius2) hit = true;
    }
};

}  // namespace

bool SphereOverlaps(const ColliderProxy& p, const Vector3& center, float radius) {
    switch (p.collider->Shape()) {
        case ColliderShape::Box: {
            const Vector3 local = FromBt(p.shapePose.invXform(ToBt(center)));
            // A centre inside the box clamps to itself, giving distance zero and therefore an
            // overlap at radius 0 as well.
            const Vector3 q = glm::clamp(local, -p.halfExtents, p.halfExtents);
            const Vector3 d = local - q;
            return glm::dot(d, d) <= radius * radius;
        }
        case ColliderShape::Sphere: {
            const Vector3 d = FromBt(p.shapePose.getOrigin()) - center;
            const float r = radius + p.radius;
            return glm::dot(d, d) <= r * r;
        }
        case ColliderShape::Capsule: {
            const Vector3 q = ClosestPointOnSegment(center, p.segmentA, p.segmentB);
            const Vector3 d = q - center;
            const float r = radius + p.radius;
            return glm::dot(d, d) <= r * r;
        }
        case ColliderShape::Mesh: {
            auto* mesh = dynamic_cast<const btBvhTriangleMeshShape*>(p.shape.get());
            if (!mesh) return false;
            SphereTriangles cb;
            cb.center = FromBt(p.shapePose.invXform(ToBt(center)));
            cb.radius2 = radius * radius;
            const btVector3 c = ToBt(cb.center), r(radius, radius, radius);
            // The box only narrows the triangles down; the callback makes the exact test.
            mesh->processAllTriangles(&cb, c - r, c + r);
            return cb.hit;
        }
    }
    return false;
}

bool CapsuleOverlaps(PhysicsWorld::Impl& im, ColliderProxy& p, const Vector3& point1, const Vector3& point2,
                     float radius) {
    switch (p.collider->Shape()) {
        case ColliderShape::Sphere: {
            const Vector3 c = FromBt(p.shapePose.getOrigin());
            const Vector3 d = ClosestPointOnSegment(c, point1, point2) - c;
            const float r = radius + p.radius;
            return glm::dot(d, d) <= r * r;
        }
        case ColliderShape::Capsule: {
            const float r = radius + p.radius;
            return SegmentSegmentDistance2(point1, point2, p.segmentA, p.segmentB) <= r * r;
        }
        default:
            return CapsuleOverlapsByContact(im, p, point1, point2, radius);
    }
}

}  // namespace engine::detail
