// The keys and gamepad buttons behind a person's presses, as the player chose them in the
// settings. Rebound keys live in the preferences store ("KeyBinding_" + the action's name, the
// key's name as its text); an action never rebound keeps the player template's key.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/core/Callback.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "game/player/PlayerCommandSources.h"

namespace engine {
class Log;
class Preferences;
class World;
}  // namespace engine

namespace game {

enum class PlayerAction : std::uint8_t { Kill, Invisibility, Hide, Use, Escape };
inline constexpr int kPlayerActionCount = 5;

// "Kill", "Invisibility", "Hide", "Use", "Pause": the preference key's tail and the settings'
// row label.
const char* PlayerActionName(PlayerAction action);

class KeyBindings {
public:
    static constexpr const char* PREFERENCE_PREFIX = "KeyBinding_";

    // The world's bindings, read from its preferences on first use.
    static KeyBindings& Of(engine::World& world);

    // The keyboard key of an action: the rebound one, else `templateKeys`' own.
    engine::KeyCode Key(PlayerAction action, const CommandKeys& templateKeys = {}) const;
    // Every action's key, the rebound ones put over the template's.
    CommandKeys Apply(const CommandKeys& templateKeys) const;
    bool Rebound(PlayerAction action) const { return keys_[Index(action)] != engine::KeyCode::None; }
    // The pad's button for an action: south for the role's ability (kill, invisibility), west for
    // use and hide, start for the pause.
    static engine::GamepadButton PadButton(PlayerAction action);

    // Why `key` cannot serve `action`, or "" when it can. Movement keys (WASD, arrows) are taken;
    // a key may be shared only by actions no role needs at once (kill with invisibility, hide with
    // use), as the defaults share Space and F.
    std::string Refusal(PlayerAction action, engine::KeyCode key) const;
    // Binds and stores the key; false (and `error` says why, nothing changed) when refused.
    bool Rebind(PlayerAction action, engine::KeyCode key, engine::Preferences& prefs, std::string& error);
    // Back to the template's keys; the stored bindings are deleted.
    void Reset(engine::Preferences& prefs);
    // Reads the stored bindings. A stored text that names no key, names a taken key or clashes
    // with another action is refused with a warning naming the key and its text; that action
    // keeps its default.
    void Load(const engine::Preferences& prefs, engine::Log& log);

    // Raised after every rebind and reset (the settings rows refresh their captions).
    engine::Callback<> OnChanged;

private:
    static int Index(PlayerAction a) { return static_cast<int>(a); }
    // The key in force for the clash check (the game's default keys for actions not rebound).
    engine::KeyCode Effective(PlayerAction action) const { return Key(action, CommandKeys{}); }
    std::array<engine::KeyCode, kPlayerActionCount> keys_{};  // None: not rebound
};

}  // namespace game
