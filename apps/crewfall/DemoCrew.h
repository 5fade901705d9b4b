// The demo crew: primitive characters (capsule body, visor, backpack, a hat) that stroll around
// the open scene until the game's own players exist, a camera that follows one of them, and a
// small deck scene in code for when the station is not there.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace crewfall {

// The crew's colours, in the order the demo hands them out.
const std::vector<engine::Color>& DemoPalette();

// A character of primitives with its root at the feet, facing +Z. hat: 0 none, n the nth hat.
engine::GameObject* BuildPrimitiveCharacter(engine::World& world, const std::string& name,
                                            const engine::Color& color, int hat);

// Walks a loop of waypoints (closed), bobbing and swinging its legs.
class DemoWalker : public engine::Component {
public:
    std::vector<engine::Vector3> waypoints;
    float speed = 1.8f;
    void Start() override;
    void Update() override;

private:
    size_t next_ = 0;
    float cycle_ = 0.f;
};

// The player's crewmate: the touch kit's movement (stick, WASD, arrows, pad), read as directions on
// a north-up screen, drives its locomotion character, which collides with the station's walls.
class DemoPlayerDriver : public engine::Component {
public:
    float turnSpeed = 720.f;  // degrees per second
    void FixedUpdate() override;
};

// Keeps a camera behind and above its target. Following a walker, it turns with the way the
// target walks; following the player, it keeps a fixed heading (north up, like the minimap), so
// the stick's directions stay put on screen while the character turns.
class DemoFollowCamera : public engine::Component {
public:
    engine::Ref<engine::Transform> target;
    float distance = 5.f;
    float height = 8.5f;
    bool followHeading = true;
    void LateUpdate() override;

private:
    engine::Vector3 smoothedForward_{0.f, 0.f, 1.f};
    bool placed_ = false;
};

// Spawns `count` walkers on loops around the scene's walkable area; returns their roots.
std::vector<engine::GameObject*> SpawnDemoCrew(engine::World& world, int count);
// Registers the code-built "DemoDeck" scene (a floor, a few crates and consoles).
void RegisterDemoDeck(engine::World& world);
// Registers "Showcase": every hat, the invisible and ghost looks, a highlighted console and
// particles side by side, for checking how the renderer looks.
void RegisterShowcase(engine::World& world);

}  // namespace crewfall
