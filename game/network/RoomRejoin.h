// Getting back into the room after a dropped connection, or leaving it behind when its server
// died. The room holds our seat for its player time to live while the game keeps running; we try
// to take the seat back every half second and, once the room lets us in, load the scene again and
// receive the room's state as a late joiner would (its objects with our own character, the
// buffered calls, the cached events). Every drop ends in OnRejoined, OnMoved (the room client
// went by itself to the region's lobby on another server) or OnGaveUp with the reason. One per
// online machine: the network manager keeps it, hands it the room client's answers and registers
// it in the world's registry while it lives; what it does to the manager's own objects (the
// room's objects, the local character, loading the scene) goes through the binding's hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "engine/core/Callback.h"
#include "engine/core/Math.h"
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

class NetworkedPlayerBase;

class RoomRejoin {
public:
    static constexpr double kRetrySeconds = 0.5;
    // How long a seat is held after a reconnect for the character to arrive before asking the
    // host for a new one.
    static constexpr double kReclaimSeconds = 3.0;

    struct Binding {
        engine::World* world = nullptr;
        net::RoomClient* client = nullptr;
        // Runs the rejoin's routines (the component that holds it).
        engine::Component* owner = nullptr;
        std::function<double()> now;  // the room client's clock
        std::function<NetworkedPlayerBase*()> localCharacter;
        // Characters are in the room (a move to another server loses a match, not just a lobby).
        std::function<bool()> hasCharacters;
        // Back in the room: its players, host and settings are read again, held calls dropped.
        std::function<void()> backInRoom;
        // The views, players and bots of the room we were in go (a rejoin builds them again from
        // the room's history; a move to another server leaves them behind).
        std::function<void()> forgetRoomObjects;
        std::function<void()> forgetHeldCalls;
        std::function<void(const std::string&)> loadScene;
        // The room holds no character of ours any more: ask the host for a new one.
        std::function<void()> spawnNewCharacter;
        // Our character came back with the room's history: it is the local one again.
        std::function<void(NetworkedPlayerBase&)> characterBack;
    };

    RoomRejoin() = default;
    RoomRejoin(const RoomRejoin&) = delete;
    RoomRejoin& operator=(const RoomRejoin&) = delete;

    void Bind(const Binding& binding) { binding_ = binding; }
    // The online machine's rejoin; none offline.
    static RoomRejoin* Of(engine::World& world);

    // ---- the room client's answers ----
    void OnConnected() { lostReason_.clear(); }
    // A lost connection: a rejoin begins (or counts a failed attempt), or the connection ended
    // for good and OnGaveUp says so.
    void OnDisconnected(net::DisconnectCause cause);
    void OnRejoinedRoom();
    void OnRejoinFailed(net::ErrorCode code, const std::string& message);
    void OnMovedToAnotherProcess(net::DisconnectCause cause);
    // A human character of this machine the room sent, with its roster id: while we wait for
    // ours, the one of our player number is it.
    void OfferCharacter(NetworkedPlayerBase& player, std::int32_t id);
    // Out of online play without a rejoin (the host removed us): the reason is the lost one.
    void EndOnlinePlay(net::DisconnectCause cause, const std::string& reason);
    // A scene load of the room service's: it is the rejoin's reload while we await our character.
    void OnSceneLoad() { rejoinedScene_ = rejoin_.awaitingCharacter; }

    // ---- state ----
    bool Active() const { return rejoin_.active; }
    bool AwaitingCharacter() const { return rejoin_.awaitingCharacter; }
    double ReconnectSecondsLeft() const;
    bool RejoinedScene() const { return rejoinedScene_; }
    const std::string& LostReason() const { return lostReason_; }
    const std::string& MovedNotice() const { return movedNotice_; }
    void ClearMovedNotice() { movedNotice_.clear(); }
    double LastRejoinSeconds() const { return lastRejoinSeconds_; }
    void RebuildRoomObjectsInNextScene() { rebuildRoomObjects_ = true; }
    // True once after RebuildRoomObjectsInNextScene.
    bool TakeRebuildRoomObjects() { return std::exchange(rebuildRoomObjects_, false); }
    static std::string CauseText(net::DisconnectCause cause);

    engine::Callback<> OnInterrupted;
    engine::Callback<> OnRejoined;
    engine::Callback<> OnMoved;
    engine::Callback<net::DisconnectCause> OnGaveUp;

private:
    struct State {
        bool active = false;
        bool awaitingCharacter = false;  // back in the room; the character comes with its history
        double lostAt = 0;
        double deadline = 0;
        double attemptAt = 0;
        double rejoinedAt = 0;
        int attempts = 0;
        std::string scene;
        // Where our character stood when the link dropped (the last place the others saw): the
        // room recreates it where it was first made, so it is put back here.
        bool placed = false;
        engine::Vector3 position{0.f};
        float yaw = 0.f;
    };

    // True when the lost connection is one we try to get back.
    bool Begin(net::DisconnectCause cause);
    engine::Routine RejoinRoutine();
    engine::Routine ReclaimRoutine();
    void ReclaimCharacter(NetworkedPlayerBase& player);
    void GiveUp(net::DisconnectCause cause, const std::string& reason);
    double Now() const { return binding_.now(); }

    Binding binding_;
    State rejoin_;
    std::string lostReason_;
    std::string movedNotice_;
    bool quietDisconnect_ = false;
    bool rejoinedScene_ = false;
    bool rebuildRoomObjects_ = false;
    double lastRejoinSeconds_ = -1;
};

}  // namespace game
