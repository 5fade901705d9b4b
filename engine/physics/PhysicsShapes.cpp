// Turning collider parameters and object transforms into Bullet shapes and poses.
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine::detail {

namespace {

// Splits an object's world matrix into position, rotation and scale, and keeps a collider proxy's
// Bullet shape and pose in line with it. UpdatePose takes a new matrix, runs Decompose on it, has
// BuildShape make a shape when there is none or the scale has changed, then writes the pose to the
// collision object. Bullet transforms carry no scale, so size is baked into the shapes. The proxy
// owns the shape and the mesh arrays behind it.
float MaxOf(const Vector3& v) {
    return std::max(v.x, std::max(v.y, v.z));
}

// The capsule's world radius and half distance between cap centres for a scale.
void CapsuleDims(const CapsuleCollider& c, const Vector3& scale, float& radius, float& halfSegment) {
    int axis = std::clamp(c.Direction(), 0, 2);
    float side = 0.f;
    for (int i = 0; i < 3; ++i)
        if (i != axis) side = std::max(side, std::fabs(scale[i]));
    radius = c.Radius() * side;
    // Height counts the caps, so the radius comes off each half. Height 2, radius 0.5 and scale
    // (1, 3, 1) along y give 3 - 0.5 = 2.5; scale (3, 1, 3) gives 1 - 1.5, which is held at 0 and
    // leaves a sphere.
    halfSegment = std::max(c.Height() * std::fabs(scale[axis]) * 0.5f - radius, 0.f);
}

}  // namespace

void Decompose(const Matrix4& m, Vector3& position, Quaternion& rotation, Vector3& scale) {
    position = Vector3(m[3]);
    Vector3 x(m[0]), y(m[1]), z(m[2]);
    scale = {glm::length(x), glm::length(y), glm::length(z)};
    // A quaternion cannot hold a reflection, so a mirrored matrix gets its minus sign on x,
    // whichever axis was flipped. Scale (1, -2, 1) comes back as (-1, 2, 1) with a half turn about
    // z.
    if (glm::dot(glm::cross(x, y), z) < 0.f) scale.x = -scale.x;
    // An axis scaled to zero has no direction left, so a unit axis stands in and the division by
    // zero is avoided.
    glm::mat3 r(scale.x != 0.f ? x / scale.x : Vector3{1, 0, 0},
                scale.y != 0.f ? y / scale.y : Vector3{0, 1, 0},
                scale.z != 0.f ? z / scale.z : Vector3{0, 0, 1});
    rotation = glm::normalize(glm::quat_cast(r));
}

void BuildShape(ColliderProxy& proxy, const Vector3& scale) {
    Collider& c = *proxy.collider;
    // Kept with its sign, because UpdatePose compares it with the next scale to decide on a
    // rebuild.
    proxy.scale = scale;
    const Vector3 absScale = glm::abs(scale);
    std::unique_ptr<btCollisionShape> shape;
    switch (c.Shape()) {
        case ColliderShape::Box: {
            auto& box = static_cast<BoxCollider&>(c);
            // The floor keeps a box that is flat or scaled to zero from losing its thickness.
            Vector3 half = glm::max(box.Size() * absScale * 0.5f, Vector3{1e-4f});
            proxy.halfExtents = half;
            auto s = std::make_unique<btBoxShape>(ToBt(half));
            // Margins would round the corners of small boxes; keep them tiny.
            s->setMargin(std::min(0.01f, std::min(half.x, std::min(half.y, half.z)) * 0.5f));
            shape = std::move(s);
            break;
        }
        case ColliderShape::Sphere: {
            auto& sphere = static_cast<SphereCollider&>(c);
            // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 2, 3)
            // becomes 1.5.
            proxy.radius = std::max(sphere.Radius() * MaxOf(absScale), 1e-4f);
            shape = std::make_unique<btSphereShape>(proxy.radius);
            break;
        }
        case ColliderShape::Capsule: {
            auto& capsule = static_cast<CapsuleCollider&>(c);
            float radius, half;
            CapsuleDims(capsule, scale, radius, half);
            radius = std::max(radius, 1e-4f);
            proxy.radius = radius;
            switch (std::clamp(capsule.Direction(), 0, 2)) {
                case 0:
                    // Bullet's capsule height is the distance between the cap centres, not the
                    // full length, hence twice the half segment.
                    shape = std::make_unique<btCapsuleShapeX>(radius, 2.f * half);
                    break;
                case 2:
                    shape = std::make_unique<btCapsuleShapeZ>(radius, 2.f * half);
                    break;
                default:
                    shape = std::make_unique<btCapsuleShape>(radius, 2.f * half);
                    break;
            }
            break;
        }
        case ColliderShape::Mesh: {
            auto& mesh = static_cast<MeshCollider&>(c);
            const auto& v = mesh.Vertices();
            const auto& idx = mesh.Indices();
            // Scaled positions are stored flat, three numbers to a vertex, so vertex 2 fills slots
            // 6 to 8.
            proxy.meshVertices.resize(v.size() * 3);
            for (size_t i = 0; i < v.size(); ++i) {
                proxy.meshVertices[i * 3 + 0] = v[i].x * scale.x;
                proxy.meshVertices[i * 3 + 1] = v[i].y * scale.y;
                proxy.meshVertices[i * 3 + 2] = v[i].z * scale.z;
            }
            proxy.meshIndices = idx;
            proxy.meshInterface.reset();
            if (idx.empty()) {
                // An empty shape rather than null, so UpdatePose does not find the shape missing
                // and rebuild it at each call.
                shape = std::make_unique<btEmptyShape>();
                break;
            }
            btIndexedMesh part;
            part.m_numTriangles = static_cast<int>(idx.size() / 3);
            // Bullet keeps these raw pointers instead of copying, so both proxy arrays must stay
            // unresized while the shape is in use.
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(proxy.meshIndices.data());
            part.m_triangleIndexStride = 3 * sizeof(int);
            part.m_numVertices = static_cast<int>(v.size());
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(proxy.meshVertices.data());
            part.m_vertexStride = 3 * sizeof(btScalar);
            part.m_indexType = PHY_INTEGER;
            part.m_vertexType = PHY_FLOAT;
            proxy.meshInterface = std::make_unique<btTriangleIndexVertexArray>();
            proxy.meshInterface->addIndexedMesh(part, PHY_INTEGER);
            shape = std::make_unique<btBvhTriangleMeshShape>(proxy.meshInterface.get(), true, true);
            break;
        }
    }
    // This frees the previous shape, so a body whose compound holds it as a child must be rebuilt
    // afterwards.
    proxy.shape = std::move(shape);
    proxy.object.setCollisionShape(proxy.shape.get());
}

// Returns true when the shape was replaced, which tells SyncProxy to drop cached pairs and rebuild
// the owning body.
bool UpdatePose(ColliderProxy& proxy, const Matrix4& matrix) {
    Vector3 position, scale;
    Quaternion rotation;
    Decompose(matrix, position, rotation, scale);
    Collider& c = *proxy.collider;
    proxy.lastMatrix = matrix;
    proxy.hasPose = true;
    bool rebuilt = false;
    // The tolerance absorbs rounding in the column lengths as an object turns. The comparison is
    // with the scale the shape was built at, so slow drift still adds up to a rebuild.
    if (!proxy.shape || glm::any(glm::greaterThan(glm::abs(scale - proxy.scale), Vector3{1e-5f}))) {
        BuildShape(proxy, scale);
        rebuilt = true;
    }
    proxy.objectPose = btTransform(ToBt(rotation), ToBt(position));
    // Mesh vertices are already in object space and need no offset. Elsewhere the centre is
    // scaled, then rotated: (0, 1, 0) at scale 2, turned 90 degrees about z, lands at (-2, 0, 0)
    // from the object.
    Vector3 offset = c.Shape() == ColliderShape::Mesh ? Vector3{0.f} : c.Center() * scale;
    Vector3 centre = position + rotation * offset;
    proxy.shapePose = btTransform(ToBt(rotation), ToBt(centre));
    proxy.object.setWorldTransform(proxy.shapePose);
    proxy.object.setInterpolationWorldTransform(proxy.shapePose);
    if (c.Shape() == ColliderShape::Capsule) {
        auto& capsule = static_cast<CapsuleCollider&>(c);
        float radius, half;
        CapsuleDims(capsule, scale, radius, half);
        Vector3 axis{0.f};
        axis[std::clamp(capsule.Direction(), 0, 2)] = 1.f;
        // Reaches from the middle to a cap centre, without the radius, so segmentA and segmentB
        // are the cap centres and not the capsule's tips.
        Vector3 d = rotation * axis * half;
        proxy.segmentA = centre - d;
        proxy.segmentB = centre + d;
    }
    return rebuilt;
}

}  // namespace engine::detail
