// What the menus and the HUD need from parts built elsewhere, as small interfaces owned here and
// registered by the providing part (looked up with world.Provider<T>, which logs a missing one
// once by name): the bot takeover. (The tasks left are the task deck's own:
// game/tasks/TasksLeft.h.) The music and display settings managers are
// looked up as themselves (game/runtime), and the level power is the levels settings' own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class GameObject;
}

namespace game::ui {

// The bot brains the debug window can hand the local player to: the behaviours there are, and
// putting a brain on (with the bot template's settings, as a player of its own) or taking it off.
class IBotTakeover {
public:
    virtual ~IBotTakeover() = default;
    virtual std::vector<std::string> BehaviourNames() = 0;
    virtual void InstallBrain(engine::GameObject& player, const std::string& behaviour) = 0;
    virtual void RemoveBrain(engine::GameObject& player) = 0;
};

inline constexpr const char* kBotTakeoverName = "bot takeover";

}  // namespace game::ui
