// Collider components: their parameters and how they join and leave the world's physics.
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

// The derived collider is already destroyed here, so RemoveCollider must not call the pure virtual
// Shape() on this path.
Collider::~Collider() {
    if (physics_ && proxy_) physics_->RemoveCollider(*this);
}

void Collider::OnEnable() {
    PhysicsWorld& physics = InstallPhysics(GetWorld());
    // 0 means not numbered yet. The number is kept when the collider is disabled and enabled
    // again, so its place in the trigger call order stays the same.
    if (order_ == 0) order_ = GetWorld().NextId();
    physics.AddCollider(*this);
}

void Collider::OnDisable() {
    if (physics_) physics_->RemoveCollider(*this);
}

void Collider::OnDestroy() {
    if (physics_) physics_->RemoveCollider(*this);
}

// Without a proxy there is no shape to rebuild, and the setters have simply stored their value.
void Collider::ShapeChanged() {
    if (physics_ && proxy_) physics_->ColliderChanged(*this);
}

void Collider::SetCenter(const Vector3& center) {
    center_ = center;
    ShapeChanged();
}

void Collider::SetTrigger(bool trigger) {
    if (trigger == isTrigger_) return;
    isTrigger_ = trigger;
    ShapeChanged();
}

void Collider::SetMovingBody(bool moving) {
    if (moving == movingBody_) return;
    movingBody_ = moving;
    ShapeChanged();
}

Rigidbody* Collider::AttachedRigidbody() const {
    Rigidbody* body = GetGameObject().GetComponentInParent<Rigidbody>();
    // Only the body the search returned is tested. If it is disabled the result is null, without
    // looking further up the hierarchy.
    return body && body->IsActiveAndEnabled() ? body : nullptr;
}

bool Collider::HasBody() const {
    if (movingBody_) return true;
    Rigidbody* body = AttachedRigidbody();
    return body && body->DetectCollisions();
}

Transform& Collider::Root() const {
    return GetTransform().Root();
}

// Uses the pose stored in the proxy. Without a shape the box shrinks to a single point, the
// transformed centre.
void Collider::GetBounds(Vector3& min, Vector3& max) const {
    if (proxy_ && proxy_->shape) {
        btVector3 lo, hi;
        proxy_->shape->getAabb(proxy_->shapePose, lo, hi);
        min = detail::FromBt(lo);
        max = detail::FromBt(hi);
        return;
    }
    min = max = GetTransform().TransformPoint(center_);
}

void BoxCollider::SetSize(const Vector3& size) {
    // Negative edges become 0 one by one: (-1, 2, 3) is stored as (0, 2, 3).
    size_ = glm::max(size, Vector3{0.f});
    ShapeChanged();
}

void SphereCollider::SetRadius(float radius) {
    radius_ = std::max(radius, 0.f);
    ShapeChanged();
}

void CapsuleCollider::SetRadius(float radius) {
    radius_ = std::max(radius, 0.f);
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    height_ = std::max(height, 0.f);
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    direction_ = std::clamp(axis, 0, 2);
    ShapeChanged();
}

void CapsuleCollider::GetWorldSegment(Vector3& point1, Vector3& point2, float& radius) const {
    if (const detail::ColliderProxy* p = Proxy(); p && p->shape) {
        point1 = p->segmentA;
        point2 = p->segmentB;
        radius = p->radius;
        return;
    }
    // Not in the world yet: work it out from the transform.
    const Transform& t = GetTransform();
    // Absolute values, so a mirrored object does not get a negative radius or length.
    Vector3 scale = glm::abs(t.LossyScale());
    int axis = std::clamp(direction_, 0, 2);
    float side = 0.f;
    for (int i = 0; i < 3; ++i)
        if (i != axis) side = std::max(side, scale[i]);
    radius = radius_ * side;
    // Half the distance between the cap centres. With radius 0.5, height 2, axis y and scale (1,
    // 2, 3), the widest side scale is 3, the radius 1.5 and half is 2 * 2 * 0.5 - 1.5 = 0.5. A
    // capsule shorter than its two caps gives 0, so both points fall on the centre.
    float half = std::max(height_ * scale[axis] * 0.5f - radius, 0.f);
    Vector3 dir{0.f};
    dir[axis] = 1.f;
    Vector3 c = t.TransformPoint(center_);
    // Only the rotation is applied, since the scale is already in `half`.
    Vector3 d = t.Rotation() * dir * half;
    point1 = c - d;
    point2 = c + d;
}

void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> indices,
                           std::vector<Vector2> uvs) {
    vertices_ = std::move(vertices);
    uvs_ = std::move(uvs);
    indices_.clear();
    const int n = static_cast<int>(vertices_.size());
    // Leftover indices that do not fill a triangle are ignored: 7 indices give two triangles. The
    // range check keeps each stored index valid for vertices_, so with no vertices no triangle is
    // stored.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        int a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        indices_.push_back(a);
        indices_.push_back(b);
        indices_.push_back(c);
    }
    // A list of the wrong length cannot be matched to the vertices, so it is dropped whole and the
    // mesh counts as having no texture coordinates.
    if (!uvs_.empty() && uvs_.size() != vertices_.size()) uvs_.clear();
    ShapeChanged();
}

}  // namespace engine
