// The receiving half of RoomClient: packets to messages, the held queue, and what each server
// message does to the client's state and which callback it fires.
#include <algorithm>
#include <chrono>

#include "net/client/RoomClient.h"

namespace net {

namespace {

// An unset callback is skipped, so the owner may leave handlers empty; a message still changes the
// client's state when nobody listens.
template <typename... Args, typename F>
void Fire(const std::function<F>& callback, Args&&... args) {
    if (callback) callback(std::forward<Args>(args)...);
}

// Milliseconds on the steady clock, used for differences alone. lastNow_ cannot time a callback
// because it holds the owner's time for the current step and does not advance while a handler
// runs.
double WallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void RoomClient::OnReceive(PeerId peer, Channel channel, std::span<const uint8_t> data) {
    if (peer != main_ && OnProbeReceive(peer, data)) return;
    if (peer != main_) {
        // A region being pinged: hello, then a few pings, then we hang up.
        auto it =
            std::find_if(pings_.begin(), pings_.end(), [&](const RegionPing& p) { return p.peer == peer; });
        if (it == pings_.end() || it->done) return;
        RegionPing& p = *it;
        DecodeContext ctx{receiveLimits_, nullptr};
        ForEachFrame(data, receiveLimits_.maxMessageBytes, [&](std::span<const uint8_t> frame) {
            ServerMessage m;
            if (DecodeServerMessage(frame, ctx, false, m) != DecodeError::None) return false;
            if (const auto* pong = std::get_if<PongMsg>(&m)) {
                p.bestMs = std::min(p.bestMs, (lastNow_ - pong->clientTime) * 1000);
                ++p.samples;
            } else if (!std::holds_alternative<WelcomeMsg>(m)) {
                return true;
            }
            if (p.samples < kRegionPingSamples) {
                SendNow(peer, PingMsg{lastNow_});
            } else {
                transport_->Disconnect(peer);
                p.done = true;
                p.peer = 0;
            }
            return false;
        });
        return;
    }
    if (stats_.enabled) {
        ++stats_.incoming.packets;
        stats_.incoming.bytes += data.size();
    }
    if (simulate_) {
        incomingLink_.SetConditions(simulation_.incoming);
        double at = lastNow_ + incomingLink_.DelaySeconds();
        bool lost = incomingLink_.Lose();
        if (channel == Channel::Reliable) {
            if (lost) at += 2 * incomingLink_.DelaySeconds() + 0.05;
            at = std::max(at, lastReliableInAt_);
            lastReliableInAt_ = at;
        } else if (lost) {
            return;
        }
        delayedIn_.push_back({at, channel, {data.begin(), data.end()}});
        return;
    }
    Receive(data);
}

void RoomClient::Receive(std::span<const uint8_t> packet) {
    DecodeContext ctx{receiveLimits_, &customTypes_};
    bool broken = false;
    bool stopping = false;
    DecodeError framing =
        ForEachFrame(packet, receiveLimits_.maxMessageBytes, [&](std::span<const uint8_t> frame) {
            ServerMessage m;
            if (DecodeServerMessage(frame, ctx, true, m) != DecodeError::None) {
                broken = true;
                return false;
            }
            if (stats_.enabled) ++stats_.incoming.messages;
            if (tap_) tap_(ServerTime(), frame);
            if (const auto* pong = std::get_if<PongMsg>(&m)) {
                OnPong(*pong);  // the clock keeps running while the queue is paused
                return true;
            }
            if (std::holds_alternative<ServerStoppingMsg>(m)) {
                // Not held while the queue is paused (a scene loading): the hang-up that follows
                // must not read as a dropped link worth rejoining.
                stopping = true;
                return false;
            }
            // Payload bytes point into the packet; only the built values are kept.
            std::visit(
                [](auto& msg) {
                    if constexpr (requires { msg.payload; }) msg.payload.raw = {};
                    if constexpr (requires { msg.args; }) msg.args.raw = {};
                    if constexpr (requires { msg.data; }) msg.data.raw = {};
                },
                m);
            held_.push_back(std::move(m));
            return true;
        });
    if (stopping && main_) {
        // The rooms of a stopping server go with it: no seat is held, so the ticket goes too.
        rejoin_.reset();
        pendingRejoin_ = false;
        CloseMain();
        LostMain(DisconnectCause::ServerStopping);
        return;
    }
    if ((broken || framing != DecodeError::None) && main_) {
        // A server that sends what we cannot read is not one we can play with.
        transport_->Disconnect(main_);
        LostMain(DisconnectCause::ConnectionLost);
    }
}

// Refines the clock offset and the smoothed round trip. The pong returns the clientTime of its
// ping, so the round trip is measured on our clock alone and needs no agreement with the server's.
void RoomClient::OnPong(const PongMsg& m) {
    double rtt = (lastNow_ - m.clientTime) * 1000;
    if (rtt < 0) return;
    // The sample with the shortest round trip has the least room for asymmetric delay.
    ++pongs_;
    // Assumes the server stamped its time halfway through the trip. Sent at 10.0, received at 10.1
    // with serverTime 500.0: rtt is 100 ms, the offset is 500.0 + 0.05 - 10.1 = 489.95, and
    // ServerTime() gives 500.05.
    double offset = m.serverTime + rtt / 2000 - lastNow_;
    // A sample up to half again as long as the best one may move the clock: with a best of 40 ms,
    // 60 ms is accepted and 61 ms is not. The first pong is accepted whatever its length, as it
    // replaces the rough guess from the welcome.
    if (rtt <= bestPongRttMs_ * 1.5 || pongs_ <= 1) {
        clockOffset_ = offset;
        bestPongRttMs_ = std::min(bestPongRttMs_, rtt);
    }
    if (pongs_ == 1) {
        rttMs_ = rtt;
        rttVarianceMs_ = rtt / 2;
    } else {
        // The deviation must be taken against the old average, so it is updated before rttMs_.
        // After a first pong of 100 ms (variance 50), one of 140 ms gives 0.75 * 50 + 0.25 * 40 =
        // 47.5, and then an average of 105.
        rttVarianceMs_ = 0.75 * rttVarianceMs_ + 0.25 * std::abs(rtt - rttMs_);
        rttMs_ = 0.875 * rttMs_ + 0.125 * rtt;
    }
}

void RoomClient::Dispatch(ServerMessage& message) {
    double started = stats_.enabled ? WallMs() : 0;
    std::visit(
        [&](auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, WelcomeMsg>)
                OnWelcome(m);
            else if constexpr (std::is_same_v<M, RegionListMsg>)
                OnRegionList(m);
            else if constexpr (std::is_same_v<M, ErrorMsg>)
                OnErrorMsg(m);
            else if constexpr (std::is_same_v<M, LobbyJoinedMsg>) {
                inLobby_ = true;
                Fire(callbacks_.onJoinedLobby);
            } else if constexpr (std::is_same_v<M, RoomListMsg>)
                OnRoomList(m);
            else if constexpr (std::is_same_v<M, GoToRoomMsg>)
                OnGoToRoom(m);
            else if constexpr (std::is_same_v<M, JoinedRoomMsg>)
                OnJoinedRoom(m);
            else if constexpr (std::is_same_v<M, RejoinTicketMsg>) {
                if (InRoom())
                    rejoin_ = RejoinTicket{room_->name, mainAddress_, localNumber_, m.ticket, room_->playerTtlMs};
            }
            else if constexpr (std::is_same_v<M, LeftRoomMsg>) {
                if (state_ != ClientState::Leaving) return;
                ClearRoom();
                ReturnToMaster();
                Fire(callbacks_.onLeftRoom);
            } else if constexpr (std::is_same_v<M, RemovedFromRoomMsg>) {
                if (!room_) return;
                // The room has let us go: there is no seat to come back to.
                const std::string room = room_->name;
                rejoin_.reset();
                pendingRejoin_ = false;
                ClearRoom();
                ReturnToMaster();
                Fire(callbacks_.onRemovedFromRoom, room, m.banned, m.reason);
            } else {
                if (!room_) return;  // room traffic after we left
                if constexpr (std::is_same_v<M, PlayerJoinedMsg>) {
                    RoomPlayer p{m.player.number, m.player.nickname, m.player.userId, false, true,
                                 m.player.properties};
                    room_->players[p.number] = p;
                    Fire(callbacks_.onPlayerEntered, room_->players[p.number]);
                } else if constexpr (std::is_same_v<M, PlayerLeftMsg>) {
                    OnPlayerLeft(m);
                } else if constexpr (std::is_same_v<M, PlayerActivityMsg>) {
                    OnPlayerActivity(m);
                } else if constexpr (std::is_same_v<M, RoomPropertiesChangedMsg>) {
                    room_->properties.Merge(m.properties);
                    Fire(callbacks_.onRoomPropertiesUpdate, m.properties);
                } else if constexpr (std::is_same_v<M, RoomFlagsChangedMsg>) {
                    room_->open = m.open;
                    room_->visible = m.visible;
                    room_->maxPlayers = m.maxPlayers;
                    Fire(callbacks_.onRoomFlagsUpdate);
                } else if constexpr (std::is_same_v<M, PlayerPropertiesChangedMsg>) {
                    if (RoomPlayer* p = GetPlayer(m.target)) {
                        p->properties.Merge(m.properties);
                        Fire(callbacks_.onPlayerPropertiesUpdate, *p, m.properties);
                    }
                } else if constexpr (std::is_same_v<M, EventMsg>) {
                    ReceivedEvent e{m.code, m.sender, m.serverTime, std::move(m.payload.value)};
                    Fire(callbacks_.onEvent, e);
                    if (stats_.enabled) {
                        double took = WallMs() - started;
                        if (took > stats_.longestEventCallbackMs) {
                            stats_.longestEventCallbackMs = took;
                            stats_.longestEventCallbackCode = m.code;
                        }
                    }
                    started = 0;
                } else if constexpr (std::is_same_v<M, InstantiatedMsg>) {
                    OnInstantiated(m);
                } else if constexpr (std::is_same_v<M, DestroyedMsg>) {
                    if (objects_.erase(m.viewId)) Fire(callbacks_.onDestroy, m.viewId);
                } else if constexpr (std::is_same_v<M, RpcCallMsg>) {
                    ReceivedRpc r;
                    r.viewId = m.viewId;
                    r.method = std::move(m.method);
                    if (auto* args = m.args.value.template TryGet<ObjectArray>()) r.args = std::move(*args);
                    r.sender = m.sender;
                    r.serverTime = m.serverTime;
                    Fire(callbacks_.onRpc, r);
                }
            }
        },
        message);
    if (stats_.enabled && started > 0) {
        double took = WallMs() - started;
        if (took > stats_.longestOpResponseCallbackMs) {
            stats_.longestOpResponseCallbackMs = took;
            stats_.longestOpResponseCallbackOp = static_cast<uint8_t>(TypeOf(message));
        }
    }
}

void RoomClient::OnWelcome(const WelcomeMsg& m) {
    // A first guess of the room clock (off by the one-way delay) until pings refine it.
    if (pongs_ == 0) clockOffset_ = m.serverTime - lastNow_;
    if (m.node != NodeKind::NameServer) AskForRegionLobbies();
    switch (m.node) {
        case NodeKind::NameServer:
            Queue(GetRegionsMsg{});
            Flush();
            break;
        case NodeKind::Master:
            state_ = ClientState::ConnectedToMaster;
            region_ = m.region;
            pending_ = Pending::None;
            Fire(callbacks_.onConnectedToMaster);
            break;
        case NodeKind::Game:
            if (pendingRejoin_ && rejoin_)
                Queue(RejoinRoomMsg{rejoin_->room, rejoin_->number, rejoin_->secret});
            else if (pendingCreate_)
                Queue(CreateRoomMsg{pendingName_, pendingOptions_});
            else
                Queue(JoinRoomMsg{pendingName_});
            Flush();
            break;
    }
}

void RoomClient::OnRegionList(const RegionListMsg& m) {
    if (mainNode_ != NodeKind::NameServer) return OnRegionLobbies(m);
    regions_.clear();
    for (const RegionEntry& r : m.regions)
        regions_.push_back({r.code, Address{r.host, r.port}, 0, false});
    Fire(callbacks_.onRegionListReceived, regions_);
    switch (goal_) {
        case Goal::StayOnNameServer:
            state_ = ClientState::ConnectedToNameServer;
            break;
        case Goal::FixedRegion:
            if (std::none_of(regions_.begin(), regions_.end(),
                             [&](const RegionInfo& r) { return r.code == settings_.fixedRegion; }) ||
                !ConnectToRegion(settings_.fixedRegion)) {
                CloseMain();
                LostMain(DisconnectCause::InvalidRegion);
            }
            break;
        case Goal::BestRegion:
            connectAfterPing_ = true;
            PingRegions();
            break;
    }
}

void RoomClient::OnErrorMsg(const ErrorMsg& m) {
    if (m.op == MsgType::Hello) {
        CloseMain();
        LostMain(DisconnectCause::InvalidAppSettings);
        return;
    }
    if (m.op == MsgType::GetRegions) {
        // A server of an older build lists no lobbies of its region: there is nothing to ask it.
        lobbiesAsked_ = false;
        lobbiesRefused_ = true;
        return;
    }
    if (m.op == MsgType::RejoinRoom) {
        // The seat is gone (or the room is): there is nothing to come back to. A seat still in use
        // (our old connection is heard, or was until moments ago) is only a refused attempt: the
        // ticket stays for the next one.
        if (m.code != ErrorCode::NotAllowed) rejoin_.reset();
        pendingRejoin_ = false;
        failedRejoins_ = 0;  // the room's server answered
        CloseMain();
        ClearRoom();
        state_ = ClientState::Disconnected;
        Fire(callbacks_.onRejoinFailed, m.code, m.message);
        return;
    }
    bool matchmaking =
        m.op == MsgType::CreateRoom || m.op == MsgType::JoinRoom || m.op == MsgType::JoinRandomRoom;
    if (!matchmaking) {
        Fire(callbacks_.onError, m.op, m.code, m.message);
        return;
    }
    pending_ = Pending::None;
    // Refused by the game server after the master sent us there: back to the master.
    if (state_ == ClientState::Joining) ReturnToMaster();
    if (m.op == MsgType::CreateRoom) Fire(callbacks_.onCreateRoomFailed, m.code, m.message);
    if (m.op == MsgType::JoinRoom) {
        if (pendingWasRandom_)
            Fire(callbacks_.onJoinRandomFailed, m.code, m.message);
        else
            Fire(callbacks_.onJoinRoomFailed, m.code, m.message);
    }
    if (m.op == MsgType::JoinRandomRoom) Fire(callbacks_.onJoinRandomFailed, m.code, m.message);
}

// A full list replaces what we had, a partial one edits it by name. The callback gets the entries
// as received, including removed ones, so a listener can delete them from its own view; RoomList()
// holds the merged result.
void RoomClient::OnRoomList(const RoomListMsg& m) {
    if (m.full) roomList_.clear();
    for (const RoomListEntry& e : m.rooms) {
        if (e.removed)
            roomList_.erase(e.name);
        else
            roomList_[e.name] = e;
    }
    Fire(callbacks_.onRoomListUpdate, m.rooms);
}

void RoomClient::OnGoToRoom(const GoToRoomMsg& m) {
    if (moved_ && Address{m.host, m.port} == lostServer_) {
        // The lobby we moved to lists the dead process's rooms until the directory's time to live
        // runs out: a room there is not joined (the connection would wait out its time-out).
        const MsgType op = pending_ == Pending::JoinRandom ? MsgType::JoinRandomRoom
                           : m.create                      ? MsgType::CreateRoom
                                                           : MsgType::JoinRoom;
        OnErrorMsg(ErrorMsg{op, ErrorCode::RoomNotFound, "the room's server is gone"});
        return;
    }
    pendingWasRandom_ = pending_ == Pending::JoinRandom;
    pendingCreate_ = m.create;
    pendingName_ = m.roomName;
    inLobby_ = false;
    roomList_.clear();
    if (!OpenMain(Address{m.host, m.port}, NodeKind::Game, ClientState::Joining))
        LostMain(DisconnectCause::ExceptionOnConnect);
    gameConnectEnds_ = lastNow_ + kGameConnectSeconds;
}

void RoomClient::OnJoinedRoom(JoinedRoomMsg& m) {
    RoomInfo room;
    room.name = m.name;
    room.maxPlayers = m.options.maxPlayers;
    room.open = m.options.open;
    room.visible = m.options.visible;
    room.playerTtlMs = m.options.playerTtlMs;
    room.emptyRoomTtlMs = m.options.emptyRoomTtlMs;
    room.publishUserId = m.options.publishUserId;
    room.lobbyKeys = std::move(m.options.lobbyKeys);
    room.properties = std::move(m.options.customProperties);
    room.hostNumber = m.hostNumber;
    for (PlayerInfo& p : m.players)
        room.players[p.number] =
            RoomPlayer{p.number, p.nickname, p.userId, p.number == m.localNumber, true, p.properties};
    room_ = std::move(room);
    localNumber_ = m.localNumber;
    objects_.clear();
    nextViewSlot_ = 0;
    state_ = ClientState::Joined;
    pending_ = Pending::None;
    rejoined_ = pendingRejoin_;
    if (rejoined_) {
        nextProbeAt_ = 0;
        probeBackoff_ = 1;
    }
    failedRejoins_ = 0;
    pendingRejoin_ = false;
    nextSerializeAt_ = lastNow_;
    if (pendingCreate_) Fire(callbacks_.onCreatedRoom);
    Fire(callbacks_.onJoinedRoom);
}

void RoomClient::OnPlayerLeft(const PlayerLeftMsg& m) {
    auto it = room_->players.find(m.number);
    if (it == room_->players.end()) return;
    // Copied before the erase, because the callback still needs the player's data.
    RoomPlayer left = it->second;
    room_->players.erase(it);
    // Runs after the erase, so onHostChanged fires before onPlayerLeft and its listeners no longer
    // find the departed player.
    SetHost(m.newHost);
    Fire(callbacks_.onPlayerLeft, left);
}

void RoomClient::SetHost(int32_t number) {
    // Leave and activity messages name the host even when it has not changed; this keeps them from
    // firing the callback.
    if (number == room_->hostNumber) return;
    room_->hostNumber = number;
    // A number without a player entry is stored but not announced, as there is no player to pass.
    if (RoomPlayer* host = GetPlayer(number)) Fire(callbacks_.onHostChanged, *host);
}

void RoomClient::OnPlayerActivity(const PlayerActivityMsg& m) {
    RoomPlayer* p = GetPlayer(m.number);
    if (!p) return;
    p->active = m.active;
    // SetHost() may fire a callback, after which p might no longer point to a live entry; the copy
    // keeps the last callback independent of that.
    RoomPlayer copy = *p;
    // A host that dropped hands over at once: the match must not wait for it.
    SetHost(m.host);
    Fire(callbacks_.onPlayerActivity, copy);
}

void RoomClient::OnInstantiated(InstantiatedMsg& m) {
    // Player numbers are reused after a leave, so "ours" means made by this client since it
    // joined, not merely carrying our number (a room object of an earlier holder is not ours).
    auto mine = createdHere_.find(m.viewId);
    if (mine != createdHere_.end() && m.creator == localNumber_) {
        // One echo settles the claim, so a later object with the same view id is treated as new.
        createdHere_.erase(mine);
        auto it = objects_.find(m.viewId);
        // The object has existed here since it was created; the echo supplies the server's time
        // for it and fires no second onInstantiate.
        if (it != objects_.end()) it->second.serverTime = m.serverTime;  // our own creation coming back
        return;  // or ours, destroyed again before the echo
    }
    NetworkObject o;
    o.viewId = m.viewId;
    o.templateName = std::move(m.templateName);
    o.position = m.position;
    o.rotation = m.rotation;
    o.group = m.group;
    if (auto* data = m.data.value.TryGet<ObjectArray>()) o.data = std::move(*data);
    o.roomObject = m.roomObject;
    o.creator = m.creator;
    o.serverTime = m.serverTime;
    objects_[o.viewId] = o;
    // Passes the stored entry, so a reference taken in the callback is to the object in objects_
    // and not to the local one.
    Fire(callbacks_.onInstantiate, objects_[o.viewId]);
}

// Forgets the room and what was made in it. state_ is left to the caller, and rejoin_ is kept on
// purpose, since the ticket has to outlive the room it leads back to.
void RoomClient::ClearRoom() {
    room_.reset();
    localNumber_ = 0;
    objects_.clear();
    createdHere_.clear();
    pending_ = Pending::None;
}

}  // namespace net
