// Components that put something on screen. A Renderer has material slots: shared materials
// (the library's, seen by every renderer that uses them) or its own instances, made on first
// access to Materials() so that one crewmate's colour does not paint the others.
// MeshRenderer draws a primitive mesh ("_mesh") with its slots ("_materials").
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class TypeRegistry;

class Renderer : public Component {
public:
    // Shared materials, one per slot.
    const std::vector<MaterialPtr>& SharedMaterials() const { return _materials; }
    void SetSharedMaterials(std::vector<MaterialPtr> materials);
    // Slot 0 (null when the renderer has no slot).
    MaterialPtr SharedMaterial() const { return _materials.empty() ? nullptr : _materials[0]; }
    void SetSharedMaterial(MaterialPtr material);

    // The renderer's own instances, one per slot: each slot that still holds a shared material
    // is replaced by a copy named "<name> (Instance)". Later calls return the same instances.
    const std::vector<MaterialPtr>& Materials();
    // Instance of slot 0 (null when the renderer has no slot).
    MaterialPtr GetMaterial();
    // Replaces the slots with these as instances (they are not copied again).
    void SetMaterials(std::vector<MaterialPtr> materials);
    void SetMaterial(MaterialPtr material);
    // True when the slot holds this renderer's own instance.
    bool IsInstance(size_t slot) const;

    // A disabled renderer (Component::SetEnabled(false)) is not drawn; its object stays active.

    // World-space bounding sphere of what it draws.
    virtual Vector3 BoundsCenter() const;
    virtual float BoundsRadius() const;
    virtual MeshPtr DrawMesh() const { return nullptr; }

    void OnEnable() override;
    void OnDisable() override;

    std::vector<MaterialPtr> _materials;
    // A decorative touch (a trim, a guide line, a window's frame, a landmark's small parts): left
    // out at the low setting, where every draw counts on a software renderer. What a player needs
    // to read the station (floors, walls, furniture, stations, characters) never carries it.
    bool _detail = false;

protected:
    std::vector<const Material*> instances_;  // the slots this renderer made or was given
};

class MeshRenderer : public Renderer {
public:
    // Primitive name (see Mesh.h); changing it rebuilds the mesh on the next draw.
    std::string _mesh = "Box";

    void SetMesh(std::string name);
    MeshPtr DrawMesh() const override;
    Vector3 BoundsCenter() const override;
    float BoundsRadius() const override;

private:
    mutable MeshPtr mesh_;
    mutable std::string builtFor_;
};

void RegisterRendererTypes(TypeRegistry& types);

}  // namespace engine
