/*
 * Puts copies of templates into the world, takes objects out of it, and rearranges or restores the
 * ones already there. The spawners differ in where the pose comes from: a given transform, a
 * random local point, or the template's own data. The hierarchy code works on local poses, so
 * moving a parent does not upset a shuffle or a restore. References held in lists are resolved at
 * the moment of use, and entries whose object is gone are skipped. The registration at the end
 * gives these components the names that scene data uses.
 */
#include "game/runtime/scene/ObjectSpawning.h"

#include "engine/core/World.h"

namespace game {

// `at` is dereferenced without a check, so it must not be null; the overload taking a game object
// falls back to this component's own transform first.
engine::GameObject* ObjectSpawn::Spawn(engine::Transform* at) {
    engine::GameObject* copy = GetWorld().Instantiate(_spawnable, at->Position(), at->Rotation());
    if (copy) copy->SetActive(true);
    return copy;
}

void ObjectDestroyer::DestroyTarget(engine::Object* target) {
    if (target) GetWorld().Destroy(target);
}

// Three random draws are made in a fixed order: template, point, offset. Reordering them changes
// what a given random sequence produces.
engine::GameObject* Spawner::Spawn() {
    engine::World& world = GetWorld();
    // Must come before the draws, since an empty list has no valid index to pick.
    if (_spawneables.empty() || _spawnPoints.empty()) {
        world.Logger().Warning("Spawner '" + GetGameObject().Name() +
                               "' has no templates or no spawn points");
        return nullptr;
    }
    auto& random = world.Random();
    const std::string& name =
        _spawneables[static_cast<size_t>(random.Range(0, static_cast<int>(_spawneables.size())))];
    engine::Vector3 local =
        _spawnPoints[static_cast<size_t>(random.Range(0, static_cast<int>(_spawnPoints.size())))];
    // The offset is added in the spawner's local space, before TransformPoint, so the spawner's
    // rotation and scale act on it as well. With `_maxOffset` 2 it reaches at most 2 local units
    // from the chosen point.
    local += random.InsideUnitSphere() * _maxOffset;
    const engine::Vector3 position = GetTransform().TransformPoint(local);
    // The template's own rotation, as its data gives it.
    engine::Quaternion rotation{1.f, 0.f, 0.f, 0.f};
    // A template without a rotation keeps the identity set above. The spawner's own rotation is
    // not mixed in here.
    if (const engine::Json* def = world.Templates().Find(name); def && def->contains("rotation"))
        rotation = (*def)["rotation"].get<engine::Quaternion>();
    engine::GameObject* copy = world.Instantiate(name, position, rotation);
    if (!copy) return nullptr;
    copy->GetTransform().SetParent(&GetTransform(), true);
    copy->SetActive(true);
    return copy;
}

// Uses the pose written in the template, with the origin and no rotation for whatever is absent.
// Unlike the spawners above, it neither sets a parent nor switches the copy on.
engine::GameObject* Instantiator::Trigger() {
    engine::World& world = GetWorld();
    engine::Vector3 position{0.f};
    engine::Quaternion rotation{1.f, 0.f, 0.f, 0.f};
    if (const engine::Json* def = world.Templates().Find(_prefab)) {
        if (def->contains("position")) position = (*def)["position"].get<engine::Vector3>();
        if (def->contains("rotation")) rotation = (*def)["rotation"].get<engine::Quaternion>();
    }
    return world.Instantiate(_prefab, position, rotation);
}

void LifespanObject::DestroyObject() {
    GetWorld().Destroy(&GetGameObject());
}

engine::Routine LifespanObject::Expire() {
    co_await engine::Seconds(_lifeSpan);
    DestroyObject();
}

// Deals the present poses out again without repeats, so every pose in the list is handed out once.
// An element may draw its own pose and stay put.
void HierarchyRandomizer::Randomize() {
    std::vector<engine::Transform*> elements;
    for (auto& r : _elements)
        if (engine::Transform* t = r.Get(); t && t != &GetTransform()) elements.push_back(t);
    struct Pose {
        engine::Vector3 position;
        engine::Quaternion rotation;
    };
    // All poses are copied before anything moves; reading them during the second loop would pick
    // up poses already overwritten.
    std::vector<Pose> poses;
    for (engine::Transform* t : elements)
        poses.push_back({t->LocalPosition(), t->LocalRotation()});
    auto& random = GetWorld().Random();
    for (engine::Transform* t : elements) {
        const size_t i = static_cast<size_t>(random.Range(0, static_cast<int>(poses.size())));
        t->SetLocalPosition(poses[i].position);
        t->SetLocalRotation(poses[i].rotation);
        // Removing the drawn pose keeps it from being dealt twice. With poses A, B, C a first draw
        // of 1 deals B and leaves A, C, so a second draw of 1 deals C.
        poses.erase(poses.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// The first enabling takes the snapshot, and every enabling, the first included, writes it back.
// Children added later are not part of it.
void HierarchyResetter::OnEnable() {
    if (!_init) {
        _init = true;
        std::vector<engine::Transform*> stack{&GetTransform()};
        while (!stack.empty()) {
            engine::Transform* t = stack.back();
            stack.pop_back();
            // An inactive object is passed over together with everything below it, so such
            // branches are never restored.
            if (!t->GetGameObject().ActiveInHierarchy()) continue;
            // With `_ignoreThis` only the entry for this object is left out; its children are
            // still walked.
            if (t != &GetTransform() || !_ignoreThis)
                _hierarchy.push_back({engine::Ref<engine::Transform>(t), t->LocalPosition(),
                                      t->LocalRotation(), t->GetGameObject().ActiveSelf()});
            // Pushed in reverse so the stack hands them back in child order, with each parent
            // recorded before its children.
            for (auto it = t->Children().rbegin(); it != t->Children().rend(); ++it)
                stack.push_back(*it);
        }
    }
    for (auto& entry : _hierarchy) {
        engine::Transform* t = entry._transform.Get();
        if (!t) continue;
        t->SetLocalPosition(entry._position);
        t->SetLocalRotation(entry._rotation);
        t->GetGameObject().SetActive(entry._enabled);
    }
}

void BatchEnabler::Enable(bool enable) {
    for (auto& r : _gameObjects)
        if (engine::GameObject* o = r.Get()) o->SetActive(enable);
    for (auto& r : _components)
        if (engine::Component* c = r.Get()) c->SetEnabled(enable);
}

// RawMethod serves the methods that need their argument converted or ignored, or whose returned
// object is dropped. Through an event, DestroyTarget takes only game objects, although the method
// accepts any engine object.
void RegisterSpawningTypes(engine::World& world) {
    auto& types = world.Types();
    types.Register<ObjectSpawn>("ObjectSpawn")
        .Field("_spawnable", &ObjectSpawn::_spawnable)
        .RawMethod("Spawn", [](ObjectSpawn& s, const engine::EventArg& arg) {
            s.Spawn(engine::ConvertEventArg<engine::GameObject*>(arg));
        });
    types.Register<ObjectDestroyer>("ObjectDestroyer")
        .RawMethod("DestroyTarget", [](ObjectDestroyer& d, const engine::EventArg& arg) {
            d.DestroyTarget(engine::ConvertEventArg<engine::GameObject*>(arg));
        });
    types.Register<Spawner>("Spawner")
        .Field("_maxOffset", &Spawner::_maxOffset)
        .Field("_spawneables", &Spawner::_spawneables)
        .Field("_spawnPoints", &Spawner::_spawnPoints)
        .RawMethod("Spawn", [](Spawner& s, const engine::EventArg&) { s.Spawn(); });
    types.Register<Instantiator>("Instantiator")
        .Field("_prefab", &Instantiator::_prefab)
        .RawMethod("Trigger", [](Instantiator& i, const engine::EventArg&) { i.Trigger(); });
    types.Register<LifespanObject>("LifespanObject")
        .Field("_lifeSpan", &LifespanObject::_lifeSpan)
        .Method("DestroyObject", &LifespanObject::DestroyObject);
    types.Register<HierarchyRandomizer>("HierarchyRandomizer")
        .Field("_elements", &HierarchyRandomizer::_elements)
        .Method("Randomize", &HierarchyRandomizer::Randomize);
    types.Register<HierarchyResetter>("HierarchyResetter")
        .Field("_ignoreThis", &HierarchyResetter::_ignoreThis);
    // `_components` entries are object paths; each names the first component of that object.
    types.Register<BatchEnabler>("BatchEnabler")
        .Field("_gameObjects", &BatchEnabler::_gameObjects)
        .Field("_components", &BatchEnabler::_components)
        .Method("Enable", &BatchEnabler::Enable);
}

}  // namespace game
