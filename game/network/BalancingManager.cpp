#include "game/network/BalancingManager.h"

#include <algorithm>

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
    // Called again by every attempt, so a transport that could not be made in Awake gets another
    // chance.
    if (_balancingClient) return;
    NetworkEnvironment& env = GetNetworkEnvironment(GetWorld());
    if (!env.makeTransport) return;
    auto transport = env.makeTransport();
    if (!transport) return;
    _balancingClient = std::make_unique<net::RoomClient>(std::move(transport), env.seed + 1000);
}

void BalancingManager::Connect(const net::AppSettings& settings) {
    // Ignored while an attempt or a retry wait is under way, and once measuring has begun.
    if (_connectedToNameServer || connecting_ || retrying_) return;
    settings_ = settings;
    GetWorld().Logger().Info("Connecting balancing client");
    TryConnect();
}

void BalancingManager::TryConnect() {
    MakeClient();
    if (!_balancingClient) {
        OnConnectionFailed("no connection could be opened");
        return;
    }
    auto& callbacks = _balancingClient->Callbacks();
    callbacks.onConnectedToMaster = [this] { OnConnectedToMaster(); };
    callbacks.onRegionListReceived = [this](const std::vector<net::RegionInfo>&) { OnRegionListReceived(); };
    // The connect's own region choice is not the measurement; that starts on the master.
    callbacks.onRegionsPinged = nullptr;
    callbacks.onDisconnected = [this](net::DisconnectCause cause) {
        // Leaving the master for the name server is ours; anything else before the measurement
        // is done is a failure to retry.
        if (cause == net::DisconnectCause::DisconnectByClient || _regionsReady) return;
        connecting_ = false;
        _connectedToNameServer = false;
        std::string from = _balancingClient->ServerAddress();
        if (from.empty()) from = settings_.nameServer.ToString();
        OnConnectionFailed(fmt::format("{} ({})", net::DisconnectCauseName(cause), from));
    };
    if (!_balancingClient->Connect(settings_)) {
        OnConnectionFailed("the room service at " + settings_.nameServer.ToString() + " could not be reached");
        return;
    }
    connecting_ = true;
    attemptStartedAt_ = Now();
}

double BalancingManager::Now() const {
    NetworkManager* manager = NetworkManager::Instance(GetWorld());
    return manager ? manager->Now() : GetWorld().Time().UnscaledTime();
}

// The wait is 2 to the power of the earlier failures, in seconds: 1, 2, 4, 8, 16, then 32 cut to
// 30. Capping the exponent at 5 also keeps the shift in range.
void BalancingManager::OnConnectionFailed(const std::string& why) {
    // The main connection does not wait for this one: the game plays on with its stored region.
    const float delay = std::min(kMaxRetryDelay, static_cast<float>(1 << std::min(failures_, 5)));
    ++failures_;
    // A reason that repeats is logged once, not at every retry.
    if (why != lastFailure_)
        GetWorld().Logger().Warningf("Cannot connect balancing client: {}; retrying in {} s", why, delay);
    lastFailure_ = why;
    retrying_ = true;
    StartRoutine(RetryRoutine(delay));
}

engine::Routine BalancingManager::RetryRoutine(float delay) {
    co_await engine::RealSeconds{delay};
    // Cleared before the attempt, because TryConnect can fail at once and set it again for the
    // next wait.
    retrying_ = false;
    if (!_regionsReady && !connecting_) TryConnect();
}

void BalancingManager::OnConnectedToMaster() {
    if (_connectedToNameServer || !_balancingClient) return;
    unreachable_.clear();
    NetworkManager* manager = NetworkManager::Instance(GetWorld());
    std::string address = manager ? manager->Client().ServerAddress() : std::string();
    GetWorld().Logger().Info("Balancing Connected to Master! " + address);
    StartRoutine(MeasureRoutine());
}

engine::Routine BalancingManager::MeasureRoutine() {
    // Marks the second stage: a further master callback is ignored, and region lists are pinged
    // from now on.
    _connectedToNameServer = true;
    // Out of the room client's own callback first: it is leaving the master for the name server.
    co_await engine::NextFrame{};
    _balancingClient->Callbacks().onRegionsPinged = [this](const std::string& best) { OnPingsDone(best); };
    _balancingClient->Disconnect();
    if (!_balancingClient->ConnectToNameServer(settings_)) {
        _connectedToNameServer = false;
        connecting_ = false;
        OnConnectionFailed("the name server could not be reached");
    }
}

void BalancingManager::OnRegionListReceived() {
    // A list that arrives during the first stage is skipped.
    if (_balancingClient && _connectedToNameServer) _balancingClient->PingRegions();
}

void BalancingManager::OnPingsDone(const std::string& best) {
    _regionsReady = true;
    failures_ = 0;
    lastFailure_.clear();
    unreachable_.clear();
    OnRegionsPinged.Invoke(best);
}

void BalancingManager::Update() {
    if (!_balancingClient) return;
    const double now = Now();
    _balancingClient->Service(now);
    if (connecting_ && !_connectedToNameServer && now - attemptStartedAt_ > kAnswerSeconds) {
        // Which server stays silent: the name server, or a master it named (a server that hands
        // out an address this machine cannot reach).
        std::string silent = _balancingClient->ServerAddress();
        if (silent.empty()) silent = settings_.nameServer.ToString();
        connecting_ = false;
        unreachable_ = silent;
        _balancingClient->Disconnect();
        OnConnectionFailed(fmt::format("no answer from {} within {:.0f} s", silent, kAnswerSeconds));
    }
}

void BalancingManager::OnDestroy() {
    if (_balancingClient) _balancingClient->Disconnect();
}

}  // namespace game
