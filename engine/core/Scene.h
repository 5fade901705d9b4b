// One open (or loading) scene: a name, its place in the build order and the objects it owns.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

class Scene {
public:
    Scene(World& world, std::string name, int buildIndex) : world_(&world), name_(std::move(name)), buildIndex_(buildIndex) {}

    const std::string& Name() const { return name_; }
    // Index in the build order, or -1 for scenes outside it (and the survivors' scene).
    int BuildIndex() const { return buildIndex_; }
    bool IsLoaded() const { return loaded_; }
    World& GetWorld() const { return *world_; }

    // Objects without a parent, in creation order.
    const std::vector<GameObject*>& RootObjects() const { return roots_; }
    // Every object of the scene, children included.
    const std::vector<std::unique_ptr<GameObject>>& Objects() const { return objects_; }
    // Finds a root (or, with a path "A/B", a descendant of a root) by name.
    GameObject* Find(std::string_view path) const;

private:
    friend class World;
    friend class SceneManager;
    friend class GameObject;
    friend class Transform;
    World* world_;
    std::string name_;
    int buildIndex_;
    bool loaded_ = false;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
};

}  // namespace engine
