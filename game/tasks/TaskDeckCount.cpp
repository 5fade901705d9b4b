/*
 * Answers how many tasks are left from the TaskList on the same scene object, looked up in Awake,
 * and stays registered as the provider until OnDestroy. Without a deck it reports 0 tasks and
 * hands out listener id 0.
 */
#include "game/tasks/TaskDeckCount.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/tasks/TaskList.h"

namespace game {

void TaskDeckCount::Attach(TaskList& deck) {
    if (!deck.GetComponent<TaskDeckCount>()) deck.GetGameObject().AddComponent<TaskDeckCount>();
}

void TaskDeckCount::Awake() {
    if (TaskList* deck = GetComponent<TaskList>()) deck_ = engine::Ref<TaskList>(deck);
    GetWorld().Registry().Set<ITasksLeft>(this);
}

void TaskDeckCount::OnDestroy() {
    GetWorld().Registry().Clear<ITasksLeft>(this);
}

int TaskDeckCount::TasksLeft() {
    const TaskList* deck = deck_.Get();
    // Clamped at zero: 10 tasks with 4 completed give 6, with 12 completed 0.
    return deck ? std::max(deck->TaskCount - deck->GetCompletedTasks(), 0) : 0;
}

std::uint64_t TaskDeckCount::AddTaskCompletedListener(std::function<void()> listener) {
    TaskList* deck = deck_.Get();
    return deck ? deck->OnTaskComplete.Add(std::move(listener)) : 0;
}

void TaskDeckCount::RemoveTaskListener(std::uint64_t id) {
    if (TaskList* deck = deck_.Get()) deck->OnTaskComplete.Remove(id);
}

}  // namespace game
