// The game's connection to the room service: regions, lobby, rooms, players, raised events,
// network objects and RPCs, properties, the shared clock, send rates, a pausable incoming queue,
// traffic statistics and network simulation. Driven by its owner's frame through Service(now);
// every callback fires inside Service(). Not thread-safe: one owner thread.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <set>

#include "net/client/ClientTypes.h"
#include "net/client/TrafficStats.h"
#include "net/protocol/CustomTypes.h"
#include "net/protocol/MessageCodec.h"

namespace net {

class RoomClient : private TransportHandler {
public:
    static constexpr int kRegionPingSamples = 3;
    // A join or rejoin attempt whose game server has not taken the connection by then has failed
    // (the room's server is silent, or gone and still listed): a join goes back to the master.
    static constexpr double kGameConnectSeconds = 3;
    // `transport` carries every connection of this client; `seed` drives the network simulation.
    explicit RoomClient(std::unique_ptr<Transport> transport, uint64_t seed = 1);
    ~RoomClient() override;
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    RoomClientCallbacks& Callbacks() { return callbacks_; }
    CustomTypeRegistry& CustomTypes() { return customTypes_; }

    // Advances the client to `now` (the owner's clock, seconds): receives, dispatches (unless
    // paused), pings, and sends what is due at the send rate.
    void Service(double now);

    // ---- connection ----
    // Name server, then the fixed region's master (or the best region after pinging them all).
    bool Connect(const AppSettings& settings);
    // Name server only: fetch the region list and stay there (the region-measuring connection).
    bool ConnectToNameServer(const AppSettings& settings);
    // Pings every known region; results in Regions(), then onRegionsPinged(best).
    bool PingRegions();
    // Leaves wherever we are and goes to that region's master.
    bool ConnectToRegion(const std::string& code);
    void Disconnect();
    ClientState State() const { return state_; }
    bool IsConnected() const { return state_ != ClientState::Disconnected; }
    bool IsConnectedAndReady() const {
        return state_ == ClientState::ConnectedToMaster || state_ == ClientState::Joined ||
               state_ == ClientState::ConnectedToNameServer;
    }
    const std::vector<RegionInfo>& Regions() const { return regions_; }
    bool RegionsPinged() const { return regionsPinged_; }
    const std::string& CurrentRegion() const { return region_; }
    std::string ServerAddress() const;  // the server we currently talk to, "host:port"
    const AppSettings& Settings() const { return settings_; }
    void SetNickname(const std::string& nickname) { settings_.nickname = nickname; }

    // ---- lobby and matchmaking (on the master) ----
    bool JoinLobby();
    bool LeaveLobby();
    bool InLobby() const { return inLobby_; }
    const std::map<std::string, RoomListEntry>& RoomList() const { return roomList_; }
    bool CreateRoom(const std::string& name, const RoomOptions& options);
    bool JoinRoom(const std::string& name);
    // `skip`: rooms not to be matched (at most net::kMaxSkippedRooms; the rest are left out).
    bool JoinRandomRoom(std::vector<std::string> skip = {});
    bool LeaveRoom();
    // The host asks the room to take player `number` out: kicked, or banned for the room's life.
    // The room refuses anyone else's request (error 7); false when we are in no room.
    bool RemovePlayer(int32_t number, bool ban);
    // After a connection lost in a room with a player time to live: the way back, until the room
    // refuses it or we leave on purpose (none otherwise).
    const std::optional<RejoinTicket>& Rejoin() const { return rejoin_; }
    // One attempt to take our seat back, straight at the game server that holds the room (only
    // while disconnected and holding a ticket): onJoinedRoom follows with Rejoined() true, or
    // onRejoinFailed when the room refuses, or onDisconnected when the server cannot be reached.
    bool RejoinRoom();
    // The same with a ticket kept elsewhere (a game restarted by the system after a drop).
    bool RejoinRoom(const RejoinTicket& ticket);
    // The last room entry was a rejoin (the room's state and history came as to a late joiner).
    bool Rejoined() const { return rejoined_; }

    // ---- the region's other processes ----
    // The lobbies of the region we play in, one per live process of the room service (the one we
    // are on among them), as the master and the game server we were on last listed them; asked for
    // on arrival and every 10 s. When the process holding our room (or our lobby) dies, stops, or
    // cannot be reached by a rejoin attempt, the client goes by itself to one of the others: it
    // tries each for at most 3 s, stays only with a master of the same region, joins its lobby and
    // fires onMovedToAnotherProcess, then onConnectedToMaster. None answering ends as before
    // (onDisconnected with the cause; a rejoin attempt keeps its ticket).
    const std::vector<Address>& RegionLobbies() const { return regionLobbies_; }
    // Whether we are on the way to another process's lobby, and whether the last connection to a
    // master came about that way (until the next Connect or Disconnect).
    bool MovingToAnotherProcess() const { return move_.active; }
    bool MovedToAnotherProcess() const { return moved_; }
    // The server whose loss made us move (the game server of the lost room, or the lost master).
    const Address& LostServer() const { return lostServer_; }

    // ---- the current room ----
    bool InRoom() const { return state_ == ClientState::Joined && room_.has_value(); }
    RoomInfo* CurrentRoom() { return room_ ? &*room_ : nullptr; }
    const RoomInfo* CurrentRoom() const { return room_ ? &*room_ : nullptr; }
    int32_t LocalPlayerNumber() const { return localNumber_; }
    RoomPlayer* LocalPlayer();
    RoomPlayer* GetPlayer(int32_t number);
    int32_t HostNumber() const { return room_ ? room_->hostNumber : 0; }
    bool IsHost() const { return InRoom() && room_->hostNumber == localNumber_; }
    // Sends changed room properties (the server accepts them from the host only).
    bool SetRoomProperties(const PropertyTable& changes);
    // Sends changed properties of a player (its own machine or the host).
    bool SetPlayerProperties(int32_t number, const PropertyTable& changes);
    bool SetRoomOpen(bool open);
    bool SetRoomVisible(bool visible);
    bool SetRoomMaxPlayers(uint8_t maxPlayers);

    // ---- raised events ----
    bool RaiseEvent(uint8_t code, const Value& payload, const RaiseEventOptions& options = {});
    // Removes this player's cached events: those of one code, or all of them.
    bool RemoveCachedEvents(std::optional<uint8_t> code = std::nullopt);

    // ---- network objects and RPCs ----
    // Creates an object on every machine; returns its view id (0 when not in a room, out of ids,
    // or a room object asked for by a non-host). The object exists here at once (Objects()); the
    // other machines get onInstantiate.
    int32_t Instantiate(const std::string& templateName, const Vector3& position, const Quaternion& rotation,
                        uint8_t group, const ObjectArray& data, bool roomObject = false);
    bool Destroy(int32_t viewId);
    bool Rpc(int32_t viewId, const std::string& method, RpcTarget target, const ObjectArray& args = {});
    // A call for these players only (the sender too when listed); never buffered.
    bool RpcTo(int32_t viewId, const std::string& method, const std::vector<int32_t>& players,
               const ObjectArray& args = {});
    bool RemoveRpcs(int32_t viewId);
    bool RemoveRpcs(int32_t viewId, const std::string& method);
    const std::map<int32_t, NetworkObject>& Objects() const { return objects_; }
    // The player who owns a view: the creator, or the host for room objects and scene views.
    int32_t OwnerOf(int32_t viewId) const;
    bool IsMine(int32_t viewId) const { return InRoom() && OwnerOf(viewId) == localNumber_; }

    // ---- clock ----
    // The room's shared clock in seconds (server time estimated from round trips).
    double ServerTime() const { return lastNow_ + clockOffset_; }
    double RoundTripTimeMs() const { return rttMs_; }
    double RoundTripTimeVarianceMs() const { return rttVarianceMs_; }

    // ---- sending ----
    void SetSendRate(int messagesPerSecond);
    void SetSerializationRate(int perSecond);
    int SendRate() const { return sendRate_; }
    int SerializationRate() const { return serializationRate_; }
    // Sends every queued outgoing message now instead of at the next send tick.
    void Flush();

    // ---- incoming queue ----
    // While paused, received messages are held in order and dispatched after resuming.
    void SetIncomingPaused(bool paused) { paused_ = paused; }
    bool IncomingPaused() const { return paused_; }
    size_t HeldMessages() const { return held_.size(); }

    // ---- recording ----
    // Sees every message from the room's server as it arrives (before the held queue), with the
    // room time of its arrival; a match recorder keeps the room's part of them.
    using MessageTap = std::function<void(double serverTime, std::span<const uint8_t> message)>;
    void SetMessageTap(MessageTap tap) { tap_ = std::move(tap); }

    // ---- statistics and simulation ----
    void SetTrafficStatsEnabled(bool enabled);
    void ResetTrafficStats();
    const TrafficStats& Stats() const { return stats_; }
    double TrafficStatsElapsedMs() const;
    uint64_t ResentReliable() const;
    void SetNetworkSimulation(bool enabled);
    bool NetworkSimulationEnabled() const { return simulate_; }
    NetworkSimulationSettings& SimulationSettings() { return simulation_; }

private:
    enum class Goal { StayOnNameServer, FixedRegion, BestRegion };
    enum class Pending { None, Create, Join, JoinRandom };
    struct RegionPing {
        size_t region = 0;
        PeerId peer = 0;
        int samples = 0;
        double sentAt = 0;
        double startedAt = 0;
        double bestMs = 1e9;
        bool welcomed = false;
        bool done = false;
    };
    struct Delayed {
        double at;
        Channel channel;
        std::vector<uint8_t> bytes;
    };
    // Going to another process's lobby (RoomClientMoves.cpp): every known lobby is called at once
    // and the first to welcome us as a master of our region becomes the main connection.
    struct LobbyProbe {
        Address address;
        PeerId peer = 0;  // 0: not called yet, or done (gone, refused, or not one of ours)
        double callAt = 0;
        bool called = false;
    };
    struct Move {
        bool active = false;
        DisconnectCause cause = DisconnectCause::None;
        bool keepTicket = false;  // a rejoin attempt: the room may still be there
        std::string region;
        std::vector<LobbyProbe> probes;
        int round = 0;
        double roundEnds = 0;    // the lobbies' time to welcome us
        double nextRoundAt = 0;  // between rounds: when to call them again
        double giveUpAt = 0;
    };

    // TransportHandler
    void OnConnected(PeerId peer) override;
    void OnDisconnected(PeerId peer) override;
    void OnClosed(PeerId peer, CloseReason reason) override;
    void OnReceive(PeerId peer, Channel channel, std::span<const uint8_t> data) override;

    // connection
    bool OpenMain(const Address& address, NodeKind node, ClientState state);
    void CloseMain();
    void LostMain(DisconnectCause cause);
    void SendHello(PeerId peer);
    void SendNow(PeerId peer, const ClientMessage& message);
    void Queue(const ClientMessage& message, Channel channel = Channel::Reliable);
    void SendPacket(Channel channel);
    void ServicePings();
    void FinishPings();
    void ReturnToMaster();

    // the region's other processes (RoomClientMoves.cpp)
    void AskForRegionLobbies();
    void OnRegionLobbies(const RegionListMsg& m);
    bool StartMoveInsteadOfLosing(DisconnectCause cause);
    void StartRound();
    void CallDueLobbies();
    void EndRound();
    void EndMove();
    bool OnProbeConnected(PeerId peer);
    bool OnProbeLost(PeerId peer);
    bool OnProbeReceive(PeerId peer, std::span<const uint8_t> data);
    void SettleIn(size_t probe, const WelcomeMsg& m);
    void ServiceMove();

    // incoming (RoomClientIncoming.cpp)
    void Receive(std::span<const uint8_t> packet);
    void Dispatch(ServerMessage& message);
    void OnWelcome(const WelcomeMsg& m);
    void OnPong(const PongMsg& m);
    void OnRegionList(const RegionListMsg& m);
    void OnErrorMsg(const ErrorMsg& m);
    void OnRoomList(const RoomListMsg& m);
    void OnGoToRoom(const GoToRoomMsg& m);
    void OnJoinedRoom(JoinedRoomMsg& m);
    void OnPlayerLeft(const PlayerLeftMsg& m);
    void OnPlayerActivity(const PlayerActivityMsg& m);
    void SetHost(int32_t number);
    void OnInstantiated(InstantiatedMsg& m);
    void ClearRoom();

    bool CanSendInRoom() const { return InRoom(); }
    int32_t NextViewId(bool roomObject);

    std::unique_ptr<Transport> transport_;
    RoomClientCallbacks callbacks_;
    CustomTypeRegistry customTypes_;
    Limits receiveLimits_;
    AppSettings settings_;
    ClientState state_ = ClientState::Disconnected;
    Goal goal_ = Goal::FixedRegion;

    PeerId main_ = 0;
    NodeKind mainNode_ = NodeKind::NameServer;
    Address mainAddress_;
    bool mainConnected_ = false;

    std::vector<RegionInfo> regions_;
    std::vector<RegionPing> pings_;
    bool regionsPinged_ = false;
    bool connectAfterPing_ = false;
    std::string region_;

    bool inLobby_ = false;
    std::map<std::string, RoomListEntry> roomList_;
    Pending pending_ = Pending::None;
    std::string pendingName_;
    RoomOptions pendingOptions_;
    bool pendingCreate_ = false;
    bool pendingWasRandom_ = false;

    std::optional<RejoinTicket> rejoin_;
    bool pendingRejoin_ = false;
    bool rejoined_ = false;
    double gameConnectEnds_ = 0;  // a join or rejoin whose game server has not answered by then failed

    std::vector<Address> regionLobbies_;
    bool lobbiesAsked_ = false;    // a RegionList from a master or game server is ours only when asked
    bool lobbiesRefused_ = false;  // a server of an older build does not list them
    double nextLobbiesAskAt_ = 0;
    Move move_;
    bool moved_ = false;
    Address lostServer_;
    double nextProbeAt_ = 0;  // a rejoin attempt that finds nothing tries the others again from then
    double probeBackoff_ = 1;
    int failedRejoins_ = 0;  // rejoin attempts in a row that could not reach the room's server

    std::optional<RoomInfo> room_;
    int32_t localNumber_ = 0;
    std::map<int32_t, NetworkObject> objects_;
    std::set<int32_t> createdHere_;  // views this client made whose echo has not come back yet
    int32_t nextViewSlot_ = 0;

    double lastNow_ = 0;
    double clockOffset_ = 0;
    double bestPongRttMs_ = 1e9;
    double rttMs_ = 0;
    double rttVarianceMs_ = 0;
    int pongs_ = 0;
    double nextPingAt_ = 0;

    int sendRate_ = 30;
    int serializationRate_ = 10;
    double nextSendAt_ = 0;
    double nextSerializeAt_ = 0;
    std::vector<uint8_t> outgoing_[2];  // packets under construction, per channel
    std::vector<uint8_t> scratch_;

    bool paused_ = false;
    std::deque<ServerMessage> held_;

    bool simulate_ = false;
    NetworkSimulationSettings simulation_;
    LinkSimulator incomingLink_;
    LinkSimulator outgoingLink_;
    std::vector<Delayed> delayedIn_;
    std::vector<Delayed> delayedOut_;
    double lastReliableOutAt_ = 0;
    double lastReliableInAt_ = 0;

    MessageTap tap_;
    TrafficStats stats_;
    double lastSendAt_ = -1;
    double lastDispatchAt_ = -1;
};

}  // namespace net
