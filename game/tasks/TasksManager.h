// The scene's tasks manager: every task station is opened and closed through it. In the campaign
// it decides on the spot; online every open and close is a request to the host, which keeps who
// holds which station in the room property "OT" and answers the asking machine. While the local
// player's station is open it freezes the character, shows the station through the task camera
// and hands the pointer to the minigame's widgets. It also holds the sabotage lock with its
// cooldown. It shares its scene object and network view with the task list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/SceneEvent.h"
#include "game/match/MatchSeams.h"
#include "game/network/RemoteCalls.h"
#include "game/network/RoomSession.h"
#include "game/player/PlayerTaskLink.h"
#include "game/runtime/Timer.h"
#include "game/tasks/StationHudShade.h"
#include "game/tasks/StationPadPointer.h"
#include "net/protocol/Value.h"

namespace engine {
class AudioSource;
class Camera;
class GameObject;
class Text;
class World;
}  // namespace engine

namespace game {

class BaseTask;
class ITaskClickable;
class NetworkView;
class RoomSettings;
class TaskList;

class TasksManager : public engine::Component, public ITasksManager, public IPlayerTaskLink, public ITaskCloser {
public:
    static void Register(engine::World& world);
    static TasksManager* Instance(engine::World& world);

    // ---- read-only ----
    engine::Camera* TaskCamera() const { return _taskCamera.Get(); }
    BaseTask* CurrentTask() const { return _currentTask.Get(); }
    bool TasksLocked() const { return _tasksLocked; }
    const Kelvane::Utilities::Timer& SabotageCooldown() const { return _sabotageCooldown; }
    float SabotageCooldownValue() const { return _sabotageCooldownValue; }
    // The view switch of a granted open is still waiting for its delay.
    bool ViewSwitchPending() const { return viewSwitchPending_; }

    // ---- opening ----
    void OpenTask(BaseTask& task);
    void OpenTask(BaseTask& task, std::uint8_t playerId);
    bool TaskCanBeOpened(const BaseTask& task) const;

    // ---- closing ----
    void CloseTask(bool completed);
    void CloseTask(bool completed, std::uint8_t playerId) override;
    void CloseTask(bool completed, std::uint32_t taskId, std::uint8_t playerId);
    void LocalForceClose() override;
    bool LocalStationOpen() const override { return _currentTask.Get() != nullptr; }
    // Offline always; online while the host's record ("OT") names this machine's player for the
    // station: only then is a finish here one the host will credit.
    bool LocalPlayerHolds(const BaseTask& task) const;
    // Id 0: always; campaign: a station is open; online: "OT" names that player for the id.
    bool PlayerOppenedTask(std::uint32_t taskId, std::uint8_t playerId) const;
    // The station the player holds in "OT" (0: none).
    std::uint32_t GetOpenedTaskByPlayer(std::uint8_t playerId) const;

    // ---- lock ----
    void LockTasks(bool locktasks) override;
    void LockTasks(bool locktasks, std::uint8_t taskIndex);
    engine::Callback<>& OnTasksUnlocked() override { return unlocked_; }
    bool TakesEscape() const override;

    // ---- minigame widgets ----
    void AddClickable(ITaskClickable& clickable, engine::GameObject& obj);
    void RemoveClickable(engine::GameObject& obj);

    // ---- remote calls ----
    void RequestOpenTaskServer(const RpcInfo& info, net::Value taskId, std::uint8_t playerId);
    void ConfirmOpenTaskClient(const RpcInfo& info, net::Value taskId, std::uint8_t playerId);
    void RequestCloseTaskServer(const RpcInfo& info, net::Value taskId, bool completed,
                                std::uint8_t playerId);
    void ConfirmCloseTaskClient(const RpcInfo& info, net::Value taskId, bool completed,
                                std::uint8_t playerId);
    void CompleteTaskOnClient(const RpcInfo& info, net::Value taskId, bool complete, std::uint8_t playerId);
    void BroadcastSabotageCooldown(const RpcInfo& info, float remaining);

    // ---- callbacks ----
    void PlayerDisconnected(const RoomMember& player);
    void OnPlayerSpawn(engine::GameObject& player);
    engine::Callback<std::uint32_t, std::uint8_t>& OpenTaskConfirmationReceived() override {
        return OnOpenTaskConfirmationReceive;
    }

    engine::Callback<> OnTaskOpen;
    engine::Callback<> OnTaskClose;
    // The local player's station view: true when it comes up (after the open delay), false when
    // it goes. The HUD clears itself off the view on it.
    engine::Callback<bool> OnStationView;
    // The open station's gamepad and keyboard pointer, and what of the HUD the view hid.
    const StationPadPointer& PadPointer() const { return padPointer_; }
    const StationHudShade& HudShade() const { return hudShade_; }
    engine::Callback<std::uint32_t, std::uint8_t> OnOpenTaskConfirmationReceive;

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    // ---- scene values ----
    engine::Ref<engine::Text> _titleText;
    engine::Ref<engine::Camera> _taskCamera;
    engine::Ref<engine::GameObject> _tasksOpenUI;
    engine::Ref<engine::GameObject> _taskListUI;
    float _cameraOpenDelay = 0.5f;
    std::uint32_t _taskControlsLayer = 1u;
    // The farthest (metres, from the station's origin) the host lets a player stand from the
    // station it claims to have finished: a player uses a station from its front, a bot from 3 m.
    float _stationReach = 4.f;
    engine::Ref<engine::AudioSource> _tasksAudio;
    engine::SceneEvent<> _onTaskOpened, _onTaskClosed;
    engine::SceneEvent<> _onTasksLocked, _onTasksUnlocked;
    engine::SceneEvent<std::uint8_t> _onTasksLockedSpecific;
    // The task HUD's template, built under this object at creation; the references above that
    // the scene leaves empty are taken from it (see TasksManagerHud.cpp).
    std::string _hudTemplate;

private:
    friend class TaskList;
    bool IsHost() const;
    bool Online() const;
    std::uint8_t LocalPlayerId() const;
    RoomSettings* Room() const;
    NetworkView* View() const;
    BaseTask* FindTask(std::uint32_t id) const;
    // "OT" as the host or the room holds it.
    net::Dictionary OpenedTasks() const;
    std::optional<std::uint8_t> HolderOf(std::uint32_t taskId) const;
    void StoreOpenedTasks(const net::Dictionary& opened);
    bool HolderStillPlays(std::uint8_t playerId) const;

    // The host's answer to the asking machine alone.
    void AnswerAsker(const RpcInfo& info, const char* method, net::ObjectArray args);
    // Why the host does not credit the completion of `task` by `playerId` (empty: it does).
    std::string CompletionRefusal(const RpcInfo& info, BaseTask& task, std::uint8_t playerId) const;
    void ConfirmedOpenTask(BaseTask& task, std::uint8_t playerId);
    void CloseTaskFinal(BaseTask* task, bool completed, std::uint8_t playerId);
    void ConfirmCloseTask(bool completed, bool localTask);
    void FreezeCharacter(std::uint8_t playerId, bool freeze);
    void RestoreLocalSpeed();
    void ShowCursor(bool show);
    void HideTaskView();
    float ConfiguredCooldown() const;
    void PlaySound(const std::string& clip);
    void BroadcastCooldownFromHost();
    engine::Routine ViewSwitchRoutine(engine::Ref<BaseTask> task);
    engine::Routine ReplayCompletionAfterSpawn(std::uint32_t taskId, bool complete, std::uint8_t playerId);
    void ApplyCompletion(std::uint32_t taskId, bool complete, std::uint8_t playerId);

    void BuildHud();
    // Pointer routing.
    void PointerStep();
    ITaskClickable* GetClickable();
    bool EscapePressed() const;
    std::int64_t escapeClosedFrame_ = -1;  // the frame an escape press closed the local station
    void CloseLocalStation();

    engine::Ref<BaseTask> _currentTask;
    std::vector<std::pair<engine::Ref<engine::GameObject>, ITaskClickable*>> _clickables;
    bool _mouseDown = false;
    engine::Vector2 _mousePos{0.f};
    ITaskClickable* _draggableClickable = nullptr;
    bool _tasksLocked = false;
    engine::Ref<engine::Component> _endGame;
    engine::Ref<NetworkView> _view;
    engine::Ref<TaskList> _taskList;
    Kelvane::Utilities::Timer _sabotageCooldown{1.f};
    float _sabotageCooldownValue = 0.f;

    engine::Callback<> unlocked_;
    bool duplicate_ = false;
    bool viewSwitchPending_ = false;
    bool hudBuilt_ = false;
    engine::Ref<engine::Component> levelSource_;
    engine::SubscriptionId spawnSubscription_ = 0;
    RoomSessionRef networkSource_;
    engine::SubscriptionId leavesSubscription_ = 0;
    StationPadPointer padPointer_;
    StationHudShade hudShade_;
    bool stationViewUp_ = false;
};

}  // namespace game
