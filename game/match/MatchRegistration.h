// Registers the match-flow components with a world, so scenes and templates may hold them.
#pragma once

namespace engine {
class World;
}

namespace game {

void RegisterMatchTypes(engine::World& world);

}  // namespace game
