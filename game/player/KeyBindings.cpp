/*
 * Decides which keyboard key serves each action by laying the player's rebound keys over a set of
 * template keys. The bindings load from the preferences once, when a world first asks for them;
 * after that Rebind and Reset change memory and preferences together and then notify listeners. A
 * new key and a stored one pass the same Refusal check, which compares it with the keys in force
 * for the other actions.
 */
#include "game/player/KeyBindings.h"

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/World.h"

namespace game {

using engine::KeyCode;

namespace {

// Load and Reset touch only the actions listed here, and the order decides which of two clashing
// stored keys is judged first.
constexpr PlayerAction kActions[] = {PlayerAction::Kill, PlayerAction::Invisibility, PlayerAction::Hide,
                                     PlayerAction::Use, PlayerAction::Escape};

// Actions that may share a key: no role ever needs both of a pair at the same moment.
int Pair(PlayerAction a) {
    // Refusal lets actions with equal numbers share a key: Hide and Use both give 1, while Kill
    // gives 0 and so may not take the key of either.
    switch (a) {
        case PlayerAction::Kill:
        case PlayerAction::Invisibility:
            return 0;
        case PlayerAction::Hide:
        case PlayerAction::Use:
            return 1;
        case PlayerAction::Escape:
            return 2;
    }
    return 3;
}

bool MovementKey(KeyCode k) {
    return k == KeyCode::W || k == KeyCode::A || k == KeyCode::S || k == KeyCode::D || k == KeyCode::UpArrow ||
           k == KeyCode::DownArrow || k == KeyCode::LeftArrow || k == KeyCode::RightArrow;
}

// Gives "KeyBinding_Kill" for Kill, but "KeyBinding_Pause" for Escape, whose name differs from its
// enumerator.
std::string PreferenceKey(PlayerAction a) { return std::string(KeyBindings::PREFERENCE_PREFIX) + PlayerActionName(a); }

}  // namespace

// These texts are part of the stored preference keys, so changing one would orphan the bindings
// players have already saved.
const char* PlayerActionName(PlayerAction action) {
    switch (action) {
        case PlayerAction::Kill:
            return "Kill";
        case PlayerAction::Invisibility:
            return "Invisibility";
        case PlayerAction::Hide:
            return "Hide";
        case PlayerAction::Use:
            return "Use";
        case PlayerAction::Escape:
            return "Pause";
    }
    return "?";
}

KeyBindings& KeyBindings::Of(engine::World& world) {
    if (KeyBindings* b = world.Registry().Get<KeyBindings>()) return *b;
    KeyBindings& b = world.Registry().Emplace<KeyBindings>();
    b.Load(world.Prefs(), world.Logger());
    return b;
}

KeyCode KeyBindings::Key(PlayerAction action, const CommandKeys& t) const {
    // None marks an action that was never rebound, which then falls through to the template's key.
    if (KeyCode k = keys_[Index(action)]; k != KeyCode::None) return k;
    switch (action) {
        case PlayerAction::Kill:
            return t.kill;
        case PlayerAction::Invisibility:
            return t.invisibility;
        case PlayerAction::Hide:
            return t.hide;
        case PlayerAction::Use:
            return t.use;
        case PlayerAction::Escape:
            return t.escape;
    }
    return KeyCode::None;
}

CommandKeys KeyBindings::Apply(const CommandKeys& t) const {
    CommandKeys k;
    k.kill = Key(PlayerAction::Kill, t);
    k.invisibility = Key(PlayerAction::Invisibility, t);
    k.hide = Key(PlayerAction::Hide, t);
    k.use = Key(PlayerAction::Use, t);
    k.escape = Key(PlayerAction::Escape, t);
    return k;
}

// The buttons are fixed and ignore rebinding. They are shared along the same pairs that may share
// a key.
engine::GamepadButton KeyBindings::PadButton(PlayerAction action) {
    switch (action) {
        case PlayerAction::Kill:
        case PlayerAction::Invisibility:
            return engine::GamepadButton::South;
        case PlayerAction::Hide:
        case PlayerAction::Use:
            return engine::GamepadButton::West;
        case PlayerAction::Escape:
            return engine::GamepadButton::Start;
    }
    return engine::GamepadButton::Count;
}

std::string KeyBindings::Refusal(PlayerAction action, KeyCode key) const {
    if (key == KeyCode::None) return "no key given";
    if (MovementKey(key)) return fmt::format("{} moves the character", engine::KeyName(key));
    for (PlayerAction other : kActions) {
        // Skipping the action itself lets a player choose the key it already has.
        if (other == action || Pair(other) == Pair(action)) continue;
        // Effective also covers actions still on their defaults, so a default key counts as taken
        // although nothing is stored for it.
        if (Effective(other) == key)
            return fmt::format("{} is already the key of {}", engine::KeyName(key), PlayerActionName(other));
    }
    return {};
}

bool KeyBindings::Rebind(PlayerAction action, KeyCode key, engine::Preferences& prefs, std::string& error) {
    error = Refusal(action, key);
    if (!error.empty()) return false;
    // Memory and store are both updated before the callback, so a listener that asks for the key
    // gets the new one.
    keys_[Index(action)] = key;
    prefs.SetString(PreferenceKey(action), engine::KeyName(key));
    OnChanged.Invoke();
    return true;
}

void KeyBindings::Reset(engine::Preferences& prefs) {
    keys_.fill(KeyCode::None);
    for (PlayerAction a : kActions)
        prefs.DeleteKey(PreferenceKey(a));
    OnChanged.Invoke();
}

void KeyBindings::Load(const engine::Preferences& prefs, engine::Log& log) {
    keys_.fill(KeyCode::None);
    std::array<std::string, kPlayerActionCount> texts;
    auto refuse = [&](PlayerAction a, const std::string& why) {
        // Cleared before the warning is built, so that Effective reports the default the action
        // falls back to.
        keys_[Index(a)] = KeyCode::None;
        log.Warningf("Key binding {} = \"{}\" refused: {}; {} keeps {}", PreferenceKey(a), texts[Index(a)], why,
                     PlayerActionName(a), engine::KeyName(Effective(a)));
    };
    // All stored keys first, then the clash check: a player who moved Hide off F and then put
    // Kill on F stored both, and Kill must not be judged against Hide's old key.
    for (PlayerAction a : kActions) {
        const std::string pref = PreferenceKey(a);
        // An action without a stored value is simply not rebound and causes no warning.
        if (!prefs.HasKey(pref)) continue;
        // A value stored as a number names no key either: the sentinel cannot be a key's name.
        const std::string text = prefs.GetString(pref, "\x01");
        texts[Index(a)] = text == "\x01" ? "(not a text)" : text;
        keys_[Index(a)] = text == "\x01" ? KeyCode::None : engine::KeyFromName(text);
        // Refusing here leaves None, so the second pass skips this action and it is not warned
        // about twice.
        if (keys_[Index(a)] == KeyCode::None) refuse(a, "it names no key");
    }
    // A refusal takes effect at once for the actions after it. If Kill and Hide are both stored as
    // G, Kill is judged first, clashes and returns to its default; Hide is then compared with that
    // default and keeps G.
    for (PlayerAction a : kActions)
        if (Rebound(a))
            if (std::string why = Refusal(a, keys_[Index(a)]); !why.empty()) refuse(a, why);
}

}  // namespace game
