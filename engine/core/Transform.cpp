/*
 * Turns local position, rotation and scale into world values and back, and edits the parent/child
 * links behind them. Writes change local fields and then call Moved, which marks the subtree
 * stale; reads of a parented object call Refresh and recompute just the value asked for, with one
 * bit in cached_ per value. Roots return their local position, rotation and scale directly.
 * SetParent ties the parts together: it reads the world pose, relinks the object, then writes the
 * pose back through the world setters.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace engine {

// Every world value below is computed exactly as a walk up the parents would compute it (the same
// operations in the same order), so a cached value is the very number an uncached read gave:
// simulations replay the same with or without the cache.
void Transform::Moved() {
    // The count therefore rises once per change from current to stale: several moves with no
    // Refresh between them add 1, not several.
    if (stale_) return;
    stale_ = true;
    cached_ = 0;
    ++moves_;
    for (Transform* c : children_) c->Moved();
}

void Transform::Refresh() const {
    if (!stale_) return;
    // Parents go first so that a current object never has a stale ancestor; the early return in
    // Moved depends on this.
    if (parent_) parent_->Refresh();
    stale_ = false;
}

Vector3 Transform::Position() const {
    if (!parent_) return localPosition_;
    Refresh();
    if (!(cached_ & kPosition)) {
        worldPosition_ = parent_->TransformPoint(localPosition_);
        cached_ |= kPosition;
    }
    return worldPosition_;
}

void Transform::SetPosition(const Vector3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Moved();
}

Quaternion Transform::Rotation() const {
    if (!parent_) return localRotation_;
    Refresh();
    if (!(cached_ & kRotation)) {
        Quaternion q = localRotation_;
        // Builds A * (B * C) from the bottom up. Using the parent's cached rotation would give (A
        // * B) * C, which can round differently.
        for (const Transform* t = parent_; t; t = t->parent_) q = t->localRotation_ * q;
        worldRotation_ = q;
        cached_ |= kRotation;
    }
    return worldRotation_;
}

void Transform::SetRotation(const Quaternion& q) {
    Quaternion n = glm::normalize(q);
    // Removes the parent's world rotation from the left, since world = parent * local.
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->Rotation()) * n) : n;
    Moved();
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

Vector3 Transform::LossyScale() const {
    if (!parent_) return localScale_;
    Refresh();
    if (!(cached_ & kScale)) {
        Vector3 s = localScale_;
        for (const Transform* t = parent_; t; t = t->parent_) s *= t->localScale_;
        worldScale_ = s;
        cached_ |= kScale;
    }
    return worldScale_;
}

Matrix4 Transform::LocalToWorldMatrix() const {
    Refresh();
    if (!(cached_ & kMatrix)) {
        // Applied right to left: scale, then rotation, then translation, the same order as
        // TransformPoint.
        Matrix4 local = glm::translate(Matrix4(1.f), localPosition_) * glm::mat4_cast(localRotation_) *
                        glm::scale(Matrix4(1.f), localScale_);
        worldMatrix_ = parent_ ? parent_->LocalToWorldMatrix() * local : local;
        cached_ |= kMatrix;
    }
    return worldMatrix_;
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    Vector3 p = localRotation_ * (local * localScale_) + localPosition_;
    return parent_ ? parent_->TransformPoint(p) : p;
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    // Ancestors are undone first, then this object's translation, rotation and scale. With
    // position x 5, scale 2 and no rotation, local 1 maps to 7, and 7 maps back to (7 - 5) / 2 =
    // 1. An axis with scale 0 yields 0.
    Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    Vector3 unrotated = glm::inverse(localRotation_) * (p - localPosition_);
    auto safeDiv = [](float a, float b) { return b == 0.f ? 0.f : a / b; };
    return {safeDiv(unrotated.x, localScale_.x), safeDiv(unrotated.y, localScale_.y),
            safeDiv(unrotated.z, localScale_.z)};
}

void Transform::LookAt(const Vector3& worldTarget, const Vector3& worldUp) {
    Vector3 dir = worldTarget - Position();
    // A target closer than about 1e-6 gives no usable direction, so the rotation stays as it is.
    if (glm::dot(dir, dir) < 1e-12f) return;
    SetRotation(LookRotation(dir, worldUp));
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

// An empty path returns this object. Among siblings with equal names only the first is followed,
// with no return to a later one if the rest of the path fails.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : t->children_) {
            if (c->GetGameObject().Name() == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        t = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    // Starts at this object, so it counts as its own child; SetParent relies on that to refuse an
    // object as its own parent.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

size_t Transform::GetSiblingIndex() const {
    const auto* list = parent_ ? &parent_->children_ : nullptr;
    if (list) return static_cast<size_t>(std::find(list->begin(), list->end(), this) - list->begin());
    Scene* scene = owner_->GetScene();
    if (!scene) return 0;
    const auto& roots = scene->RootObjects();
    return static_cast<size_t>(std::find(roots.begin(), roots.end(), owner_) - roots.begin());
}

void Transform::SetSiblingIndex(size_t index) {
    if (parent_) {
        auto& list = parent_->children_;
        std::erase(list, this);
        // The index is clamped after the removal: moving A to 9 in [A, B, C] leaves [B, C], clamps
        // to 2 and gives [B, C, A].
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size())), this);
        return;
    }
    if (Scene* scene = owner_->GetScene()) {
        auto& roots = scene->roots_;
        std::erase(roots, owner_);
        roots.insert(roots.begin() + static_cast<std::ptrdiff_t>(std::min(index, roots.size())), owner_);
    }
}

void Transform::SetAsLastSibling() { SetSiblingIndex(static_cast<size_t>(-1)); }

void Transform::DetachChildren() {
    // SetParent erases from children_, so the loop needs a copy.
    auto copy = children_;
    for (Transform* c : copy) c->SetParent(nullptr, true);
}

bool Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return true;
    if (parent && parent->IsChildOf(*this)) return false;  // would make a cycle
    // The world pose must be read before parent_ changes, while the old chain still defines it.
    Vector3 pos = Position();
    Quaternion rot = Rotation();
    Vector3 scale = LossyScale();

    Scene* oldScene = owner_->GetScene();
    if (parent_) {
        std::erase(parent_->children_, this);
    } else if (oldScene) {
        std::erase(oldScene->roots_, owner_);
    }
    parent_ = parent;
    Moved();
    if (parent_) {
        parent_->children_.push_back(this);
        Scene* newScene = parent_->GetGameObject().GetScene();
        if (newScene && newScene != oldScene) owner_->GetWorld().Scenes().MoveObjectTree(*owner_, *newScene, false);
    } else if (oldScene) {
        oldScene->roots_.push_back(owner_);
    }

    if (worldPositionStays) {
        SetPosition(pos);
        SetRotation(rot);
        Vector3 parentScale = parent_ ? parent_->LossyScale() : Vector3{1.f};
        // World scale 6 under a parent scale of 2 becomes local 3; under a parent scale of 0 the
        // world value is kept as the local one.
        auto safeDiv = [](float a, float b) { return b == 0.f ? a : a / b; };
        localScale_ = {safeDiv(scale.x, parentScale.x), safeDiv(scale.y, parentScale.y),
                       safeDiv(scale.z, parentScale.z)};
        Moved();
    }
    // A root has no parent to switch it off, so true is passed for it.
    owner_->RefreshActive(parent_ ? parent_->GetGameObject().ActiveInHierarchy() : true);
    return true;
}

}  // namespace engine
