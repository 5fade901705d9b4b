#include "game/runtime/UpdateManager.h"

#include <algorithm>

#include "engine/core/World.h"

namespace Kelvane::Tools {

UpdateManager* UpdateManager::Instance() {
    engine::World* world = engine::World::Current();
    return world ? Instance(*world) : nullptr;
}

UpdateManager* UpdateManager::Instance(engine::World& world) {
    if (world.IsQuitting()) return nullptr;
    // A dispatcher whose scene is being torn down is still handed out until it is freed, so the
    // objects disabling with it unregister there instead of making a new one in a dying scene.
    if (auto* live = world.Registry().Get<UpdateManager>()) return live;
    engine::GameObject* object = world.CreateObject("UpdateManager");
    object->AddComponent<UpdateManager>();  // stores itself in Awake
    return world.Registry().Get<UpdateManager>();
}

void UpdateManager::Register(engine::World& world) {
    world.Types().Register<UpdateManager>("UpdateManager");
}

void UpdateManager::Awake() {
    engine::World& world = GetWorld();
    UpdateManager* other = world.Registry().Get<UpdateManager>();
    if (other && other != this && !other->IsDestroying()) {
        duplicate_ = true;
        world.Destroy(&GetGameObject());
        return;
    }
    world.Registry().Set<UpdateManager>(this);
}

void UpdateManager::AddUpdateable(IUpdateable* updateable, bool lateUpdate) {
    if (!updateable) return;
    auto& list = lateUpdate ? _lateUpdateables : _updateables;
    if (std::find(list.begin(), list.end(), updateable) != list.end()) return;
    list.push_back(updateable);
}

void UpdateManager::RemoveUpdateable(IUpdateable* updateable) {
    for (auto* list : {&_updateables, &_lateUpdateables}) {
        if (auto it = std::find(list->begin(), list->end(), updateable); it != list->end()) {
            list->erase(it);
            return;
        }
    }
}

// The walks index the live list and re-read its size at every step: an object added during a
// pass is called in the same pass, and when one removes itself, the element that moves into its
// slot waits for the next pass.
void UpdateManager::Update() {
    for (std::size_t i = 0; i < _updateables.size(); ++i)
        _updateables[i]->ManagedUpdate();
}

void UpdateManager::FixedUpdate() {
    for (std::size_t i = 0; i < _updateables.size(); ++i)
        _updateables[i]->ManagedFixedUpdate();
}

void UpdateManager::LateUpdate() {
    for (std::size_t i = 0; i < _lateUpdateables.size(); ++i)
        _lateUpdateables[i]->ManagedUpdate();
}

}  // namespace Kelvane::Tools
