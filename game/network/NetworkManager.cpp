// Creation, teardown, the connection and its region.
#include "game/network/NetworkManager.h"

#include <chrono>
#include <thread>

#include "engine/core/World.h"
#include "game/network/BalancingManager.h"
#include "game/network/KillService.h"
#include "game/network/NetworkEnvironment.h"
#include "game/network/NetworkView.h"
#include "game/network/SpawnAuthority.h"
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

void DeclareSessionEvents(engine::World& world);  // NetworkEvents.cpp

void NetworkManager::Register(engine::World& world) {
    DeclareSessionEvents(world);
    KillService::Install(world);
    SpawnAuthority::Install(world);
    world.Types().Register<NetworkManager>("NetworkManager").Field("_autoMode", &NetworkManager::_autoMode)
        .Field("_playerTimeToLive", &NetworkManager::_playerTimeToLive);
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
    if (!env.recordFile.empty()) {
        if (!env.recorder) {
            auto recorder = std::make_shared<net::ReplayWriter>();
            std::string error;
            if (recorder->Open(env.recordFile, "client " + env.nickname, error)) {
                world.Logger().Info("Recording the match to " + env.recordFile);
                env.recorder = std::move(recorder);
            } else {
                world.Logger().Error("Cannot record the match: " + error);
                env.recordFile.clear();
            }
        }
        if (env.recorder)
            client_->SetMessageTap([recorder = env.recorder](double at, std::span<const std::uint8_t> message) {
                recorder->Record(at, message);
            });
    }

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
    cb.onMovedToAnotherProcess = [this](net::DisconnectCause cause) { OnMovedToAnotherProcess(cause); };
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
    cb.onPlayerActivity = [this](const net::RoomPlayer& p) { OnPlayerActivity(p); };
    cb.onRejoinFailed = [this](net::ErrorCode code, const std::string& message) { OnRejoinFailed(code, message); };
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
    // Our own teardown is not a lost connection: nobody hears about it. The room does: leaving
    // for the main menu frees the seat at once.
    client_->Callbacks() = net::RoomClientCallbacks{};
    LeaveAndDisconnect();
    for (auto& [id, view] : views_)
        if (NetworkView* v = view.Get()) v->MarkRemovedByNetwork();
    DropDeathSubscriptions();
    world.Registry().Clear<net::RoomClient>(client_.get());
    world.Registry().Clear<NetworkManager>(this);
}

void NetworkManager::OnApplicationQuit() {
    if (!client_) return;
    // Quitting is not a lost connection either.
    client_->Callbacks() = net::RoomClientCallbacks{};
    LeaveAndDisconnect();
}

void NetworkManager::LeaveAndDisconnect() {
    // The goodbye has to reach the room before the connection goes: a leave sent in the same
    // instant as the transport's own goodbye is dropped with it, and the room would hold the seat
    // (and the match wait for it) as for a crash. So the game leaves first and waits, a moment at
    // most, for the room to confirm. The wait runs on the wall clock: a machine on a clock of
    // its own (the in-process rigs, whose network only moves when they step it) disconnects at
    // once, its in-memory network losing nothing.
    auto* env = GetWorld().Registry().Get<NetworkEnvironment>();
    const bool wallClock = !env || !env->clock;
    if (client_->LeaveRoom() && wallClock) {
        using clock = std::chrono::steady_clock;
        const auto start = clock::now();
        const double now = Now();
        for (;;) {
            const double waited = std::chrono::duration<double>(clock::now() - start).count();
            if (client_->State() != net::ClientState::Leaving || waited >= kQuitGoodbyeSeconds) break;
            client_->Service(now + waited);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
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
    connectingToRequested_ = !requestedRegion_.empty();
    std::string region = connectingToRequested_ ? requestedRegion_ : LoadRegion();
    // Only machines of the same game version meet; 1.0 reads "1".
    if (const MainSettings* settings = MainSettings::Instance(world))
        appSettings_.appVersion = fmt::format("{}", settings->GameVersion());
    if (region.empty()) {
        world.Logger().Info("No region to connect");
    } else {
        world.Logger().Info("Connecting to region: " + region);
        appSettings_.fixedRegion = region;
        client_->Connect(appSettings_);
        appSettings_.fixedRegion.clear();
    }
    if (BalancingManager* b = Balancing()) b->Connect(appSettings_);
}

void NetworkManager::OnRegionNotOffered() {
    engine::World& world = GetWorld();
    std::string offered;
    for (const net::RegionInfo& r : client_->Regions()) offered += (offered.empty() ? "" : ", ") + r.code;
    if (offered.empty()) offered = "none";
    if (connectingToRequested_) {
        world.Logger().Errorf("Region '{}' is not offered by the room service (it offers: {}); it is not stored",
                              requestedRegion_, offered);
        requestedRegion_.clear();
    } else {
        world.Logger().Warningf("The stored region '{}' is no longer offered (the room service offers: {}); "
                                "measuring the best one",
                                world.Prefs().GetString(_preferedRegionPath), offered);
        world.Prefs().DeleteKey(_preferedRegionPath);
        world.Prefs().Save();
    }
    StartRoutine(GoOnlineNextFrame());
}

engine::Routine NetworkManager::GoOnlineNextFrame() {
    co_await engine::NextFrame{};
    GoOnline();
}

void NetworkManager::GoOffline() {
    LeaveAndDisconnect();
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
    // The region is kept once the room service is reached there.
    if (!client_->CurrentRegion().empty()) {
        GetWorld().Prefs().SetString(_preferedRegionPath, client_->CurrentRegion());
        GetWorld().Prefs().Save();
    }
    requestedRegion_.clear();
    connectingToRequested_ = false;
    lostReason_.clear();
    GetWorld().Logger().Info("Connected to Master! " + client_->ServerAddress());
    if (_autoMode) JoinRandomRoom();
    OnGoOnline.Invoke();
    if (_roomSettings) _roomSettings->FetchAllProperties();
    if (BalancingManager* b = Balancing()) b->OnConnectedToMaster();
}

void NetworkManager::OnDisconnected(net::DisconnectCause cause) {
    if (cause == net::DisconnectCause::InvalidRegion) {
        OnRegionNotOffered();
        return;
    }
    if (quietDisconnect_) return;
    // A failed attempt to get back is the rejoin's to count, not a new disconnection.
    if (!rejoin_.active) GetWorld().Logger().Warningf("Disconnected: {0}", net::DisconnectCauseName(cause));
    if (BeginRejoin(cause)) return;
    // Going offline on purpose needs no explaining.
    lostReason_ = cause == net::DisconnectCause::DisconnectByClient ? std::string() : DisconnectReason(cause);
    OnNetworkDisconnected.Invoke(cause);
}

IMatchController* NetworkManager::Match() const {
    return GetWorld().Registry().Get<IMatchController>();
}

}  // namespace game
