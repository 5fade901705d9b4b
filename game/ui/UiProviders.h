// What the menus and the HUD need from parts built elsewhere, as small interfaces owned here and
// registered by the providing part (looked up with world.Provider<T>, which logs a missing one
// once by name): the tasks left, the bot takeover. The music and display settings managers are
// looked up as themselves (game/runtime), and the level power is the levels settings' own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace game::ui {

// The crew's task deck as the HUD shows it: tasks still to do, and a callback when one is done.
class ITasksLeft {
public:
    virtual ~ITasksLeft() = default;
    virtual int TasksLeft() = 0;
    // Called with every completed task (the HUD shows a notification); returns a subscription to
    // drop with RemoveTaskListener.
    virtual std::uint64_t AddTaskCompletedListener(std::function<void()> listener) = 0;
    virtual void RemoveTaskListener(std::uint64_t id) = 0;
};

inline constexpr const char* kTasksLeftName = "tasks left";

}  // namespace game::ui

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
