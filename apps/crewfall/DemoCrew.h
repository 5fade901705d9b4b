// The demo crew: primitive characters (capsule body, visor, backpack, a hat) that stroll around
// a scene that is shown rather than played, and a small deck scene in code for when the station
// is not there.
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

// Spawns `count` walkers on loops around the scene's walkable area; returns their roots.
std::vector<engine::GameObject*> SpawnDemoCrew(engine::World& world, int count);
// Registers the code-built "DemoDeck" scene (a floor, a few crates and consoles).
void RegisterDemoDeck(engine::World& world);
// Registers "Showcase": every hat, the invisible and ghost looks, a highlighted console and
// particles side by side, for checking how the renderer looks.
void RegisterShowcase(engine::World& world);

}  // namespace crewfall
