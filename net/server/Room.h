// One room on a game shard: its players and host, properties, flags, live network objects and the
// replay log (cached events, instantiations and buffered RPCs, in arrival order) that a late joiner
// receives. The room is authoritative: it checks every request against who sent it, stamps relayed
// events and RPCs with the sender's number and the server time, and refuses with an error otherwise.
#pragma once

#include <spdlog/logger.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/protocol/Messages.h"
#include "net/server/ServerConfig.h"
#include "net/server/Session.h"

namespace net {

// What a room needs from the shard that holds it.
class RoomOutput {
public:
    virtual ~RoomOutput() = default;
    virtual void SendTo(PeerId peer, Channel channel, std::span<const uint8_t> message) = 0;
    virtual void RefuseTo(PeerId peer, MsgType op, ErrorCode code, const std::string& why) = 0;
    // Listing facts (players, flags, listed properties) changed.
    virtual void ListingChanged() = 0;
};

class Room {
public:
    Room(std::string appId, std::string appVersion, std::string name, RoomOptions options,
         const ServerConfig& config, RoomOutput& out, spdlog::logger& log);

    // Why `session` may not join, if it may not.
    std::optional<ErrorCode> JoinRefusal(const Session& session) const;
    // Adds the player and records its number in the session.
    void Join(Session& session, double now);
    void Leave(int32_t number, double now);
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

private:
    struct Player {
        PeerId peer = 0;
        int32_t number = 0;
        std::string nickname;
        std::string userId;
        PropertyTable properties;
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

    void Refuse(const Player& p, MsgType op, ErrorCode code, const std::string& why);
    bool ReplayHasRoom(const Player& p, MsgType op);
    void DestroyView(int32_t viewId);
    void Broadcast(Channel channel, std::span<const uint8_t> message, int32_t except = 0);
    const std::vector<uint8_t>& Encode(const ServerMessage& message);
    // The smallest player number no one in the room holds; 0 when none is left.
    int32_t LowestFreeNumber() const;
    PlayerInfo InfoOf(const Player& p) const;
    PeerId PeerOf(int32_t number) const;

    std::string appId_, appVersion_, name_;
    RoomOptions options_;
    const ServerConfig& config_;
    RoomOutput& out_;
    spdlog::logger& log_;
    std::map<int32_t, Player> players_;  // by number: the first is the host
    // Numbers and peers in number order, contiguous: the relay's hot path walks this, not the map.
    std::vector<std::pair<int32_t, PeerId>> roster_;
    int32_t host_ = 0;
    std::map<int32_t, View> views_;
    std::vector<ReplayEntry> replay_;
    double emptySince_ = 0;
    std::vector<uint8_t> scratch_;
};

}  // namespace net
