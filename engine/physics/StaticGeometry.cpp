// The level's static collision geometry as world-space triangles (what the navmesh is built
// from) and a hash of it that keys the navmesh cache.
#include <cmath>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using namespace detail;

namespace {

// Picks the colliders that count as fixed level geometry and turns them either into triangles or
// into one hash. Both public methods go through ForEachStatic, so they see the same colliders in
// the same order for a given mask. Boxes and round shapes are tessellated here, while mesh
// colliders reuse the vertices held for Bullet. Everything is read from the proxies' stored poses,
// which neither method refreshes, so moved objects must be synced first.
bool IsStatic(const ColliderProxy& p, std::uint32_t mask) {
    const Collider& c = *p.collider;
    if (c.IsTrigger() || c.IsMovingBody() || !p.shape) return false;
    // Colliders on a kinematic body still count as static; only simulated bodies are left out.
    if (p.body && !p.body->rigidbody->IsKinematic()) return false;
    const int layer = c.GetGameObject().Layer();
    // The range test must come first, since shifting a 32-bit value by 32 or more, or by a
    // negative amount, is undefined.
    return layer >= 0 && layer < 32 && (mask & (1u << layer));
}

// Proxies in collider order, so both outputs are independent of enable order.
template <class Fn>
void ForEachStatic(const std::vector<ColliderProxy*>& proxies, std::uint32_t mask, Fn&& fn) {
    // A separate list is sorted because each proxy stores its own position in the world's list,
    // which must not be reordered.
    std::vector<const ColliderProxy*> sorted;
    sorted.reserve(proxies.size());
    for (const ColliderProxy* p : proxies)
        if (IsStatic(*p, mask)) sorted.push_back(p);
    std::sort(sorted.begin(), sorted.end(), [](const ColliderProxy* a, const ColliderProxy* b) {
        return a->collider->Order() < b->collider->Order();
    });
    for (const ColliderProxy* p : sorted)
        fn(*p);
}

Vector3 ToWorld(const btTransform& t, const Vector3& local) {
    return FromBt(t * ToBt(local));
}

void AddBox(const ColliderProxy& p, std::vector<Vector3>& v, std::vector<int>& idx) {
    const Vector3 h = p.halfExtents;
    const int base = static_cast<int>(v.size());
    // The bits of i choose the corner's signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5
    // (binary 101) is +x, -y, +z, and the face table relies on this numbering.
    for (int i = 0; i < 8; ++i)
        v.push_back(ToWorld(p.shapePose, {(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z}));
    // Counter-clockwise seen from outside.
    static const int faces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                     {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    // Face indices count from 0 to 7, so base moves them past vertices that earlier colliders
    // appended.
    for (auto& f : faces)
        for (int k : f)
            idx.push_back(base + k);
}

// A latitude/longitude sphere around `centre` of `radius`, stretched by `half` along `axis`
// (capsules: the upper half moves up, the lower half down).
void AddRound(const btTransform& pose, float radius, const Vector3& axis, float half, std::vector<Vector3>& v,
              std::vector<int>& idx) {
    constexpr int kRings = 6, kSegments = 8;
    const int base = static_cast<int>(v.size());
    // The helper direction must not be parallel to the axis: removing its part along the axis
    // would then leave a zero vector, which cannot be normalised.
    Vector3 side1 = std::fabs(axis.y) > 0.9f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
    side1 = glm::normalize(side1 - axis * glm::dot(side1, axis));
    const Vector3 side2 = glm::cross(axis, side1);
    // Seven rings of eight vertices bound six bands, 56 vertices in all. The first and last rings
    // shrink to the poles, where their eight vertices practically coincide.
    for (int r = 0; r <= kRings; ++r) {
        const float phi = 3.14159265f * static_cast<float>(r) / kRings;  // from +axis to -axis
        const float along = std::cos(phi), around = std::sin(phi);
        // There is no separate cylinder section: the band where the sign flips is stretched over
        // the straight part. With half at 0 this is a plain sphere.
        const float shift = along >= 0.f ? half : -half;
        for (int s = 0; s < kSegments; ++s) {
            const float theta = 6.2831853f * static_cast<float>(s) / kSegments;
            const Vector3 local = axis * (along * radius + shift) +
                                  (side1 * std::cos(theta) + side2 * std::sin(theta)) * (around * radius);
            v.push_back(ToWorld(pose, local));
        }
    }
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s) {
            // The modulo closes the ring, joining segment 7 back to segment 0. c and d lie one
            // ring further toward -axis, and the order a, c, d keeps the winding counter-clockwise
            // from outside, as for boxes.
            const int a = base + r * kSegments + s, b = base + r * kSegments + (s + 1) % kSegments;
            const int c = a + kSegments, d = b + kSegments;
            idx.insert(idx.end(), {a, c, d, a, d, b});
        }
}

struct Hasher {
    std::uint64_t h = 1469598103934665603ull;
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) {
            // Mixing in the byte before multiplying makes the result depend on byte order, which
            // is why callers must feed values in a fixed sequence.
            h ^= p[i];
            h *= 1099511628211ull;
        }
    }
    void Float(float f) {
        if (f == 0.f) f = 0.f;  // -0 and +0 hash alike
        Bytes(&f, sizeof f);
    }
    void Vec(const Vector3& v) {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
};

}  // namespace

void PhysicsWorld::CollectStaticTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices,
                                          std::uint32_t layerMask) const {
    ForEachStatic(impl_->proxies, layerMask, [&](const ColliderProxy& p) {
        switch (p.collider->Shape()) {
            case ColliderShape::Box:
                AddBox(p, vertices, indices);
                break;
            case ColliderShape::Sphere:
                AddRound(p.shapePose, p.radius, {0, 1, 0}, 0.f, vertices, indices);
                break;
            case ColliderShape::Capsule: {
                const Vector3 along = p.segmentB - p.segmentA;
                const float len = glm::length(along);
                // A capsule squeezed to a sphere has no direction of its own, so up is used
                // instead of dividing by almost zero.
                const Vector3 axis = len > 1e-6f ? along / len : Vector3{0, 1, 0};
                // The cap centres are already in world space, so this pose only translates; using
                // shapePose would apply the rotation twice. Centres 2 apart give a half length of
                // 1.
                btTransform centre(btQuaternion::getIdentity(), ToBt((p.segmentA + p.segmentB) * 0.5f));
                AddRound(centre, p.radius, axis, len * 0.5f, vertices, indices);
                break;
            }
            case ColliderShape::Mesh: {
                const int base = static_cast<int>(vertices.size());
                // Vertices are flat x, y, z triples with the scale already applied, so the rigid
                // shapePose is enough to place them.
                for (size_t i = 0; i + 2 < p.meshVertices.size(); i += 3)
                    vertices.push_back(ToWorld(
                        p.shapePose, {p.meshVertices[i], p.meshVertices[i + 1], p.meshVertices[i + 2]}));
                for (int k : p.meshIndices)
                    indices.push_back(base + k);
                break;
            }
        }
    });
}

// Values are hashed bit for bit, so even a tiny move of a collider gives a different hash. The
// mask itself is not mixed in, only the colliders it selects.
std::uint64_t PhysicsWorld::StaticGeometryHash(std::uint32_t layerMask) const {
    Hasher hash;
    ForEachStatic(impl_->proxies, layerMask, [&](const ColliderProxy& p) {
        // Narrowed to one byte so that the hash does not depend on the enum's storage size.
        const auto kind = static_cast<std::uint8_t>(p.collider->Shape());
        hash.Bytes(&kind, 1);
        hash.Vec(FromBt(p.shapePose.getOrigin()));
        const btQuaternion q = p.shapePose.getRotation();
        hash.Float(q.x());
        hash.Float(q.y());
        hash.Float(q.z());
        hash.Float(q.w());
        hash.Vec(p.halfExtents);
        hash.Float(p.radius);
        hash.Vec(p.segmentA);
        hash.Vec(p.segmentB);
        for (float f : p.meshVertices)
            hash.Float(f);
        for (int i : p.meshIndices)
            hash.Bytes(&i, sizeof i);
    });
    return hash.h;
}

}  // namespace engine
