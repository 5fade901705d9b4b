#include "net/server/Node.h"

#include <algorithm>
#include <chrono>

#include "net/protocol/Names.h"

namespace net {

namespace {
// Unreliable packets stay under a typical MTU so ENet never fragments them; reliable ones may be
// larger, ENet fragments and reassembles those.
constexpr size_t kUnreliablePacketBytes = 1200;
// Limits how much is gathered, not the size of one message: a larger frame still goes into an
// empty packet and leaves by itself.
constexpr size_t kReliablePacketBytes = 32 * 1024;
constexpr double kPendingCheckSeconds = 0.25;
constexpr double kQueueCheckSeconds = 0.1;
// Drop reasons can carry numbers that depend on the peer, such as a packet size, so the count of
// separate kinds needs a bound.
constexpr size_t kMaxRefusalKinds = 64;

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Fixed names keep the metric's set of labels bounded; a code without a case falls through to
// "other".
const char* ErrorCodeLabel(ErrorCode code) {
    switch (code) {
        case ErrorCode::RoomFull: return "RoomFull";
        case ErrorCode::RoomClosed: return "RoomClosed";
        case ErrorCode::RoomNotFound: return "RoomNotFound";
        case ErrorCode::NoMatchFound: return "NoMatchFound";
        case ErrorCode::VersionMismatch: return "VersionMismatch";
        case ErrorCode::RoomNameTaken: return "RoomNameTaken";
        case ErrorCode::NotAllowed: return "NotAllowed";
        case ErrorCode::InvalidRequest: return "InvalidRequest";
        case ErrorCode::ServerFull: return "ServerFull";
        case ErrorCode::NotInRoom: return "NotInRoom";
        case ErrorCode::InvalidAppId: return "InvalidAppId";
        case ErrorCode::SeatExpired: return "SeatExpired";
    }
    return "other";
}
}  // namespace

// Members initialise in the order the class declares them, so region_ must be declared before
// label_, and transport_ before doorPort_ and addressChanges_, which read from it.
Node::Node(NodeKind kind, std::string region, const ServerConfig& config,
           std::unique_ptr<Transport> transport, std::shared_ptr<spdlog::logger> log)
    : kind_(kind),
      region_(std::move(region)),
      config_(config),
      log_(std::move(log)),
      decode_{config.limits, nullptr},
      label_(kind == NodeKind::NameServer ? std::string("name server")
             : kind == NodeKind::Master   ? "master " + region_
                                          : "game server " + region_),
      transport_(std::move(transport)),
      doorPort_(transport_->LocalAddress().port),
      addressChanges_(transport_->AddressChanges()),
      guard_(config) {}

Node::~Node() = default;

void Node::Step(double now, int waitMs) {
    now_ = now;
    // Held packets are released on time: the wait for traffic ends when the first is due.
    double wait = waitMs / 1000.0;
    if (nextRelease_ > 0) wait = std::clamp(nextRelease_ - now, 0.0, wait);
    transport_->ServiceFor(now, *this, wait);
    metrics_.datagramsOut.store(transport_->DatagramsSent(), std::memory_order_relaxed);
    if (transport_->AddressChanges() != addressChanges_) {
        addressChanges_ = transport_->AddressChanges();
        Address door = transport_->LocalAddress();
        doorPort_.store(door.port, std::memory_order_relaxed);
        log_->info("{}: newcomers now connect to port {} ({} peers here)", label_, door.port, sessions_.size());
    }
    if (now >= nextPendingCheck_) {
        nextPendingCheck_ = now + kPendingCheckSeconds;
        CheckPending();
    }
    for (PeerId peer : dropped_)
        Close(peer, "dropped");
    dropped_.clear();
    if (now >= nextReport_) {
        nextReport_ = now + 1;
        ReportRefusals();
        guard_.Expire(now);
    }
    OnTick();
    FlushOutboxes();
    metrics_.sessions.store(sessions_.size(), std::memory_order_relaxed);
    if (now >= nextQueueCheck_) {
        nextQueueCheck_ = now + kQueueCheckSeconds;
        CheckQueues();
    }
}

// ---------------------------------------------------------------- connections

double Node::Refresh() {
    // A negative epoch means now_ is not tied to the steady clock: Step's time then stands, and
    // the 0 tells OnReceive to read the clock itself.
    if (steadyEpoch_ < 0) return 0;
    double steady = SteadySeconds();
    // With an epoch of 100 and a steady clock of 107.5, now_ becomes 7.5.
    now_ = steady - steadyEpoch_;
    return steady;
}

size_t Node::SayGoodbye() {
    if (closing_) return 0;
    for (auto& [peer, s] : sessions_)
        if (s.helloDone && !s.dropped) Send(s, Channel::Reliable, ServerStoppingMsg{"the server is stopping"});
    FlushOutboxes();
    closing_ = true;
    std::vector<PeerId> peers;
    for (const auto& [peer, s] : sessions_)
        peers.push_back(peer);
    for (PeerId peer : peers) {
        Session& s = sessions_.at(peer);
        if (s.helloDone && !s.dropped)
            transport_->Disconnect(peer);  // after the goodbye, which is queued before it
        else if (!s.dropped)
            transport_->DisconnectNow(peer);
        Close(peer, "the server is stopping");
    }
    dropped_.clear();
    log_->info("{}: told {} peers the server is stopping", label_, peers.size());
    return peers.size();
}

void Node::Linger(double now, int waitMs) {
    now_ = now;
    transport_->Service(now, *this, waitMs);
}

void Node::OnConnected(PeerId peer) {
    Refresh();
    if (closing_) {
        transport_->DisconnectNow(peer);
        return;
    }
    std::string host = transport_->PeerHost(peer);
    auto refuse = [&](const char* cause, const std::string& why) {
        metrics_.connectionsRefused.Add(cause);
        NoteRefusal(why, fmt::format("{}: refused connection from {} ({}): {}", label_, host, peer, why));
        transport_->DisconnectNow(peer);
    };
    if (guard_.CoolingDown(host, now_)) return refuse("cooling_down", "the address is cooling down after flooding");
    if (peersPerHost_[host] >= config_.maxPeersPerAddress)
        return refuse("per_address", fmt::format("more than {} connections from one address", config_.maxPeersPerAddress));
    Session& s = sessions_[peer];
    s.peer = peer;
    s.host = host;
    s.connectedAt = now_;
    s.heardAt = now_;
    guard_.StartBucket(s, now_);
    if (!AdmitPending(s)) {
        sessions_.erase(peer);
        return refuse("pending_full", "the table of connections waiting for their hello is full");
    }
    ++peersPerHost_[host];
    log_->debug("{}: connection from {} ({})", label_, host, peer);
}

// Finds a place among the connections that have not said hello, first against the address's own
// limit and then against the whole table. On success the host's list, the pending flag and
// pendingTotal_ change together; ForgetPending undoes all three.
bool Node::AdmitPending(Session& s) {
    auto found = pendingByHost_.find(s.host);
    size_t mine = found == pendingByHost_.end() ? 0 : found->second.size();
    if (mine >= config_.maxPendingPerAddress) return false;
    if (pendingTotal_ >= config_.maxPending) {
        // Full: the address holding the most waiting connections gives up its newest one, so a
        // newcomer from an address with fewer still gets in. A wave needs as many addresses as
        // the table has places to keep anybody out, and each of those waits at most the hello
        // timeout.
        std::vector<PeerId>* heaviest = nullptr;
        for (auto& [host, peers] : pendingByHost_)
            if (!heaviest || peers.size() > heaviest->size()) heaviest = &peers;
        // The heaviest address must hold at least two more than the newcomer's. At 3 against 1 the
        // result is 2 and 2; at 2 against 1 giving way would only swap which address holds more.
        if (!heaviest || heaviest->size() <= mine + 1) return false;
        // New peers are appended, so the last one is the newest.
        Session* victim = FindSession(heaviest->back());
        if (!victim) return false;
        // Drop calls ForgetPending, which lowers pendingTotal_, so adding the newcomer brings the
        // table back to the same size.
        Drop(*victim, "pending_full", "the table of connections waiting for their hello is full");
    }
    pendingByHost_[s.host].push_back(s.peer);
    s.pending = true;
    ++pendingTotal_;
    return true;
}

void Node::ForgetPending(const Session& s) {
    // The hello, Drop and Close each call this for the same session; the flag makes the later
    // calls do nothing, so the total is lowered once.
    if (!s.pending) return;
    const_cast<Session&>(s).pending = false;
    --pendingTotal_;
    auto it = pendingByHost_.find(s.host);
    if (it == pendingByHost_.end()) return;
    std::erase(it->second, s.peer);
    if (it->second.empty()) pendingByHost_.erase(it);
}

void Node::CheckPending() {
    // A connection that holds a slot without ever saying who it is gets closed.
    std::vector<Session*> late;
    // Late sessions are collected first because Drop edits these same maps and lists through
    // ForgetPending, which would break the loop.
    for (const auto& [host, peers] : pendingByHost_)
        for (PeerId peer : peers)
            if (Session* s = FindSession(peer); s && now_ - s->connectedAt > config_.helloTimeoutSeconds)
                late.push_back(s);
    for (Session* s : late)
        Drop(*s, "hello_timeout", fmt::format("no hello within {} s", config_.helloTimeoutSeconds));
}

void Node::OnClosed(PeerId peer, CloseReason reason) {
    Refresh();
    // Looks in the map directly, since FindSession would hide a dropped session that still has to
    // be closed. A peer refused on connecting has no session and is ignored.
    if (sessions_.count(peer)) Close(peer, CloseReasonText(reason));
}

// Undoes everything a session holds. Calling it for a peer already gone does nothing, which
// matters when the transport reports a close before Step reaches the same peer in dropped_.
void Node::Close(PeerId peer, const char* cause) {
    auto it = sessions_.find(peer);
    if (it == sessions_.end()) return;
    Session& s = it->second;
    if (s.helloDone)
        log_->info("{}: disconnected {} ({}) {}: {}", label_, s.host, peer, s.nickname, cause);
    else
        log_->debug("{}: disconnected {} ({}) before its hello: {}", label_, s.host, peer, cause);
    // The subclass is told first, while the session is still whole.
    OnSessionClosed(s);
    ForgetPending(s);
    guard_.EndSession(s, now_);
    auto host = peersPerHost_.find(s.host);
    if (host != peersPerHost_.end() && --host->second == 0) peersPerHost_.erase(host);
    auto box = outboxes_.find(peer);
    if (box != outboxes_.end()) {
        // backlogTotal_ is the sum of the backlogs in outboxes_, so it must go down with each
        // outbox that is erased.
        backlogTotal_ -= box->second.backlogBytes;
        outboxes_.erase(box);
    }
    // Comes last because s refers into this entry.
    sessions_.erase(it);
}

// Null means unknown or already dropped, so callers need just one test to leave such a peer alone.
Session* Node::FindSession(PeerId peer) {
    auto it = sessions_.find(peer);
    return it == sessions_.end() || it->second.dropped ? nullptr : &it->second;
}

// ---------------------------------------------------------------- receiving

void Node::OnReceive(PeerId peer, Channel channel, std::span<const uint8_t> data) {
    Session* s = FindSession(peer);
    if (!s) return;
    double arrived = Refresh();
    if (arrived == 0) arrived = SteadySeconds();
    s->bytesIn += data.size();
    s->heardAt = now_;
    Bump(metrics_.bytesIn, data.size());
    size_t framesBefore = metrics_.messagesIn.load(std::memory_order_relaxed);
    arrived_ = arrived;
    uint64_t heldFrames = 0;
    if (data.size() > config_.limits.maxPacketBytes) {
        Drop(*s, "oversized_packet", fmt::format("packet of {} bytes", data.size()));
        return;
    }
    bool stopped = false;
    DecodeError framing =
        ForEachFrame(data, config_.limits.maxMessageBytes, [&](std::span<const uint8_t> frame) {
            // Sessions are only erased between transport services, so the pointer stays valid here.
            Session* live = s;
            if (live->dropped) return !(stopped = true);
            Bump(metrics_.messagesIn);
            if (!guard_.TakeToken(*live, now_)) {
                live->flooded = true;
                Drop(*live, "flooding",
                     fmt::format("flooding (over {:.0f} messages per second)", guard_.RateFor(*live).perSecond));
                return !(stopped = true);
            }
            ClientMessage& message = decoded_;  // reused: its buffers survive from message to message
            DecodeError e = DecodeClientMessage(frame, decode_, message);
            if (e != DecodeError::None) {
                Drop(*live, "malformed", fmt::format("malformed message ({})", DecodeErrorText(e)));
                return !(stopped = true);
            }
            if (const auto* hello = std::get_if<HelloMsg>(&message)) {
                HandleHello(*live, *hello);
            } else if (!live->helloDone) {
                Drop(*live, "before_hello", fmt::format("{} before hello", MsgTypeName(TypeOf(message))));
                return !(stopped = true);
            } else if (const auto* ping = std::get_if<PingMsg>(&message)) {
                Send(*live, Channel::Reliable, PongMsg{ping->clientTime, now_});
            } else {
                heldCopies_ = false;
                OnMessage(*live, channel, message);
                heldFrames += heldCopies_;
            }
            return true;
        });
    if (!stopped && framing != DecodeError::None)
        if (!s->dropped) Drop(*s, "malformed", fmt::format("malformed packet ({})", DecodeErrorText(framing)));
    // The packet's messages wait from now until the step's flush hands their results on.
    // Copies that wait for their room's tick are timed as they leave (ObserveHeld).
    if (uint64_t frames = metrics_.messagesIn.load(std::memory_order_relaxed) - framesBefore - heldFrames)
        receipts_.push_back({arrived, frames});
}

void Node::HandleHello(Session& s, const HelloMsg& hello) {
    if (s.helloDone) {
        Drop(s, "bad_hello", "second hello");
        return;
    }
    const char* problem = nullptr;
    if (hello.protocolVersion != kProtocolVersion)
        problem = "protocol version";
    else if (hello.appId.empty() || hello.appId.size() > 64)
        problem = "application id";
    else if (hello.appVersion.size() > 64 || hello.nickname.size() > kMaxNameBytes || hello.userId.size() > 128)
        problem = "field length";
    if (problem) {
        Refuse(s, MsgType::Hello, ErrorCode::InvalidAppId, fmt::format("bad hello ({})", problem));
        Drop(s, "bad_hello", fmt::format("bad hello ({})", problem));
        return;
    }
    ForgetPending(s);
    s.helloDone = true;
    s.appId = hello.appId;
    s.appVersion = hello.appVersion;
    // Names are shown to other players and written to logs: the characters that would break a
    // line or turn the text around are taken out here, once, for everybody who sees it, and so
    // are the blanks that would pad a name out or make it look empty. A room then makes the name
    // its seat's own (never empty, nobody else's).
    s.nickname = TidyName(hello.nickname);
    s.userId = hello.userId;
    log_->info("{}: connection from {} ({}): {} ({} {})", label_, s.host, s.peer, s.nickname, s.appId,
               s.appVersion);
    Send(s, Channel::Reliable, WelcomeMsg{kind_, now_, region_});
    OnHello(s);
}

// ---------------------------------------------------------------- sending

void Node::Send(const Session& s, Channel channel, const ServerMessage& message) {
    // One buffer serves each message in turn; QueueFrame copies it into the peer's packet before
    // another Send can overwrite it.
    scratch_.clear();
    EncodeMessage(scratch_, message);
    if (!s.helloDone) {
        // Until the peer has introduced itself it could be anyone's address: answer no more than
        // it sent, so we can never be used to amplify traffic.
        Session& mutable_s = const_cast<Session&>(s);
        // If the peer has sent 40 bytes and 30 were answered, a 9-byte message counts as 10 and
        // just passes. The next one is left out silently, until more bytes arrive.
        if (mutable_s.bytesOutBeforeHello + scratch_.size() + 1 > mutable_s.bytesIn) return;
        mutable_s.bytesOutBeforeHello += scratch_.size() + 1;
    }
    QueueFrame(s.peer, channel, scratch_);
}

// Takes bytes that are already encoded, so one encoding can serve many receivers. The pre-hello
// allowance is not applied here: pass only peers whose hello is done.
void Node::SendEncoded(PeerId peer, Channel channel, std::span<const uint8_t> message) {
    QueueFrame(peer, channel, message);
}

void Node::SendEncodedHeld(PeerId peer, std::span<const uint8_t> message, double releaseAt) {
    QueueFrame(peer, Channel::Unreliable, message, releaseAt);
}

void Node::ReleaseHeld(PeerId peer) {
    auto it = outboxes_.find(peer);
    if (it != outboxes_.end()) it->second.heldUntil = 0;
}

void Node::QueueFrame(PeerId peer, Channel channel, std::span<const uint8_t> message, double holdUntil) {
    if (closing_) return;  // what rooms say as their players go out while the node closes
    Bump(metrics_.messagesOut);
    Outbox& box = outboxes_[peer];
    if (!box.listed) {
        box.listed = true;
        dirty_.push_back(peer);
    }
    std::vector<uint8_t>& packet = box.packet[static_cast<int>(channel)];
    size_t cap = channel == Channel::Unreliable ? kUnreliablePacketBytes : kReliablePacketBytes;
    if (!packet.empty() && packet.size() + message.size() + 5 > cap) {
        Deliver(peer, box, channel, packet);
        packet.clear();
        if (channel == Channel::Unreliable) ObserveHeld(box);
    }
    if (holdUntil > 0) {
        heldCopies_ = true;
        box.heldArrivals.push_back(arrived_);
    }
    if (channel == Channel::Unreliable) {
        // A packet waits as long as its most urgent frame allows; one frame that may not wait
        // takes the whole packet out with the step's flush.
        box.heldUntil = packet.empty() ? holdUntil : std::min(box.heldUntil, holdUntil);
        if (box.heldUntil > 0 && (nextRelease_ == 0 || box.heldUntil < nextRelease_)) nextRelease_ = box.heldUntil;
    }
    AppendFrame(packet, message);
}

// Sends the packet now, skips it or puts it in the backlog, depending on how much the transport
// still holds for the peer. The packet may be moved from, so callers clear it afterwards.
void Node::Deliver(PeerId peer, Outbox& box, Channel channel, std::vector<uint8_t>& packet) {
    size_t queued = transport_->QueuedBytes(peer);
    // With a window of 1000 and 800 queued, 200 bytes go and 201 do not. An empty queue takes a
    // packet of whatever size, or one larger than the window could never leave.
    bool fits = queued == 0 || queued + packet.size() <= config_.peerSendWindowBytes;
    // A reliable packet must not overtake the backlog, even when it would fit; unreliable ones
    // have no order to keep.
    if (fits && (channel == Channel::Unreliable || box.backlog.empty())) {
        Bump(metrics_.bytesOut, packet.size());
        transport_->Send(peer, channel, packet);
        return;
    }
    // Behind: movement and other unreliable traffic is only worth its newest copy, so it is
    // skipped; reliable traffic waits for the peer in order.
    if (channel == Channel::Unreliable) return;
    box.backlogBytes += packet.size();
    backlogTotal_ += packet.size();
    box.backlog.push_back(std::move(packet));
    packet = {};
    // The peer is only noted here. Dropping it now would erase the outbox that QueueFrame or
    // FlushOutboxes still refers to.
    if (box.backlogBytes + queued > config_.maxPeerQueueBytes) slow_.push_back(peer);
}

void Node::ObserveHeld(Outbox& box) {
    if (box.heldArrivals.empty()) return;
    double sent = SteadySeconds();
    for (double at : box.heldArrivals)
        metrics_.relay.Observe((sent - at) * 1000);
    box.heldArrivals.clear();
}

void Node::DrainBacklog(PeerId peer, Outbox& box) {
    while (!box.backlog.empty()) {
        size_t queued = transport_->QueuedBytes(peer);
        std::vector<uint8_t>& next = box.backlog.front();
        // Stops at the first packet that does not fit, even if a smaller one behind it would,
        // because reliable packets must leave in order.
        if (queued != 0 && queued + next.size() > config_.peerSendWindowBytes) return;
        Bump(metrics_.bytesOut, next.size());
        transport_->Send(peer, Channel::Reliable, next);
        // The sizes are subtracted before pop_front, which destroys the packet that next refers
        // to.
        box.backlogBytes -= next.size();
        backlogTotal_ -= next.size();
        box.backlog.pop_front();
    }
}

void Node::FlushOutboxes() {
    stillDirty_.clear();
    Refresh();
    double nextRelease = 0;
    for (PeerId peer : dirty_) {
        auto it = outboxes_.find(peer);
        if (it == outboxes_.end()) continue;  // closed or dropped since
        Outbox& box = it->second;
        if (!box.backlog.empty()) DrainBacklog(peer, box);
        for (int c = 0; c < 2; ++c) {
            if (box.packet[c].empty()) continue;
            if (c == static_cast<int>(Channel::Unreliable) && box.heldUntil > now_ && !closing_) {
                if (nextRelease == 0 || box.heldUntil < nextRelease) nextRelease = box.heldUntil;
                continue;  // waits for the rest of its room's tick
            }
            Deliver(peer, box, static_cast<Channel>(c), box.packet[c]);
            box.packet[c].clear();
            if (c == static_cast<int>(Channel::Unreliable)) ObserveHeld(box);
        }
        // A peer that is behind stays listed until its backlog has drained, one whose copies wait
        // until they leave.
        const bool held = !box.packet[static_cast<int>(Channel::Unreliable)].empty();
        if (box.backlog.empty() && !held)
            box.listed = false;
        else
            stillDirty_.push_back(peer);
    }
    dirty_.swap(stillDirty_);
    nextRelease_ = nextRelease;
    if (!receipts_.empty()) {
        double sent = SteadySeconds();
        for (const Receipt& r : receipts_)
            metrics_.relay.Observe((sent - r.at) * 1000, r.messages);
        receipts_.clear();
    }
    if (slow_.empty()) return;
    std::vector<PeerId> slow;
    slow.swap(slow_);
    for (PeerId peer : slow) {
        Session* s = FindSession(peer);
        auto box = outboxes_.find(peer);
        if (!s || box == outboxes_.end()) continue;
        Drop(*s, "not_reading", fmt::format("not reading ({} bytes waiting, budget {})",
                             box->second.backlogBytes + transport_->QueuedBytes(peer), config_.maxPeerQueueBytes));
    }
}

void Node::CheckQueues() {
    // Each peer is bounded by its own budget; this bounds the many slow peers of one node together.
    std::vector<std::pair<size_t, PeerId>> held;
    size_t total = 0;
    for (const auto& [peer, box] : outboxes_) {
        size_t bytes = box.backlogBytes + transport_->QueuedBytes(peer);
        total += bytes;
        if (bytes > 0) held.emplace_back(bytes, peer);
    }
    // Reaching the budget exactly is still allowed.
    if (total <= config_.maxNodeQueueBytes) return;
    // Largest first, so that few peers are dropped. With a budget of 100 and 70, 40 and 20 bytes
    // held, dropping the first brings 130 down to 60 and the others stay.
    std::sort(held.begin(), held.end(), std::greater<>());
    // Walks the copied list because Drop erases from outboxes_.
    for (const auto& [bytes, peer] : held) {
        if (total <= config_.maxNodeQueueBytes) break;
        if (Session* s = FindSession(peer))
            Drop(*s, "queues_full", fmt::format("not reading ({} bytes waiting, the most while the server's send queues hold {}, "
                                 "over their budget of {})",
                                 bytes, total, config_.maxNodeQueueBytes));
        total -= bytes;
    }
}

// ---------------------------------------------------------------- refusals and drops

void Node::Refuse(const Session& s, MsgType op, ErrorCode code, const std::string& why) {
    metrics_.requestsRefused.Add(ErrorCodeLabel(code));
    // A peer may repeat a refused request as fast as its rate allows: count the repeats.
    NoteRefusal(fmt::format("refused {}: {}", MsgTypeName(op), why),
                fmt::format("{}: refused {} from {} ({}, player {}): {}", label_, MsgTypeName(op), s.host, s.peer,
                            s.nickname, why));
    // An empty reason falls back to the code's standard text. The connection itself stays open:
    // refusing a request is not a drop.
    Send(s, Channel::Reliable, ErrorMsg{op, code, why.empty() ? ErrorCodeText(code) : why});
}

// Sends the same ErrorMsg as Refuse and counts in the same metric, but logs at debug level and
// stays out of the refusal tally, for outcomes that are part of normal play.
void Node::Answer(const Session& s, MsgType op, ErrorCode code, const std::string& why) {
    metrics_.requestsRefused.Add(ErrorCodeLabel(code));
    log_->debug("answered {} from {} ({}, player {}): {}", MsgTypeName(op), s.host, s.peer, s.nickname, why);
    Send(s, Channel::Reliable, ErrorMsg{op, code, why.empty() ? ErrorCodeText(code) : why});
}

void Node::Drop(Session& s, const char* cause, const std::string& reason) {
    // Keeps a session from being counted, disconnected or listed for closing twice.
    if (s.dropped) return;
    metrics_.drops.Add(cause);
    // Counted like refusals: a peer that reconnects to be dropped again and again must not fill the
    // log; the first drop of each reason in a second is logged as it happens.
    if (s.helloDone)
        NoteRefusal("dropped: " + reason,
                    fmt::format("{}: dropped peer {} ({}): {}", label_, s.host, s.peer, reason));
    else
        NoteRefusal(reason,
                    fmt::format("{}: dropped peer {} ({}) before its hello: {}", label_, s.host, s.peer, reason));
    s.dropped = true;  // FindSession no longer returns it; closed after the transport's events
    ForgetPending(s);  // its place in the waiting table is free at once
    auto box = outboxes_.find(s.peer);
    if (box != outboxes_.end()) {
        backlogTotal_ -= box->second.backlogBytes;
        outboxes_.erase(box);
    }
    transport_->DisconnectNow(s.peer);
    // Step closes the session from this list later; until then it stays in sessions_, and pointers
    // to it remain valid.
    dropped_.push_back(s.peer);
}

void Node::NoteRefusal(const std::string& kind, const std::string& line) {
    // The first of a kind in each second is logged as it happens, the rest counted: a wave of
    // connections must not become a wave of log lines.
    bool known = refusals_.size() < kMaxRefusalKinds || refusals_.count(kind);
    // Once 64 kinds are held, a new one is counted under "other reasons", while kinds already
    // known keep their own count.
    size_t& n = refusals_[known ? kind : std::string("other reasons")];
    if (n++ == 0) log_->warn("{}", line);
}

void Node::ReportRefusals() {
    // The first of each kind was logged when it happened, so five in a second give that line and
    // then "4 more" here. Clearing the map lets the next second log its first ones again.
    for (const auto& [kind, n] : refusals_)
        if (n > 1)
            log_->warn("{}: {} more in the last second: {}", label_, n - 1, kind);
    refusals_.clear();
}

}  // namespace net
