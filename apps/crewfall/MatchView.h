// How a player sees the game's lobby, play and campaign scenes: each gets a camera rig (the
// locomotion kit's camera controller, pointed at the local player by the match controller's
// announcement), a light, and a minimap that follows the player when the presentation kit is on.
#pragma once

namespace engine {
class Scene;
class World;
}  // namespace engine

namespace crewfall {

// Gives the scene its view: a main camera with the camera controller and its match follower, a
// sun and render settings, and (with `minimap`) a minimap with its match follower. What the
// scene already has is kept.
void GiveSceneAView(engine::World& world, bool minimap);

// Gives the open scene and every scene that replaces it a view.
void InstallMatchView(engine::World& world, bool minimap);

}  // namespace crewfall
