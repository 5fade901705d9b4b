// What gameplay code knows of the room it plays in: whether this machine is the host, its player
// number, the room's clock, the players and their characters, raising events and sending calls,
// and the room's news (players leaving, the host changing, events arriving). It is the one face of
// online play outside the network code: gameplay includes this header, never the room client's,
// and finds the session with RoomSession::Of(world), which is none while the world is offline.
//
// The world's session lives as long as the world, so a part may keep the pointer across frames
// (RoomSessionRef reads as none while offline). Its listeners end with the online play they
// subscribed in, as the network manager's did: a new connection starts with none, and removing a
// listener that ended already is harmless.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Object.h"
#include "game/network/NetworkTypes.h"
#include "net/protocol/Messages.h"
#include "net/protocol/Value.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace game {

class NetworkedPlayerBase;
class RoomSettings;

// Who receives a raised event, and whether the room keeps it for players who join later (the
// wire's own values).
using EventReceivers = net::ReceiverGroup;
using EventCaching = net::EventCaching;

struct EventOptions {
    EventReceivers receivers = EventReceivers::Others;
    std::optional<std::vector<std::int32_t>> targets;  // replaces the receivers when set (may be empty)
    EventCaching caching = EventCaching::DoNotCache;
    bool reliable = true;
};

// A player seated in the room.
struct RoomMember {
    std::int32_t number = 0;
    std::string nickname;
    bool isLocal = false;
    bool active = true;  // false: its connection dropped and the room holds its seat
};

// The room this machine is in.
struct RoomFacts {
    std::string name;
    std::uint8_t maxPlayers = 0;
    std::map<std::int32_t, RoomMember> players;  // by player number
};

// A raised event as it arrived (the payload is the room's, valid during the callback).
struct RoomEvent {
    std::uint8_t code = 0;
    std::int32_t sender = 0;     // stamped by the server
    double serverTime = 0;       // when the server relayed it
    const net::Value& payload;
};

class RoomSession {
public:
    using SpawnCallback = std::function<void(engine::GameObject&)>;
    virtual ~RoomSession() = default;

    // The world's session while it is online; none offline.
    static RoomSession* Of(engine::World& world);
    // The world's session whether online or not (for a part that subscribes before going online).
    static RoomSession* Any(engine::World& world);
    virtual bool Online() const = 0;

    // ---- the room ----
    virtual bool InRoom() const = 0;
    virtual bool IsHost() const = 0;
    virtual std::int32_t LocalPlayerNumber() const = 0;
    virtual std::int32_t HostNumber() const = 0;
    // The room's clock (seconds, the same on every machine of the room).
    virtual double ServerTime() const = 0;
    virtual std::optional<RoomFacts> CurrentRoom() const = 0;
    // The room's own properties as this machine knows them (none outside a room), and the host's
    // change of some of them (taken here at once, sent to the room; false on a guest).
    virtual const net::PropertyTable* RoomProperties() const = 0;
    virtual bool PublishRoomProperties(const net::PropertyTable& changes) = 0;
    // The seated players, in player-number order (valid until the next call).
    virtual const std::vector<RoomMember>& PlayerList() const = 0;
    virtual RoomSettings* GetRoomSettings() const = 0;
    virtual bool AutoMode() const = 0;
    // See NetworkManager: a scene reloaded after a rejoin, why the connection ended, the seconds
    // a dropped seat is still held.
    virtual bool RejoinedScene() const = 0;
    virtual const std::string& LostReason() const = 0;
    // The host's reason when it took this player out of the room (empty otherwise).
    virtual const std::string& RemovedReason() const = 0;
    // What the player is told after its match's server died and the game went to the region's
    // lobby on another server (empty otherwise).
    virtual const std::string& MovedNotice() const = 0;
    virtual double ReconnectSecondsLeft() const = 0;
    virtual float GetSendRateMultiplier() const = 0;
    virtual void SetSendRate(int sendRate, int serializationRate) = 0;

    // ---- sending ----
    // Raises a declared event: its code and wire form come from the payload type (RaisedEvents.h).
    template <class P>
    bool Raise(const P& payload, const EventOptions& options) {
        return RaiseEvent(P::kCode, payload.ToPayload(), options);
    }
    virtual bool RaiseEvent(std::uint8_t code, const net::Value& payload, const EventOptions& options) = 0;
    // Sends what is queued now instead of at the end of the frame.
    virtual void Flush() = 0;
    // A call on a view to some players only.
    virtual void RpcTo(std::int32_t viewId, const std::string& method, const std::vector<std::int32_t>& targets,
                       const net::ObjectArray& args) = 0;
    // Forgets the room's buffered calls of a view (of one method, or all).
    virtual void RemoveRpcs(std::int32_t viewId, const std::string& method = {}) = 0;
    // Holds arriving messages back (a scene loading) or lets them through again.
    virtual void SetIncomingPaused(bool paused) = 0;

    // ---- players and their characters ----
    virtual NetworkedPlayerBase* LocalPlayer() const = 0;
    virtual NetworkedPlayerBase* GetPlayerById(std::int32_t id) const = 0;
    virtual std::vector<NetworkedPlayerBase*> PlayerInstances() const = 0;
    virtual const std::map<std::int32_t, engine::Ref<NetworkedPlayerBase>>& PlayersCollection() const = 0;
    virtual std::vector<NetworkedPlayerBase*> GetCrewmates(bool onlyAlive) const = 0;
    virtual std::vector<NetworkedPlayerBase*> GetImpostors() const = 0;
    virtual int TotalCrewmates() const = 0;
    virtual int TotalImposters() const = 0;

    // ---- the match ----
    virtual void SpawnPlayer(std::int32_t playerId, SpawnCallback callback) = 0;
    virtual void SpawnBot(playerType role) = 0;
    virtual void RequestPlayerKill(NetworkedPlayerBase& killer) = 0;
    virtual void StartMatch() = 0;
    virtual void ConfirmStartMatch(bool confirm) = 0;
    virtual void HostRematch() = 0;
    virtual void LockRoom() = 0;
    // The host takes a player out of the room, for good with `ban` (the room service refuses a
    // guest's request).
    virtual void RemovePlayer(std::int32_t number, bool ban) = 0;
    void CloseRoom() { LockRoom(); }
    virtual void LoadLevel(const std::string& scene) = 0;
    virtual void ResetState() = 0;
    virtual void RebuildRoomObjectsInNextScene() = 0;
    // Ends online play on this machine (leaves the room and disconnects).
    virtual void EndOnlinePlay() = 0;

    // ---- news ----
    engine::Callback<> OnRoomJoined;
    engine::Callback<> OnHostMigration;
    engine::Callback<const RoomMember&> OnPlayerEnters;
    engine::Callback<const RoomMember&> OnPlayerLeaves;
    engine::Callback<const RoomMember&> OnPlayerActivityChanged;
    engine::Callback<const net::PropertyTable&> OnRoomProperiesUpdated;
    // Every raised event, after the raised-event table handled it.
    engine::Callback<const RoomEvent&> OnReceiveEvent;
    // The connection ended for good: LostReason() says why.
    engine::Callback<> OnNetworkDisconnected;
    engine::Callback<double> OnHostFireRematch;
    engine::Callback<double> OnHostRequestRematch;
    engine::Callback<playerType> OnEndGameEvent;
    engine::Callback<NetworkedPlayerBase&> OnPlayerKilled;
    engine::Callback<NetworkedPlayerBase&> OnPlayerAdded;
    engine::Callback<NetworkedPlayerBase&> OnPlayerDie;
    engine::Callback<NetworkedPlayerBase&> OnPlayerFactsChanged;
    // The match's server died and this machine is in the region's lobby on another server.
    engine::Callback<> OnMovedToAnotherServer;

protected:
    // Online play on this machine ended: every listener goes with it.
    void EndListeners();
};

// A part's handle on the session, kept across frames: the session while the world is online.
class RoomSessionRef {
public:
    RoomSessionRef(RoomSession* session = nullptr) : session_(session) {}
    RoomSession* Get() const { return session_ && session_->Online() ? session_ : nullptr; }
    RoomSession* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    RoomSession* session_;
};

}  // namespace game
