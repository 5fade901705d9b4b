// Position, rotation and scale of a scene object, local to its parent, and the parent/child
// hierarchy. World values are derived from the chain of parents when first asked for and kept
// until this object or one above it moves: a host steps hundreds of colliders and bones a frame
// and reads their world poses far more often than they change.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;

class Transform final : public Object {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}

    GameObject& GetGameObject() const { return *owner_; }

    const Vector3& LocalPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& p) {
        localPosition_ = p;
        Moved();
    }
    const Quaternion& LocalRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& q) {
        localRotation_ = glm::normalize(q);
        Moved();
    }
    const Vector3& LocalScale() const { return localScale_; }
    void SetLocalScale(const Vector3& s) {
        localScale_ = s;
        Moved();
    }
    Vector3 LocalEulerAngles() const { return ToEuler(localRotation_); }
    void SetLocalEulerAngles(const Vector3& degrees) {
        localRotation_ = Euler(degrees);
        Moved();
    }

    Vector3 Position() const;
    void SetPosition(const Vector3& p);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& q);
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    Vector3 EulerAngles() const { return ToEuler(Rotation()); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(Euler(degrees)); }
    // Product of the scales up the chain (ignores skew, like every game engine does).
    Vector3 LossyScale() const;

    Vector3 Forward() const { return Rotation() * engine::Forward(); }
    Vector3 Right() const { return Rotation() * engine::Right(); }
    Vector3 Up() const { return Rotation() * engine::Up(); }
    void SetForward(const Vector3& f) { SetRotation(LookRotation(f)); }

    Matrix4 LocalToWorldMatrix() const;
    Matrix4 WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }
    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const { return Rotation() * local; }
    Vector3 InverseTransformDirection(const Vector3& world) const { return glm::inverse(Rotation()) * world; }

    void Translate(const Vector3& worldDelta) { SetPosition(Position() + worldDelta); }
    // Rotates by Euler degrees about the local axes.
    void Rotate(const Vector3& degrees) { SetLocalRotation(localRotation_ * Euler(degrees)); }

    // Grows whenever this object's world pose may have changed (it or a parent moved, or it got
    // another parent): whoever mirrors the pose elsewhere (the physics) compares it with the
    // count it last saw instead of comparing whole matrices.
    std::uint64_t MoveCount() const { return moves_; }
    void LookAt(const Vector3& worldTarget, const Vector3& worldUp = engine::Up());
    void LookAt(const Transform& target, const Vector3& worldUp = engine::Up()) {
        LookAt(target.Position(), worldUp);
    }

    // Hierarchy. SetParent keeps the world pose when worldPositionStays is true. A parent in
    // another scene moves this object (and its children) into that scene. Cycles are refused.
    Transform* Parent() const { return parent_; }
    bool SetParent(Transform* parent, bool worldPositionStays = true);
    Transform& Root();
    size_t ChildCount() const { return children_.size(); }
    Transform* GetChild(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
    const std::vector<Transform*>& Children() const { return children_; }
    // Finds a descendant by a path of names separated by '/'.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& ancestor) const;
    size_t GetSiblingIndex() const;
    void SetSiblingIndex(size_t index);
    void SetAsLastSibling();
    void DetachChildren();

private:
    friend class GameObject;
    friend class World;
    // Forgets the world values of this object and everything below it. Stops at an object that
    // is already stale: everything below a stale object is stale too, because an object's world
    // values are only ever computed after its parent's are current.
    void Moved();
    // Makes this object's (and so every parent's) world values current again; they are then
    // computed one by one as they are asked for.
    void Refresh() const;

    enum Cached : std::uint8_t { kMatrix = 1, kPosition = 2, kRotation = 4, kScale = 8 };
    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_{0.f};
    Quaternion localRotation_{1.f, 0.f, 0.f, 0.f};
    Vector3 localScale_{1.f};
    std::uint64_t moves_ = 0;
    mutable bool stale_ = true;
    mutable std::uint8_t cached_ = 0;  // which of the values below are current (kMatrix ...)
    mutable Matrix4 worldMatrix_{1.f};
    mutable Vector3 worldPosition_{0.f};
    mutable Quaternion worldRotation_{1.f, 0.f, 0.f, 0.f};
    mutable Vector3 worldScale_{1.f};
};

}  // namespace engine
