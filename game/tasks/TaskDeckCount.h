// The crew's deck as the match HUD counts it: the tasks still to do before the crew wins and a
// call on every completed one. It sits beside the deck on its scene object and registers itself
// as the HUD's "tasks left" provider for the scene's life.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/tasks/TasksLeft.h"

namespace game {

class TaskList;

class TaskDeckCount : public engine::Component, public ITasksLeft {
public:
    // Puts one beside the deck (none when it has one already).
    static void Attach(TaskList& deck);

    int TasksLeft() override;
    std::uint64_t AddTaskCompletedListener(std::function<void()> listener) override;
    void RemoveTaskListener(std::uint64_t id) override;

    void Awake() override;
    void OnDestroy() override;

private:
    engine::Ref<TaskList> deck_;
};

}  // namespace game
