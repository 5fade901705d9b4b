// The task HUD built from its template: the task list panel with its lines (folded on a portrait
// screen), the open station's title, the task-open bar with its close button and the impostor's
// sabotage control. The manager and the deck take what the scene left unset from it, and its
// buttons call them.
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "game/tasks/TaskList.h"
#include "game/tasks/TaskListFold.h"
#include "game/tasks/TasksManager.h"

namespace game {

namespace {
engine::GameObject* Child(engine::GameObject& root, const char* path) {
    engine::Transform* t = root.GetTransform().Find(path);
    return t ? &t->GetGameObject() : nullptr;
}
engine::Button* ButtonAt(engine::GameObject& root, const char* path) {
    engine::GameObject* obj = Child(root, path);
    return obj ? obj->GetComponent<engine::Button>() : nullptr;
}
}  // namespace

// Built on the first frame rather than at creation: the game's first scene may load before the UI
// kit's types are registered.
void TasksManager::BuildHud() {
    engine::World& world = GetWorld();
    if (hudBuilt_ || _hudTemplate.empty()) return;
    hudBuilt_ = true;
    if (!world.Templates().Has(_hudTemplate)) {
        world.Logger().Warning("TasksManager: no task HUD template '" + _hudTemplate + "'");
        return;
    }
    engine::GameObject* hud = world.Instantiate(_hudTemplate, engine::Vector3{0.f},
                                                engine::Quaternion{1, 0, 0, 0}, &GetTransform());
    if (!hud) return;
    if (!_titleText)
        if (engine::GameObject* title = Child(*hud, "TaskTitle"))
            _titleText = title->GetComponent<engine::Text>();
    if (!_taskListUI) _taskListUI = Child(*hud, "TaskListPanel");
    TaskListFold::Attach(*hud);
    if (TaskList* list = _taskList.Get(); list && !list->Container)
        if (engine::GameObject* lines = Child(*hud, "TaskListPanel/Lines"))
            list->Container = &lines->GetTransform();
    if (!_tasksOpenUI) {
        if (engine::GameObject* open = Child(*hud, "TaskOpen")) {
            _tasksOpenUI = open;
            // The task-open bar shows exactly while the local player's station view is open.
            engine::Ref<engine::GameObject> ref(open);
            _onTaskOpened.AddListener([ref] {
                if (ref) ref->SetActive(true);
            });
            _onTaskClosed.AddListener([ref] {
                if (ref) ref->SetActive(false);
            });
        }
    }
    if (!_tasksAudio)
        if (engine::GameObject* audio = Child(*hud, "Audio"))
            _tasksAudio = audio->GetComponent<engine::AudioSource>();
    if (engine::Button* close = ButtonAt(*hud, "TaskOpen/CloseButton"))
        close->onClick.AddListener([this] { CloseTask(false); });
    if (engine::Button* sabotage = ButtonAt(*hud, "SabotageControl"))
        sabotage->onClick.AddListener([this] {
            if (TaskList* list = _taskList.Get()) list->TrySabotageRandomTask();
        });
}

}  // namespace game
