// Creation, teardown, the connection and its region.
#include "game/network/NetworkManager.h"

#include <chrono>
#include <thread>

#include "engine/core/World.h"
#include "game/network/BalancingManager.h"
#include "game/network/KillService.h"
#include "game/network/NetworkEnvironment.h"
#include "game/network/NetworkRoomSession.h"
#include "game/network/NetworkView.h"
#include "game/network/PlayerNickname.h"
#include "game/network/SpawnAuthority.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/WireTypes.h"
#include "game/settings/MainSettings.h"

namespace game {

// Services the main connection at the start of every frame, before anything reads its state.
class NetworkManager::Pump : public engine::WorldSystem {
public:
    explicit Pump(NetworkManager& owner) : owner_(owner) {}
    // The order matters: the pacing sleep comes first, so that the client is then serviced with
    // whatever arrived during it, and the held calls go out before Service can bring in new ones.
    void EarlyFrame(engine::World& world) override {
        if (pace_) Pace(world);
        // Calls that waited for a view go before anything newer.
        if (owner_.replication_.HeldCalls() != 0) owner_.replication_.DeliverHeldCalls();
        owner_.client_->Service(owner_.Now());
    }
    // Awake copies this from the environment before the pump joins the world, so the first frame
    // already knows whether to wait.
    bool pace_ = false;

private:
    // Holds a fast headless frame until the wall clock has caught up with the game's clock.
    void Pace(engine::World& world) {
        using clock = std::chrono::steady_clock;
        // Both clocks take their zero at the first paced frame, so the time spent starting up
        // counts neither as a lead nor as a delay.
        if (!started_) {
            started_ = true;
            startWall_ = clock::now();
            startGame_ = world.Time().UnscaledTime();
        }
        // How far game time has run past wall time since the first paced frame. With 0.50 s of
        // game time played in 0.10 s of real time it is 0.40: this frame sleeps 0.25, and the rest
        // stays in the difference for the next frames. Because the sum runs from the start and not
        // from frame to frame, sleeps that last too long or too short even out.
        double ahead = (world.Time().UnscaledTime() - startGame_) -
                       std::chrono::duration<double>(clock::now() - startWall_).count();
        // A negative lead means the frames are slower than real time, and then there is no wait.
        // The cap keeps one large jump of the game clock from stopping the thread, and with it the
        // network, for its whole length.
        if (ahead > 0) std::this_thread::sleep_for(std::chrono::duration<double>(std::min(ahead, 0.25)));
    }
    NetworkManager& owner_;
    bool started_ = false;
    std::chrono::steady_clock::time_point startWall_;
    double startGame_ = 0;
};

// Constructor and destructor are defined here and not in the header because pump_ is a unique_ptr
// to Pump, which is a complete type only in this source file.
NetworkManager::NetworkManager() = default;

NetworkManager::~NetworkManager() = default;

void DeclareSessionEvents(engine::World& world);  // NetworkEvents.cpp

// The kill service, the spawn authority and the room session belong to the world, so they are
// installed here without a manager. The two fields are registered under their names so that a
// scene can set them.
void NetworkManager::Register(engine::World& world) {
    DeclareSessionEvents(world);
    KillService::Install(world);
    SpawnAuthority::Install(world);
    NetworkRoomSession::Install(world);
    world.Types().Register<NetworkManager>("NetworkManager").Field("_autoMode", &NetworkManager::_autoMode)
        .Field("_playerTimeToLive", &NetworkManager::_playerTimeToLive);
}

NetworkManager* NetworkManager::Instance() {
    engine::World* world = engine::World::Current();
    return world ? Instance(*world) : nullptr;
}

// A manager that is being destroyed counts as absent even while its registry entry still stands,
// so callers must expect null during teardown.
NetworkManager* NetworkManager::Instance(engine::World& world) {
    NetworkManager* m = world.Registry().Get<NetworkManager>();
    return m && !m->IsDestroying() ? m : nullptr;
}

// An environment clock wins over the game's. The fallback is unscaled time, so slowing or pausing
// the game's time scale does not slow the connection's timeouts.
double NetworkManager::Now() const {
    engine::World& world = GetWorld();
    auto* env = world.Registry().Get<NetworkEnvironment>();
    return env && env->clock ? env->clock() : world.Time().UnscaledTime();
}

// Sets the manager up in dependency order: registry and roster, then the client, then the services
// that hold a pointer to the client, and the pump last. Client() and the methods that use client_
// are valid only after this has run.
void NetworkManager::Awake() {
    engine::World& world = GetWorld();
    if (Instance(world) && Instance(world) != this) {
        // The first manager keeps its place. The flag makes OnDestroy return at once for this one,
        // which has created no client and registered nothing.
        duplicate_ = true;
        world.Destroy(&GetGameObject());
        return;
    }
    world.Registry().Set<NetworkManager>(this);
    world.Registry().Set<PlayerRoster>(&roster_);
    roster_.OnPlayerDie.Add([this](NetworkedPlayerBase& p) { PlayerDeath(p); });
    // It leaves its parent before it is marked to survive scene loads, so that its life does not
    // hang on a parent that goes with the scene.
    GetTransform().SetParent(nullptr);
    world.DontDestroyOnLoad(&GetGameObject());

    NetworkEnvironment& env = GetNetworkEnvironment(world);
    // The client is made from the environment's transport and seed, and learns the game's wire
    // types before the pump services it for the first time.
    client_ = std::make_unique<net::RoomClient>(env.makeTransport(), env.seed);
    RegisterGameWireTypes(client_->CustomTypes());
    world.Registry().Set<net::RoomClient>(client_.get());
    // Replication gets Now as a function, so its times come from the same clock that the pump
    // passes to the client.
    replication_.Bind(world, *client_, [this] { return Now(); });
    world.Registry().Set<ViewReplication>(&replication_);
    appSettings_.appId = env.appId;
    appSettings_.nameServer = env.nameServer;
    // A test's or the simulator's machine names itself; a player goes by the settings' nickname.
    appSettings_.nickname = env.nickname.empty() ? PlayerNickname(world) : env.nickname;
    appSettings_.userId = PlayerUserId(world);
    HookClient();
    session_ = &NetworkRoomSession::Install(world);
    session_->Attach(*this);
    // The recorder is kept in the environment, not in the manager, so a later manager in this
    // world goes on with the same recording instead of opening the file again. The message tap
    // holds a shared pointer of its own, which keeps the writer alive as long as the tap.
    if (!env.recordFile.empty()) {
        if (!env.recorder) {
            auto recorder = std::make_shared<net::ReplayWriter>();
            std::string error;
            if (recorder->Open(env.recordFile, "client " + appSettings_.nickname, error)) {
                world.Logger().Info("Recording the match to " + env.recordFile);
                env.recorder = std::move(recorder);
            } else {
                world.Logger().Error("Cannot record the match: " + error);
                // With the name cleared, a later manager does not try the same failing file again.
                // The game itself runs on without a recording.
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
    // The binding carries pointers to this manager's own fields and client, so a later SetAutoMode
    // or SetNickname changes the very values they point to. It therefore has to follow the
    // creation of client_ and of the balancing manager.
    RoomConnection::Binding binding;
    binding.world = &world;
    binding.client = client_.get();
    binding.owner = this;
    binding.balancing = _balancingManager.Get();
    binding.autoMode = &_autoMode;
    binding.playerTimeToLive = &_playerTimeToLive;
    binding.roomNameSeed = env.roomNameSeed;
    binding.app = &appSettings_;
    connection_.Bind(binding);
    connection_.goOffline = [this] { GoOffline(); };
    connection_.OnRoomFailed.Add([this](const std::string& message) { OnRoomFailed.Invoke(message); });
    world.Registry().Set<RoomConnection>(&connection_);
    BindRejoin();
    world.Registry().Set<RoomRejoin>(&rejoin_);

    // Scene objects that were there before the manager.
    for (NetworkView* view : world.FindObjectsOfType<NetworkView>(true))
        if (view->IsSceneView()) RegisterSceneView(*view);
    // Scenes loaded from now on come through this subscription. It captures this, so the id is
    // kept for OnDestroy to remove it.
    sceneLoadedSubscription_ =
        world.Scenes().sceneLoaded.Add([this](engine::Scene& scene, engine::LoadSceneMode) { OnSceneLoaded(scene); });

    // The pump joins the world last, so its first EarlyFrame finds the client, the replication and
    // the rejoin bound.
    pump_ = std::make_unique<Pump>(*this);
    pump_->pace_ = env.paceToWallClock;
    world.AddSystem(pump_.get());
}

// The name goes to two places: the settings used for connecting and the live client.
void NetworkManager::SetNickname(const std::string& nickname) {
    appSettings_.nickname = nickname;
    client_->SetNickname(nickname);
}

// Failed joins and creations go to the room connection, rejoin results to the rejoin and object
// removals to the replication; the rest passes through the manager's own methods or the balancing
// manager. Each callback captures this, so the set has to be emptied before the manager goes.
void NetworkManager::HookClient() {
    auto& cb = client_->Callbacks();
    cb.onConnectedToMaster = [this] { OnConnectedToMaster(); };
    cb.onRegionListReceived = [this](const std::vector<net::RegionInfo>&) {
        if (BalancingManager* b = Balancing()) b->OnRegionListReceived();
    };
    cb.onDisconnected = [this](net::DisconnectCause cause) { OnDisconnected(cause); };
    cb.onMovedToAnotherProcess = [this](net::DisconnectCause cause) { rejoin_.OnMovedToAnotherProcess(cause); };
    cb.onJoinedRoom = [this] { OnJoinedRoom(); };
    cb.onJoinRandomFailed = [this](net::ErrorCode code, const std::string& message) {
        connection_.OnJoinRandomFailed(code, message);
    };
    cb.onJoinRoomFailed = [this](net::ErrorCode code, const std::string& message) {
        connection_.OnJoinRoomFailed(code, message);
    };
    cb.onCreateRoomFailed = [this](net::ErrorCode code, const std::string& message) {
        connection_.OnCreateRoomFailed(code, message);
    };
    cb.onPlayerEntered = [this](const net::RoomPlayer& p) { OnPlayerEnteredRoom(p); };
    cb.onPlayerLeft = [this](const net::RoomPlayer& p) { OnPlayerLeftRoom(p); };
    cb.onHostChanged = [this](const net::RoomPlayer& p) { OnHostChanged(p); };
    cb.onPlayerActivity = [this](const net::RoomPlayer& p) { OnPlayerActivity(p); };
    cb.onRejoinFailed = [this](net::ErrorCode code, const std::string& message) {
        rejoin_.OnRejoinFailed(code, message);
    };
    cb.onRemovedFromRoom = [this](const std::string& room, bool banned, const std::string& reason) {
        OnRemovedFromRoom(room, banned, reason);
    };
    cb.onRoomPropertiesUpdate = [this](const net::PropertyTable& changed) { OnRoomPropertiesUpdate(changed); };
    cb.onPlayerPropertiesUpdate = [this](const net::RoomPlayer& target, const net::PropertyTable& changed) {
        OnPlayerPropertiesUpdate(target, changed);
    };
    cb.onEvent = [this](const net::ReceivedEvent& e) { OnEvent(e); };
    cb.onInstantiate = [this](const net::NetworkObject& o) { OnRemoteInstantiate(o); };
    cb.onDestroy = [this](std::int32_t viewId) { replication_.RemoveObject(viewId); };
    cb.onRpc = [this](const net::ReceivedRpc& call) { OnRpc(call); };
}

void NetworkManager::OnDestroy() {
    if (duplicate_ || !client_) return;
    engine::World& world = GetWorld();
    // The pump and the scene subscription go first, so that neither calls into a manager that is
    // half taken down. The missing client_ checked above covers a manager whose Awake never got
    // that far.
    world.RemoveSystem(pump_.get());
    world.Scenes().sceneLoaded.Remove(sceneLoadedSubscription_);
    // Our own teardown is not a lost connection: nobody hears about it. The room does: leaving
    // for the main menu frees the seat at once.
    client_->Callbacks() = net::RoomClientCallbacks{};
    LeaveAndDisconnect();
    replication_.ReleaseAll();
    world.Registry().Clear<ViewReplication>(&replication_);
    world.Registry().Clear<RoomConnection>(&connection_);
    world.Registry().Clear<RoomRejoin>(&rejoin_);
    roster_.Clear();
    world.Registry().Clear<PlayerRoster>(&roster_);
    if (session_) session_->Detach(*this);
    session_ = nullptr;
    // Only the registry entry goes here; the client object itself lives until the manager's
    // destructor.
    world.Registry().Clear<net::RoomClient>(client_.get());
    world.Registry().Clear<NetworkManager>(this);
}

// Leaves and disconnects but takes nothing down: the pump, the services and the registry entries
// stay until OnDestroy.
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
    // True when Now follows the game's time, that is, when no environment clock is set.
    const bool wallClock = !env || !env->clock;
    // LeaveRoom stands first so that the leave is sent on either kind of clock; with the operands
    // swapped, a machine on its own clock would disconnect without it.
    if (client_->LeaveRoom() && wallClock) {
        using clock = std::chrono::steady_clock;
        const auto start = clock::now();
        // No frame runs during the wait, so the game's time stands still. Now is read once and the
        // real time waited is added: from 120.0, after 0.3 s, the client is serviced at 120.3 and
        // its timers keep moving.
        const double now = Now();
        for (;;) {
            const double waited = std::chrono::duration<double>(clock::now() - start).count();
            // Ends when the client is no longer leaving or when the time is up, so a silent room
            // holds the calling thread for about a second at most.
            if (client_->State() != net::ClientState::Leaving || waited >= kQuitGoodbyeSeconds) break;
            client_->Service(now + waited);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Reached in every case, also when there was no room to leave.
    client_->Disconnect();
}

void NetworkManager::Update() {
    connection_.Update();
}

// ---- connection and region ----

void NetworkManager::GoOffline() {
    // The callbacks stay hooked here, unlike in OnDestroy and OnApplicationQuit, so what the
    // client reports on the way out still reaches the game.
    LeaveAndDisconnect();
}

void NetworkManager::SetSendRate(int sendRate, int serializationRate) {
    client_->SetSendRate(sendRate);
    client_->SetSerializationRate(serializationRate);
}

// Without settings the factor is a neutral 1. The lobby's value also serves when there is no match
// controller or the mode is not multiplayer.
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

// The room connection and the rejoin hear of it before the outside listeners do. In auto mode the
// random join is already requested when OnGoOnline runs.
void NetworkManager::OnConnectedToMaster() {
    RefreshPlayerList();
    connection_.OnConnectedToMaster();
    rejoin_.OnConnected();
    GetWorld().Logger().Info("Connected to Master! " + client_->ServerAddress());
    if (_autoMode) JoinRandomRoom();
    OnGoOnline.Invoke();
    if (_roomSettings) _roomSettings->FetchAllProperties();
    if (BalancingManager* b = Balancing()) b->OnConnectedToMaster();
}

void NetworkManager::OnDisconnected(net::DisconnectCause cause) {
    // A refused region is a matter of choosing another, so it stops here and the rejoin never
    // hears of it. For other causes the rejoin takes over, and its OnGaveUp is what raises
    // OnNetworkDisconnected.
    if (cause == net::DisconnectCause::InvalidRegion) {
        connection_.OnRegionNotOffered();
        return;
    }
    rejoin_.OnDisconnected(cause);
}

// Gives the rejoin its way back into the manager as functions, so that the local character, the
// roster and the player number are read when needed and not as they were at Awake.
void NetworkManager::BindRejoin() {
    RoomRejoin::Binding binding;
    binding.world = &GetWorld();
    binding.client = client_.get();
    binding.owner = this;
    binding.now = [this] { return Now(); };
    binding.localCharacter = [this] { return _localCharacter.Get(); };
    binding.hasCharacters = [this] { return !roster_.Players().empty(); };
    binding.backInRoom = [this] { ReadRoomAgain(); };
    binding.forgetRoomObjects = [this] { ForgetRoomObjects(); };
    binding.forgetHeldCalls = [this] { replication_.ForgetHeldCalls(); };
    binding.loadScene = [this](const std::string& scene) { LoadLevel(scene); };
    // SpawnPlayer takes its callback by value, so this hands over a copy of the stored one.
    binding.spawnNewCharacter = [this] { SpawnPlayer(LocalNumber(), _playerSpawnCallback); };
    // The character already exists, so nothing is spawned: it becomes the local one again and the
    // stored spawn callback runs as for a new character. The reference is set first, so that
    // LocalPlayer() is right inside the callback.
    binding.characterBack = [this](NetworkedPlayerBase& player) {
        _localCharacter = &player;
        if (_playerSpawnCallback) _playerSpawnCallback(player.GetGameObject());
    };
    rejoin_.Bind(binding);
    // The rejoin's events are passed on through the manager's own callbacks, so listeners need to
    // know only the manager.
    rejoin_.OnInterrupted.Add([this] { OnConnectionInterrupted.Invoke(); });
    rejoin_.OnRejoined.Add([this] { OnRejoined.Invoke(); });
    rejoin_.OnMoved.Add([this] { OnMovedToAnotherServer.Invoke(); });
    rejoin_.OnGaveUp.Add([this](net::DisconnectCause cause) { OnNetworkDisconnected.Invoke(cause); });
}

// Looked up on each call because the manager outlives scenes and the controller may change or be
// absent; callers must check for null.
IMatchController* NetworkManager::Match() const {
    return GetWorld().Registry().Get<IMatchController>();
}

}  // namespace game
