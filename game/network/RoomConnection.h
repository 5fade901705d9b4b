// The way into a room: connecting to the room service in the stored region (or measuring the best
// one on a first start, or a region asked for on the command line), and creating and joining
// rooms (automatic play makes rooms of fresh names, a few tries when one is taken, and reports a
// failure the online menu shows). One per online machine: the network manager keeps it, hands it
// the room client's answers and registers it in the world's registry while it lives. (Getting
// back into the room after a dropped connection is the room rejoin's, RoomRejoin.h.)
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "net/client/ClientTypes.h"

namespace engine {
class Component;
class World;
}  // namespace engine
namespace net {
class RoomClient;
}

namespace game {

class BalancingManager;

// The rooms whose host banned this machine's player, kept in the world's registry while the game
// runs (network managers come and go with online play), so join-random never sends the player
// back into them.
struct RoomsThatBannedUs {
    std::vector<std::string> names;
};

class RoomConnection {
public:
    // The preference that keeps the region between starts.
    static constexpr const char* kRegionKey = "PreferedNetworkRegion2";
    // Rooms the automatic mode makes: fresh names, a few tries when one is taken.
    static constexpr int kRoomAttempts = 5;

    struct Binding {
        engine::World* world = nullptr;
        net::RoomClient* client = nullptr;
        // Runs the connection's routines (the component that holds it).
        engine::Component* owner = nullptr;
        BalancingManager* balancing = nullptr;
        // The holder's scene values: automatic play, and the seconds a room we create holds the
        // seat of a player whose connection dropped.
        const bool* autoMode = nullptr;
        const float* playerTimeToLive = nullptr;
        std::uint64_t roomNameSeed = 0;  // 0: a random one
        // The holder's settings for the room service (application, version, name server, nickname).
        net::AppSettings* app = nullptr;
    };

    RoomConnection() = default;
    RoomConnection(const RoomConnection&) = delete;
    RoomConnection& operator=(const RoomConnection&) = delete;

    void Bind(const Binding& binding);
    // The online machine's connection; none offline.
    static RoomConnection* Of(engine::World& world);

    // ---- connection and region ----
    void GoOnline();
    void SelectRegion(const std::string& region);
    // The region the next GoOnline connects to instead of the stored one; stored once the room
    // service is reached there, and an error naming the offered regions when it is not offered.
    void RequestRegion(const std::string& region) { requestedRegion_ = region; }
    // The stored region; none (and the measurement awaited) on a first start.
    std::string LoadRegion();
    // Once a frame: a finished measurement is stored and the connection made again there.
    // True when it went offline and online again.
    bool Update();
    // The room service's answers.
    void OnConnectedToMaster();
    // The region we tried is not offered: forget it and go online again (stored region or a
    // fresh measurement) once out of the room client's callback.
    void OnRegionNotOffered();

    // ---- rooms ----
    void CreateRoom(const std::string& name);
    void JoinRoom(const std::string& name);
    void JoinRandomRoom();
    void OnJoinedRoom();
    void OnJoinRandomFailed(net::ErrorCode code, const std::string& message);
    void OnJoinRoomFailed(net::ErrorCode code, const std::string& message);
    void OnCreateRoomFailed(net::ErrorCode code, const std::string& message);

    // A create or join that failed, with the room service's reason (the online menu shows it).
    engine::Callback<const std::string&> OnRoomFailed;
    // Going offline on purpose (the measured region is taken up).
    std::function<void()> goOffline;

private:
    engine::Routine GoOnlineNextFrame();
    engine::Routine RetryJoinRandom(float delay);
    void OnRegionsPinged(const std::string& bestRegion);
    std::string NextRoomName();
    void CreateAutomaticRoom();
    bool AutoMode() const { return binding_.autoMode && *binding_.autoMode; }

    BalancingManager* Balancing() const { return balancing_.Get(); }

    Binding binding_;
    engine::Ref<BalancingManager> balancing_;
    std::string requestedRegion_;
    bool connectingToRequested_ = false;
    bool regionsPinged_ = false;
    std::string bestFoundRegion_;
    engine::SubscriptionId regionsPingedSubscription_ = 0;
    std::mt19937_64 roomNames_;
    bool pendingAutomaticRoom_ = false;
    int roomAttempts_ = 0;
};

}  // namespace game
