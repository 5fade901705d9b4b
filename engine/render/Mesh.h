// Meshes built in code from primitives: box, sphere, capsule, cylinder, cone, plane, quad, disc
// and the hats a character can wear. A mesh may have several submeshes, one per material slot.
// Sizes follow the usual engine conventions: Box 1x1x1, Sphere diameter 1, Capsule and Cylinder
// 2 high and 1 wide, Plane 10x10 facing +Y, Quad 1x1 facing -Z; hats sit on y = 0.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct MeshVertex {
    Vector3 position;
    Vector3 normal;
    Vector2 uv;
};

struct SubMesh {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

struct Mesh {
    std::string name;
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<SubMesh> submeshes;
    Vector3 boundsCenter{0.f};
    Vector3 boundsExtents{0.f};
    std::uint64_t id = 0;  // unique per built mesh, the backend's cache key

    void ComputeBounds();
};

using MeshPtr = std::shared_ptr<const Mesh>;

// Builds a mesh by name: "Box", "Sphere", "Capsule", "Cylinder", "Cone", "Plane", "Quad", "Disc",
// and hats: "TopHat", "Cap", "Crown", "Beanie", "Horns", "PartyHat", "Halo", "Antenna".
// Null for an unknown name.
MeshPtr BuildPrimitiveMesh(std::string_view name);
// Names BuildPrimitiveMesh knows, hats last.
const std::vector<std::string>& PrimitiveMeshNames();
// The hat meshes in the order the store numbers them (hat n is entry n - 1).
const std::vector<std::string>& HatMeshNames();

// A world's meshes, each built once.
class MeshLibrary {
public:
    MeshPtr Get(std::string_view name);
    void Add(std::string name, MeshPtr mesh) { meshes_[std::move(name)] = std::move(mesh); }

private:
    std::map<std::string, MeshPtr, std::less<>> meshes_;
};

}  // namespace engine
