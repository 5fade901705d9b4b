// The task list on a portrait screen: folded to its header, which then reads how many tasks are
// left, so the list never covers the middle of a narrow screen; a tap on the header opens it and
// another folds it again. On a landscape screen the list stays open, as it always was. The task
// HUD's canvas is fitted to the screen's shape as the rest of the HUD is (upright, it scales with
// the width), the impostor's sabotage control with it. It sits on the task HUD's root (its canvas),
// so it keeps working while the list is put away.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Button;
class GameObject;
class LayoutElement;
class Text;
}  // namespace engine

namespace game {

class TaskList;

// "Tasks: 3 to do" / "Tasks: all done", with " (tap)" to say it opens.
std::string FoldedTaskHeader(int left);

class TaskListFold : public engine::Component {
public:
    // Fits the task HUD `hud` (its canvas) and folds its "TaskListPanel" (with the "Header" and
    // "Lines" children) on portrait screens from now on; null when it has no such panel.
    static TaskListFold* Attach(engine::GameObject& hud);

    bool Folded() const { return folded_; }
    bool Portrait() const { return portrait_; }
    // The header's tap: open a folded list, fold an open one (portrait only).
    void Toggle();

    void LateUpdate() override;

private:
    void Apply();
    int TasksLeft() const;
    engine::Ref<engine::GameObject> panel_, lines_;
    engine::Ref<engine::Text> header_;
    engine::Ref<engine::Button> tap_;
    std::string openHeader_;
    float openHeight_ = -1.f;  // the panel's least height when open
    bool portrait_ = false;
    bool folded_ = false;
    bool known_ = false;  // the screen's shape has been seen once
};

}  // namespace game
