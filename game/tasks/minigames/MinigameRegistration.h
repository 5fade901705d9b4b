// Joins the nine minigame stations and their widgets to a world: their component types with the
// fields the level sets and the methods its buttons and widgets call.
#pragma once

namespace engine {
class World;
}

namespace game {

void RegisterMinigameTypes(engine::World& world);

}  // namespace game
