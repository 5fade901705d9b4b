#include "game/tasks/TaskListFold.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/TaskList.h"

namespace game {

std::string FoldedTaskHeader(int left) {
    return left > 0 ? "Tasks: " + std::to_string(left) + " to do (tap)" : std::string("Tasks: all done (tap)");
}

TaskListFold* TaskListFold::Attach(engine::GameObject& hud) {
    engine::Transform* panelAt = hud.GetTransform().Find("TaskListPanel");
    if (!panelAt) return nullptr;
    engine::GameObject& panel = panelAt->GetGameObject();
    auto* fold = hud.AddComponent<TaskListFold>();
    fold->panel_ = &panel;
    engine::Transform* header = panel.GetTransform().Find("Header");
    engine::Transform* lines = panel.GetTransform().Find("Lines");
    if (lines) fold->lines_ = &lines->GetGameObject();
    if (header) {
        engine::GameObject& h = header->GetGameObject();
        if (auto* text = h.GetComponent<engine::Text>()) {
            fold->header_ = text;
            fold->openHeader_ = text->GetText();
        }
        auto* tap = h.AddComponent<engine::Button>();
        tap->_targetGraphic = fold->header_.Get();
        tap->_transition = int(engine::Transition::None);
        tap->onClick.AddListener([fold] { fold->Toggle(); });
        tap->SetEnabled(false);
        fold->tap_ = tap;
    }
    return fold;
}

void TaskListFold::Toggle() {
    if (!portrait_) return;
    folded_ = !folded_;
    Apply();
}

int TaskListFold::TasksLeft() const {
    TaskList* list = TaskList::Instance(GetWorld());
    if (!list) return 0;
    int left = 0;
    for (BaseTask* task : list->ChosenTasks())
        left += !task->Name().empty() && task->CompletionStatus() != BaseTask::completionStatus::Complete;
    return left;
}

void TaskListFold::LateUpdate() {
    const auto* ui = GetWorld().Registry().Get<engine::UiSystem>();
    if (!ui) return;
    const bool portrait = ui->ScreenHeight() > ui->ScreenWidth();
    // The task HUD scales as the rest of the HUD does, keeping its whole design on any screen's
    // shape: scaled with the height on an upright screen it would be as wide as the screen.
    if (auto* canvas = GetComponent<engine::Canvas>()) canvas->FitScreen(ui->ScreenWidth(), ui->ScreenHeight());
    // A turn of the screen starts the list as that shape wants it: folded upright, open lying.
    if (!known_ || portrait != portrait_) {
        known_ = true;
        portrait_ = portrait;
        folded_ = portrait;
        Apply();
    }
    if (folded_)
        if (engine::Text* header = header_.Get()) {
            const std::string text = FoldedTaskHeader(TasksLeft());
            if (header->GetText() != text) header->SetText(text);
        }
}

void TaskListFold::Apply() {
    if (engine::GameObject* lines = lines_.Get(); lines && lines->ActiveSelf() == folded_) lines->SetActive(!folded_);
    if (engine::Button* tap = tap_.Get()) tap->SetEnabled(portrait_);
    if (engine::Text* header = header_.Get())
        header->SetText(folded_ ? FoldedTaskHeader(TasksLeft()) : openHeader_);
    engine::GameObject* panel = panel_.Get();
    if (!panel) return;
    // The panel keeps a least height for its rows; folded it is as short as its header.
    if (auto* least = panel->GetComponent<engine::LayoutElement>()) {
        if (openHeight_ < 0.f) openHeight_ = least->_preferredHeight;
        least->_preferredHeight = folded_ ? -1.f : openHeight_;
    }
    if (auto* group = panel->GetComponent<engine::LayoutGroup>()) group->MarkDirty();
}

}  // namespace game
