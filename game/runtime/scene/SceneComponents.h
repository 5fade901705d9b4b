// Registers every scene event and scene object component with a world, so scenes and templates
// can hold them and wire their events by name.
#pragma once

namespace engine {
class World;
}

namespace game {

// The event components, doors, movers, spawners, looks and the player-facing ones.
void RegisterSceneComponents(engine::World& world);

}  // namespace game
