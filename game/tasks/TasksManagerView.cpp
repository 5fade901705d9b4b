// The tasks manager's life, the local player's station view (the task camera after the open
// delay, the cursor, the sounds, the HUD cleared off it), the minigame widgets' pointer (the
// mouse's, a finger's, or the pad's and keys' own) and the sabotage lock with its cooldown.
#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "game/match/LevelManager.h"
#include "game/match/PlayerCommand.h"
#include "game/network/RoomSession.h"
#include "game/network/NetworkView.h"
#include "game/network/RoomSettings.h"
#include "game/settings/MainSettings.h"
#include "game/settings/TasksSettings.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/HostCalls.h"
#include "game/tasks/ITaskClickable.h"
#include "game/tasks/TaskList.h"
#include "game/tasks/TaskSeams.h"
#include "game/tasks/TasksManager.h"

namespace game {

namespace {
// Where the task camera waits while no station is open.
const engine::Vector3 kParkedCamera{0.f, -1000.f, 0.f};
constexpr const char* kCooldownMethod = "BroadcastSabotageCooldown";
}  // namespace

// ---- life ----

void TasksManager::Awake() {
    engine::World& world = GetWorld();
    // A later manager marks itself a duplicate and destroys its object before publishing anything;
    // Start, Update, FixedUpdate and OnDestroy return early on that mark. An instance already
    // being destroyed does not count, so its successor can take over.
    if (TasksManager* other = Instance(world); other && other != this && !other->IsDestroying()) {
        duplicate_ = true;
        world.Destroy(&GetGameObject());
        return;
    }
    // One object is published under four types. OnDestroy clears the same four, so a type added
    // here needs its line there too.
    world.Registry().Set<TasksManager>(this);
    world.Registry().Set<IPlayerTaskLink>(this);
    world.Registry().Set<ITasksManager>(this);
    world.Registry().Set<ITaskCloser>(this);
    _view = GetComponent<NetworkView>();
    _taskList = GetComponent<TaskList>();
}

void TasksManager::Start() {
    if (duplicate_) return;
    engine::World& world = GetWorld();
    // The HUD comes first: it fills the title, list and task-open references the scene left unset,
    // and the steps below already act on them.
    BuildHud();
    if (LevelManager* level = LevelManager::Instance(world)) {
        levelSource_ = level;
        spawnSubscription_ = level->OnPlayerSpawned.Add([this](engine::GameObject& p) { OnPlayerSpawn(p); });
    }
    if (engine::Text* title = _titleText.Get()) title->SetEnabled(false);
    // The campaign's end of game takes the cursor back when a station closes; online has none.
    if (LevelManager* level = LevelManager::Instance(world); level && level->GameMode() == gameMode::Campaing)
        if (IEndGame* end = world.Provider<IEndGame>(kEndGameName)) _endGame = dynamic_cast<engine::Component*>(end);
    if (engine::GameObject* openUi = _tasksOpenUI.Get()) openUi->SetActive(false);
    HideTaskView();
    OnStationView.Add([this](bool up) {
        if (up)
            hudShade_.Hide(GetWorld(), _taskListUI.Get());
        else
            hudShade_.Restore();
    });
    if (!Online()) return;
    _sabotageCooldownValue = ConfiguredCooldown();
    if (RoomSession* network = RoomSession::Of(world)) {
        networkSource_ = network;
        leavesSubscription_ =
            network->OnPlayerLeaves.Add([this](const RoomMember& p) { PlayerDisconnected(p); });
    }
    // No sabotage is accepted during the match's first cooldown.
    if (IsHost()) BroadcastCooldownFromHost();
}

// The room's value wins when its custom settings are on, then the main settings. With neither at
// hand the current value comes back, so assigning the result to _sabotageCooldownValue changes
// nothing.
float TasksManager::ConfiguredCooldown() const {
    RoomSettings* room = Room();
    if (room && room->CustomSettings().Get()) return static_cast<float>(room->SabotageCooldown().Get());
    const MainSettings* settings = MainSettings::Instance(GetWorld());
    return settings ? settings->SabotageTaskCooldown() : _sabotageCooldownValue;
}

void TasksManager::OnDestroy() {
    if (duplicate_) return;
    engine::World& world = GetWorld();
    world.Registry().Clear<TasksManager>(this);
    world.Registry().Clear<IPlayerTaskLink>(this);
    world.Registry().Clear<ITasksManager>(this);
    world.Registry().Clear<ITaskCloser>(this);
    // The on-screen controls outlive the scene: a station open as it ends must not keep them hidden.
    hudShade_.Restore();
    if (auto* level = dynamic_cast<LevelManager*>(levelSource_.Get()))
        level->OnPlayerSpawned.Remove(spawnSubscription_);
    if (auto* network = networkSource_.Get())
        network->OnPlayerLeaves.Remove(leavesSubscription_);
}

void TasksManager::OnPlayerSpawn(engine::GameObject&) {
    if (!MachineShowsTasks(GetWorld()))
        if (engine::GameObject* list = _taskListUI.Get()) list->SetActive(false);
}

// ---- the station view ----

namespace {

// A station's panels are laid out for a landscape screen: on an upright one they scale with its
// width, so the whole panel shows (scaled with the height, its sides would be cut off).
void FitStationPanels(engine::World& world, BaseTask& task) {
    const auto* ui = world.Registry().Get<engine::UiSystem>();
    if (!ui || ui->ScreenWidth() <= 0 || ui->ScreenHeight() <= 0) return;
    std::vector<engine::Canvas*> canvases;
    task.GetGameObject().GetComponentsInChildren<engine::Canvas>(canvases, true);
    for (engine::Canvas* canvas : canvases) canvas->FitScreen(ui->ScreenWidth(), ui->ScreenHeight());
}

}  // namespace

// Waits out _cameraOpenDelay by subtracting frame times, then brings up events, cursor, title and
// camera. With a delay of 0.5 and frames of 0.25 it goes on after the second frame; a delay of 0
// does not wait at all. The station comes as a reference because it may be destroyed during the
// wait.
engine::Routine TasksManager::ViewSwitchRoutine(engine::Ref<BaseTask> taskRef) {
    float wait = _cameraOpenDelay;
    while (wait > 0.f) {
        co_await engine::NextFrame{};
        wait -= GetWorld().Time().DeltaTime();
    }
    // Cleared before the station is checked, so the pending mark does not stay set when the
    // station vanished and the routine ends without opening anything.
    viewSwitchPending_ = false;
    BaseTask* task = taskRef.Get();
    if (!task) co_return;
    FitStationPanels(GetWorld(), *task);
    OnTaskOpen.Invoke();
    _onTaskOpened.Invoke();
    stationViewUp_ = true;
    OnStationView.Invoke(true);
    ShowCursor(true);
    if (engine::Text* title = _titleText.Get()) {
        title->SetEnabled(true);
        title->SetText(task->Name());
    }
    if (engine::Camera* camera = _taskCamera.Get()) {
        if (const TasksSettings* settings = TasksSettings::Instance(GetWorld()))
            camera->_cullingMask = task->PlayerVisible() ? settings->VisiblePlayerCameraMask()
                                                         : settings->InvisiblePlayerCameraMask();
        camera->GetGameObject().SetActive(true);
        // A station without a camera point leaves the camera where it stands, which after
        // HideTaskView is the parked position.
        if (engine::Transform* point = task->CameraPoint())
            camera->GetTransform().SetPositionAndRotation(point->Position(), point->Rotation());
    }
    if (LevelManager* level = LevelManager::Instance(GetWorld()))
        if (engine::Component* main = level->CameraRenderer()) main->SetEnabled(false);
}

// Undoes the camera and title part of ViewSwitchRoutine; Start also uses it to set the resting
// state. It raises no event and leaves stationViewUp_ and the cursor alone, so whoever closes a
// view must see to those.
void TasksManager::HideTaskView() {
    if (engine::Camera* camera = _taskCamera.Get()) {
        camera->GetGameObject().SetActive(false);
        camera->GetTransform().SetPosition(kParkedCamera);
    }
    if (LevelManager* level = LevelManager::Instance(GetWorld()))
        if (engine::Component* main = level->CameraRenderer()) main->SetEnabled(true);
    if (engine::Text* title = _titleText.Get()) title->SetEnabled(false);
}

void TasksManager::ShowCursor(bool show) {
    if (auto* end = dynamic_cast<IEndGame*>(_endGame.Get())) end->ShowCursor(show);
}

void TasksManager::PlaySound(const std::string& clip) {
    engine::AudioSource* audio = _tasksAudio.Get();
    if (!audio || clip.empty()) return;
    if (engine::AudioClipPtr found = engine::ClipLibrary::Of(GetWorld()).Find(clip))
        audio->PlayOneShot(found);
}

// ---- pointer ----

void TasksManager::Update() {
    if (duplicate_) return;
    // The pad's pointer feeds the input for the next frame; its east button is the way out.
    const LevelManager* level = LevelManager::Instance(GetWorld());
    const bool paused = level && level->GamePaused();
    if (padPointer_.Step(GetWorld(), stationViewUp_ && _currentTask.Get(), paused)) CloseLocalStation();
    PointerStep();
}

// A campaign uses player id 0 outright. Otherwise the close is asked for only if the local player
// has a station open; a 0 from GetOpenedTaskByPlayer counts as none.
void TasksManager::CloseLocalStation() {
    if (InCampaign(GetWorld())) {
        CloseTask(false, std::uint8_t{0});
        return;
    }
    const std::uint8_t local = LocalPlayerId();
    if (GetOpenedTaskByPlayer(local) != 0) CloseTask(false, local);
}

// Keeps one escape press from closing a station and also acting elsewhere. After a close by escape
// in frame 120 this answers true for the rest of frame 120, even with _currentTask already empty,
// and false in 121 unless a station is open.
bool TasksManager::TakesEscape() const {
    return _currentTask.Get() != nullptr || escapeClosedFrame_ == GetWorld().Time().FrameCount();
}

bool TasksManager::EscapePressed() const {
    // The player's own command carries the escape press, whoever produced it.
    LevelManager* level = LevelManager::Instance(GetWorld());
    engine::GameObject* player = level ? level->Player() : nullptr;
    if (!player) return false;
    for (const auto& c : player->Components())
        if (auto* commanded = dynamic_cast<ICommandedPlayer*>(c.get()))
            return commanded->CurrentCommand().escape;
    return false;
}

void TasksManager::PointerStep() {
    engine::World& world = GetWorld();
    if (EscapePressed() && _currentTask.Get()) {
        escapeClosedFrame_ = world.Time().FrameCount();
        CloseLocalStation();
    }
    engine::Input& input = engine::Input::Of(world);
    const bool open = _currentTask.Get() != nullptr;
    const engine::Vector2 pointer = input.PointerScreenPoint();
    if (input.GetPointerDown(0) && open) {
        if (ITaskClickable* widget = GetClickable()) {
            // Stored before the call: if OnClickDown unregisters the widget, RemoveClickable can
            // still clear the capture. Set afterwards, it would point at a removed widget.
            _draggableClickable = widget;
            _mouseDown = true;
            widget->OnClickDown();
        }
    } else if (input.GetPointerUp(0) && open && _mouseDown) {
        _mouseDown = false;
        if (ITaskClickable* widget = _draggableClickable) widget->OnClickUp();
        _draggableClickable = nullptr;
    } else if (input.GetPointer(0)) {
        // Movement counts from the previous frame and its squared length is compared: (0.3, 0)
        // gives 0.09 and is ignored, (0.4, 0) gives 0.16 and drags. The pressed widget keeps the
        // drag even when the pointer has left it.
        const engine::Vector2 moved = pointer - _mousePos;
        if (moved.x * moved.x + moved.y * moved.y > 0.1f && open && _mouseDown && _draggableClickable)
            _draggableClickable->OnClickDrag();
    }
    // Updated without a button held too; otherwise the first held frame would measure from an old
    // position and could report a false drag.
    _mousePos = pointer;
}

// Casts a 10-unit ray from the task camera through the pointer, limited to _taskControlsLayer and
// including triggers, and looks at up to five hits. The first one whose own object is registered
// wins, in the order the physics returns them; a collider on a child does not count for its
// parent.
ITaskClickable* TasksManager::GetClickable() {
    engine::Camera* camera = _taskCamera.Get();
    engine::PhysicsWorld* physics = engine::GetPhysics(GetWorld());
    if (!camera || !physics) return nullptr;
    const engine::Ray ray = camera->ScreenPointToRay(engine::Input::Of(GetWorld()).PointerScreenPoint());
    engine::RaycastHit hits[5];
    const int count = physics->RaycastAll(ray.origin, ray.direction, hits, 5, 10.f, _taskControlsLayer,
                                          engine::QueryTriggerInteraction::Collide);
    for (int i = 0; i < count; ++i) {
        if (!hits[i].collider) continue;
        const engine::GameObject* hitObject = &hits[i].collider->GetGameObject();
        for (const auto& [obj, clickable] : _clickables)
            if (obj.Get() == hitObject) return clickable;
    }
    return nullptr;
}

// Keeps one entry per object: registering again replaces the widget. It is held as a plain
// pointer, so it must stay alive until RemoveClickable is called for its object.
void TasksManager::AddClickable(ITaskClickable& clickable, engine::GameObject& obj) {
    for (auto& entry : _clickables)
        if (entry.first.Get() == &obj) {
            entry.second = &clickable;
            return;
        }
    _clickables.emplace_back(&obj, &clickable);
}

void TasksManager::RemoveClickable(engine::GameObject& obj) {
    std::erase_if(_clickables, [&](const auto& entry) {
        if (entry.first.Get() != &obj) return false;
        // A widget removed while held also loses the press, so PointerStep sends it no further
        // drag or release.
        if (_draggableClickable == entry.second) {
            _draggableClickable = nullptr;
            _mouseDown = false;
        }
        return true;
    });
}

// ---- lock and cooldown ----

void TasksManager::LockTasks(bool locktasks) {
    // Set before the events, so listeners that read the lock see the new state. This form leaves
    // the sabotage cooldown alone.
    _tasksLocked = locktasks;
    if (locktasks) {
        _onTasksLocked.Invoke();
    } else {
        _onTasksUnlocked.Invoke();
        unlocked_.Invoke();
    }
}

// The index goes out with the locking event only; unlocking raises the same events as the plain
// form. The host restarts the cooldown both times, so it counts anew from the unlock.
void TasksManager::LockTasks(bool locktasks, std::uint8_t taskIndex) {
    _tasksLocked = locktasks;
    if (locktasks) {
        _onTasksLockedSpecific.Invoke(taskIndex);
    } else {
        _onTasksUnlocked.Invoke();
        unlocked_.Invoke();
    }
    if (IsHost()) BroadcastCooldownFromHost();
}

void TasksManager::BroadcastCooldownFromHost() {
    _sabotageCooldownValue = ConfiguredCooldown();
    _sabotageCooldown.SetTime(_sabotageCooldownValue, true);
    NetworkView* view = View();
    RoomSession* network = RoomSession::Of(GetWorld());
    if (!view || !network) return;
    // Only the earlier cooldowns leave the room's buffer: the deck's seed and the completions
    // buffered on the same view must still reach machines that load late.
    network->RemoveRpcs(view->ViewId(), kCooldownMethod);
    // Sent after the removal: the other way round, this call would leave the buffer with the old
    // ones and late machines would miss it.
    view->RPC(kCooldownMethod, net::RpcTarget::AllBuffered, {net::Value(_sabotageCooldown.CurrentTime())},
              true);
}

// Restarts the cooldown from this machine's own settings, then takes off the message's age. With a
// cooldown of 30, a call stamped 100 and run at server time 112.5 leaves 17.5, so a machine that
// loads late falls in with the others. A call that fails SentByHost changes nothing.
void TasksManager::BroadcastSabotageCooldown(const RpcInfo& info, float) {
    if (!SentByHost(GetWorld(), info, "BroadcastSabotageCooldown")) return;
    RoomSession* network = RoomSession::Of(GetWorld());
    _sabotageCooldownValue = ConfiguredCooldown();
    _sabotageCooldown.SetTime(_sabotageCooldownValue, true);
    // The value sent does not count; the time the message spent on its way does.
    if (network) _sabotageCooldown.Tick(static_cast<float>(network->ServerTime() - info.serverTime));
}

void TasksManager::FixedUpdate() {
    if (duplicate_ || !Online()) return;
    _sabotageCooldown.Tick(GetWorld().Time().FixedDeltaTime());
}

}  // namespace game
