// Creation, teardown, the connection and its region, rooms and the room-service callbacks.
#include "game/network/NetworkManager.h"

#include <chrono>
#include <thread>

#include "engine/core/World.h"
#include "game/network/BalancingManager.h"
#include "game/network/NetworkEnvironment.h"
#include "game/network/NetworkView.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/WireTypes.h"
#include "game/settings/MainSettings.h"

namespace game {

// Services the main connection at the start of every frame, before anything reads its state.
class NetworkManager::Pump : public engine::WorldSystem {
public:
    explicit Pump(NetworkManager& owner) : owner_(owner) {}
    void EarlyFrame(engine::World& world) override {
        if (pace_) Pace(world);
        // Calls that waited for a view go before anything newer.
        if (!owner_.heldCalls_.empty()) owner_.DeliverHeldCalls();
        owner_.client_->Service(owner_.Now());
    }
    bool pace_ = false;

private:
    // Holds a fast headless frame until the wall clock has caught up with the game's clock.
    void Pace(engine::World& world) {
        using clock = std::chrono::steady_clock;
        if (!started_) {
            started_ = true;
            startWall_ = clock::now();
            startGame_ = world.Time().UnscaledTime();
        }
        double ahead = (world.Time().UnscaledTime() - startGame_) -
                       std::chrono::duration<double>(clock::now() - startWall_).count();
        if (ahead > 0) std::this_thread::sleep_for(std::chrono::duration<double>(std::min(ahead, 0.25)));
    }
    NetworkManager& owner_;
    bool started_ = false;
    std::chrono::steady_clock::time_point startWall_;
    double startGame_ = 0;
};

NetworkManager::NetworkManager() = default;

NetworkManager::~NetworkManager() = default;

void NetworkManager::Register(engine::World& world) {
    world.Types().Register<NetworkManager>("NetworkManager").Field("_autoMode", &NetworkManager::_autoMode);
}

NetworkManager* NetworkManager::Instance() {
    engine::World* world = engine::World::Current();
    return world ? Instance(*world) : nullptr;
}

NetworkManager* NetworkManager::Instance(engine::World& world) {
    NetworkManager* m = world.Registry().Get<NetworkManager>();
    return m && !m->IsDestroying() ? m : nullptr;
}

double NetworkManager::Now() const {
    engine::World& world = GetWorld();
    auto* env = world.Registry().Get<NetworkEnvironment>();
    return env && env->clock ? env->clock() : world.Time().UnscaledTime();
}

void NetworkManager::Awake() {
    engine::World& world = GetWorld();
    if (Instance(world) && Instance(world) != this) {
        duplicate_ = true;
        world.Destroy(&GetGameObject());
        return;
    }
    world.Registry().Set<NetworkManager>(this);
    world.Registry().Set<IKillArbiter>(this);
    GetTransform().SetParent(nullptr);
    world.DontDestroyOnLoad(&GetGameObject());

    NetworkEnvironment& env = GetNetworkEnvironment(world);
    client_ = std::make_unique<net::RoomClient>(env.makeTransport(), env.seed);
    roomNames_.seed(env.roomNameSeed != 0 ? env.roomNameSeed : std::random_device{}());
    RegisterGameWireTypes(client_->CustomTypes());
    world.Registry().Set<net::RoomClient>(client_.get());
    appSettings_.appId = env.appId;
    appSettings_.nameServer = env.nameServer;
    appSettings_.nickname = env.nickname;
    HookClient();

    _balancingManager = GetComponent<BalancingManager>();
    if (!_balancingManager) _balancingManager = GetGameObject().AddComponent<BalancingManager>();

    // Scene objects that were there before the manager.
    for (NetworkView* view : world.FindObjectsOfType<NetworkView>(true))
        if (view->IsSceneView()) RegisterSceneView(*view);
    sceneLoadedSubscription_ =
        world.Scenes().sceneLoaded.Add([this](engine::Scene& scene, engine::LoadSceneMode) { OnSceneLoaded(scene); });

    pump_ = std::make_unique<Pump>(*this);
    pump_->pace_ = env.paceToWallClock;
    world.AddSystem(pump_.get());
}

void NetworkManager::HookClient() {
    auto& cb = client_->Callbacks();
    cb.onConnectedToMaster = [this] { OnConnectedToMaster(); };
    cb.onRegionListReceived = [this](const std::vector<net::RegionInfo>&) {
        if (BalancingManager* b = Balancing()) b->OnRegionListReceived();
    };
    cb.onDisconnected = [this](net::DisconnectCause cause) { OnDisconnected(cause); };
    cb.onJoinedRoom = [this] { OnJoinedRoom(); };
    cb.onJoinRandomFailed = [this](net::ErrorCode code, const std::string& message) {
        OnJoinRandomFailed(code, message);
    };
    cb.onJoinRoomFailed = [this](net::ErrorCode code, const std::string& message) { OnJoinRoomFailed(code, message); };
    cb.onCreateRoomFailed = [this](net::ErrorCode code, const std::string& message) {
        OnCreateRoomFailed(code, message);
    };
    cb.onPlayerEntered = [this](const net::RoomPlayer& p) { OnPlayerEnteredRoom(p); };
    cb.onPlayerLeft = [this](const net::RoomPlayer& p) { OnPlayerLeftRoom(p); };
    cb.onHostChanged = [this](const net::RoomPlayer& p) { OnHostChanged(p); };
    cb.onRoomPropertiesUpdate = [this](const net::PropertyTable& changed) { OnRoomPropertiesUpdate(changed); };
    cb.onPlayerPropertiesUpdate = [this](const net::RoomPlayer& target, const net::PropertyTable& changed) {
        OnPlayerPropertiesUpdate(target, changed);
    };
    cb.onEvent = [this](const net::ReceivedEvent& e) { OnEvent(e); };
    cb.onInstantiate = [this](const net::NetworkObject& o) { OnRemoteInstantiate(o); };
    cb.onDestroy = [this](std::int32_t viewId) { OnRemoteDestroy(viewId); };
    cb.onRpc = [this](const net::ReceivedRpc& call) { OnRpc(call); };
}

void NetworkManager::OnDestroy() {
    if (duplicate_ || !client_) return;
    engine::World& world = GetWorld();
    world.RemoveSystem(pump_.get());
    world.Scenes().sceneLoaded.Remove(sceneLoadedSubscription_);
    // Our own teardown is not a lost connection: nobody hears about it.
    client_->Callbacks() = net::RoomClientCallbacks{};
    client_->Disconnect();
    for (auto& [id, view] : views_)
        if (NetworkView* v = view.Get()) v->MarkRemovedByNetwork();
    DropDeathSubscriptions();
    world.Registry().Clear<net::RoomClient>(client_.get());
    world.Registry().Clear<NetworkManager>(this);
    world.Registry().Clear<IKillArbiter>(this);
}

void NetworkManager::OnApplicationQuit() {
    if (!client_) return;
    // Quitting is not a lost connection either.
    client_->Callbacks() = net::RoomClientCallbacks{};
    client_->Disconnect();
}

void NetworkManager::Update() {
    if (!_regionsPinged) return;
    _regionsPinged = false;
    engine::Preferences& prefs = GetWorld().Prefs();
    prefs.SetString(_preferedRegionPath, _bestFoundRegion);
    prefs.Save();
    GoOffline();
    GoOnline();
    GetWorld().Logger().Info("Found best region: " + _bestFoundRegion);
}

// ---- connection and region ----

std::string NetworkManager::LoadRegion() {
    engine::World& world = GetWorld();
    if (world.Prefs().HasKey(_preferedRegionPath)) {
        std::string region = world.Prefs().GetString(_preferedRegionPath);
        world.Logger().Info("Prefered saved region: " + region);
        return region;
    }
    if (BalancingManager* b = Balancing(); b && regionsPingedSubscription_ == 0)
        regionsPingedSubscription_ =
            b->OnRegionsPinged.Add([this](const std::string& best) { OnRegionsPinged(best); });
    world.Logger().Info("No region saved yet. Calculating best...");
    return {};
}

void NetworkManager::OnRegionsPinged(const std::string& bestRegion) {
    _bestFoundRegion = bestRegion;
    _regionsPinged = true;
    if (BalancingManager* b = Balancing()) b->OnRegionsPinged.Remove(regionsPingedSubscription_);
    regionsPingedSubscription_ = 0;
}

void NetworkManager::GoOnline() {
    engine::World& world = GetWorld();
    std::string region = LoadRegion();
    if (region.empty()) {
        world.Logger().Info("No region to connect");
    } else {
        world.Logger().Info("Connecting to region: " + region);
        appSettings_.fixedRegion = region;
        // Only machines of the same game version meet; 1.0 reads "1".
        if (const MainSettings* settings = MainSettings::Instance(world))
            appSettings_.appVersion = fmt::format("{}", settings->GameVersion());
        client_->Connect(appSettings_);
        world.Prefs().SetString(_preferedRegionPath, region);
        world.Prefs().Save();
        appSettings_.fixedRegion.clear();
    }
    if (BalancingManager* b = Balancing()) b->Connect(appSettings_);
}

void NetworkManager::GoOffline() {
    client_->Disconnect();
}

void NetworkManager::SelectRegion(const std::string& region) {
    client_->ConnectToRegion(region);
    GetWorld().Prefs().SetString(_preferedRegionPath, region);
    GetWorld().Prefs().Save();
}

void NetworkManager::SetSendRate(int sendRate, int serializationRate) {
    client_->SetSendRate(sendRate);
    client_->SetSerializationRate(serializationRate);
}

float NetworkManager::GetSendRateMultiplier() const {
    const MainSettings* settings = MainSettings::Instance(GetWorld());
    if (!settings) return 1.f;
    IMatchController* match = Match();
    return match && match->GetGameMode() == gameMode::Multiplayer ? settings->MatchSendRateMultiplier()
                                                                  : settings->LobbySendRateMultiplier();
}

bool NetworkManager::RegionsReady() const {
    BalancingManager* b = Balancing();
    return b && b->RegionsReady();
}

net::RoomClient* NetworkManager::BalancingClient() const {
    BalancingManager* b = Balancing();
    return b ? b->BalancingClient() : nullptr;
}

void NetworkManager::OnConnectedToMaster() {
    RefreshPlayerList();
    GetWorld().Logger().Info("Connected to Master! " + client_->ServerAddress());
    if (_autoMode) JoinRandomRoom();
    OnGoOnline.Invoke();
    if (_roomSettings) _roomSettings->FetchAllProperties();
    if (BalancingManager* b = Balancing()) b->OnConnectedToMaster();
}

void NetworkManager::OnDisconnected(net::DisconnectCause cause) {
    GetWorld().Logger().Warningf("Disconnected: {0}", net::DisconnectCauseName(cause));
    OnNetworkDisconnected.Invoke(cause);
}

// ---- rooms ----

void NetworkManager::CreateRoom(const std::string& name) {
    engine::World& world = GetWorld();
    world.Logger().Info("Creating room: " + name);
    const MainSettings* settings = MainSettings::Instance(world);
    net::RoomOptions options;
    options.playerTtlMs = 0;
    options.emptyRoomTtlMs = 0;
    options.visible = true;
    options.open = true;
    options.publishUserId = true;
    options.maxPlayers = settings ? settings->MultiplayerMaxPlayers() : 3;
    options.lobbyKeys = {RoomSettings::TOTAL_TASK_KEY, RoomSettings::TOTAL_IMPOSTOR_KEY,
                         RoomSettings::TOTAL_CREWMATES_KEY};
    client_->CreateRoom(name, options);
}

std::string NetworkManager::NextRoomName() {
    return std::to_string(std::uniform_int_distribution<int>(0, 999999)(roomNames_));
}

void NetworkManager::CreateAutomaticRoom() {
    pendingAutomaticRoom_ = true;
    ++roomAttempts_;
    CreateRoom(NextRoomName());
}

engine::Routine NetworkManager::RetryJoinRandom(float delay) {
    co_await engine::RealSeconds{delay};
    if (client_->State() == net::ClientState::ConnectedToMaster) JoinRandomRoom();
}

void NetworkManager::OnCreateRoomFailed(net::ErrorCode code, const std::string& message) {
    engine::World& world = GetWorld();
    const bool automatic = pendingAutomaticRoom_;
    pendingAutomaticRoom_ = false;
    if (automatic && roomAttempts_ < kRoomAttempts) {
        if (code == net::ErrorCode::RoomNameTaken) {
            world.Logger().Info("Room name taken; trying another. Error: " + message);
            CreateAutomaticRoom();
        } else {
            // Somebody may have made a room meanwhile, or the server is busy: look again shortly.
            world.Logger().Warning("Cannot create room, trying again. Error: " + message);
            StartRoutine(RetryJoinRandom(static_cast<float>(roomAttempts_)));
        }
        return;
    }
    world.Logger().Warning("Cannot create room. Error: " + message);
    OnRoomFailed.Invoke(message);
}

void NetworkManager::OnJoinRoomFailed(net::ErrorCode, const std::string& message) {
    engine::World& world = GetWorld();
    world.Logger().Warning("Cannot join room. Error: " + message);
    OnRoomFailed.Invoke(message);
    if (_autoMode && roomAttempts_ < kRoomAttempts) {
        ++roomAttempts_;
        StartRoutine(RetryJoinRandom(1.f));
    }
}

void NetworkManager::JoinRoom(const std::string& name) {
    GetWorld().Logger().Info("Joining room: " + name);
    client_->JoinRoom(name);
}

void NetworkManager::JoinRandomRoom() {
    client_->JoinRandomRoom();
}

void NetworkManager::OnJoinRandomFailed(net::ErrorCode, const std::string& message) {
    engine::World& world = GetWorld();
    if (_autoMode) {
        world.Logger().Info("Cannot join room. Creating one instead. Error: " + message);
        CreateAutomaticRoom();
    } else {
        world.Logger().Info("Cannot join room. Error: " + message);
        OnRoomFailed.Invoke(message);
    }
}

void NetworkManager::OnJoinedRoom() {
    engine::World& world = GetWorld();
    RefreshPlayerList();
    currentHost_ = client_->HostNumber();
    formerHost_ = 0;
    // Calls held for another room's views mean nothing here.
    heldCalls_.clear();
    pendingAutomaticRoom_ = false;
    roomAttempts_ = 0;
    world.Logger().Info("Joined room");
    const MainSettings* settings = MainSettings::Instance(world);
    _roomSettings =
        std::make_unique<RoomSettings>(world, settings ? settings->MultiplayerMaxPlayers() : 3, false);
    OnRoomJoined.Invoke();
    if (_autoMode) SpawnPlayer(LocalNumber(), nullptr);
}

void NetworkManager::OnPlayerEnteredRoom(const net::RoomPlayer& player) {
    GetWorld().Logger().Infof("OnPlayerEnteredRoom() {0} || {1}", player.nickname, player.number);
    OnPlayerEnters.Invoke(player);
    RefreshPlayerList();
}

void NetworkManager::OnPlayerLeftRoom(const net::RoomPlayer& player) {
    engine::Log& log = GetWorld().Logger();
    log.Infof("OnPlayerLeftRoom() {0}|{1}", player.nickname, player.number);
    if (client_->IsHost()) log.Infof("OnPlayerLeftRoom IsMasterClient {0}", "True");
    RefreshPlayerList();
    OnPlayerLeaves.Invoke(player);
}

void NetworkManager::OnHostChanged(const net::RoomPlayer& host) {
    GetWorld().Logger().Info("Host changed! Id: " + std::to_string(host.number));
    if (currentHost_ != host.number) formerHost_ = currentHost_;
    currentHost_ = host.number;
    if (_roomSettings) _roomSettings->FetchAllProperties();
    if (host.number == LocalNumber()) OnHostMigration.Invoke();
}

void NetworkManager::OnPlayerPropertiesUpdate(const net::RoomPlayer& target, const net::PropertyTable& changed) {
    RefreshPlayerList();
    NetworkedPlayerBase* player = GetPlayerById(target.number);
    if (!player || player->IsBot()) return;
    player->ApplyFacts(false);
    OnPlayerFactsChanged.Invoke(*player);
}

void NetworkManager::OnRoomPropertiesUpdate(const net::PropertyTable& changed) {
    OnRoomProperiesUpdated.Invoke(changed);
    if (!changed.Find(std::string(RoomSettings::BOT_STATS_KEY))) return;
    for (NetworkedPlayerBase* player : PlayerInstances())
        if (player->IsBot()) {
            player->ApplyFacts(false);
            OnPlayerFactsChanged.Invoke(*player);
        }
}

void NetworkManager::LockRoom() {
    if (!client_->IsHost() || !_roomSettings) return;
    _roomSettings->LockRoom();
}

void NetworkManager::LoadLevel(const std::string& scene) {
    client_->SetIncomingPaused(true);
    GetWorld().Scenes().LoadScene(scene);
}

void NetworkManager::RefreshPlayerList() {
    _playerList.clear();
    if (const net::RoomInfo* room = client_->InRoom() ? client_->CurrentRoom() : nullptr)
        for (const auto& [number, player] : room->players)
            _playerList.push_back(player);
}

IMatchController* NetworkManager::Match() const {
    return GetWorld().Registry().Get<IMatchController>();
}

}  // namespace game
