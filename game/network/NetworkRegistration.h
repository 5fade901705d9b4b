// Registers the networking components with a world, so scenes and templates may hold them.
#pragma once

namespace engine {
class World;
}

namespace game {

void RegisterNetworkTypes(engine::World& world);

}  // namespace game
