// Creation, the first frame, spawn places, the per-frame checks and teardown of the match
// controller. The match flow, pause and scene changes are in LevelManagerFlow.cpp.
#include "game/match/LevelManager.h"

#include "engine/core/World.h"
#include "game/match/LevelRules.h"
#include "game/match/PlayerCommand.h"
#include "game/network/RoomSession.h"
#include "game/network/MatchLink.h"
#include "game/network/RoomSettings.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/match/MonsterGrace.h"
#include "game/settings/LevelsSettings.h"
#include "game/settings/MainSettings.h"

namespace game {

namespace {
// What survives scene loads: the campaign level chosen for the next load.
struct MatchSelection {
    // A negative value means nothing is chosen yet; Awake then replaces it with the saved level.
    int selectedLevel = -1;
};

// Kept in the world's registry and created on first use, so it does not go away with the
// controller of one scene.
MatchSelection& Selection(engine::World& world) {
    if (auto* s = world.Registry().Get<MatchSelection>()) return *s;
    return world.Registry().Emplace<MatchSelection>();
}

}  // namespace

void LevelManager::Register(engine::World& world) {
    // Pause has two overloads, so the casts pick one for each name: TogglePause is the form
    // without arguments, Pause the one taking a bool.
    world.Types()
        .Register<LevelManager>("LevelManager")
        .Field("_minLevelHeight", &LevelManager::_minLevelHeight)
        .Field("_playerSpawnPoints", &LevelManager::_playerSpawnPoints)
        .Field("_impostorPrefab", &LevelManager::_impostorPrefab)
        .Field("_connectionLostMessage", &LevelManager::_connectionLostMessage)
        .Method("StartMatch", &LevelManager::StartMatch)
        .Method("ConfirmStartMatch", &LevelManager::ConfirmStartMatch)
        .Method("AcceptRematch", &LevelManager::AcceptRematch)
        .Method("OnWinGame", &LevelManager::OnWinGame)
        .Method("OnTasksUnlocked", &LevelManager::OnTasksUnlocked)
        .Method("Dying", &LevelManager::Dying)
        .Method("TogglePause", static_cast<void (LevelManager::*)()>(&LevelManager::Pause))
        .Method("Pause", static_cast<void (LevelManager::*)(bool)>(&LevelManager::Pause))
        .Method("RestartGame", &LevelManager::RestartGame)
        .Method("NextLevel", &LevelManager::NextLevel)
        .Method("MainMenu", &LevelManager::MainMenu)
        .Method("ConnectionLostScene", &LevelManager::ConnectionLostScene)
        .Method("DoubleReward", &LevelManager::DoubleReward);
}

LevelManager* LevelManager::Instance() {
    engine::World* world = engine::World::Current();
    return world ? Instance(*world) : nullptr;
}

// The registry holds the controller by its interface. The cast gives null both when none is
// registered and when the registered one is of another class.
LevelManager* LevelManager::Instance(engine::World& world) {
    return dynamic_cast<LevelManager*>(world.Registry().Get<IMatchController>());
}

int LevelManager::SelectedLevel(engine::World& world) {
    return Selection(world).selectedLevel;
}

// Stores the smaller of the request and the saved level: with 3 saved, 5 becomes 3 and 2 stays 2.
// A negative request stays negative and so still counts as nothing chosen.
void LevelManager::SetSelectedLevel(engine::World& world, int level) {
    // Without saved progress there is no level to stay below (logged once as missing).
    auto* progress = world.Provider<ICampaignProgress>(kCampaignProgressName);
    const int saved = progress ? progress->SavedPlayerLevel() : level;
    Selection(world).selectedLevel = std::min(level, saved);
}

// Null when there is no room session, which Awake takes as the sign to run the campaign.
RoomSession* LevelManager::Network() const {
    return RoomSession::Of(GetWorld());
}

ICampaignProgress* LevelManager::Progress() const {
    return GetWorld().Provider<ICampaignProgress>(kCampaignProgressName);
}

ILevelRules* LevelManager::Rules() const {
    return GetWorld().Provider<ILevelRules>(kLevelRulesName);
}

int LevelManager::SavedPlayerLevel() const {
    ICampaignProgress* progress = Progress();
    return progress ? progress->SavedPlayerLevel() : 0;
}

// The camera, end of game and spawner are stored as component references, which can be tested for
// a destroyed object, and these accessors cast them back to their interfaces. Callers must expect
// null.
ICameraController* LevelManager::Camera() const {
    return dynamic_cast<ICameraController*>(_camera.Get());
}
IEndGame* LevelManager::EndGame() const {
    return dynamic_cast<IEndGame*>(_endGame.Get());
}
IAISpawner* LevelManager::AiSpawner() const {
    return dynamic_cast<IAISpawner*>(_aiSpawner.Get());
}

// 0 is the campaign player's id, but it is also returned online as long as there is no local
// player, so it does not prove that one exists.
std::uint8_t LevelManager::LocalPlayerId() const {
    if (_gameMode == gameMode::Campaing) return 0;
    RoomSession* network = Network();
    NetworkedPlayerBase* local = network ? network->LocalPlayer() : nullptr;
    return local ? local->Id() : 0;
}

// ---- creation ----

void LevelManager::Awake() {
    engine::World& world = GetWorld();
    // One controller per world: a newcomer destroys its whole object while another is alive. One
    // that is already being destroyed does not count, so the next scene's controller can take over
    // during a scene change. The duplicate_ flag keeps the later callbacks of the rejected one
    // from touching shared state.
    if (LevelManager* other = Instance(world); other && other != this && !other->IsDestroying()) {
        duplicate_ = true;
        world.Destroy(&GetGameObject());
        return;
    }
    world.Registry().Set<IMatchController>(this);
    // Holds the indices of the free crewmate points, not the points themselves: three points give
    // 0, 1, 2. GetNextSpawnPoint removes each index as it hands it out.
    _availableSpawnPoinst.clear();
    for (std::size_t i = 0; i < _playerSpawnPoints.size(); ++i)
        _availableSpawnPoinst.push_back(static_cast<std::int32_t>(i));
    _camera = dynamic_cast<engine::Component*>(world.Provider<ICameraController>(kCameraRigName));
    if (ICameraController* camera = Camera()) _cameraRenderer = camera->CameraComponent();
    _aiSpawner = dynamic_cast<engine::Component*>(world.Provider<IAISpawner>(kSpawnerName));

    RoomSession* network = Network();
    if (!network) {
        _gameMode = gameMode::Campaing;
        // Only a negative selection is replaced, so a level picked before the load, or kept from
        // the previous round, survives. This must run before _currentLevel is read below.
        if (SelectedLevel(world) < 0) SetSelectedLevel(world, SavedPlayerLevel());
        _currentLevel = SelectedLevel(world);
        ILevelRules* rules = Rules();
        // The level data is needed by Start, which takes the number of monsters from it; without
        // rules it keeps the defaults of LevelData.
        _levelData = rules ? rules->GenerateLevelData(_currentLevel) : LevelData{};
        // Without level rules (logged), still the task settings' challenge rate.
        float challenge = rules ? rules->ChallengeTaskTime() : DrawChallengeTaskTime(world);
        _challengeTaskTime = Kelvane::Utilities::Timer(challenge);
        _challengeTaskTime.Reset();
        if (engine::GameObject* player = world.FindWithTag("Player"))
            StartRoutine(PlayerReadyRoutine(player));
        return;
    }

    const MainSettings* settings = MainSettings::Instance(world);
    if (settings)
        network->SetSendRate(settings->GameplayNetworkSendRate(), settings->NetworkSerializationRate());
    network->SetIncomingPaused(false);
    // Only the host writes the start time, taken from the server's clock, so the room has a single
    // writer for it.
    RoomSettings* room = network->GetRoomSettings();
    // A scene loaded again after a rejoin keeps the match's clock.
    if (network->IsHost() && room && !network->RejoinedScene()) {
        room->MatchStartTime().Set(network->ServerTime());
        room->SaveSettings();
    }
    // A player placed in the scene for offline play is switched off, since the session spawns the
    // networked one below.
    if (engine::GameObject* offline = world.FindWithTag("Player")) offline->SetActive(false);
    const engine::Scene* scene = GetGameObject().GetScene();
    const std::string sceneName = scene ? scene->Name() : std::string();
    // The scene's name decides the mode. The check for an empty lobby name keeps a scene without a
    // name from being taken for a lobby when the settings name none.
    _gameMode = settings && !settings->LobbyScene().empty() && sceneName == settings->LobbyScene()
                    ? gameMode::Lobby
                    : gameMode::Multiplayer;
    // The spawn can finish after this controller is gone, so the callback holds a reference and
    // checks it instead of capturing a bare this.
    network->SpawnPlayer(network->LocalPlayerNumber(),
                         [ref = engine::Ref<LevelManager>(this)](engine::GameObject& player) {
                             if (ref) ref->PlayerSpawned(player);
                         });
    if (settings) CreateFromSettings(settings->MultiplayerUI());

    // OnDestroy removes these by position, so an entry added, dropped or moved here needs the same
    // change there. The handlers capture a bare this and must not outlive the controller.
    networkSubscriptions_ = {
        network->OnNetworkDisconnected.Add([this]() { OnConnectionLost(); }),
        network->OnPlayerLeaves.Add([this](const RoomMember& p) { OnPlayerLeaves(p); }),
        network->OnHostFireRematch.Add([this](double t) { OnRematch(t); }),
        network->OnHostRequestRematch.Add([this](double t) { OnRematchFiredClient(t); }),
        network->OnEndGameEvent.Add([this](playerType w) { OnEndGameEvent(w); }),
        network->OnRoomProperiesUpdated.Add(
            [this](const net::PropertyTable& c) { OnRoomPropertiesUpdated(c); }),
        network->OnPlayerActivityChanged.Add([this](const RoomMember& p) { OnPlayerActivity(p); }),
        network->OnMovedToAnotherServer.Add([this] { OnMovedToAnotherServer(); }),
    };
    subscribed_ = true;
    // The room's limit is multiplied by 60, so a limit of 10 gives 600; without room settings it
    // is 60. The 16-bit field holds limits up to 1092.
    _timeLimit = static_cast<std::uint16_t>(room ? room->TimeLimit().Get() * 60 : 60);
}

void LevelManager::CreateFromSettings(const std::string& templateName) {
    engine::World& world = GetWorld();
    // Parts not in this build (the HUD, the debug window) simply have no template yet.
    if (templateName.empty() || !world.Templates().Has(templateName)) return;
    world.Instantiate(templateName);
}

// ---- first frame ----

void LevelManager::Start() {
    // A rejected duplicate may still reach its first frame and must not spawn bots or monsters
    // there.
    if (duplicate_) return;
    engine::World& world = GetWorld();
    const MainSettings* settings = MainSettings::Instance(world);
    if (settings && settings->ShowDebugWindow()) CreateFromSettings(settings->DebugWindowPrefab());
    // The lobby stops here: no bots, no monsters, and no subscription to the end of game or the
    // tasks manager.
    if (_gameMode == gameMode::Lobby) return;

    if (RoomSession* network = Network()) {
        if (!network->RejoinedScene()) SpawnBots();  // a rejoined match has its bots
        StartRoutine(StartCheckRoutine());
    } else {
        if (settings) CreateFromSettings(settings->CampaignUI());
        StartRoutine(OfflineStartRoutine());
        // Creates as many monsters as the level data asks for and skips any that fail to
        // instantiate, so the list can be shorter than that number or empty. The spawner is called
        // either way.
        std::vector<engine::GameObject*> monsters;
        if (!_impostorPrefab.empty() && world.Templates().Has(_impostorPrefab))
            for (int i = 0; i < _levelData.enemies; ++i)
                if (engine::GameObject* m = world.Instantiate(_impostorPrefab)) monsters.push_back(m);
        if (IAISpawner* spawner = AiSpawner()) spawner->SetupImpostors(monsters);
        // The grace period depends on the level and is applied to the same monsters, after the
        // spawner has set them up.
        if (const LevelsSettings* levels = LevelsSettings::Instance(world))
            MonsterGrace::Hold(GetGameObject(), monsters, levels->HuntGrace(_currentLevel));
    }

    // The campaign's end of game and, outside the lobby, the station's tasks manager.
    if (auto* end = _gameMode == gameMode::Campaing ? world.Provider<IEndGame>(kEndGameName) : nullptr) {
        // EndGame() casts this reference back and is used on the next line without a check, so a
        // provider of IEndGame has to be an engine component as well.
        _endGame = dynamic_cast<engine::Component*>(end);
        winSubscription_ = EndGame()->OnWinEvent().Add([this] { OnWinGame(); });
    }
    if (auto* tasks = _gameMode != gameMode::Lobby ? world.Provider<ITasksManager>(kTasksManagerName) : nullptr)
        unlockSubscription_ = tasks->OnTasksUnlocked().Add([this] { OnTasksUnlocked(); });
    if (_gameMode == gameMode::Campaing)
        if (auto* analytics = world.Provider<ILevelAnalytics>(kLevelAnalyticsName))
            analytics->LevelEvent("Start Level", _currentLevel);
}

// Bots come only from a room with custom settings; otherwise the counts are not even read. Start
// skips this call after a rejoin, which would add the bots a second time.
void LevelManager::SpawnBots() {
    RoomSession* network = Network();
    RoomSettings* room = network ? network->GetRoomSettings() : nullptr;
    if (!room || !room->CustomSettings().Get()) return;
    const int crewmates = room->CrewmateBots().Get();
    const int impostors = room->ImpostorBots().Get();
    for (int i = 0; i < crewmates; ++i)
        network->SpawnBot(playerType::Crewmate);
    for (int i = 0; i < impostors; ++i)
        network->SpawnBot(playerType::Imposter);
}

// ---- player ready ----

void LevelManager::PlayerSpawned(engine::GameObject& player) {
    StartRoutine(PlayerReadyRoutine(&player));
}

// The player is taken as a reference object by value, because it may be destroyed during the frame
// of waiting; the check after the wait then ends the routine. The wait also lets listeners that
// subscribe in the current frame hear the announcement.
engine::Routine LevelManager::PlayerReadyRoutine(engine::Ref<engine::GameObject> player) {
    co_await engine::NextFrame{};
    if (!player) co_return;
    // Set before the announcement, so a listener that asks the controller for the player already
    // finds it.
    _player = player;
    // The camera, minimap and controls pick the player up from the announcement.
    OnPlayerSpawned.Invoke(*player);
    // The icon is created as a child of the player, so it follows the character without any update
    // code. Without a minimap none is made.
    if (GetWorld().Provider<IMinimap>(kMinimapName)) {
        const MainSettings* settings = MainSettings::Instance(GetWorld());
        if (settings && GetWorld().Templates().Has(settings->PlayerMinimapIcon()))
            _playerMinimapIcon =
                GetWorld().Instantiate(settings->PlayerMinimapIcon(), player->GetTransform().Position(),
                                       player->GetTransform().Rotation(), &player->GetTransform());
    }
}

// The campaign's own start: when no player has been recorded after one frame, it falls back to
// searching by tag, and it announces nothing if that finds none either.
engine::Routine LevelManager::OfflineStartRoutine() {
    co_await engine::NextFrame{};
    if (!_player) _player = GetWorld().FindWithTag("Player");
    if (_player) OnPlayerSpawned.Invoke(*_player);
}

// ---- spawn places ----

std::uint8_t LevelManager::GetNextSpawnPoint(playerType role) {
    engine::Log& log = GetWorld().Logger();
    // Impostor indices belong to the spawner's own list and crewmate indices to
    // _playerSpawnPoints, so an index means nothing without its role. With no spawner the answer
    // is 0, and GetSpawnPlace then reports failure for it.
    if (role == playerType::Imposter) {
        IAISpawner* spawner = AiSpawner();
        std::uint8_t index = spawner ? spawner->GetNextSpawnPoint() : 0;
        log.Info("Spawning at impostor point: " + std::to_string(index));
        return index;
    }
    if (_availableSpawnPoinst.empty()) {
        // More crewmates than crewmate points: a random point is shared. The index says how many
        // times it was shared (index = round x count + point), so every machine puts the
        // character at the same small offset from it.
        const int count = static_cast<int>(_playerSpawnPoints.size());
        if (count == 0) {
            log.Warning("The scene has no crewmate spawn points");
            return 0;
        }
        const int point = GetWorld().Random().Range(0, count);
        // The counter is raised before use, so sharing starts at round 1 and the index lies past
        // the real points. With 10 points, the first shared spawn on point 4 gives 1 x 10 + 4 =
        // 14, which GetSpawnPlace splits back into point 4 and round 1.
        const int round = std::min(++sharedRounds_, 255 / count);
        const auto index = static_cast<std::uint8_t>(round * count + point);
        log.Warning("No free crewmate spawn point left; sharing point " + std::to_string(point));
        log.Info("Spawning at crewmate point: " + std::to_string(index));
        return index;
    }
    // The random number picks a slot in the free list, not a point: with 0, 2 and 5 free, slot 1
    // hands out point 2. Erasing the slot keeps that point from being given out again.
    int slot = GetWorld().Random().Range(0, static_cast<int>(_availableSpawnPoinst.size()));
    auto index = static_cast<std::uint8_t>(_availableSpawnPoinst[static_cast<std::size_t>(slot)]);
    _availableSpawnPoinst.erase(_availableSpawnPoinst.begin() + slot);
    log.Info("Spawning at crewmate point: " + std::to_string(index));
    return index;
}

// Turns an index from GetNextSpawnPoint into a place in the world. On false, position and rotation
// are left untouched, so the caller must check the result before using them.
bool LevelManager::GetSpawnPlace(std::uint8_t index, playerType role, engine::Vector3& position,
                                 engine::Quaternion& rotation) {
    const std::size_t count = _playerSpawnPoints.size();
    engine::Transform* place = GetSpawnPoint(index, role);
    engine::Vector3 offset{0.f};
    // Only crewmate indices past the end of the list are read as shared points. An index within
    // the list whose point no longer exists fails instead of borrowing another one.
    if (!place && role == playerType::Crewmate && count > 0 && index >= count) {
        place = _playerSpawnPoints[index % count].Get();
        // A ring around the shared point, one step per sharing round.
        const float round = static_cast<float>(index / count);
        // Steps of 137.5 degrees spread successive rounds around the circle: round 1 stands at
        // 137.5, round 2 at 275 and round 3 at 412.5, which is 52.5. The distance from the point
        // stays the same, only the direction changes.
        const float angle = glm::radians(137.5f * round);
        offset = engine::Vector3{std::cos(angle), 0.f, std::sin(angle)} * kSharedSpawnOffset;
    }
    if (!place) return false;
    position = place->Position() + offset;
    rotation = place->Rotation();
    return true;
}

// Gives null for an index out of range, a missing spawner or any other role. It knows nothing of
// shared indices; GetSpawnPlace handles those after this returns null.
engine::Transform* LevelManager::GetSpawnPoint(std::uint8_t index, playerType role) {
    if (role == playerType::Imposter) {
        IAISpawner* spawner = AiSpawner();
        return spawner ? spawner->GetImpostorSpawnPoint(index) : nullptr;
    }
    if (role == playerType::Crewmate && index < _playerSpawnPoints.size())
        return _playerSpawnPoints[index].Get();
    return nullptr;
}

// ---- every frame ----

void LevelManager::Update() {
    if (duplicate_ || _gameOver) return;
    // The pause key is the local player's escape command, whatever drives the player.
    if (engine::GameObject* player = _player.Get())
        if (auto* commanded = player->GetComponent<ICommandedPlayer>();
            commanded && commanded->CurrentCommand().escape) {
            // The tasks manager has first claim on the escape command: while it says it takes
            // escape, the game does not pause. The lobby has no tasks to ask.
            auto* tasks =
                _gameMode != gameMode::Lobby ? GetWorld().Provider<ITasksManager>(kTasksManagerName) : nullptr;
            if (!tasks || !tasks->TakesEscape()) Pause();
        }
    if (_gameMode == gameMode::Multiplayer) AnnounceTimeLeft();
    if (_gameMode != gameMode::Campaing || !_challengeTaskTime.Running()) return;
    // When the challenge timer reports its end, the tasks are locked. Only the campaign gets this
    // far, and only while the timer is running.
    if (_challengeTaskTime.Tick(GetWorld().Time().DeltaTime()))
        if (auto* tasks = GetWorld().Provider<ITasksManager>(kTasksManagerName)) tasks->LockTasks(true);
}

void LevelManager::FixedUpdate() {
    // The time limit ends a match only in rooms with custom settings. While the time is up this
    // branch is reached on every fixed step, until _gameOver is set.
    if (duplicate_ || _gameMode != gameMode::Multiplayer || _gameOver) return;
    RoomSession* network = Network();
    RoomSettings* room = network ? network->GetRoomSettings() : nullptr;
    if (!room || !room->CustomSettings().Get()) return;
    if (TimeLeft() <= 0) {
        GetWorld().Logger().Info("Time Over!!!");
        TrySetGame();
    }
}

// ---- teardown ----

void LevelManager::OnDestroy() {
    // A duplicate never registered itself or subscribed to anything, so it has nothing to undo,
    // and the registry entry belongs to the other controller.
    if (duplicate_) return;
    engine::World& world = GetWorld();
    world.Registry().Clear<IMatchController>(this);
    // The accessor gives null if the end of game was destroyed first, as can happen when the whole
    // scene goes.
    if (IEndGame* end = EndGame()) end->OnWinEvent().Remove(winSubscription_);
    // Only a subscription to drop: a tasks manager already gone took it with it.
    if (auto* tasks = world.Registry().Get<ITasksManager>())
        tasks->OnTasksUnlocked().Remove(unlockSubscription_);
    RoomSession* network = Network();
    // subscribed_ is set only at the end of the online part of Awake, so in the campaign the
    // subscription list is empty and must not be indexed.
    if (!subscribed_ || !network) return;
    // The indices follow the order in which Awake filled the list; a mismatch would pass one event
    // the id of another.
    network->OnNetworkDisconnected.Remove(networkSubscriptions_[0]);
    network->OnPlayerLeaves.Remove(networkSubscriptions_[1]);
    network->OnHostFireRematch.Remove(networkSubscriptions_[2]);
    network->OnHostRequestRematch.Remove(networkSubscriptions_[3]);
    network->OnEndGameEvent.Remove(networkSubscriptions_[4]);
    network->OnRoomProperiesUpdated.Remove(networkSubscriptions_[5]);
    network->OnPlayerActivityChanged.Remove(networkSubscriptions_[6]);
    network->OnMovedToAnotherServer.Remove(networkSubscriptions_[7]);
}

}  // namespace game
