/*
 * Holds a renderer's materials and mesh and gives the bounds that culling uses. Slots start out
 * with shared materials; asking for Materials or GetMaterial swaps in private copies, and
 * instances_ remembers by address which ones are already private. Enabling and disabling adds the
 * renderer to the world's list and takes it out.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/render/RenderWorld.h"

namespace engine {

void Renderer::SetSharedMaterials(std::vector<MaterialPtr> materials) {
    _materials = std::move(materials);
}

void Renderer::SetSharedMaterial(MaterialPtr material) {
    if (_materials.empty()) _materials.resize(1);
    _materials[0] = std::move(material);
}

bool Renderer::IsInstance(size_t slot) const {
    if (slot >= _materials.size() || !_materials[slot]) return false;
    const Material* m = _materials[slot].get();
    return std::any_of(instances_.begin(), instances_.end(), [m](const Material* p) { return p == m; });
}

const std::vector<MaterialPtr>& Renderer::Materials() {
    // Forget instances that no slot holds any more, so a freed address never passes for one.
    std::erase_if(instances_, [this](const Material* p) {
        return std::none_of(_materials.begin(), _materials.end(),
                            [p](const MaterialPtr& m) { return m.get() == p; });
    });
    for (size_t i = 0; i < _materials.size(); ++i) {
        // A private copy is kept, so repeated calls return the same objects. Two slots sharing one
        // material get a copy each.
        if (!_materials[i] || IsInstance(i)) continue;
        auto copy = std::make_shared<Material>(*_materials[i]);
        copy->SetName(_materials[i]->Name() + " (Instance)");
        _materials[i] = copy;
        instances_.push_back(copy.get());
    }
    return _materials;
}

MaterialPtr Renderer::GetMaterial() {
    if (_materials.empty()) return nullptr;
    return Materials()[0];
}

void Renderer::SetMaterials(std::vector<MaterialPtr> materials) {
    _materials = std::move(materials);
    // The given materials count as this renderer's own from here on, so Materials will not copy
    // them.
    instances_.clear();
    for (auto& m : _materials)
        if (m) instances_.push_back(m.get());
}

void Renderer::SetMaterial(MaterialPtr material) {
    if (_materials.empty()) _materials.resize(1);
    // Done while the slot still holds the old material, since its address is the key to remove.
    std::erase(instances_, _materials[0].get());
    _materials[0] = std::move(material);
    if (_materials[0]) instances_.push_back(_materials[0].get());
}

Vector3 Renderer::BoundsCenter() const {
    return GetTransform().Position();
}

float Renderer::BoundsRadius() const {
    Vector3 s = glm::abs(GetTransform().LossyScale());
    // Half the largest side of a scaled unit cube: scale (2, 1, -4) gives 2.
    return 0.5f * std::max({s.x, s.y, s.z});
}

void Renderer::OnEnable() {
    RenderWorld::AddTo<Renderer>(RenderWorld::Of(GetWorld()).renderers, this);
}

void Renderer::OnDisable() {
    RenderWorld::RemoveFrom<Renderer>(RenderWorld::Of(GetWorld()).renderers, this);
}

void MeshRenderer::SetMesh(std::string name) {
    _mesh = std::move(name);
}

MeshPtr MeshRenderer::DrawMesh() const {
    // The mesh is looked up again only when the name has changed since the last lookup.
    if (!mesh_ || builtFor_ != _mesh) {
        mesh_ = RenderWorld::Of(GetWorld()).meshes.Get(_mesh);
        if (!mesh_) {
            GetWorld().Logger().Warningf("{}: no mesh named '{}'; drawing a box", GetGameObject().Name(),
                                         _mesh);
            mesh_ = RenderWorld::Of(GetWorld()).meshes.Get("Box");
        }
        // Also set after falling back to the box, so a missing name is warned about once and not
        // on each draw.
        builtFor_ = _mesh;
    }
    return mesh_;
}

Vector3 MeshRenderer::BoundsCenter() const {
    MeshPtr m = DrawMesh();
    return GetTransform().TransformPoint(m ? m->boundsCenter : Vector3{0.f});
}

float MeshRenderer::BoundsRadius() const {
    MeshPtr m = DrawMesh();
    Vector3 e = m ? m->boundsExtents : Vector3{0.5f};
    // The half diagonal of the scaled box, which encloses it at any rotation: extents (1, 2, 2) at
    // scale 1 give 3.
    return glm::length(e * glm::abs(GetTransform().LossyScale()));
}

void RegisterRendererTypes(TypeRegistry& types) {
    types.Register<Renderer>("Renderer")
        .Field("_materials", &Renderer::_materials)
        .Field("_detail", &Renderer::_detail);
    types.Register<MeshRenderer, Renderer>("MeshRenderer").Field("_mesh", &MeshRenderer::_mesh);
}

}  // namespace engine
