// RoomClient's way out when the process of the room service it is on dies: it keeps the list of
// its region's lobbies (one master per live process, asked of the master and the game server it is
// on) and, when its room's process (or its lobby's) is gone, goes to another of them by itself.
// What a list says is checked twice: only entries of the region we play in are kept, and a lobby
// we go to must welcome us as a master of that same region, or we hang up on it.
#include <algorithm>

#include "net/client/RoomClient.h"

namespace net {

namespace {
constexpr double kLobbiesRefreshSeconds = 10;  // a match lasts minutes; processes come and go
constexpr size_t kMaxRegionLobbies = 16;
constexpr size_t kMaxHostBytes = 253;
constexpr double kRoundSeconds = 3;  // the lobbies' time to welcome us
constexpr double kCallGapSeconds = 0.05;
constexpr double kMoveGiveUpSeconds = 8;       // a gone room's players look this long for a lobby
constexpr double kMaxProbeBackoffSeconds = 8;  // between looks for a lobby while a rejoin keeps failing
constexpr int kRejoinsBeforeLooking = 2;

template <typename... Args, typename F>
void Fire(const std::function<F>& callback, Args&&... args) {
    if (callback) callback(std::forward<Args>(args)...);
}
}  // namespace

void RoomClient::AskForRegionLobbies() {
    if (lobbiesRefused_ || !main_ || !mainConnected_ || mainNode_ == NodeKind::NameServer) return;
    lobbiesAsked_ = true;
    nextLobbiesAskAt_ = lastNow_ + kLobbiesRefreshSeconds;
    Queue(GetRegionsMsg{});
}

void RoomClient::OnRegionLobbies(const RegionListMsg& m) {
    // Unasked, it is no list of ours; asked, only our region's lobbies count: another region's is
    // not where this player chose to play, whatever the server says.
    if (!lobbiesAsked_) return;
    lobbiesAsked_ = false;
    std::vector<Address> lobbies;
    for (const RegionEntry& r : m.regions) {
        if (r.code != region_ || r.host.empty() || r.host.size() > kMaxHostBytes || r.port == 0) continue;
        Address a{r.host, r.port};
        if (std::find(lobbies.begin(), lobbies.end(), a) != lobbies.end()) continue;
        lobbies.push_back(std::move(a));
        if (lobbies.size() == kMaxRegionLobbies) break;
    }
    regionLobbies_ = std::move(lobbies);
}

bool RoomClient::StartMoveInsteadOfLosing(DisconnectCause cause) {
    if (move_.active) return false;
    const bool gone = cause == DisconnectCause::ServerGone || cause == DisconnectCause::ServerStopping;
    const bool rejoinAttempt = state_ == ClientState::Joining && pendingRejoin_;
    bool move = false;
    bool keepTicket = false;
    if (rejoinAttempt) {
        // The room's server has been silent past the drop timeout and rejoins cannot reach it: if
        // a process on another machine answers, it is the room's machine that is cut off, not us.
        // Two attempts in a row first: on a lossy link one handshake may miss its 3 s by chance.
        failedRejoins_ = cause == DisconnectCause::ExceptionOnConnect ? failedRejoins_ + 1 : 0;
        move = failedRejoins_ >= kRejoinsBeforeLooking && lastNow_ >= nextProbeAt_;
        keepTicket = true;
    } else if (state_ == ClientState::ConnectedToMaster) {
        move = gone || cause == DisconnectCause::ConnectionLost;
    } else if (state_ == ClientState::ConnectingToMaster) {
        move = gone || cause == DisconnectCause::ExceptionOnConnect;
    } else if (state_ == ClientState::Joined || state_ == ClientState::Joining ||
               state_ == ClientState::Leaving) {
        move = gone;
    }
    // A list of one is the process we lost alone.
    if (!move || regionLobbies_.size() < 2 || region_.empty()) return false;
    // While the room may still be there, only another machine's answer says its machine is cut off.
    std::vector<LobbyProbe> probes;
    for (const Address& a : regionLobbies_)
        if (!keepTicket || a.host != mainAddress_.host) probes.push_back({a, 0});
    if (probes.empty()) return false;

    move_ = Move{};
    move_.active = true;
    move_.cause = keepTicket ? DisconnectCause::ConnectionLost : cause;
    move_.keepTicket = keepTicket;
    move_.region = region_;
    move_.probes = std::move(probes);
    move_.giveUpAt = keepTicket ? 0 : lastNow_ + kMoveGiveUpSeconds;
    lostServer_ = mainAddress_;
    if (keepTicket) {
        nextProbeAt_ = lastNow_ + probeBackoff_;
        probeBackoff_ = std::min(probeBackoff_ * 2, kMaxProbeBackoffSeconds);
    }
    if (!keepTicket) rejoin_.reset();
    pendingRejoin_ = false;
    CloseMain();
    ClearRoom();
    inLobby_ = false;
    roomList_.clear();
    held_.clear();
    state_ = ClientState::ConnectingToMaster;
    StartRound();
    return true;
}

void RoomClient::StartRound() {
    // The calls go a moment apart: a connect to a dead lobby makes the next datagram this client
    // sends in the same instant fail (the machine's "port unreachable" comes back at once on a
    // local network), and a call that went with it would wait for its own resend.
    for (size_t i = 0; i < move_.probes.size(); ++i) {
        move_.probes[i].peer = 0;
        move_.probes[i].called = false;
        move_.probes[i].callAt = lastNow_ + kCallGapSeconds * static_cast<double>(i);
    }
    move_.roundEnds = lastNow_ + kCallGapSeconds * static_cast<double>(move_.probes.size()) + kRoundSeconds;
    CallDueLobbies();
}

void RoomClient::CallDueLobbies() {
    for (LobbyProbe& p : move_.probes) {
        if (p.called || p.callAt > lastNow_) continue;
        p.called = true;
        std::optional<PeerId> peer = transport_->Connect(p.address);
        p.peer = peer ? *peer : 0;
    }
}

void RoomClient::EndRound() {
    for (LobbyProbe& p : move_.probes)
        if (p.peer) {
            transport_->Disconnect(p.peer);
            p.peer = 0;
        }
    // A gone room's players call again after a pause that doubles, until they give up; a rejoin
    // attempt's look ends here and the rejoin goes on.
    ++move_.round;
    const double pause = std::min(0.5 * (1 << std::min(move_.round - 1, 3)), 4.0);
    if (!move_.keepTicket && lastNow_ + pause < move_.giveUpAt) {
        move_.nextRoundAt = lastNow_ + pause;
        return;
    }
    EndMove();
}

void RoomClient::EndMove() {
    // No lobby of the region answered: the loss is reported as it would have been without the list.
    const DisconnectCause cause = move_.keepTicket ? DisconnectCause::ExceptionOnConnect : move_.cause;
    for (LobbyProbe& p : move_.probes)
        if (p.peer) transport_->Disconnect(p.peer);
    move_ = Move{};
    state_ = ClientState::Disconnected;
    Fire(callbacks_.onDisconnected, cause);
}

bool RoomClient::OnProbeConnected(PeerId peer) {
    if (!move_.active) return false;
    for (const LobbyProbe& p : move_.probes)
        if (p.peer == peer) {
            SendHello(peer);
            return true;
        }
    return false;
}

bool RoomClient::OnProbeLost(PeerId peer) {
    if (!move_.active || !peer) return false;
    bool ours = false;
    bool waiting = false;
    for (LobbyProbe& p : move_.probes) {
        if (p.peer == peer) {
            p.peer = 0;
            ours = true;
        }
        waiting = waiting || p.peer || !p.called;
    }
    if (ours && !waiting && move_.roundEnds > 0) {
        move_.roundEnds = 0;
        EndRound();
    }
    return ours;
}

bool RoomClient::OnProbeReceive(PeerId peer, std::span<const uint8_t> data) {
    if (!move_.active) return false;
    auto it = std::find_if(move_.probes.begin(), move_.probes.end(),
                           [&](const LobbyProbe& p) { return p.peer == peer; });
    if (it == move_.probes.end()) return false;
    const size_t index = static_cast<size_t>(it - move_.probes.begin());
    DecodeContext ctx{receiveLimits_, nullptr};
    std::optional<WelcomeMsg> welcome;
    ForEachFrame(data, receiveLimits_.maxMessageBytes, [&](std::span<const uint8_t> frame) {
        ServerMessage m;
        if (DecodeServerMessage(frame, ctx, false, m) != DecodeError::None) return false;
        if (const auto* w = std::get_if<WelcomeMsg>(&m)) welcome = *w;
        return !welcome;
    });
    if (welcome && welcome->node == NodeKind::Master && welcome->region == move_.region) {
        SettleIn(index, *welcome);
    } else {
        // Not a lobby of our region (another region's master, a game server, a refusal, bytes we
        // cannot read): hung up on.
        transport_->Disconnect(peer);
        OnProbeLost(peer);
    }
    return true;
}

void RoomClient::SettleIn(size_t probe, const WelcomeMsg& m) {
    const DisconnectCause cause = move_.cause;
    for (size_t i = 0; i < move_.probes.size(); ++i)
        if (i != probe && move_.probes[i].peer) transport_->Disconnect(move_.probes[i].peer);
    main_ = move_.probes[probe].peer;
    mainAddress_ = move_.probes[probe].address;
    mainNode_ = NodeKind::Master;
    mainConnected_ = true;
    move_ = Move{};
    moved_ = true;
    rejoin_.reset();
    pendingRejoin_ = false;
    // Another process runs on another clock: estimate it afresh.
    pongs_ = 0;
    bestPongRttMs_ = 1e9;
    nextPingAt_ = lastNow_;
    clockOffset_ = m.serverTime - lastNow_;
    state_ = ClientState::ConnectedToMaster;
    region_ = m.region;
    pending_ = Pending::None;
    // Leaving a room later comes back to this lobby, not to the lost one.
    auto it = std::find_if(regions_.begin(), regions_.end(),
                           [&](const RegionInfo& r) { return r.code == region_; });
    if (it != regions_.end())
        it->address = mainAddress_;
    else
        regions_.push_back({region_, mainAddress_, 0, false});
    Queue(JoinLobbyMsg{});
    AskForRegionLobbies();
    Flush();
    Fire(callbacks_.onMovedToAnotherProcess, cause);
    Fire(callbacks_.onConnectedToMaster);
}

void RoomClient::ServiceMove() {
    if (main_ && !mainConnected_ && state_ == ClientState::Joining && lastNow_ >= gameConnectEnds_) {
        // The room's server does not even take the connection: a rejoin attempt failed; a join
        // goes back to the master, refused (a dead process's room may be listed for a moment).
        CloseMain();
        if (pendingRejoin_)
            LostMain(DisconnectCause::ExceptionOnConnect);
        else
            OnErrorMsg(ErrorMsg{pendingCreate_ ? MsgType::CreateRoom : MsgType::JoinRoom,
                                ErrorCode::RoomNotFound, "the room's server does not answer"});
        return;
    }
    if (!move_.active) {
        if (mainConnected_ && (state_ == ClientState::ConnectedToMaster || state_ == ClientState::Joined) &&
            nextLobbiesAskAt_ > 0 && lastNow_ >= nextLobbiesAskAt_)
            AskForRegionLobbies();
        return;
    }
    if (move_.roundEnds > 0) {
        CallDueLobbies();
        if (lastNow_ >= move_.roundEnds) {
            move_.roundEnds = 0;
            EndRound();
        }
    } else if (lastNow_ >= move_.nextRoundAt) {
        StartRound();
    }
}

}  // namespace net
