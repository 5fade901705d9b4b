// One room on a game shard: its players and host, properties, flags, live network objects and the
// replay log (cached events, instantiations and buffered RPCs, in arrival order) that a late joiner
// receives. The room is authoritative: it checks every request against who sent it, stamps relayed
// events and RPCs with the sender's number and the server time, and refuses with an error otherwise.
// What it holds is counted in bytes against its own budget and the process's shared one.
// With a player time to live, a player whose connection drops stays in the room as inactive (its
// number, seat, properties, objects and cached events kept) until it rejoins or the time runs out.
#pragma once

#include <spdlog/logger.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/protocol/Messages.h"
#include "net/server/MemoryBudget.h"
#include "net/server/RoomRecorder.h"
#include "net/server/ServerConfig.h"
#include "net/server/Session.h"
#include "net/server/TickGather.h"

namespace net {

// What a room needs from the shard that holds it.
class RoomOutput {
public:
    virtual ~RoomOutput() = default;
    virtual void SendTo(PeerId peer, Channel channel, std::span<const uint8_t> message) = 0;
    // An unreliable copy that may wait for the rest of its room's tick until `releaseAt` (the
    // node's clock), so a receiver's copies of one tick leave together.
    virtual void SendHeld(PeerId peer, std::span<const uint8_t> message, double releaseAt) {
        (void)releaseAt;
        SendTo(peer, Channel::Unreliable, message);
    }
    // The room's tick is gathered: what waits for `peer` leaves with the step's flush.
    virtual void Release(PeerId) {}
    virtual void RefuseTo(PeerId peer, MsgType op, ErrorCode code, const std::string& why) = 0;
    // Listing facts (players, flags, listed properties) changed.
    virtual void ListingChanged() = 0;
    // The host took the player on `peer` out of the room: its connection stays, in no room (a
    // shard forgets the session's room; a room without sessions has nothing to forget).
    virtual void PlayerRemoved(PeerId) {}
};

// What the room tells a player the host took out, and a banned player who tries to come back.
inline constexpr const char* kKickedText = "The host removed you from the room";
inline constexpr const char* kBannedText = "The host banned you from this room";
inline constexpr const char* kBannedJoinText = "The host banned this player from the room";

class Room {
public:
    Room(std::string appId, std::string appVersion, std::string name, RoomOptions options,
         const ServerConfig& config, MemoryBudget& total, RoomOutput& out, spdlog::logger& log);
    ~Room();
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    // Why `session` may not join, if it may not.
    std::optional<ErrorCode> JoinRefusal(const Session& session) const;
    // Whether the host banned the player `session` comes from (its address or its user id) for
    // the room's life (RoomModeration.cpp).
    bool Banned(const Session& session) const;
    // Adds the player and records its number in the session.
    void Join(Session& session, double now);
    void Leave(int32_t number, double now);
    // The player's connection ended without a LeaveRoom: inactive for the player time to live, or
    // gone at once when the room keeps no seats.
    void Drop(int32_t number, double now);
    // Why `session` may not take back the seat of player `number`, if it may not.
    std::optional<ErrorCode> RejoinRefusal(const Session& session, int32_t number, const std::string& ticket) const;
    // Reactivates the player on the session's connection: JoinedRoom and the room's history go to
    // it as to a joiner, and the others hear that it is back.
    // Rotates the player's ticket. The seat must be inactive: a rejoin for a seat whose old
    // connection has gone silent without being seen to drop drops that one first (GameShard).
    void Rejoin(Session& session, int32_t number, double now);
    // The connection of an active player, or 0.
    PeerId ActivePeer(int32_t number) const;
    // Removes the inactive players whose time to live has run out.
    void ExpireInactive(double now);
    size_t InactiveCount() const;
    // Records what the room sends from now on into a new file at `path` (its players as they are
    // come first, as PlayerJoined), within the room's recording cap and the folder's shared one;
    // false with `error` when the file cannot be made.
    bool StartRecording(const std::string& path, MemoryBudget& folder, std::string& error);
    const RoomRecorder* Recorder() const { return recorder_.get(); }
    void Handle(const Session& session, Channel channel, const ClientMessage& message, double now);

    const std::string& AppId() const { return appId_; }
    const std::string& AppVersion() const { return appVersion_; }
    const std::string& Name() const { return name_; }
    bool Empty() const { return players_.empty(); }
    double EmptySince() const { return emptySince_; }
    double EmptyTtlSeconds() const { return options_.emptyRoomTtlMs / 1000.0; }
    uint8_t PlayerCount() const { return static_cast<uint8_t>(players_.size()); }
    const RoomOptions& Options() const { return options_; }
    PropertyTable ListedProperties() const;
    size_t ReplayEntries() const { return replay_.size(); }
    // Bytes held: the replay log and the room and player properties.
    size_t HeldBytes() const { return bytes_; }
    // Each player's peer and the live objects it owns (its own, and the room objects for the host).
    std::vector<std::pair<PeerId, uint32_t>> ObjectsPerPlayer() const;

private:
    struct Player {
        PeerId peer = 0;
        int32_t number = 0;
        std::string nickname;
        std::string userId;
        std::string address;  // the host its connection comes from (what a ban holds)
        PropertyTable properties;
        size_t propertyBytes = 0;
        uint32_t hostKeysSet = 0;  // bit i: host-only key i has been written on this player
        bool active = true;        // false: dropped, its seat held until inactiveSince + player ttl
        double inactiveSince = 0;
        std::string ticket;  // what a rejoin must show (rooms with a player time to live only)
    };
    struct View {
        int32_t creator = 0;
        bool roomObject = false;
    };
    struct ReplayEntry {
        enum Kind : uint8_t { Instantiate, Event, Rpc } kind;
        int32_t sender = 0;
        int32_t viewId = 0;
        uint8_t code = 0;
        std::string method;
        std::vector<uint8_t> message;  // encoded, ready to send
        size_t cost = 0;               // bytes charged for it
    };

    void OnRaiseEvent(Player& sender, Channel channel, const RaiseEventMsg& m, double now);
    void OnSetRoomProperties(Player& sender, const SetRoomPropertiesMsg& m);
    void OnSetRoomFlags(Player& sender, const SetRoomFlagsMsg& m);
    void OnSetPlayerProperties(Player& sender, const SetPlayerPropertiesMsg& m);
    void OnInstantiate(Player& sender, const InstantiateMsg& m, double now);
    void OnDestroy(Player& sender, const DestroyMsg& m);
    void OnRpc(Player& sender, const RpcMsg& m, double now);
    void OnRemoveRpcs(Player& sender, const RemoveRpcsMsg& m);
    void OnRemoveCachedEvents(Player& sender, const RemoveCachedEventsMsg& m);
    void OnRemovePlayer(Player& sender, const RemovePlayerMsg& m);

    void Refuse(const Player& p, MsgType op, ErrorCode code, const std::string& why);
    // Charges a new replay entry of `bytes`; refuses the sender when the room has no room for it.
    bool ReplayHasRoom(const Player& p, MsgType op, size_t bytes);
    void AddReplay(ReplayEntry entry);
    template <typename Pred>
    void RemoveReplay(Pred&& pred);
    bool Charge(size_t bytes);
    void Uncharge(size_t bytes);
    // The change in bytes a property update makes to a table (negative when it frees some).
    static long long PropertyDelta(const PropertyTable& current, const PropertyTable& changes);
    // The index of a host-only player key, or -1.
    int HostOnlyIndex(const PropertyKey& key) const;
    void LogCount(const char* what, const Player& p);
    void DestroyView(int32_t viewId);
    void Broadcast(Channel channel, std::span<const uint8_t> message, int32_t except = 0);
    const std::vector<uint8_t>& Encode(const ServerMessage& message);
    // The smallest player number no one in the room holds; 0 when none is left.
    int32_t LowestFreeNumber() const;
    PlayerInfo InfoOf(const Player& p) const;
    // The name player `number` goes by here, from the one it asked for: never empty, never another
    // player's (RoomNames.cpp).
    std::string SeatNickname(const std::string& asked, int32_t number) const;
    PeerId PeerOf(int32_t number) const;
    // JoinedRoom, the rejoin ticket and the room's history, to a player (re)entering the room.
    void Welcome(const Player& p, double now);
    // The lowest-numbered active player, or 0.
    int32_t LowestActive() const;
    std::string NewTicket();

    std::string appId_, appVersion_, name_;
    RoomOptions options_;
    const ServerConfig& config_;
    MemoryBudget& total_;
    size_t bytes_ = 0;
    size_t roomPropertyBytes_ = 0;
    RoomOutput& out_;
    spdlog::logger& log_;
    std::map<int32_t, Player> players_;  // by number: the first is the host
    // Numbers and peers in number order, contiguous: the relay's hot path walks this, not the map.
    std::vector<std::pair<int32_t, PeerId>> roster_;
    TickGather tick_;
    int32_t host_ = 0;
    std::map<int32_t, View> views_;
    std::vector<ReplayEntry> replay_;
    double emptySince_ = 0;
    std::vector<uint8_t> scratch_;
    std::unique_ptr<RoomRecorder> recorder_;
    struct Ban {
        std::string address;
        std::string userId;  // empty: the player sent none
    };
    std::vector<Ban> bans_;  // for the room's life
    double now_ = 0;  // the time of the request being handled, for the recording
    void Record(std::span<const uint8_t> message) {
        if (recorder_) recorder_->Record(now_, message);
    }
};

}  // namespace net
