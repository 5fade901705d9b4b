// Two scenery scripts of the campaign levels: a big creature that walks a loop of waypoints
// outside the station and honks now and then, and a camera's per-layer cull distances (near
// things drawn close, the backdrop drawn far).
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class AudioSource;
class GameObject;
class World;
}  // namespace engine

namespace game {

class BigAlienMove : public engine::Component {
public:
    static void Register(engine::World& world);
    void Start() override;
    void Update() override;

    float Speed = 10.f;
    float rotationSpeed = 10.f;  // degrees per second
    engine::Ref<engine::AudioSource> honk;
    int honkdelay = 10;  // seconds
    std::vector<engine::Ref<engine::GameObject>> TargetPoint;
    int WayPoint = 0;

private:
    engine::Routine HonkRoutine();
};

class CullMonster : public engine::Component {
public:
    static void Register(engine::World& world);
    void Start() override;

    int _backgroundLayer = 28;
};

}  // namespace game
