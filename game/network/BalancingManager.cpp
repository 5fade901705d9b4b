#include "game/network/BalancingManager.h"

#include "engine/core/World.h"
#include "game/network/NetworkEnvironment.h"
#include "game/network/NetworkManager.h"

namespace game {

void BalancingManager::Register(engine::World& world) {
    world.Types().Register<BalancingManager>("BalancingManager");
}

void BalancingManager::Awake() {
    MakeClient();
}

void BalancingManager::MakeClient() {
    if (_balancingClient) return;
    NetworkEnvironment& env = GetNetworkEnvironment(GetWorld());
    if (!env.makeTransport) return;
    auto transport = env.makeTransport();
    if (!transport) return;
    _balancingClient = std::make_unique<net::RoomClient>(std::move(transport), env.seed + 1000);
}

void BalancingManager::Connect(const net::AppSettings& settings) {
    if (_connectedToNameServer || connecting_) return;
    engine::Log& log = GetWorld().Logger();
    log.Info("Connecting balancing client");
    MakeClient();
    if (!_balancingClient) {
        log.Error("Cannot connect balancing client");
        return;
    }
    auto& callbacks = _balancingClient->Callbacks();
    callbacks.onConnectedToMaster = [this] { OnConnectedToMaster(); };
    callbacks.onRegionListReceived = [this](const std::vector<net::RegionInfo>&) { OnRegionListReceived(); };
    // The connect's own region choice is not the measurement; that starts on the master.
    callbacks.onRegionsPinged = nullptr;
    settings_ = settings;
    if (!_balancingClient->Connect(settings_)) {
        log.Error("Cannot connect balancing client");
        return;
    }
    connecting_ = true;
}

void BalancingManager::OnConnectedToMaster() {
    if (_connectedToNameServer || !_balancingClient) return;
    NetworkManager* manager = NetworkManager::Instance(GetWorld());
    std::string address = manager ? manager->Client().ServerAddress() : std::string();
    GetWorld().Logger().Info("Balancing Connected to Master! " + address);
    StartRoutine(MeasureRoutine());
}

engine::Routine BalancingManager::MeasureRoutine() {
    _connectedToNameServer = true;
    // Out of the room client's own callback first: it is leaving the master for the name server.
    co_await engine::NextFrame{};
    _balancingClient->Callbacks().onRegionsPinged = [this](const std::string& best) { OnPingsDone(best); };
    _balancingClient->Disconnect();
    if (!_balancingClient->ConnectToNameServer(settings_))
        GetWorld().Logger().Error("Cannot connect balancing client");
}

void BalancingManager::OnRegionListReceived() {
    if (_balancingClient && _connectedToNameServer) _balancingClient->PingRegions();
}

void BalancingManager::OnPingsDone(const std::string& best) {
    _regionsReady = true;
    OnRegionsPinged.Invoke(best);
}

void BalancingManager::Update() {
    if (!_balancingClient) return;
    NetworkManager* manager = NetworkManager::Instance(GetWorld());
    _balancingClient->Service(manager ? manager->Now() : GetWorld().Time().UnscaledTime());
}

void BalancingManager::OnDestroy() {
    if (_balancingClient) _balancingClient->Disconnect();
}

}  // namespace game
