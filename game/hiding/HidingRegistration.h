// Registers the hiding part's component types and remote calls with a world; call it before a
// scene with hiding spots loads.
#pragma once

namespace engine {
class World;
}

namespace game {

void RegisterHidingTypes(engine::World& world);

}  // namespace game
