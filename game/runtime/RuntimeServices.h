// Registers the runtime's services with a world: the music manager and sound components, the
// display settings and their small components, and the start-up loader.
#pragma once

namespace engine {
class World;
}

namespace game {

void RegisterRuntimeServices(engine::World& world);

}  // namespace game
