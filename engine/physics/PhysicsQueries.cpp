// The synchronous queries: rays, lines, overlaps, sweeps and capsule contacts. Each writes into
// the caller's buffer and reuses the world's scratch space, so none allocates once warmed up.
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/GeometryTests.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using namespace detail;

namespace {

// Answers questions about the world at one moment, with every query first passing colliders
// through a Filter. Rays and sweeps run through Bullet with callbacks that decide which hits to
// keep, while overlaps and capsule contacts gather candidates by bounding box, test each one and
// order the results by collider order. The candidate list is one scratch buffer per world, written
// even by const queries, so two queries that use it must not overlap in time or be nested.
constexpr float kLongestCast = 100000.f;  // "infinite" casts stop at 100 km

// Decides which colliders a query may see. It runs before the exact tests, so a rejected collider
// neither blocks a ray nor takes a place in the results.
struct Filter {
    std::uint32_t mask;
    bool triggers;
    const Transform* ignoreRoot;

    bool Accept(const ColliderProxy& p) const {
        const Collider& c = *p.collider;
        if (c.IsTrigger() && !triggers) return false;
        const int layer = c.GetGameObject().Layer();
        // Layers outside 0 to 31 are refused first, since shifting by them would be undefined.
        // Layer 3 needs bit 8 in the mask.
        if (layer < 0 || layer > 31 || !(mask & (1u << layer))) return false;
        // Compared with the root of the collider's hierarchy, so the caller must pass a root
        // transform; a child would match nothing.
        if (ignoreRoot && &c.GetTransform().Root() == ignoreRoot) return false;
        return true;
    }
    bool Accept(const btBroadphaseProxy* proxy) const {
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Objects tagged as bodies are refused, so a query meets each collider through its own
        // object and not a second time through its body.
        if (!obj || obj->getUserIndex() != kTagCollider) return false;
        return Accept(*static_cast<const ColliderProxy*>(obj->getUserPointer()));
    }
};

// The world's setting is read at the start of each query and matters only for UseGlobal; otherwise
// triggers are seen only with Collide.
Filter MakeFilter(const PhysicsWorld& w, std::uint32_t mask, QueryTriggerInteraction q,
                  const Transform* ignore) {
    bool triggers = q == QueryTriggerInteraction::UseGlobal ? w.queriesHitTriggers
                                                            : q == QueryTriggerInteraction::Collide;
    return Filter{mask, triggers, ignore};
}

ColliderProxy* ProxyOf(const btCollisionObject* obj) {
    // The tag must be tested before the cast, because body objects keep a BodyRecord in the same
    // user pointer.
    return obj && obj->getUserIndex() == kTagCollider ? static_cast<ColliderProxy*>(obj->getUserPointer())
                                                      : nullptr;
}

// Texture coordinate of a world point on a mesh collider's triangle.
void FillTextureCoord(const ColliderProxy& p, RaycastHit& hit) {
    // Reads hit.point and hit.triangleIndex, so callers must fill both before calling this.
    if (p.collider->Shape() != ColliderShape::Mesh || hit.triangleIndex < 0) return;
    const auto& mesh = static_cast<const MeshCollider&>(*p.collider);
    if (!mesh.HasTextureCoords()) return;
    // Three indices per triangle: triangle 4 uses entries 12 to 14.
    const size_t t = static_cast<size_t>(hit.triangleIndex) * 3;
    if (t + 2 >= p.meshIndices.size()) return;
    // The stored vertices are in the shape's space, so the world point is taken back there before
    // the weights are computed.
    const btVector3 local = p.shapePose.invXform(ToBt(hit.point));
    auto vertex = [&](int i) {
        const size_t k = static_cast<size_t>(i) * 3;
        return Vector3{p.meshVertices[k], p.meshVertices[k + 1], p.meshVertices[k + 2]};
    };
    const int i0 = p.meshIndices[t], i1 = p.meshIndices[t + 1], i2 = p.meshIndices[t + 2];
    const Vector3 bary = Barycentric(FromBt(local), vertex(i0), vertex(i1), vertex(i2));
    const auto& uv = mesh.TextureCoords();
    // The weights that place the point between the corners also blend the corners' texture
    // coordinates.
    hit.textureCoord = uv[i0] * bary.x + uv[i1] * bary.y + uv[i2] * bary.z;
    hit.hasTextureCoord = true;
}

void FillRayHit(RaycastHit& hit, ColliderProxy& p, const btCollisionWorld::LocalRayResult& r,
                bool worldNormal, const btVector3& from, const btVector3& to, float length) {
    hit.collider = p.collider;
    // Bullet reports some normals in the object's space; those are turned by its rotation, while
    // world normals are used as they are.
    btVector3 n = worldNormal ? r.m_hitNormalLocal
                              : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.length2() > 0) n.normalize();
    hit.normal = FromBt(n);
    hit.point = FromBt(from.lerp(to, r.m_hitFraction));
    // The fraction covers the whole ray: 0.25 of a length of 40 is a distance of 10.
    hit.distance = r.m_hitFraction * length;
    hit.triangleIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    // Only a mesh collider has triangles to name; for other shapes any index Bullet supplies is
    // dropped.
    if (p.collider->Shape() != ColliderShape::Mesh) hit.triangleIndex = -1;
    hit.hasTextureCoord = false;
    hit.textureCoord = Vector2{0.f};
    FillTextureCoord(p, hit);
}

// Keeps the nearest hit. Lowering m_closestHitFraction makes Bullet pass over farther hits, so the
// last one written to out is the nearest.
struct FirstRay : btCollisionWorld::RayResultCallback {
    Filter filter;
    btVector3 from, to;
    float length;
    RaycastHit* out;
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accept(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool worldNormal) override {
        ColliderProxy* p = ProxyOf(r.m_collisionObject);
        if (!p || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        // hasHit() looks at this pointer, so it must be set even when the caller wants no details.
        m_collisionObject = r.m_collisionObject;
        if (out) FillRayHit(*out, *p, r, worldNormal, from, to, length);
        return r.m_hitFraction;
    }
};

// Keeps up to `capacity` hits. It returns 1 and leaves the closest fraction alone, so Bullet goes
// on reporting hits along the full ray. The buffer stays unsorted until RaycastAll sorts it.
struct AllRays : btCollisionWorld::RayResultCallback {
    Filter filter;
    btVector3 from, to;
    float length;
    RaycastHit* hits;
    int capacity;
    int count = 0;
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accept(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool worldNormal) override {
        ColliderProxy* p = ProxyOf(r.m_collisionObject);
        if (!p || capacity <= 0) return 1.f;
        m_collisionObject = r.m_collisionObject;
        const float distance = r.m_hitFraction * length;
        // One hit per collider (a mesh reports each triangle it crosses): keep the nearest.
        for (int i = 0; i < count; ++i) {
            if (hits[i].collider != p->collider) continue;
            if (distance < hits[i].distance) FillRayHit(hits[i], *p, r, worldNormal, from, to, length);
            return 1.f;
        }
        int slot = count;
        if (count < capacity) {
            ++count;
        } else {
            // When the buffer is full, the farthest hit gives way to a nearer one: with 3 and 9
            // stored and room for two, a hit at 5 replaces 9 and one at 12 is dropped.
            slot = 0;
            for (int i = 1; i < count; ++i)
                if (hits[i].distance > hits[slot].distance) slot = i;
            if (hits[slot].distance <= distance) return 1.f;
        }
        FillRayHit(hits[slot], *p, r, worldNormal, from, to, length);
        return 1.f;
    }
};

// Keeps the nearest surface that faces the moving shape. The other surfaces leave the limit
// unchanged, so a real obstacle farther along is still found.
struct FirstSweep : btCollisionWorld::ConvexResultCallback {
    Filter filter;
    btVector3 direction;
    const btCollisionObject* hitObject = nullptr;
    btVector3 normal, point;
    int triangle = -1;
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accept(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool worldNormal) override {
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        btVector3 n = worldNormal
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.length2() > 0) n.normalize();
        // A surface the cast moves away from does not block it (touching at the start).
        if (n.dot(direction) >= 0.f) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        hitObject = r.m_hitCollisionObject;
        normal = n;
        // Used as a world point without a transform; only the normal may arrive in local space.
        point = r.m_hitPointLocal;
        triangle = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return r.m_hitFraction;
    }
};

// The deepest contact between the query object and one other collider.
struct DeepestContact : btCollisionWorld::ContactResultCallback {
    // Must be set before the test, since it decides which way the normal is turned.
    const btCollisionObject* self;
    bool found = false;
    float separation = 0.f;
    btVector3 normal{0, 0, 0}, point{0, 0, 0};
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        const float d = cp.getDistance();
        // Negative distances are penetration and the smallest is the deepest: of -0.01, -0.05 and
        // -0.02 the second is kept. Shapes that merely touch give no contact.
        if (d >= 0.f || (found && d >= separation)) return 0;
        found = true;
        separation = d;
        // The manifold normal points from its second object to its first.
        const bool selfFirst = w0->getCollisionObject() == self;
        normal = selfFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        point = cp.getPositionWorldOnB();
        return 0;
    }
};

btVector3 SafeDirection(const Vector3& direction) {
    // Unit length makes the distances of casts independent of how long the given direction is. A
    // vector too short to normalize becomes zero, which callers test with isZero().
    const float len = glm::length(direction);
    return len > 1e-8f ? ToBt(direction / len) : btVector3(0, 0, 0);
}

}  // namespace

void PhysicsWorld::Impl::Candidates(const btVector3& min, const btVector3& max) const {
    // Refills the shared list with every collider whose broadphase box meets the given box. That
    // is a superset of the real matches, in tree order, so callers must test and sort it
    // themselves.
    candidates.clear();
    struct Collect : btDbvt::ICollide {
        std::vector<ColliderProxy*>* out;
        void Process(const btDbvtNode* leaf) override {
            auto* proxy = static_cast<btDbvtProxy*>(leaf->data);
            if (ColliderProxy* p = ProxyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)))
                out->push_back(p);
        }
    } collect;
    collect.out = &candidates;
    const btDbvtVolume volume = btDbvtVolume::FromMM(min, max);
    // The broadphase keeps its proxies in two trees, and both must be searched. The reused stack
    // spares an allocation on each call.
    for (const btDbvt& set : broadphase.m_sets)
        set.collideTVNoStackAlloc(set.m_root, volume, stack, collect);
}

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                           float maxDistance, std::uint32_t layerMask,
                           QueryTriggerInteraction triggers) const {
    return FirstHit(origin, direction, maxDistance, layerMask, triggers, &hit);
}

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                           std::uint32_t layerMask, QueryTriggerInteraction triggers) const {
    return FirstHit(origin, direction, maxDistance, layerMask, triggers, nullptr);
}

bool PhysicsWorld::FirstHit(const Vector3& origin, const Vector3& direction, float maxDistance,
                            std::uint32_t layerMask, QueryTriggerInteraction triggers, RaycastHit* out) const {
    const btVector3 dir = SafeDirection(direction);
    // An infinite distance becomes kLongestCast, because an infinite end point would break the ray
    // arithmetic.
    const float length = std::min(maxDistance, kLongestCast);
    // Written as a negated comparison so that a NaN length is refused along with zero and negative
    // ones.
    if (dir.isZero() || !(length > 0.f)) return false;
    FirstRay cb;
    cb.filter = MakeFilter(*this, layerMask, triggers, nullptr);
    cb.from = ToBt(origin);
    cb.to = cb.from + dir * length;
    cb.length = length;
    cb.out = out;
    impl_->dynamics.rayTest(cb.from, cb.to, cb);
    return cb.hasHit();
}

int PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction, RaycastHit* hits, int capacity,
                             float maxDistance, std::uint32_t layerMask,
                             QueryTriggerInteraction triggers) const {
    const btVector3 dir = SafeDirection(direction);
    const float length = std::min(maxDistance, kLongestCast);
    if (!hits || capacity <= 0 || dir.isZero() || !(length > 0.f)) return 0;
    AllRays cb;
    cb.filter = MakeFilter(*this, layerMask, triggers, nullptr);
    cb.from = ToBt(origin);
    cb.to = cb.from + dir * length;
    cb.length = length;
    cb.hits = hits;
    cb.capacity = capacity;
    impl_->dynamics.rayTest(cb.from, cb.to, cb);
    // Nearest first, with equal distances settled by collider order, so the result does not depend
    // on how Bullet walked its trees.
    std::sort(hits, hits + cb.count, [](const RaycastHit& a, const RaycastHit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.collider->Order() < b.collider->Order();
    });
    return cb.count;
}

bool PhysicsWorld::Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit,
                            std::uint32_t layerMask, QueryTriggerInteraction triggers) const {
    // The segment's own length is the maximum distance, so nothing behind the end is hit. Equal
    // end points give a zero direction and therefore false.
    return Raycast(start, end - start, hit, glm::length(end - start), layerMask, triggers);
}

bool PhysicsWorld::Linecast(const Vector3& start, const Vector3& end, std::uint32_t layerMask,
                            QueryTriggerInteraction triggers) const {
    return Raycast(start, end - start, glm::length(end - start), layerMask, triggers);
}

int PhysicsWorld::OverlapSphere(const Vector3& center, float radius, Collider** results, int capacity,
                                std::uint32_t layerMask, QueryTriggerInteraction triggers, int* total) const {
    auto& im = *impl_;
    // A negative radius would pass the squared comparison as if it were positive, so it is raised
    // to zero.
    radius = std::max(radius, 0.f);
    const Filter filter = MakeFilter(*this, layerMask, triggers, nullptr);
    const btVector3 c = ToBt(center), r(radius, radius, radius);
    im.Candidates(c - r, c + r);
    // Keep the matches at the front of the scratch list.
    size_t matched = 0;
    for (size_t i = 0; i < im.candidates.size(); ++i) {
        ColliderProxy* p = im.candidates[i];
        // Writing into the list being read works because matched never runs ahead of i.
        if (filter.Accept(*p) && SphereOverlaps(*p, center, radius)) im.candidates[matched++] = p;
    }
    std::sort(im.candidates.begin(), im.candidates.begin() + static_cast<std::ptrdiff_t>(matched),
              [](const ColliderProxy* a, const ColliderProxy* b) {
                  return a->collider->Order() < b->collider->Order();
              });
    // Counts every match, not only those that fit: 7 matches with room for 4 set total to 7 and
    // return 4, the four with the lowest orders.
    if (total) *total = static_cast<int>(matched);
    const int n = results ? std::min(static_cast<int>(matched), std::max(capacity, 0)) : 0;
    for (int i = 0; i < n; ++i)
        results[i] = im.candidates[static_cast<size_t>(i)]->collider;
    return n;
}

bool PhysicsWorld::CheckSphere(const Vector3& center, float radius, std::uint32_t layerMask,
                               QueryTriggerInteraction triggers) const {
    int total = 0;
    // Without a result buffer nothing is copied, and the answer comes from total alone.
    OverlapSphere(center, radius, nullptr, 0, layerMask, triggers, &total);
    return total > 0;
}

int PhysicsWorld::OverlapCapsule(const Vector3& point1, const Vector3& point2, float radius,
                                 Collider** results, int capacity, std::uint32_t layerMask,
                                 QueryTriggerInteraction triggers, const Transform* ignoreRoot) const {
    auto& im = *impl_;
    const Filter filter = MakeFilter(*this, layerMask, triggers, ignoreRoot);
    // The box must hold both rounded ends, so the radius is added on every axis around the two
    // points.
    const Vector3 lo = glm::min(point1, point2) - Vector3{radius},
                  hi = glm::max(point1, point2) + Vector3{radius};
    im.Candidates(ToBt(lo), ToBt(hi));
    size_t matched = 0;
    for (size_t i = 0; i < im.candidates.size(); ++i) {
        ColliderProxy* p = im.candidates[i];
        // The cheap filter goes first. The overlap test may call Bullet but must not refill the
        // candidate list, which is still being read.
        if (filter.Accept(*p) && CapsuleOverlaps(im, *p, point1, point2, radius))
            im.candidates[matched++] = p;
    }
    std::sort(im.candidates.begin(), im.candidates.begin() + static_cast<std::ptrdiff_t>(matched),
              [](const ColliderProxy* a, const ColliderProxy* b) {
                  return a->collider->Order() < b->collider->Order();
              });
    const int n = results ? std::min(static_cast<int>(matched), std::max(capacity, 0)) : 0;
    for (int i = 0; i < n; ++i)
        results[i] = im.candidates[static_cast<size_t>(i)]->collider;
    return n;
}

namespace {

// Moves the shape in a straight line without turning it and reports the first surface that blocks
// it. On failure hit is left as it was.
bool Sweep(const PhysicsWorld& w, PhysicsWorld::Impl& im, const btConvexShape& shape,
           const btTransform& start, const Vector3& direction, RaycastHit& hit, float maxDistance,
           const Filter& filter) {
    const btVector3 dir = SafeDirection(direction);
    const float length = std::min(maxDistance, kLongestCast);
    if (dir.isZero() || !(length > 0.f)) return false;
    btTransform end = start;
    end.setOrigin(start.getOrigin() + dir * length);
    FirstSweep cb;
    cb.filter = filter;
    cb.direction = dir;
    im.dynamics.convexSweepTest(&shape, start, end, cb, 0.f);
    ColliderProxy* p = ProxyOf(cb.hitObject);
    // A sweep counts as a hit only when the closest fraction fell below 1, so a surface met
    // exactly at the end is not reported.
    if (!cb.hasHit() || !p) return false;
    hit.collider = p->collider;
    hit.normal = FromBt(cb.normal);
    hit.point = FromBt(cb.point);
    hit.distance = cb.m_closestHitFraction * length;
    hit.triangleIndex = p->collider->Shape() == ColliderShape::Mesh ? cb.triangle : -1;
    hit.hasTextureCoord = false;
    hit.textureCoord = Vector2{0.f};
    FillTextureCoord(*p, hit);
    (void)w;
    return true;
}

}  // namespace

bool PhysicsWorld::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                              float maxDistance, std::uint32_t layerMask, QueryTriggerInteraction triggers,
                              const Transform* ignoreRoot) const {
    // A radius of zero or less is raised to a tiny one, so that Bullet gets a shape with some
    // size.
    btSphereShape shape(std::max(radius, 1e-4f));
    btTransform start(btQuaternion::getIdentity(), ToBt(origin));
    return Sweep(*this, *impl_, shape, start, direction, hit, maxDistance,
                 MakeFilter(*this, layerMask, triggers, ignoreRoot));
}

namespace {
// A Y capsule shape and the pose that lays it between two points.
btTransform CapsulePose(const Vector3& point1, const Vector3& point2, float& halfHeight) {
    const Vector3 axis = point2 - point1;
    const float len = glm::length(axis);
    // Half the distance between the two points, without the rounded ends.
    halfHeight = len * 0.5f;
    btQuaternion rot = btQuaternion::getIdentity();
    // Points that coincide define no axis, so the pose stays unrotated and the capsule is in
    // effect a sphere.
    if (len > 1e-6f) {
        const btVector3 up(0, 1, 0), a = ToBt(axis / len);
        // Turns the Y axis onto the segment: for a segment along x the cross product is (0,0,-1)
        // and the angle 90 degrees. The clamp on the dot product keeps rounding from pushing it
        // past 1, where acos gives NaN.
        const btVector3 cross = up.cross(a);
        const float dot = up.dot(a);
        // A segment along Y has no usable cross product. Pointing up it needs no turn, and
        // pointing down it gets a half turn about x.
        if (cross.length2() > 1e-12f)
            rot = btQuaternion(cross.normalized(), std::acos(std::clamp(dot, -1.f, 1.f)));
        else if (dot < 0.f)
            rot = btQuaternion(btVector3(1, 0, 0), SIMD_PI);
    }
    return btTransform(rot, ToBt((point1 + point2) * 0.5f));
}
}  // namespace

bool PhysicsWorld::CapsuleCast(const Vector3& point1, const Vector3& point2, float radius,
                               const Vector3& direction, RaycastHit& hit, float maxDistance,
                               std::uint32_t layerMask, QueryTriggerInteraction triggers,
                               const Transform* ignoreRoot) const {
    float half;
    const btTransform start = CapsulePose(point1, point2, half);
    // Bullet measures a capsule's height between the centres of its rounded ends, so this is
    // exactly the distance from point1 to point2: points 2 apart with radius 0.5 make a capsule 3
    // long.
    btCapsuleShape shape(std::max(radius, 1e-4f), 2.f * half);
    return Sweep(*this, *impl_, shape, start, direction, hit, maxDistance,
                 MakeFilter(*this, layerMask, triggers, ignoreRoot));
}

int PhysicsWorld::CapsuleContacts(const Vector3& point1, const Vector3& point2, float radius,
                                  ContactPoint* contacts, int capacity, std::uint32_t layerMask,
                                  QueryTriggerInteraction triggers, const Transform* ignoreRoot) const {
    auto& im = *impl_;
    if (!contacts || capacity <= 0) return 0;
    const Filter filter = MakeFilter(*this, layerMask, triggers, ignoreRoot);
    float half;
    const btTransform pose = CapsulePose(point1, point2, half);
    btCapsuleShape shape(std::max(radius, 1e-4f), 2.f * half);
    // A temporary object that is never added to the world; it only gives the pair test a shape and
    // a pose.
    btCollisionObject query;
    query.setCollisionShape(&shape);
    query.setWorldTransform(pose);
    btVector3 lo, hi;
    shape.getAabb(pose, lo, hi);
    im.Candidates(lo, hi);
    // Sorted before testing because the loop stops once the buffer is full; the contacts kept are
    // then those of the lowest collider orders.
    std::sort(im.candidates.begin(), im.candidates.end(), [](const ColliderProxy* a, const ColliderProxy* b) {
        return a->collider->Order() < b->collider->Order();
    });
    int count = 0;
    for (ColliderProxy* p : im.candidates) {
        if (count >= capacity) break;
        if (!filter.Accept(*p)) continue;
        // A fresh callback for each collider, so each gives at most one contact, its deepest.
        DeepestContact cb;
        cb.self = &query;
        im.dynamics.contactPairTest(&query, &p->object, cb);
        if (!cb.found) continue;
        ContactPoint& c = contacts[count++];
        c.point = FromBt(cb.point);
        // A zero normal cannot be normalized, so up is used instead.
        c.normal = FromBt(cb.normal.length2() > 0 ? cb.normal.normalized() : btVector3(0, 1, 0));
        c.separation = cb.separation;
        // The query capsule belongs to no collider, so this side is null.
        c.thisCollider = nullptr;
        c.otherCollider = p->collider;
    }
    return count;
}

// Shared with the overlap tests of GeometryTests.cpp.
bool CapsuleOverlapsByContact(PhysicsWorld::Impl& im, ColliderProxy& p, const Vector3& point1,
                              const Vector3& point2, float radius) {
    float half;
    const btTransform pose = CapsulePose(point1, point2, half);
    btCapsuleShape shape(std::max(radius, 1e-4f), 2.f * half);
    btCollisionObject query;
    query.setCollisionShape(&shape);
    query.setWorldTransform(pose);
    DeepestContact cb;
    cb.self = &query;
    im.dynamics.contactPairTest(&query, &p.object, cb);
    // Set only by a negative distance, so a capsule that merely touches the shape does not overlap
    // it here.
    return cb.found;
}

}  // namespace engine
