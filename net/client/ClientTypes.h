// The plain types of the room client's interface: settings, states and causes, what a room, a
// player, an event, an RPC and a network object look like to the game, and the callbacks.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "net/protocol/Messages.h"
#include "net/transport/LinkSimulator.h"
#include "net/transport/Transport.h"

namespace net {

struct AppSettings {
    std::string appId = "crewfall";
    std::string appVersion;  // only clients of the same version see each other's rooms
    Address nameServer{"127.0.0.1", 5055};
    std::string fixedRegion;  // empty: ping the regions and take the best
    std::string nickname;
    std::string userId;
};

enum class ClientState {
    Disconnected,
    ConnectingToNameServer,
    ConnectedToNameServer,
    ConnectingToMaster,
    ConnectedToMaster,
    Joining,  // on the way to a room's game server
    Joined,
    Leaving,
};
const char* ClientStateName(ClientState state);

enum class DisconnectCause {
    None,
    DisconnectByClient,  // Disconnect() was called
    ExceptionOnConnect,  // the server could not be reached
    ConnectionLost,      // the connection dropped (timeout, server gone, or the server dropped us)
    InvalidRegion,       // the fixed region is not offered
    InvalidAppSettings,  // the server refused our application id or protocol version
    ServerStopping,      // the server said it is stopping: its rooms are gone, there is no rejoining
    ServerGone,          // the room's server process is gone (its machine says nothing listens there):
                         // the room went with it, there is no rejoining
};
const char* DisconnectCauseName(DisconnectCause cause);

struct RegionInfo {
    std::string code;
    Address address;
    int pingMs = 0;
    bool pinged = false;
};

struct RoomPlayer {
    int32_t number = 0;
    std::string nickname;
    std::string userId;
    bool isLocal = false;
    bool active = true;        // false: its connection dropped and the room holds its seat
    PropertyTable properties;  // replicated values; the game may write into it before sending
};

// What it takes to come back to a room after a dropped connection: the game server that holds it,
// our number there and the room's secret for it, valid for the room's player time to live.
struct RejoinTicket {
    std::string room;
    Address server;
    int32_t number = 0;
    std::string secret;
    int32_t playerTtlMs = 0;
};

struct RoomInfo {
    std::string name;
    uint8_t maxPlayers = 0;
    bool open = true;
    bool visible = true;
    int32_t playerTtlMs = 0;
    int32_t emptyRoomTtlMs = 0;
    bool publishUserId = false;
    std::vector<std::string> lobbyKeys;
    PropertyTable properties;               // replicated values; the game may write into it before sending
    std::map<int32_t, RoomPlayer> players;  // by player number
    int32_t hostNumber = 0;
};

struct RaiseEventOptions {
    ReceiverGroup receivers = ReceiverGroup::Others;
    std::optional<std::vector<int32_t>> targets;  // replaces the receiver group when set (may be empty)
    EventCaching caching = EventCaching::DoNotCache;
    bool reliable = true;
};

struct ReceivedEvent {
    uint8_t code = 0;
    int32_t sender = 0;     // stamped by the server
    double serverTime = 0;  // when the server relayed it
    Value payload;
};

struct ReceivedRpc {
    int32_t viewId = 0;
    std::string method;
    ObjectArray args;
    int32_t sender = 0;
    double serverTime = 0;
};

struct NetworkObject {
    int32_t viewId = 0;
    std::string templateName;
    Vector3 position;
    Quaternion rotation;
    uint8_t group = 0;
    ObjectArray data;
    bool roomObject = false;
    int32_t creator = 0;
    double serverTime = 0;
};

struct NetworkSimulationSettings {
    LinkConditions incoming;
    LinkConditions outgoing;
};

struct RoomClientCallbacks {
    std::function<void(const std::vector<RegionInfo>&)> onRegionListReceived;
    std::function<void(const std::string& bestRegion)> onRegionsPinged;
    std::function<void()> onConnectedToMaster;
    std::function<void(DisconnectCause)> onDisconnected;
    // The process of our room (or lobby) is gone and we are in the region's lobby on another one
    // (RoomClient::RegionLobbies): the room is lost. `cause` is why the old connection ended;
    // onConnectedToMaster follows at once, and onJoinedLobby when the lobby answers.
    std::function<void(DisconnectCause cause)> onMovedToAnotherProcess;
    std::function<void()> onJoinedLobby;
    std::function<void(const std::vector<RoomListEntry>& changed)> onRoomListUpdate;
    std::function<void()> onCreatedRoom;
    std::function<void()> onJoinedRoom;
    std::function<void()> onLeftRoom;
    std::function<void(ErrorCode, const std::string&)> onCreateRoomFailed;
    std::function<void(ErrorCode, const std::string&)> onJoinRoomFailed;
    std::function<void(ErrorCode, const std::string&)> onJoinRandomFailed;
    // Any other refused request (property writes by a non-host, bad RPCs, ...).
    std::function<void(MsgType op, ErrorCode, const std::string&)> onError;
    std::function<void(const RoomPlayer&)> onPlayerEntered;
    std::function<void(const RoomPlayer&)> onPlayerLeft;
    std::function<void(const RoomPlayer& newHost)> onHostChanged;
    // Another player's connection dropped (player.active false; the room holds its seat) or it
    // came back (true).
    std::function<void(const RoomPlayer&)> onPlayerActivity;
    // The room would not take us back (the seat ran out, the room is gone); we are disconnected.
    // NotAllowed: the seat's old connection is still heard; Rejoin() keeps the ticket to try again.
    std::function<void(ErrorCode, const std::string&)> onRejoinFailed;
    // The host took us out of the room (banned: for the room's life); we are on our way back to
    // the master, with no ticket.
    std::function<void(const std::string& room, bool banned, const std::string& reason)> onRemovedFromRoom;
    std::function<void(const PropertyTable& changed)> onRoomPropertiesUpdate;
    std::function<void(const RoomPlayer& target, const PropertyTable& changed)> onPlayerPropertiesUpdate;
    std::function<void()> onRoomFlagsUpdate;
    std::function<void(const ReceivedEvent&)> onEvent;
    std::function<void(const NetworkObject&)> onInstantiate;  // objects created by other machines
    std::function<void(int32_t viewId)> onDestroy;            // objects destroyed by others or with a leaver
    std::function<void(const ReceivedRpc&)> onRpc;
    std::function<void()> onSerialize;  // at the serialization rate while in a room
};

}  // namespace net
