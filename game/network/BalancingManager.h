// The region-measuring second connection next to the main one: it connects once, fetches the
// region list from the name server, pings the regions and reports the best one. It never joins
// rooms. It sits on the network manager's scene object.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "net/client/RoomClient.h"

namespace engine {
class World;
}

namespace game {

class BalancingManager : public engine::Component {
public:
    static void Register(engine::World& world);

    // Starts the second connection (once) with the main connection's application settings.
    void Connect(const net::AppSettings& settings);
    bool RegionsReady() const { return _regionsReady; }
    bool ConnectedToNameServer() const { return _connectedToNameServer; }
    net::RoomClient* BalancingClient() const { return _balancingClient.get(); }
    // The best region's code, once per measurement.
    engine::Callback<const std::string&> OnRegionsPinged;

    // Room-service callbacks of either connection.
    void OnConnectedToMaster();
    void OnRegionListReceived();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // Waits between attempts of a connection that failed: 1 s, doubling, at most this.
    static constexpr float kMaxRetryDelay = 30.f;
    // An attempt that has not reached a master this long after it started has failed: a server
    // that is down or firewalled never answers, and the transport alone waits far longer.
    static constexpr double kAnswerSeconds = 4.0;
    int FailedAttempts() const { return failures_; }
    // The server that did not answer the last attempt, "host:port"; empty once one answers.
    const std::string& UnreachableAddress() const { return unreachable_; }

private:
    void TryConnect();
    void OnConnectionFailed(const std::string& why);
    engine::Routine RetryRoutine(float delay);
    engine::Routine MeasureRoutine();
    void OnPingsDone(const std::string& best);
    void MakeClient();
    double Now() const;

    std::unique_ptr<net::RoomClient> _balancingClient;
    bool _connectedToNameServer = false;
    bool _regionsReady = false;
    bool connecting_ = false;
    net::AppSettings settings_;
    int failures_ = 0;
    bool retrying_ = false;
    std::string lastFailure_;
    double attemptStartedAt_ = 0;
    std::string unreachable_;
};

}  // namespace game
