/*
 * Looks up objects by name path among the scene's roots; when "A/B" fails under one root "A",
 * later roots of that name are tried.
 */
#include "engine/core/Scene.h"

namespace engine {

GameObject* Scene::Find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (GameObject* root : roots_) {
        if (root->Name() != first || root->IsDestroying()) continue;
        if (slash == std::string_view::npos) return root;
        if (Transform* t = root->GetTransform().Find(path.substr(slash + 1))) return &t->GetGameObject();
    }
    return nullptr;
}

}  // namespace engine
