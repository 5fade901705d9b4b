// How a player sees and steers online play until the game's own HUD and controls arrive: the
// touch kit and keyboard as the locomotion kit's input source, and a chase camera that the match
// controller points at the local player in every lobby and play scene.
#pragma once

#include "apps/crewfall/DemoCrew.h"
#include "engine/locomotion/InputSource.h"
#include "game/match/MatchSeams.h"

namespace engine {
class World;
}

namespace crewfall {

// The match controller's camera: a chase camera behind the local player.
class MatchCamera : public DemoFollowCamera, public game::ICameraController {
public:
    void FollowTarget(engine::Transform& t) override { target = &t; }
    engine::Component* CameraComponent() override;
};

// Gives every scene that replaces the open ones a camera, a light and the match camera, and
// registers the touch kit as the player's input source.
void InstallMatchView(engine::World& world);

}  // namespace crewfall
