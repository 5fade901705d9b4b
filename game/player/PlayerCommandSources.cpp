#include "game/player/PlayerCommandSources.h"

#include <glm/geometric.hpp>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/TouchKit.h"
#include "game/player/KeyBindings.h"
#include "game/settings/MainSettings.h"

namespace game {

namespace {

// Sticks read as zero inside this much deflection (worn pads rest a little off centre).
constexpr float kStickDeadZone = 0.15f;
// Look turn at full right-stick deflection, in look pixels per second (a mouse drag's units).
constexpr float kPadLookSpeed = 900.f;
// The left and right arrows turn the player at this speed, in look pixels per second: about 120
// degrees a second at the default sensitivity, a quarter turn in under a second.
constexpr float kKeyTurnSpeed = 400.f;
// Without the main settings (a bare test world): their shipped value.
constexpr float kLookDegreesPerPixel = 0.3f;

engine::Vector2 Stick(const engine::GamepadState& pad, engine::GamepadAxis x, engine::GamepadAxis y, float ySign) {
    engine::Vector2 v{pad.axes[size_t(x)], ySign * pad.axes[size_t(y)]};
    return glm::length(v) < kStickDeadZone ? engine::Vector2{0.f} : v;
}

}  // namespace

PlayerCommand HumanCommandSource::NextCommand() {
    engine::TouchKit& kit = engine::TouchKit::Of(world_);
    engine::Input& input = engine::Input::Of(world_);
    const KeyBindings& bindings = KeyBindings::Of(world_);
    const engine::GamepadState& pad = input.Gamepad();
    // A scene's gamepad manager maps the pad onto the template's keys through the kit already;
    // without one the pad speaks here. While a menu has the pad, only its start button is ours.
    const bool padOwn = pad.connected && !kit.ActiveGamepadManager();
    if (pad.connected) input.gamepadClaimed = true;
    const bool padActs = padOwn && !input.gamepadCaptured;
    const bool keyboard = !input.keyboardCaptured;
    auto pressed = [&](PlayerAction action, engine::KeyCode templateKey) {
        const bool padDown = pad.down[size_t(KeyBindings::PadButton(action))];
        return kit.GetControlKeyDown(templateKey) ||
               (keyboard && input.GetKeyDown(bindings.Key(action, keys_))) ||
               (padDown && (padActs || (padOwn && action == PlayerAction::Escape)));
    };
    PlayerCommand c;
    c.move = kit.Movement();
    c.look = kit.LookDelta();
    if (padActs) {
        c.move += Stick(pad, engine::GamepadAxis::LeftX, engine::GamepadAxis::LeftY, -1.f);
        if (const float l = glm::length(c.move); l > 1.f) c.move /= l;
        c.look += Stick(pad, engine::GamepadAxis::RightX, engine::GamepadAxis::RightY, 1.f) * kPadLookSpeed *
                  world_.Time().UnscaledDeltaTime();
    }
    if (keyboard)
        c.look.x += float(int(input.GetKey(engine::KeyCode::RightArrow)) - int(input.GetKey(engine::KeyCode::LeftArrow))) *
                    kKeyTurnSpeed * world_.Time().UnscaledDeltaTime();
    // The command's look is in degrees: the pointer's and the pads' pixels turned into them.
    const MainSettings* settings = MainSettings::Instance(world_);
    c.look *= settings ? settings->LookDegreesPerPixel() : kLookDegreesPerPixel;
    c.kill = pressed(PlayerAction::Kill, keys_.kill);
    c.hide = pressed(PlayerAction::Hide, keys_.hide);
    c.invisibility = pressed(PlayerAction::Invisibility, keys_.invisibility);
    c.use = pressed(PlayerAction::Use, keys_.use);
    c.escape = pressed(PlayerAction::Escape, keys_.escape);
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
