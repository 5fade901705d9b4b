/*
 * Takes a station from request to completion. CommandOpen only asks the tasks manager; once
 * granted, Open starts a per-frame loop that lasts until _open is cleared. Finishes made here
 * enter through SetProgress and finishes heard from elsewhere through SetAsCompleted. For linked
 * stations both lead to Complete, which leaves a station waiting for its follow-up or settles the
 * parent that waits for it. Start gives each follow-up its link back to the parent, and both
 * Available and Complete depend on those links.
 */
#include "game/tasks/BaseTask.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/render/Renderer.h"
#include "game/settings/TasksSettings.h"
#include "game/tasks/TaskSeams.h"
#include "game/tasks/TasksManager.h"

namespace game {

std::string BaseTask::Describe() const {
    const engine::TypeInfo* type = Type();
    return GetGameObject().Name() + " (" + (type ? type->name : std::string("BaseTask")) + ")";
}

// ---- life ----

void BaseTask::Awake() {
    BuildHighlight();
}

void BaseTask::BuildHighlight() {
    engine::World& world = GetWorld();
    const engine::Material* highlight = nullptr;
    if (const TasksSettings* settings = TasksSettings::Instance(world);
        settings && !settings->OutlineMaterial().empty())
        highlight = engine::MaterialLibrary::Of(world).Find(settings->OutlineMaterial()).get();
    highlight_.Build(_outlinableObjects, _outlineMaterialId, highlight);
    // Build runs even when no material was found; the flag then stays false, so Outline tries
    // again later.
    highlightBuilt_ = highlight != nullptr;
}

void BaseTask::Start() {
    if (BaseTask* sub = _subTask.Get()) sub->SetParentTask(*this);
    _onReady.Invoke();
}

void BaseTask::SetParentTask(BaseTask& parent) {
    // A parent is recorded once: Complete compares a parent's position with the list's size, so a
    // duplicate entry would change which finish counts.
    for (const auto& p : _parentTasks)
        if (p.Get() == &parent) return;
    _parentTasks.emplace_back(&parent);
}

// ---- requests ----

void BaseTask::CommandOpen(bool open, bool completed) {
    TasksManager* manager = TasksManager::Instance(GetWorld());
    if (!manager) {
        GetWorld().Logger().Warning(Describe() +
                                    ": no tasks manager in the scene, the station cannot open or close");
        return;
    }
    if (open)
        manager->OpenTask(*this);
    else
        manager->CloseTask(completed);
}

bool BaseTask::Available() const {
    return _completionStatus == completionStatus::Idle && Awaited();
}

bool BaseTask::Awaited() const {
    if (_parentTasks.empty()) return true;
    return std::any_of(_parentTasks.begin(), _parentTasks.end(), [](const engine::Ref<BaseTask>& parent) {
        return parent.Get() && parent->_completionStatus == completionStatus::WaitSubtask;
    });
}

bool BaseTask::CanInteract(engine::GameObject&) {
    if (!Available()) return false;
    if (auto* panel = GetWorld().Provider<IInteractMessagePanel>(kInteractMessagePanelName))
        panel->ShowMessage(_interactMessage);
    return true;
}

// ---- granted open and close ----

void BaseTask::Open() {
    // A station already at full progress ignores the grant before any event fires. Further down,
    // _open is set before the loop starts, because OpenedLoop ends at its first check when it is
    // false.
    if (_progress >= 1.f) return;
    _onOpen.Invoke();
    _open = true;
    InternalOpen();
    StartRoutine(OpenedLoop());
}

engine::Routine BaseTask::OpenedLoop() {
    while (_open) {
        OpenedRoutine();
        co_await engine::NextFrame{};
    }
}

void BaseTask::Close() {
    _onClose.Invoke();
    _open = false;
    InternalClose();
}

void BaseTask::VirtuallyOpen(engine::GameObject* opener) {
    // This only marks the station as taken: no _onOpen, hook or frame loop runs. The opener is
    // kept so that VirtuallyClose can ignore a close from anyone else.
    _virtualOpener = opener;
    _open = true;
}

void BaseTask::VirtuallyClose(engine::GameObject* closer) {
    if (closer != _virtualOpener.Get()) return;
    _open = false;
    _onClose.Invoke();
}

// ---- progress ----

void BaseTask::SetProgress(float progress, bool) {
    if (progress >= 1.f) {
        // Online a finish counts only from the player the host granted the station to; one
        // reached here without that grant (a countdown that ended after its player left) would
        // count on this machine alone.
        TasksManager* manager = TasksManager::Instance(GetWorld());
        if (manager && !manager->LocalPlayerHolds(*this)) {
            GetWorld().Logger().Info("Task: " + Describe() + " finished while not held here, not counted");
            return;
        }
    }
    // For example, 0.4 only stores the value and leaves the station active; 0 also leaves it
    // active but runs the full reset; 1 clears _active, completes the station and asks for a
    // close.
    _active = progress < 1.f;
    _progress = progress;
    if (progress >= 1.f) {
        Complete();
        CommandOpen(false, true);
    } else if (progress <= 0.f) {
        ResetStatus();
    }
}

void BaseTask::SetCompleteOrFail(bool completed) {
    if (completed)
        SetProgress(1.f);
    else
        Fail();
}

void BaseTask::Fail() {
    _progress = 0.f;
    _onFailed.Invoke();
}

void BaseTask::ResetProgress() {
    _onReady.Invoke();
    _progress = 0.f;
    _completionStatus = completionStatus::Idle;
}

void BaseTask::ResetStatus() {
    // Listeners run before the fields change, so they still see the old status and progress.
    _onReset.Invoke();
    _completionStatus = completionStatus::Idle;
    _progress = 0.f;
    Outline(true);
}

void BaseTask::Complete() {
    if (_completionStatus == completionStatus::Complete) return;
    // With a follow-up, this station waits and the follow-up is made Idle again. The code still
    // falls through to full progress, _onComplete and hiding the highlight, so this station's own
    // part counts as done.
    if (BaseTask* sub = _subTask.Get()) {
        _completionStatus = completionStatus::WaitSubtask;
        sub->ResetStatus();
    } else {
        _completionStatus = completionStatus::Complete;
        if (!_parentTasks.empty()) {
            // A follow-up serves the first parent that waits for it; it counts only for the last
            // one, so a follow-up shared by several parents stays available for the others.
            BaseTask* served = nullptr;
            size_t index = 0;
            for (; index < _parentTasks.size(); ++index) {
                BaseTask* parent = _parentTasks[index].Get();
                if (parent && parent->_completionStatus == completionStatus::WaitSubtask) {
                    served = parent;
                    break;
                }
            }
            if (!served) {
                ResetStatus();
                return;
            }
            served->_completionStatus = completionStatus::Complete;
            // With parents A and B, serving A gives 0 + 1 != 2, so the follow-up resets without
            // firing _onComplete; serving B gives 1 + 1 == 2, and it stays complete.
            if (index + 1 != _parentTasks.size()) {
                ResetStatus();
                return;
            }
        }
    }
    _progress = 1.f;
    _onComplete.Invoke();
    Outline(false);
}

void BaseTask::SetAsCompleted() {
    engine::Log& log = GetWorld().Logger();
    log.Info("Settings task: " + Describe() + " as complete");
    // A finish already applied here leaves the progress at 1, so hearing of it again does not fire
    // _onComplete a second time.
    if (_progress >= 1.f) {
        log.Info("Task: " + Describe() + " was already completed");
        _active = false;
        _progress = 1.f;
        return;
    }
    _active = false;
    // A finish heard from another machine walks the follow-up chain as a finish here does: the
    // furnace's wiring done elsewhere leaves it waiting for its burners, and the burners done
    // elsewhere serve the waiting wiring, so every machine agrees which station may open next.
    if (_subTask.Get() || !_parentTasks.empty()) {
        Complete();
        return;
    }
    _progress = 1.f;
    _completionStatus = completionStatus::Complete;
    Outline(false);
    _onComplete.Invoke();
}

// Sets the state only: neither _onComplete nor the follow-up chain runs, so a waiting parent stays
// waiting.
void BaseTask::SetAsCompletedNoFeedback() {
    _active = false;
    _progress = 1.f;
    _completionStatus = completionStatus::Complete;
    Outline(false);
}

void BaseTask::RequireFixing() {
    SetEnabled(true);
    // Zero takes SetProgress into ResetStatus, which returns the station to Idle, and marks it
    // active.
    SetProgress(0.f);
}

void BaseTask::Outline(bool outline) {
    // A station created before the settings were loaded finds its highlight material now.
    if (!highlightBuilt_ && !highlight_.Shown()) BuildHighlight();
    highlight_.Show(outline && MachineShowsTasks(GetWorld()));
}

void BaseTask::DelayTask(std::function<void()> callback) {
    StartRoutine(DelayRoutine(std::move(callback)));
}

void BaseTask::DelayTask(engine::SceneEvent<>& event) {
    // The event is captured by reference, so its owner must still exist when the callback runs on
    // the next frame.
    StartRoutine(DelayRoutine([&event] { event.Invoke(); }));
}

engine::Routine BaseTask::DelayRoutine(std::function<void()> callback) {
    co_await engine::NextFrame{};
    if (callback) callback();
}

}  // namespace game
