// What a player does in one frame, whoever decides it: the human's keyboard, touch kit or
// gamepad, a bot's brain, a test script. The player entity acts only on its command, and the
// match controller reads the local player's escape press from it, so no game rule reads a device.
#pragma once

#include "engine/core/Math.h"

namespace game {

struct PlayerCommand {
    // x sideways (right positive), y forward, length at most 1, in the player's own frame.
    engine::Vector2 move{0.f};
    // Look movement this frame: x turns right, y looks up (degrees before look sensitivity).
    engine::Vector2 look{0.f};
    // Presses: each is true in the one frame the button went down.
    bool kill = false;
    bool hide = false;
    bool invisibility = false;
    bool use = false;
    bool escape = false;

    bool AnyPress() const { return kill || hide || invisibility || use || escape; }
};

// Produces one player's commands. The player asks once per frame; a source that is told about
// presses between frames (a bot's brain on the physics step) keeps them until that ask.
class IPlayerCommandSource {
public:
    virtual ~IPlayerCommandSource() = default;
    virtual PlayerCommand NextCommand() = 0;
};

// A player that acts on commands: this frame's command, as every reader of the frame sees it.
class ICommandedPlayer {
public:
    virtual ~ICommandedPlayer() = default;
    virtual const PlayerCommand& CurrentCommand() = 0;
};

}  // namespace game
