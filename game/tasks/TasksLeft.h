// The crew's task deck as the match HUD shows it, owned here with the deck so the screens above
// may ask it (the deck's TaskDeckCount registers it; the HUD looks it up with
// world.Provider<ITasksLeft>(kTasksLeftName), which logs a missing one once by name).
#pragma once

#include <cstdint>
#include <functional>

namespace game {

// Tasks still to do, and a callback when one is done.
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

}  // namespace game
