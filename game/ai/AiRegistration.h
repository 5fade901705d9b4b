// The campaign monster's types: its component, the scenery scripts, the behaviour-tree component
// and the monster's tree leaves in the world's task library.
#pragma once

namespace engine {
class World;
}

namespace game {

void RegisterAiTypes(engine::World& world);

}  // namespace game
