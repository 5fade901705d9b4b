// Scene components that ask about the local player: an event raised on the local player's own
// character, an event chosen by the local role, and snapping an object onto the local character.
// They read the match controller and the network manager, so they live apart from the others.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneEvent.h"

namespace engine {
class World;
}

namespace game {

class NetworkedPlayerBase;

class LocalPlayerEvent : public engine::Component {
public:
    engine::Ref<NetworkedPlayerBase> _player;
    engine::SceneEvent<> _onLocalPlayer;

    // Online only: waits for the local character, then raises when `_player` is it.
    void Start() override;

private:
    engine::Routine WaitForLocalPlayer();
};

class PlayerTypeEvent : public engine::Component {
public:
    engine::SceneEvent<> _onCrewmate;
    engine::SceneEvent<> _onImpostor;

    // The campaign's player is always a crewmate; online the local character's role decides.
    void Trigger();
};

class PlayerFollower : public engine::Component {
public:
    engine::Ref<engine::Transform> _player;

    // Copies the pose of the match controller's local character (not of `_player`).
    void SnapToPlayer();
};

void RegisterPlayerEventTypes(engine::World& world);

}  // namespace game
