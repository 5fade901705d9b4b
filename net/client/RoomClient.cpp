/*
 * Runs the client's single main connection as it passes from name server to a region's master to a
 * room's game server, and turns the game's calls into messages. Calls such as RaiseEvent() or
 * Instantiate() go through Queue(), which encodes them into a packet per channel; the packet
 * leaves when full, on Flush() or at the send tick. Service() is the engine and has to be called
 * regularly: it moves the transport, releases delayed packets, hands held messages to Dispatch()
 * and runs the timers. Connections are opened by OpenMain(), and a loss goes to LostMain(), which
 * decides whether the rejoin ticket survives. A request's true result means it was queued, not
 * that the server agreed.
 */
#include "net/client/RoomClient.h"

#include <algorithm>

#include "net/protocol/ViewIds.h"

namespace net {

namespace {
// Soft limits per channel: Queue() sends the waiting packet before it would pass them, but a
// single message larger than the limit still goes out whole in a packet of its own.
constexpr size_t kUnreliablePacketBytes = 1200;
constexpr size_t kReliablePacketBytes = 16 * 1024;
}  // namespace

// There is no default label, so a compiler that warns about unhandled enum values points at a
// state added without a name; the last return covers values outside the enum.
const char* ClientStateName(ClientState state) {
    switch (state) {
        case ClientState::Disconnected:
            return "Disconnected";
        case ClientState::ConnectingToNameServer:
            return "ConnectingToNameServer";
        case ClientState::ConnectedToNameServer:
            return "ConnectedToNameServer";
        case ClientState::ConnectingToMaster:
            return "ConnectingToMaster";
        case ClientState::ConnectedToMaster:
            return "ConnectedToMaster";
        case ClientState::Joining:
            return "Joining";
        case ClientState::Joined:
            return "Joined";
        case ClientState::Leaving:
            return "Leaving";
    }
    return "?";
}

const char* DisconnectCauseName(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::None:
            return "None";
        case DisconnectCause::DisconnectByClient:
            return "DisconnectByClient";
        case DisconnectCause::ExceptionOnConnect:
            return "ExceptionOnConnect";
        case DisconnectCause::ConnectionLost:
            return "ConnectionLost";
        case DisconnectCause::InvalidRegion:
            return "InvalidRegion";
        case DisconnectCause::InvalidAppSettings:
            return "InvalidAppSettings";
        case DisconnectCause::ServerStopping:
            return "ServerStopping";
        case DisconnectCause::ServerGone:
            return "ServerGone";
    }
    return "?";
}

// The two links get different seeds so that incoming and outgoing delays do not repeat each other:
// seed 1 gives 3 and 4, seed 2 gives 5 and 6, so neighbouring clients do not share one either.
RoomClient::RoomClient(std::unique_ptr<Transport> transport, uint64_t seed)
    : transport_(std::move(transport)),
      receiveLimits_(ClientReceiveLimits()),
      incomingLink_(seed * 2 + 1),
      outgoingLink_(seed * 2 + 2) {}

// No callback announces this ending. The final transport Service() gives the closing connection
// one more turn, since nobody will call Service() afterwards.
RoomClient::~RoomClient() {
    if (main_) {
        if (InRoom()) Queue(LeaveRoomMsg{});
        Flush();
        transport_->Disconnect(main_);
        transport_->Service(lastNow_, *this, 0);
    }
}

// ---------------------------------------------------------------- service

void RoomClient::Service(double now) {
    // Set before anything else: ServerTime(), the simulated delays and the timers read lastNow_,
    // and handlers run from the next line on.
    lastNow_ = now;
    transport_->Service(now, *this, 0);

    // Simulated incoming lag: packets wait here until their time.
    if (!delayedIn_.empty()) {
        // Due packets are taken out of delayedIn_ first, so it is not being walked while Receive()
        // runs code that may change it.
        std::vector<Delayed> due;
        std::erase_if(delayedIn_, [&](Delayed& d) {
            if (d.at > now) return false;
            due.push_back(std::move(d));
            return true;
        });
        // Stable, so packets due at the same moment keep their order of arrival.
        std::stable_sort(due.begin(), due.end(),
                         [](const Delayed& a, const Delayed& b) { return a.at < b.at; });
        for (Delayed& d : due)
            Receive(d.bytes);
    }

    if (!paused_) {
        // The gap is measured between unpaused ticks, so a pause of 3 s counts as about 3000 ms on
        // the first tick after it. A negative lastDispatchAt_ means there is no earlier tick to
        // measure from.
        if (stats_.enabled && lastDispatchAt_ >= 0)
            stats_.longestDispatchGapMs =
                std::max(stats_.longestDispatchGapMs, (now - lastDispatchAt_) * 1000);
        lastDispatchAt_ = now;
        // paused_ is read again for each message because a callback may pause the queue halfway.
        // The message is moved out and popped before Dispatch(), since a callback that loses the
        // connection clears held_.
        while (!held_.empty() && !paused_) {
            ServerMessage m = std::move(held_.front());
            held_.pop_front();
            Dispatch(m);
        }
    }

    ServicePings();
    ServiceMove();

    if (mainConnected_ && mainNode_ != NodeKind::NameServer && now >= nextPingAt_) {
        // Frequent pings right after connecting settle the clock; then one every two seconds.
        nextPingAt_ = now + (pongs_ < 5 ? 0.2 : 2.0);
        // Flushed at once: waiting for the send tick would add up to 33 ms at the default 30 sends
        // per second to the measured round trip.
        Queue(PingMsg{now});
        Flush();
    }

    if (InRoom() && serializationRate_ > 0 && now >= nextSerializeAt_) {
        // Counted from now, not from the missed due time, so late frames are not made up for and
        // the rate is an upper bound. At 10 per second with frames every 60 ms the callback runs
        // every 120 ms.
        nextSerializeAt_ = now + 1.0 / serializationRate_;
        if (callbacks_.onSerialize) callbacks_.onSerialize();
    }

    // Comes after onSerialize, so what that callback queues can leave in the same Service() call.
    if (now >= nextSendAt_) {
        nextSendAt_ = now + 1.0 / std::max(1, sendRate_);
        Flush();
    }

    // Simulated outgoing lag.
    if (!delayedOut_.empty()) {
        std::stable_sort(delayedOut_.begin(), delayedOut_.end(),
                         [](const Delayed& a, const Delayed& b) { return a.at < b.at; });
        std::erase_if(delayedOut_, [&](Delayed& d) {
            if (d.at > now) return false;
            if (main_) transport_->Send(main_, d.channel, d.bytes);
            return true;
        });
    }
    transport_->Service(now, *this, 0);  // push out what we just queued
}

void RoomClient::Queue(const ClientMessage& message, Channel channel) {
    // Messages queued before the connection is up are dropped without a sign; the greeting that
    // opens a connection therefore goes through SendNow().
    if (!main_ || !mainConnected_) return;
    scratch_.clear();
    EncodeMessage(scratch_, message);
    std::vector<uint8_t>& packet = outgoing_[static_cast<int>(channel)];
    // With 1000 bytes waiting on the unreliable channel, a 300-byte message would pass 1200, so
    // the 1000 bytes are sent first and the message starts the next packet.
    size_t cap = channel == Channel::Unreliable ? kUnreliablePacketBytes : kReliablePacketBytes;
    // A full packet leaves at once; the rest waits for the send tick.
    if (!packet.empty() && packet.size() + scratch_.size() + 5 > cap) SendPacket(channel);
    AppendFrame(packet, scratch_);
    if (stats_.enabled) ++stats_.outgoing.messages;
}

void RoomClient::SendPacket(Channel channel) {
    std::vector<uint8_t>& packet = outgoing_[static_cast<int>(channel)];
    if (packet.empty()) return;
    // Counted before the simulation, so packets it later delays or loses are in the totals too.
    if (stats_.enabled) {
        ++stats_.outgoing.packets;
        stats_.outgoing.bytes += packet.size();
    }
    if (simulate_) {
        // Read again for each packet, so a change made through SimulationSettings() applies from
        // the next one.
        outgoingLink_.SetConditions(simulation_.outgoing);
        double at = lastNow_ + outgoingLink_.DelaySeconds();
        bool lost = outgoingLink_.Lose();
        if (channel == Channel::Reliable) {
            // A lost reliable packet is resent: it arrives, only later, and never overtakes another.
            if (lost) at += 2 * outgoingLink_.DelaySeconds() + 0.05;
            // If the previous reliable packet is due at 10.30 and this one at 10.25, this one is
            // moved to 10.30; the stable sort in Service() then keeps the two in order.
            at = std::max(at, lastReliableOutAt_);
            lastReliableOutAt_ = at;
            delayedOut_.push_back({at, channel, packet});
        } else if (!lost) {
            // Unreliable packets keep their own time and may overtake one another, as on a real
            // link.
            delayedOut_.push_back({at, channel, packet});
        }
    } else {
        transport_->Send(main_, channel, packet);
    }
    packet.clear();
}

void RoomClient::Flush() {
    if (!main_ || !mainConnected_) return;
    // An empty flush returns before the statistics, so the send gap runs between flushes that had
    // something to send.
    if (outgoing_[0].empty() && outgoing_[1].empty()) return;
    // The reliable packet goes first whatever was queued first: order holds within a channel, not
    // between the two.
    SendPacket(Channel::Reliable);
    SendPacket(Channel::Unreliable);
    if (stats_.enabled) {
        if (lastSendAt_ >= 0)
            stats_.longestSendGapMs = std::max(stats_.longestSendGapMs, (lastNow_ - lastSendAt_) * 1000);
        lastSendAt_ = lastNow_;
    }
}

// Bypasses Queue(), the statistics and the simulation, because it also serves peers other than
// main_, such as region pings. It builds its own packet so that the ones under construction stay
// as they are.
void RoomClient::SendNow(PeerId peer, const ClientMessage& message) {
    scratch_.clear();
    EncodeMessage(scratch_, message);
    std::vector<uint8_t> packet;
    AppendFrame(packet, scratch_);
    transport_->Send(peer, Channel::Reliable, packet);
}

void RoomClient::SetSendRate(int messagesPerSecond) {
    // The lower bound of 1 keeps the send interval in Service() finite.
    sendRate_ = std::clamp(messagesPerSecond, 1, 1000);
}
void RoomClient::SetSerializationRate(int perSecond) {
    // Zero is allowed here and turns onSerialize off.
    serializationRate_ = std::clamp(perSecond, 0, 1000);
}

// ---------------------------------------------------------------- connections

bool RoomClient::OpenMain(const Address& address, NodeKind node, ClientState state) {
    // The old connection is closed before the new one is tried, so on false there is no main
    // connection left and state_ still has its former value; the caller has to deal with that.
    CloseMain();
    std::optional<PeerId> peer = transport_->Connect(address);
    if (!peer) return false;
    main_ = *peer;
    mainNode_ = node;
    mainAddress_ = address;
    // Stays false until OnConnected(), and until then Queue() and Flush() do nothing.
    mainConnected_ = false;
    state_ = state;
    return true;
}

// Leaves state_ and the room alone and fires no callback; those are up to the caller.
void RoomClient::CloseMain() {
    if (!main_) return;
    // Has to come first, as Flush() needs main_ and mainConnected_ still set.
    Flush();
    // Service() sends delayed packets to whatever main_ is by then, so leftovers would reach the
    // next server.
    delayedOut_.clear();
    transport_->Disconnect(main_);
    main_ = 0;
    mainConnected_ = false;
    outgoing_[0].clear();
    outgoing_[1].clear();
}

void RoomClient::SendHello(PeerId peer) {
    // Reads settings_ at each greeting, so a name given to SetNickname() reaches the next server
    // we connect to.
    SendNow(peer, HelloMsg{kProtocolVersion, settings_.appId, settings_.appVersion, settings_.nickname,
                           settings_.userId});
}

bool RoomClient::Connect(const AppSettings& settings) {
    if (state_ != ClientState::Disconnected) return false;
    // Starts afresh: a ticket or a lobby list from an earlier session must not steer this one.
    rejoin_.reset();
    moved_ = false;
    regionLobbies_.clear();
    lobbiesRefused_ = false;
    settings_ = settings;
    goal_ = settings.fixedRegion.empty() ? Goal::BestRegion : Goal::FixedRegion;
    return OpenMain(settings.nameServer, NodeKind::NameServer, ClientState::ConnectingToNameServer);
}

bool RoomClient::ConnectToNameServer(const AppSettings& settings) {
    if (state_ != ClientState::Disconnected) return false;
    settings_ = settings;
    goal_ = Goal::StayOnNameServer;
    return OpenMain(settings.nameServer, NodeKind::NameServer, ClientState::ConnectingToNameServer);
}

bool RoomClient::ConnectToRegion(const std::string& code) {
    auto it =
        std::find_if(regions_.begin(), regions_.end(), [&](const RegionInfo& r) { return r.code == code; });
    if (it == regions_.end()) {
        // While disconnected there is no session whose name server could be asked.
        if (state_ == ClientState::Disconnected) return false;
        // Not known yet: ask the name server first, then go there.
        settings_.fixedRegion = code;
        // The code was stored as fixedRegion, so this goal leads there; Settings() shows the new
        // region from now on.
        goal_ = Goal::FixedRegion;
        ClearRoom();
        return OpenMain(settings_.nameServer, NodeKind::NameServer, ClientState::ConnectingToNameServer);
    }
    ClearRoom();
    inLobby_ = false;
    roomList_.clear();
    if (code != region_) regionLobbies_.clear();  // another region's lobbies are no way back for this one
    region_ = code;
    return OpenMain(it->address, NodeKind::Master, ClientState::ConnectingToMaster);
}

void RoomClient::ReturnToMaster() {
    auto it = std::find_if(regions_.begin(), regions_.end(),
                           [&](const RegionInfo& r) { return r.code == region_; });
    // A region_ missing from regions_, as when no list was ever fetched, is handled like a
    // connection that could not be opened: both count as a loss.
    if (it == regions_.end() || !OpenMain(it->address, NodeKind::Master, ClientState::ConnectingToMaster))
        LostMain(DisconnectCause::ConnectionLost);
}

void RoomClient::Disconnect() {
    // Leaving on purpose: the room frees our seat at once instead of holding it for us.
    rejoin_.reset();
    pendingRejoin_ = false;
    moved_ = false;
    // Remembered before move_ is reset, so that Disconnect() during a move still reaches
    // onDisconnected.
    const bool moving = move_.active;
    for (const LobbyProbe& p : move_.probes)
        if (p.peer) transport_->Disconnect(p.peer);
    move_ = Move{};
    // Nothing was open or under way, so a repeated Disconnect() fires no second callback.
    if (state_ == ClientState::Disconnected && !main_ && !moving) return;
    // Has to precede CloseMain(), which does the flushing, and ClearRoom().
    if (InRoom()) Queue(LeaveRoomMsg{});
    CloseMain();
    for (RegionPing& p : pings_)
        if (p.peer && !p.done) transport_->Disconnect(p.peer);
    pings_.clear();
    ClearRoom();
    inLobby_ = false;
    // Set before the callback, which may then call Connect() straight away; Connect() refuses any
    // other state.
    state_ = ClientState::Disconnected;
    if (callbacks_.onDisconnected) callbacks_.onDisconnected(DisconnectCause::DisconnectByClient);
}

void RoomClient::LostMain(DisconnectCause cause) {
    // The process we were on is gone: the region's other lobbies are tried before anything is lost.
    if (StartMoveInsteadOfLosing(cause)) return;
    // The ticket outlives a drop inside the room and a failed attempt to get back; anything else
    // means we were not in a room to come back to.
    if (!(state_ == ClientState::Joined || (state_ == ClientState::Joining && pendingRejoin_))) rejoin_.reset();
    // Cleared only now because the ticket test above reads it.
    pendingRejoin_ = false;
    main_ = 0;
    mainConnected_ = false;
    ClearRoom();
    inLobby_ = false;
    // Messages held from the lost server are not dispatched any more; this also ends the dispatch
    // loop in Service() if the loss happened inside it.
    held_.clear();
    state_ = ClientState::Disconnected;
    if (callbacks_.onDisconnected) callbacks_.onDisconnected(cause);
}

std::string RoomClient::ServerAddress() const {
    return main_ ? mainAddress_.ToString() : std::string();
}

void RoomClient::OnConnected(PeerId peer) {
    // Calls made to other lobbies during a move are settled first; they are neither main_ nor
    // region pings.
    if (OnProbeConnected(peer)) return;
    if (peer == main_) {
        mainConnected_ = true;
        // Another server may run on another clock: estimate afresh, keeping the old offset until
        // the first answer (the nodes of one process share their clock, so nothing jumps there).
        pongs_ = 0;
        // Larger than any real round trip, so the first answer from the new server counts as the
        // best so far.
        bestPongRttMs_ = 1e9;
        nextPingAt_ = lastNow_;
        SendHello(peer);
        return;
    }
    for (RegionPing& p : pings_)
        if (p.peer == peer) SendHello(peer);
}

void RoomClient::OnClosed(PeerId peer, CloseReason reason) {
    // The process that held our room (or the one a rejoin went to) is gone: the room and our seat
    // in it went with the process, so there is no ticket to wait out.
    bool inRoom = state_ == ClientState::Joined || (state_ == ClientState::Joining && pendingRejoin_);
    if (peer == main_ && main_ && reason == CloseReason::Refused && inRoom) {
        // LostMain() keeps the ticket of a joined room, so it has to be dropped before that call.
        rejoin_.reset();
        pendingRejoin_ = false;
        LostMain(DisconnectCause::ServerGone);
        return;
    }
    // Every other way of closing is treated as a plain drop, after which the ticket may still be
    // good.
    OnDisconnected(peer);
}

void RoomClient::OnDisconnected(PeerId peer) {
    if (peer != main_ && OnProbeLost(peer)) return;
    if (peer == main_) {
        // A connection that never came up is reported as ExceptionOnConnect, one that dropped
        // later as ConnectionLost.
        bool connecting = !mainConnected_;
        LostMain(connecting ? DisconnectCause::ExceptionOnConnect : DisconnectCause::ConnectionLost);
        return;
    }
    for (RegionPing& p : pings_)
        if (p.peer == peer && !p.done) {
            // A dropped ping counts as finished, and peer 0 keeps later code from matching or
            // closing it again.
            p.done = true;
            p.peer = 0;
        }
}

// ---------------------------------------------------------------- lobby and rooms

bool RoomClient::JoinLobby() {
    if (state_ != ClientState::ConnectedToMaster) return false;
    // inLobby_ is not set here, since the server has yet to answer; LeaveLobby() in contrast
    // clears it without waiting.
    Queue(JoinLobbyMsg{});
    return true;
}

bool RoomClient::LeaveLobby() {
    if (state_ != ClientState::ConnectedToMaster || !inLobby_) return false;
    Queue(LeaveLobbyMsg{});
    inLobby_ = false;
    roomList_.clear();
    return true;
}

bool RoomClient::CreateRoom(const std::string& name, const RoomOptions& options) {
    // One matchmaking request at a time: while pending_ is set, a second create, join or random
    // join returns false.
    if (state_ != ClientState::ConnectedToMaster || pending_ != Pending::None) return false;
    pending_ = Pending::Create;
    pendingName_ = name;
    pendingOptions_ = options;
    Queue(CreateRoomMsg{name, options});
    Flush();
    return true;
}

bool RoomClient::JoinRoom(const std::string& name) {
    if (state_ != ClientState::ConnectedToMaster || pending_ != Pending::None) return false;
    pending_ = Pending::Join;
    pendingName_ = name;
    Queue(JoinRoomMsg{name});
    Flush();
    return true;
}

bool RoomClient::JoinRandomRoom(std::vector<std::string> skip) {
    if (state_ != ClientState::ConnectedToMaster || pending_ != Pending::None) return false;
    pending_ = Pending::JoinRandom;
    // The end of the list is cut, so callers should put the rooms that matter most first.
    if (skip.size() > kMaxSkippedRooms) skip.resize(kMaxSkippedRooms);
    Queue(JoinRandomRoomMsg{std::move(skip)});
    Flush();
    return true;
}

bool RoomClient::RejoinRoom(const RejoinTicket& ticket) {
    // Checked before the ticket is stored, so a call made while connected cannot overwrite the one
    // we hold.
    if (state_ != ClientState::Disconnected) return false;
    rejoin_ = ticket;
    return RejoinRoom();
}

bool RoomClient::RejoinRoom() {
    if (state_ != ClientState::Disconnected || !rejoin_) return false;
    // Goes straight to the game server, past name server and master. On failure the ticket is kept
    // for another attempt.
    if (!OpenMain(rejoin_->server, NodeKind::Game, ClientState::Joining)) return false;
    // Tells this Joining from an ordinary join; LostMain() and OnClosed() read it when they decide
    // about the ticket.
    pendingRejoin_ = true;
    // Counts from the last Service() call: if that was at 12.0, the attempt ends at 15.0.
    gameConnectEnds_ = lastNow_ + kGameConnectSeconds;
    pendingCreate_ = false;
    return true;
}

bool RoomClient::LeaveRoom() {
    if (state_ != ClientState::Joined) return false;
    rejoin_.reset();
    Queue(LeaveRoomMsg{});
    Flush();
    // InRoom() is false from here on, so room requests are refused, while room_ is still filled
    // and GetPlayer() still answers.
    state_ = ClientState::Leaving;
    return true;
}

bool RoomClient::RemovePlayer(int32_t number, bool ban) {
    if (state_ != ClientState::Joined) return false;
    Queue(RemovePlayerMsg{number, ban});
    Flush();
    return true;
}

// The pointer leads into the room's map: it survives other players coming and going, but not the
// removal of this player or of the room.
RoomPlayer* RoomClient::GetPlayer(int32_t number) {
    if (!room_) return nullptr;
    auto it = room_->players.find(number);
    return it == room_->players.end() ? nullptr : &it->second;
}

RoomPlayer* RoomClient::LocalPlayer() {
    return GetPlayer(localNumber_);
}

bool RoomClient::SetRoomProperties(const PropertyTable& changes) {
    if (!InRoom()) return false;
    // Only the request is sent; the local copy in room_ is not changed here.
    Queue(SetRoomPropertiesMsg{changes});
    return true;
}

bool RoomClient::SetPlayerProperties(int32_t number, const PropertyTable& changes) {
    if (!InRoom()) return false;
    Queue(SetPlayerPropertiesMsg{number, changes});
    return true;
}

bool RoomClient::SetRoomOpen(bool open) {
    if (!InRoom()) return false;
    // The three fields are open, visible and player limit, in that order; an empty one is a flag
    // this request does not set.
    Queue(SetRoomFlagsMsg{open, std::nullopt, std::nullopt});
    return true;
}

bool RoomClient::SetRoomVisible(bool visible) {
    if (!InRoom()) return false;
    Queue(SetRoomFlagsMsg{std::nullopt, visible, std::nullopt});
    return true;
}

bool RoomClient::SetRoomMaxPlayers(uint8_t maxPlayers) {
    if (!InRoom()) return false;
    Queue(SetRoomFlagsMsg{std::nullopt, std::nullopt, maxPlayers});
    return true;
}

// ---------------------------------------------------------------- events, objects, RPCs

bool RoomClient::RaiseEvent(uint8_t code, const Value& payload, const RaiseEventOptions& options) {
    if (!InRoom()) return false;
    RaiseEventMsg m;
    m.code = code;
    m.receivers = options.receivers;
    m.caching = options.caching;
    // Keeps a target list that is set but empty, an event for nobody, apart from no list at all,
    // where the receiver group counts.
    m.hasTargets = options.targets.has_value();
    if (options.targets) m.targets = *options.targets;
    m.payload.value = payload;
    Queue(m, options.reliable ? Channel::Reliable : Channel::Unreliable);
    return true;
}

bool RoomClient::RemoveCachedEvents(std::optional<uint8_t> code) {
    if (!InRoom()) return false;
    Queue(RemoveCachedEventsMsg{code});
    return true;
}

int32_t RoomClient::NextViewId(bool roomObject) {
    // Each player has a block of ids of its own, for room objects too, so machines can pick ids
    // without asking the server and a new host does not collide with the previous one.
    int32_t base = (roomObject ? kRoomViewBase : 0) + localNumber_ * kViewsPerPlayer;
    for (int tries = 0; tries < kViewsPerPlayer - 1; ++tries) {
        // Slots run from 1 to kViewsPerPlayer - 1 and wrap; slot 0 is not given out. If
        // kViewsPerPlayer were 1000, player 3 would get 3001 to 3999 and then 3001 again. Going on
        // from the last slot delays the reuse of a destroyed object's id.
        nextViewSlot_ = nextViewSlot_ % (kViewsPerPlayer - 1) + 1;
        int32_t id = base + nextViewSlot_;
        if (!objects_.count(id)) return id;
    }
    // Each slot was tried once and all are taken; Instantiate() passes the 0 on as its failure
    // result.
    return 0;
}

int32_t RoomClient::Instantiate(const std::string& templateName, const Vector3& position,
                                const Quaternion& rotation, uint8_t group, const ObjectArray& data,
                                bool roomObject) {
    if (!InRoom() || (roomObject && !IsHost())) return 0;
    int32_t viewId = NextViewId(roomObject);
    if (viewId == 0) return 0;
    NetworkObject object{viewId, templateName, position,     rotation,    group,
                         data,   roomObject,   localNumber_, ServerTime()};
    objects_[viewId] = object;
    // Marks the view as ours until the server's echo arrives, as onInstantiate is meant for
    // objects from other machines.
    createdHere_.insert(viewId);
    InstantiateMsg m;
    m.viewId = viewId;
    m.templateName = templateName;
    m.position = position;
    m.rotation = rotation;
    m.group = group;
    m.roomObject = roomObject;
    m.data.value = Value(data);
    Queue(m);
    return viewId;
}

bool RoomClient::Destroy(int32_t viewId) {
    if (!InRoom() || !objects_.count(viewId)) return false;
    // Removed here without waiting for the server, so a second Destroy() of the same id returns
    // false.
    objects_.erase(viewId);
    Queue(DestroyMsg{viewId});
    return true;
}

bool RoomClient::Rpc(int32_t viewId, const std::string& method, RpcTarget target, const ObjectArray& args) {
    if (!InRoom()) return false;
    RpcMsg m;
    // The id is not looked up in objects_, so a call can also go to a view this client holds no
    // object for.
    m.viewId = viewId;
    m.target = target;
    m.method = method;
    m.args.value = Value(args);
    Queue(m);
    return true;
}

bool RoomClient::RpcTo(int32_t viewId, const std::string& method, const std::vector<int32_t>& players,
                       const ObjectArray& args) {
    // An empty list is refused because the message would then look like one from Rpc(), which
    // leaves players empty and goes by target.
    if (!InRoom() || players.empty()) return false;
    RpcMsg m;
    m.viewId = viewId;
    m.method = method;
    m.args.value = Value(args);
    m.players = players;
    Queue(m);
    return true;
}

bool RoomClient::RemoveRpcs(int32_t viewId) {
    if (!InRoom()) return false;
    // No method name means the view's RPCs whatever their method; the overload below narrows it to
    // one.
    Queue(RemoveRpcsMsg{viewId, std::nullopt});
    return true;
}

bool RoomClient::RemoveRpcs(int32_t viewId, const std::string& method) {
    if (!InRoom()) return false;
    Queue(RemoveRpcsMsg{viewId, method});
    return true;
}

int32_t RoomClient::OwnerOf(int32_t viewId) const {
    if (!room_) return 0;
    // Scene views and room objects follow the current host, so their owner changes with it, while
    // a player's object stays with its creator.
    if (IsSceneView(viewId)) return room_->hostNumber;
    auto it = objects_.find(viewId);
    if (it != objects_.end()) return it->second.roomObject ? room_->hostNumber : it->second.creator;
    // For an object not known here the owner is worked out from the id alone, which works because
    // NextViewId() builds ids from the creator's player number.
    return IsRoomObjectId(viewId) ? room_->hostNumber : ViewCreator(viewId);
}

}  // namespace net
