// Where players' commands come from: the human's controls (keyboard, touch kit and gamepad,
// merged by the touch kit), a bot's settable command that its brain writes each step, and a
// script of commands for tests. The holder a player reads its frame's command through is
// PlayerCommandInput.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/input/KeyCode.h"
#include "game/match/PlayerCommand.h"

namespace engine {
class World;
}

namespace game {

// The keys behind a human's presses (the player template's scene values). Kill and invisibility
// share Space and hide and use share F, as the roles never need both at once.
struct CommandKeys {
    engine::KeyCode kill = engine::KeyCode::Space;
    engine::KeyCode hide = engine::KeyCode::F;
    engine::KeyCode invisibility = engine::KeyCode::Space;
    engine::KeyCode use = engine::KeyCode::F;
    engine::KeyCode escape = engine::KeyCode::Escape;
};

// The person at this machine: the touch kit's movement and look (stick, WASD and arrows, free
// fingers, the mouse with its secondary button), the gamepad's sticks and buttons, the on-screen
// buttons of the template's keys and the keyboard's keys as the player bound them (KeyBindings).
class HumanCommandSource final : public IPlayerCommandSource {
public:
    HumanCommandSource(engine::World& world, CommandKeys keys) : world_(world), keys_(keys) {}
    PlayerCommand NextCommand() override;
    const CommandKeys& Keys() const { return keys_; }

private:
    engine::World& world_;
    CommandKeys keys_;
};

// A bot's command, written by its brain (on the physics step, possibly several times a frame):
// the movement holds until changed, look turns add up, and each press waits for the player's
// next frame, which takes it once.
class BotCommandSource final : public IPlayerCommandSource {
public:
    void SetMove(const engine::Vector2& move);
    void AddLook(const engine::Vector2& look) { look_ += look; }
    void PressKill() { presses_.kill = true; }
    void PressHide() { presses_.hide = true; }
    void PressInvisibility() { presses_.invisibility = true; }
    void PressUse() { presses_.use = true; }
    void PressEscape() { presses_.escape = true; }
    PlayerCommand NextCommand() override;

private:
    engine::Vector2 move_{0.f};
    engine::Vector2 look_{0.f};
    PlayerCommand presses_;
};

// Commands by the frame, for tests: each step's command is given for `frames` frames, its presses
// only in the first of them; after the last step the player stands still.
class ScriptedCommandSource final : public IPlayerCommandSource {
public:
    struct Step {
        int frames = 1;
        PlayerCommand command;
    };
    explicit ScriptedCommandSource(std::vector<Step> steps) : steps_(std::move(steps)) {}
    PlayerCommand NextCommand() override;
    bool Done() const { return step_ >= steps_.size(); }

private:
    std::vector<Step> steps_;
    std::size_t step_ = 0;
    int frameInStep_ = 0;
};

}  // namespace game
