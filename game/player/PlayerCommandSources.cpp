#include "game/player/PlayerCommandSources.h"

#include <glm/geometric.hpp>

#include "engine/input/TouchKit.h"

namespace game {

PlayerCommand HumanCommandSource::NextCommand() {
    engine::TouchKit& kit = engine::TouchKit::Of(world_);
    PlayerCommand c;
    c.move = kit.Movement();
    c.look = kit.LookDelta();
    c.kill = kit.GetKeyDown(keys_.kill);
    c.hide = kit.GetKeyDown(keys_.hide);
    c.invisibility = kit.GetKeyDown(keys_.invisibility);
    c.use = kit.GetKeyDown(keys_.use);
    c.escape = kit.GetKeyDown(keys_.escape);
    return c;
}

void BotCommandSource::SetMove(const engine::Vector2& move) {
    // A brain's raw steering may be longer than a full stick; the motor takes at most 1.
    const float length = glm::length(move);
    move_ = length > 1.f ? move / length : move;
}

PlayerCommand BotCommandSource::NextCommand() {
    PlayerCommand c = presses_;
    c.move = move_;
    c.look = look_;
    presses_ = PlayerCommand{};
    look_ = engine::Vector2{0.f};
    return c;
}

PlayerCommand ScriptedCommandSource::NextCommand() {
    while (step_ < steps_.size() && frameInStep_ >= steps_[step_].frames) {
        ++step_;
        frameInStep_ = 0;
    }
    if (step_ >= steps_.size()) return PlayerCommand{};
    PlayerCommand c = steps_[step_].command;
    if (frameInStep_ > 0) c.kill = c.hide = c.invisibility = c.use = c.escape = false;
    ++frameInStep_;
    return c;
}

}  // namespace game
