// Scene components that make, remove, shuffle and restore objects: copies of templates at a
// place or around spawn points, timed self-destruction, a shuffle of poses among siblings, a
// snapshot of a hierarchy that each enabling restores, and switching many things at once.
#pragma once

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {
class World;
}

namespace game {

// Templates are named by their template name (content/templates/<name>.json).
class ObjectSpawn : public engine::Component {
public:
    std::string _spawnable;

    void Spawn() { Spawn(&GetTransform()); }
    void Spawn(engine::GameObject* at) { Spawn(at ? &at->GetTransform() : &GetTransform()); }
    engine::GameObject* Spawn(engine::Transform* at);
};

class ObjectDestroyer : public engine::Component {
public:
    void DestroyTarget(engine::Object* target);
};

class Spawner : public engine::Component {
public:
    float _maxOffset = 1.f;
    std::vector<std::string> _spawneables;
    std::vector<engine::Vector3> _spawnPoints;

    // A random template at a random point plus an offset, as a child; nothing (and a warning)
    // when either list is empty.
    engine::GameObject* Spawn();
};

class Instantiator : public engine::Component {
public:
    std::string _prefab;

    engine::GameObject* Trigger();
};

class LifespanObject : public engine::Component {
public:
    float _lifeSpan = 5.f;

    void Start() override { StartRoutine(Expire()); }
    void DestroyObject();

private:
    engine::Routine Expire();
};

class HierarchyRandomizer : public engine::Component {
public:
    std::vector<engine::Ref<engine::Transform>> _elements;

    void Randomize();
};

class HierarchyResetter : public engine::Component {
public:
    struct TransformData {
        engine::Ref<engine::Transform> _transform;
        engine::Vector3 _position{0.f};
        engine::Quaternion _rotation{1.f, 0.f, 0.f, 0.f};
        bool _enabled = true;
    };
    bool _ignoreThis = true;
    std::vector<TransformData> _hierarchy;
    bool _init = false;

    void OnEnable() override;
};

class BatchEnabler : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> _gameObjects;
    std::vector<engine::Ref<engine::Component>> _components;

    void Enable(bool enable);
};

void RegisterSpawningTypes(engine::World& world);

}  // namespace game
