// The messages of the room-service protocol, one struct per message type, shared by client and
// server. docs/protocol.md describes their fields in wire order; MessageCodec reads and writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "net/protocol/Value.h"

namespace net {

inline constexpr uint8_t kProtocolVersion = 1;

enum class MsgType : uint8_t {
    // client -> server
    Hello = 1,
    Ping = 2,
    GetRegions = 3,
    JoinLobby = 4,
    LeaveLobby = 5,
    CreateRoom = 6,
    JoinRoom = 7,
    JoinRandomRoom = 8,
    LeaveRoom = 9,
    RaiseEvent = 10,
    SetRoomProperties = 11,
    SetRoomFlags = 12,
    SetPlayerProperties = 13,
    Instantiate = 14,
    Destroy = 15,
    Rpc = 16,
    RemoveRpcs = 17,
    RemoveCachedEvents = 18,
    RejoinRoom = 19,
    RemovePlayer = 20,
    // server -> client
    Welcome = 64,
    Pong = 65,
    RegionList = 66,
    Error = 67,
    LobbyJoined = 68,
    RoomList = 69,
    GoToRoom = 70,
    JoinedRoom = 71,
    PlayerJoined = 72,
    PlayerLeft = 73,
    RoomPropertiesChanged = 74,
    RoomFlagsChanged = 75,
    PlayerPropertiesChanged = 76,
    Event = 77,
    Instantiated = 78,
    Destroyed = 79,
    RpcCall = 80,
    LeftRoom = 81,
    RejoinTicket = 82,
    PlayerActivity = 83,
    ServerStopping = 84,
    RemovedFromRoom = 85,
};

// Which kind of endpoint a Welcome comes from.
enum class NodeKind : uint8_t { NameServer = 0, Master = 1, Game = 2 };

enum class ReceiverGroup : uint8_t { Others = 0, All = 1, MasterClient = 2 };
enum class EventCaching : uint8_t { DoNotCache = 0, AddToRoomCache = 1, RemoveFromRoomCache = 2 };
enum class RpcTarget : uint8_t { All = 0, Others = 1, MasterClient = 2, AllBuffered = 3, OthersBuffered = 4 };

// Failure codes carried by Error messages; the texts are in ErrorCodeText.
enum class ErrorCode : uint8_t {
    RoomFull = 1,
    RoomClosed = 2,
    RoomNotFound = 3,
    NoMatchFound = 4,
    VersionMismatch = 5,
    RoomNameTaken = 6,
    NotAllowed = 7,
    InvalidRequest = 8,
    ServerFull = 9,
    NotInRoom = 10,
    InvalidAppId = 11,
    SeatExpired = 12,  // a rejoin after the room stopped holding the player's seat
};
const char* ErrorCodeText(ErrorCode code);

// An opaque standard value inside a message: the sender fills `value`; a decoder always sets `raw`
// (the encoded bytes, pointing into the packet) and builds `value` only when asked to.
struct Payload {
    Value value;
    std::span<const uint8_t> raw;
};

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    bool operator==(const Quaternion&) const = default;
};

struct RoomOptions {
    uint8_t maxPlayers = 0;  // 0: no limit beyond the server's
    bool visible = true;
    bool open = true;
    int32_t playerTtlMs = 0;     // 0: a dropped player is removed at once
    int32_t emptyRoomTtlMs = 0;  // 0: an empty room closes at once
    bool publishUserId = false;
    std::vector<std::string> lobbyKeys;  // room properties listed in the lobby
    PropertyTable customProperties;      // initial room properties
    // Player-property keys only the host may write, of any player; a player may still write such
    // a key on itself once, while nobody has set it yet (its starting facts). Sent with CreateRoom
    // only (at most kMaxHostOnlyKeys); JoinedRoom does not carry it.
    std::vector<std::string> hostOnlyPlayerKeys;
};
inline constexpr size_t kMaxHostOnlyKeys = 32;

struct PlayerInfo {
    int32_t number = 0;
    std::string nickname;
    std::string userId;  // empty unless the room publishes user ids
    PropertyTable properties;
};

struct RoomListEntry {
    std::string name;
    uint8_t playerCount = 0;
    uint8_t maxPlayers = 0;
    bool open = true;
    bool removed = false;      // the room closed or left the listing
    PropertyTable properties;  // only the lobby-listed keys
};

struct RegionEntry {
    std::string code;
    std::string host;
    uint16_t port = 0;
};

// ---- client -> server ----
struct HelloMsg {
    uint8_t protocolVersion = kProtocolVersion;
    std::string appId;
    std::string appVersion;
    std::string nickname;
    std::string userId;
};
struct PingMsg {
    double clientTime = 0;
};
struct GetRegionsMsg {};
struct JoinLobbyMsg {};
struct LeaveLobbyMsg {};
struct CreateRoomMsg {
    std::string name;
    RoomOptions options;
};
struct JoinRoomMsg {
    std::string name;
};
// Rooms named in `skip` are not matched (the game's rooms that banned this player); the list is
// written only when it has names, so a join-random without it has the bytes it always had.
struct JoinRandomRoomMsg {
    std::vector<std::string> skip;
};
inline constexpr size_t kMaxSkippedRooms = 16;
struct LeaveRoomMsg {};
struct RaiseEventMsg {
    uint8_t code = 0;
    ReceiverGroup receivers = ReceiverGroup::Others;
    EventCaching caching = EventCaching::DoNotCache;
    bool hasTargets = false;  // a target list replaces the receiver group (it may be empty)
    std::vector<int32_t> targets;
    Payload payload;
};
struct SetRoomPropertiesMsg {
    PropertyTable properties;
};
struct SetRoomFlagsMsg {
    std::optional<bool> open;
    std::optional<bool> visible;
    std::optional<uint8_t> maxPlayers;
};
struct SetPlayerPropertiesMsg {
    int32_t target = 0;
    PropertyTable properties;
};
struct InstantiateMsg {
    int32_t viewId = 0;
    std::string templateName;
    Vector3 position;
    Quaternion rotation;
    uint8_t group = 0;
    bool roomObject = false;
    Payload data;  // an object array
};
struct DestroyMsg {
    int32_t viewId = 0;
};
struct RpcMsg {
    int32_t viewId = 0;
    RpcTarget target = RpcTarget::All;
    std::string method;
    Payload args;  // an object array
    // Players the call goes to instead of the target group (an answer meant for one machine);
    // never buffered. Empty: the target group, and the message has the bytes it always had.
    std::vector<int32_t> players;
};
struct RemoveRpcsMsg {
    int32_t viewId = 0;
    std::optional<std::string> method;  // none: every buffered call of the view
};
struct RemoveCachedEventsMsg {
    std::optional<uint8_t> code;  // none: every event this player cached
};
// Back into a room after a dropped connection, as the same player, within the room's player time
// to live; sent straight to the game server that holds the room.
struct RejoinRoomMsg {
    std::string name;
    int32_t number = 0;
    std::string ticket;  // the RejoinTicket the room gave this player
};
// The host takes a player out of the room: kicked (it may come back by joining again) or banned
// for the rest of the room's life (its seat, its ticket and new joins from its address or user id
// are refused).
struct RemovePlayerMsg {
    int32_t target = 0;
    bool ban = false;
};

// ---- server -> client ----
struct WelcomeMsg {
    NodeKind node = NodeKind::Master;
    double serverTime = 0;
    std::string region;
};
struct PongMsg {
    double clientTime = 0;
    double serverTime = 0;
};
struct RegionListMsg {
    std::vector<RegionEntry> regions;
};
struct ErrorMsg {
    MsgType op = MsgType::Hello;  // the request that failed
    ErrorCode code = ErrorCode::InvalidRequest;
    std::string message;
};
struct LobbyJoinedMsg {};
struct RoomListMsg {
    bool full = false;  // the whole list (on joining the lobby) rather than changes
    std::vector<RoomListEntry> rooms;
};
struct GoToRoomMsg {
    std::string host;
    uint16_t port = 0;
    std::string roomName;
    bool create = false;
};
struct JoinedRoomMsg {
    std::string name;
    int32_t localNumber = 0;
    int32_t hostNumber = 0;
    RoomOptions options;  // current flags, limits, listed keys and properties
    std::vector<PlayerInfo> players;
    double serverTime = 0;
};
struct PlayerJoinedMsg {
    PlayerInfo player;
};
struct PlayerLeftMsg {
    int32_t number = 0;
    int32_t newHost = 0;  // the host after the leave (changed when the leaver was the host)
};
struct RoomPropertiesChangedMsg {
    int32_t sender = 0;
    PropertyTable properties;
};
struct RoomFlagsChangedMsg {
    bool open = true;
    bool visible = true;
    uint8_t maxPlayers = 0;
};
struct PlayerPropertiesChangedMsg {
    int32_t sender = 0;
    int32_t target = 0;
    PropertyTable properties;
};
struct EventMsg {
    uint8_t code = 0;
    int32_t sender = 0;  // stamped by the server
    double serverTime = 0;
    Payload payload;
};
struct InstantiatedMsg {
    int32_t viewId = 0;
    int32_t creator = 0;
    std::string templateName;
    Vector3 position;
    Quaternion rotation;
    uint8_t group = 0;
    bool roomObject = false;
    double serverTime = 0;
    Payload data;
};
struct DestroyedMsg {
    int32_t viewId = 0;
};
struct RpcCallMsg {
    int32_t viewId = 0;
    int32_t sender = 0;
    double serverTime = 0;
    std::string method;
    Payload args;
};
struct LeftRoomMsg {};
// Sent right after JoinedRoom in rooms with a player time to live: the secret that lets this
// player take its seat back after a drop (user ids may be published, so they prove nothing).
struct RejoinTicketMsg {
    std::string ticket;
};
// A player's connection dropped (its seat, objects and cached events are kept for the player time
// to live) or it came back; the host after the change (an inactive player is never the host).
struct PlayerActivityMsg {
    int32_t number = 0;
    bool active = false;
    int32_t host = 0;
};

// The server process is stopping: sent to every connection that said hello, right before the
// server hangs up. The rooms go with it, so there is no seat to come back to.
struct ServerStoppingMsg {
    std::string reason;
};

// Sent to a player the host took out of the room, right before the room lets it go: the player
// is back outside any room on the same connection, with no ticket to come back with.
struct RemovedFromRoomMsg {
    bool banned = false;
    std::string reason;  // what the player is told
};

using ClientMessage = std::variant<HelloMsg, PingMsg, GetRegionsMsg, JoinLobbyMsg, LeaveLobbyMsg,
                                   CreateRoomMsg, JoinRoomMsg, JoinRandomRoomMsg, LeaveRoomMsg, RaiseEventMsg,
                                   SetRoomPropertiesMsg, SetRoomFlagsMsg, SetPlayerPropertiesMsg,
                                   InstantiateMsg, DestroyMsg, RpcMsg, RemoveRpcsMsg, RemoveCachedEventsMsg,
                                   RejoinRoomMsg, RemovePlayerMsg>;

using ServerMessage = std::variant<WelcomeMsg, PongMsg, RegionListMsg, ErrorMsg, LobbyJoinedMsg, RoomListMsg,
                                   GoToRoomMsg, JoinedRoomMsg, PlayerJoinedMsg, PlayerLeftMsg,
                                   RoomPropertiesChangedMsg, RoomFlagsChangedMsg, PlayerPropertiesChangedMsg,
                                   EventMsg, InstantiatedMsg, DestroyedMsg, RpcCallMsg, LeftRoomMsg,
                                   RejoinTicketMsg, PlayerActivityMsg, ServerStoppingMsg, RemovedFromRoomMsg>;

}  // namespace net
