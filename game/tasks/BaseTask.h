// A task station: the thing a crewmate walks up to, opens and finishes by playing a short
// minigame. It holds the station's id, progress and completion status, its follow-up and paired
// stations, the highlight that marks it as still to do and the scene-bound events the level
// reacts to. Who may open it is decided by the tasks manager, never by the station itself; the
// minigames derive from it and fill in the hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneEvent.h"
#include "engine/locomotion/InteractAbility.h"
#include "game/tasks/TaskHighlight.h"

namespace engine {
class GameObject;
class Renderer;
class Transform;
class World;
}  // namespace engine

namespace game {

class BaseTask : public engine::Component, public engine::IInteractable {
public:
    enum class completionStatus : std::uint8_t { Idle = 0, WaitSubtask = 1, Complete = 2 };

    // Registers the station's fields and scene-callable methods (derived stations register their
    // own type with BaseTask as base).
    static void Register(engine::World& world);

    // ---- read-only ----
    engine::Transform* CameraPoint() const { return _cameraPoint.Get(); }
    const std::string& Name() const { return _name; }
    bool Opened() const { return _open; }
    completionStatus CompletionStatus() const { return _completionStatus; }
    engine::SceneEvent<>& OnComplete() { return _onComplete; }
    std::uint32_t Id() const { return _id; }
    const std::vector<engine::Ref<BaseTask>>& ParentTasks() const { return _parentTasks; }
    bool PlayerVisible() const { return _playerVisible; }
    bool CanBeLocked() const { return _canBeLocked; }
    bool Active() const { return _active; }
    BaseTask* PairTask() const { return _pairTask.Get(); }
    BaseTask* SubTask() const { return _subTask.Get(); }
    float CompletionTime() const { return _completionTime; }
    float Progress() const { return _progress; }
    bool Highlighted() const { return highlight_.Shown(); }
    const TaskHighlight& Highlight() const { return highlight_; }
    // "Task01 (BaseTask)": how the logs name a station.
    std::string Describe() const;

    // ---- opening and closing requests (through the tasks manager) ----
    void CommandOpen(bool open, bool completed);
    // Asks to open the station for the local player, as using it does (scene-bound buttons).
    void OpenTask() { CommandOpen(true, false); }
    void CloseTask() { CommandOpen(false, false); }
    void CloseTaskComplete() { CommandOpen(false, true); }

    // Idle, and for a follow-up only while one of its parents waits for it: what the prompt and
    // an open both go by.
    bool Available() const;
    // No parent, or a parent waiting for this follow-up.
    bool Awaited() const;

    // ---- the interact ability's questions ----
    bool CanInteract(engine::GameObject& character) override;
    void Interact(engine::GameObject& character) override { CommandOpen(true, false); }
    std::string Instructions(engine::GameObject& character) override { return _interactMessage; }

    // ---- called by the tasks manager once an open or close is granted ----
    void Open();
    void Close();
    // A station that a bot run by this machine holds: marked open so local checks see it taken.
    void VirtuallyOpen(engine::GameObject* opener);
    void VirtuallyClose(engine::GameObject* closer);

    // ---- progress and completion ----
    virtual void SetProgress(float progress) { SetProgress(progress, true); }
    virtual void SetProgress(float progress, bool autoClose);
    void SetCompleteOrFail(bool completed);
    void TryCompleteTask() { TryComplete(); }
    virtual void SetAsCompleted();
    void SetAsCompletedNoFeedback();
    // A challenge station that a sabotage has locked with its pair: the pair needs fixing too
    // (enabled and reset). Bound in the level's data to the main station's reset.
    void RequireFixing();
    virtual void ResetProgress();
    virtual void ResetStatus();
    virtual void Complete();
    virtual void Fail();
    // Shows or hides the highlight (never on an impostor's machine online).
    void Outline(bool outline);
    // Runs the callback one frame later.
    void DelayTask(std::function<void()> callback);
    void DelayTask(engine::SceneEvent<>& event);

    void Awake() override;
    void Start() override;

    // ---- scene values ----
    std::string _name;
    engine::Ref<engine::Transform> _cameraPoint;
    bool _canBeLocked = true;
    float _progress = 0.f;
    engine::SceneEvent<> _onReady, _onOpen, _onClose, _onComplete, _onFailed, _onReset;
    std::uint32_t _id = 0;
    engine::Ref<BaseTask> _subTask;
    engine::Ref<BaseTask> _pairTask;
    std::int32_t _outlineMaterialId = 0;
    std::vector<engine::Ref<engine::Renderer>> _outlinableObjects;
    std::string _interactMessage = "Press F to open";
    bool _playerVisible = false;
    float _completionTime = 3.f;

protected:
    // Hooks for the minigames; empty here.
    virtual void InternalOpen() {}
    virtual void InternalClose() {}
    virtual bool TryComplete() { return true; }
    // Every frame while the station is open, from the frame it opened.
    virtual void OpenedRoutine() {}

    bool _open = false;
    completionStatus _completionStatus = completionStatus::Idle;
    bool _active = false;

private:
    void SetParentTask(BaseTask& parent);
    void BuildHighlight();
    bool highlightBuilt_ = false;
    engine::Routine OpenedLoop();
    engine::Routine DelayRoutine(std::function<void()> callback);

    std::vector<engine::Ref<BaseTask>> _parentTasks;
    engine::Ref<engine::GameObject> _virtualOpener;
    TaskHighlight highlight_;
};

}  // namespace game
