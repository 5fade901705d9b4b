// Collision shapes on scene objects: box, sphere, capsule and triangle mesh. A collider follows
// its object's transform, honours the object's layer, and takes part in the world's physics
// while it is enabled on an active object. Trigger colliders report enter/exit instead of
// blocking (see PhysicsWorld.h for the contact rule).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;
class Transform;
class TypeRegistry;
void RegisterPhysicsTypes(TypeRegistry& types);

namespace detail {
struct ColliderProxy;  // the physics world's record of a collider (defined by engine_physics)
}

enum class ColliderShape : std::uint8_t { Box, Sphere, Capsule, Mesh };

class Collider : public Component {
public:
    ~Collider() override;

    virtual ColliderShape Shape() const = 0;

    // Centre of the shape in the object's local space (scaled by the object's scale).
    const Vector3& Center() const { return center_; }
    void SetCenter(const Vector3& center);
    bool IsTrigger() const { return isTrigger_; }
    void SetTrigger(bool trigger);

    // The rigidbody on this object or the nearest parent, or null for a static collider. The
    // physics world attaches a collider when it or the body is enabled; moving a collider under
    // or out of a body's hierarchy takes effect when the collider is next enabled.
    Rigidbody* AttachedRigidbody() const;
    // A collider of a character moved by code (the locomotion kit's capsule): it starts trigger
    // contacts like a rigidbody does and is left out of the static level geometry.
    bool IsMovingBody() const { return movingBody_; }
    void SetMovingBody(bool moving);
    // True when trigger contacts may start from this collider (a rigidbody or a moving body).
    bool HasBody() const;

    // The object's root transform (the top of its hierarchy).
    Transform& Root() const;
    // The world-space box around the shape as it stands now.
    void GetBounds(Vector3& min, Vector3& max) const;

    // Registration order in the world; the deterministic key of trigger call order.
    std::uint64_t Order() const { return order_; }
    // Set by engine_physics only.
    detail::ColliderProxy* Proxy() const { return proxy_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    // Tells the physics world the shape's parameters changed (it rebuilds the shape).
    void ShapeChanged();

    Vector3 center_{0.f};
    bool isTrigger_ = false;

private:
    friend void RegisterPhysicsTypes(TypeRegistry& types);
    friend class PhysicsWorld;
    detail::ColliderProxy* proxy_ = nullptr;
    PhysicsWorld* physics_ = nullptr;
    std::uint64_t order_ = 0;
    bool movingBody_ = false;
};

// A box of `size` (full edge lengths, local units) around `center`.
class BoxCollider final : public Collider {
public:
    ColliderShape Shape() const override { return ColliderShape::Box; }
    const Vector3& Size() const { return size_; }
    void SetSize(const Vector3& size);

private:
    friend void RegisterPhysicsTypes(TypeRegistry& types);
    Vector3 size_{1.f};
};

// A sphere of `radius` around `center`; the largest axis of the object's scale scales it.
class SphereCollider final : public Collider {
public:
    ColliderShape Shape() const override { return ColliderShape::Sphere; }
    float Radius() const { return radius_; }
    void SetRadius(float radius);

private:
    friend void RegisterPhysicsTypes(TypeRegistry& types);
    float radius_ = 0.5f;
};

// A capsule along local axis `direction` (0 x, 1 y, 2 z): `height` is the full length, caps
// included (never less than twice the radius).
class CapsuleCollider final : public Collider {
public:
    ColliderShape Shape() const override { return ColliderShape::Capsule; }
    float Radius() const { return radius_; }
    void SetRadius(float radius);
    float Height() const { return height_; }
    void SetHeight(float height);
    int Direction() const { return direction_; }
    void SetDirection(int axis);
    // World-space centres of the two cap spheres and the world radius.
    void GetWorldSegment(Vector3& point1, Vector3& point2, float& radius) const;

private:
    friend void RegisterPhysicsTypes(TypeRegistry& types);
    float radius_ = 0.5f;
    float height_ = 2.f;
    int direction_ = 1;
};

// Triangles given by code in the object's local space (scaled by the object's scale; `center`
// is not used). Texture coordinates, when given, are one per vertex and let ray hits report
// where on the surface they landed. A mesh collider on a non-kinematic rigidbody does not take
// part in that body's simulation.
class MeshCollider final : public Collider {
public:
    ColliderShape Shape() const override { return ColliderShape::Mesh; }
    // Replaces the triangles. `indices` holds three vertex indices per triangle; triangles with
    // an index out of range are dropped. `uvs` is empty or one per vertex.
    void SetMesh(std::vector<Vector3> vertices, std::vector<int> indices, std::vector<Vector2> uvs = {});
    const std::vector<Vector3>& Vertices() const { return vertices_; }
    const std::vector<int>& Indices() const { return indices_; }
    const std::vector<Vector2>& TextureCoords() const { return uvs_; }
    bool HasTextureCoords() const { return !uvs_.empty() && uvs_.size() == vertices_.size(); }

private:
    std::vector<Vector3> vertices_;
    std::vector<int> indices_;
    std::vector<Vector2> uvs_;
};

}  // namespace engine
