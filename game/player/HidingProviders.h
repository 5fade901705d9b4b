// What the crewmate's hide step needs from the hiding part (game/hiding), which implements these
// and registers its coordinator in the world's registry: the scene's coordinator that asks the
// host for a spot and for the way out, and the marker of the locomotion ability that moves the
// character into its spot. A spot is the component of the spot's trigger that is an IHidingSpot.
#pragma once

#include <functional>

namespace engine {
class Component;
}

namespace game {

class AiController;  // a bot's brain; the player only hands it back to its answer callback
class NetworkedPlayer;

// A bot's answer to its hide press: (the controller that pressed, granted).
using HideAnswer = std::function<void(AiController* requester, bool granted)>;

// The scene's hiding-spot coordinator (one per play scene).
class IHideCoordinator {
public:
    virtual ~IHideCoordinator() = default;
    // Asks the host for `spot` (a component that is an IHidingSpot) for `player`; at most one
    // request per player waits on this machine. The answer arrives through the player
    // (NetworkedPlayer::ConfirmHide).
    virtual void RequestHideInSpot(engine::Component& spot, NetworkedPlayer& player) = 0;
    // Tells the host the player left `spot` (online only).
    virtual void RequestExitSpot(engine::Component& spot, NetworkedPlayer& player) = 0;
};

// Marks the locomotion ability that moves a character into its hiding spot and out again.
class IHideAbility {
public:
    virtual ~IHideAbility() = default;
};

}  // namespace game
