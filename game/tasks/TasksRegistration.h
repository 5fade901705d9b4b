// Joins the task stations, the deck, the tasks manager and the task HUD to a world: their
// component types with the fields and methods scenes set and call, and the remote calls the
// deck and the manager take on their shared network view.
#pragma once

namespace engine {
class World;
}

namespace game {

void RegisterTaskTypes(engine::World& world);

}  // namespace game
