#include "net/server/Node.h"

#include <algorithm>

namespace net {

namespace {
// Unreliable packets stay under a typical MTU so ENet never fragments them; reliable ones may be
// larger, ENet fragments and reassembles those.
constexpr size_t kUnreliablePacketBytes = 1200;
constexpr size_t kReliablePacketBytes = 32 * 1024;
}  // namespace

Node::Node(NodeKind kind, std::string region, const ServerConfig& config,
           std::unique_ptr<Transport> transport, std::shared_ptr<spdlog::logger> log)
    : kind_(kind),
      region_(std::move(region)),
      config_(config),
      log_(std::move(log)),
      decode_{config.limits, nullptr},
      transport_(std::move(transport)) {}

Node::~Node() = default;

void Node::Step(double now, int waitMs) {
    now_ = now;
    transport_->Service(now, *this, waitMs);
    if (now >= nextHelloCheck_) {
        // A connection that holds a slot without ever saying who it is gets closed.
        nextHelloCheck_ = now + 1;
        for (auto& [peer, s] : sessions_)
            if (!s.helloDone && !s.dropped && now - s.connectedAt > config_.helloTimeoutSeconds)
                Drop(s, "no hello");
    }
    for (PeerId peer : dropped_)
        Close(peer);
    dropped_.clear();
    OnTick();
    FlushOutboxes();
}

void Node::OnConnected(PeerId peer) {
    std::string host = transport_->PeerHost(peer);
    size_t& count = peersPerHost_[host];
    if (count >= config_.maxPeersPerAddress) {
        log_->warn("refused connection from {}: more than {} connections from one address", host,
                   config_.maxPeersPerAddress);
        transport_->DisconnectNow(peer);
        return;
    }
    ++count;
    Session& s = sessions_[peer];
    s.peer = peer;
    s.host = host;
    s.tokens = 2 * config_.maxMessagesPerSecond;
    s.tokensAt = now_;
    s.connectedAt = now_;
}

void Node::OnDisconnected(PeerId peer) {
    if (sessions_.count(peer)) Close(peer);
}

void Node::Close(PeerId peer) {
    auto it = sessions_.find(peer);
    if (it == sessions_.end()) return;
    OnSessionClosed(it->second);
    auto host = peersPerHost_.find(it->second.host);
    if (host != peersPerHost_.end() && --host->second == 0) peersPerHost_.erase(host);
    sessions_.erase(it);
    outboxes_.erase(peer);
}

Session* Node::FindSession(PeerId peer) {
    auto it = sessions_.find(peer);
    return it == sessions_.end() || it->second.dropped ? nullptr : &it->second;
}

bool Node::TakeToken(Session& s) {
    double rate = config_.maxMessagesPerSecond;
    s.tokens = std::min(2 * rate, s.tokens + (now_ - s.tokensAt) * rate);
    s.tokensAt = now_;
    if (s.tokens < 1) return false;
    s.tokens -= 1;
    return true;
}

void Node::OnReceive(PeerId peer, Channel channel, std::span<const uint8_t> data) {
    Session* s = FindSession(peer);
    if (!s) return;
    s->bytesIn += data.size();
    if (data.size() > config_.limits.maxPacketBytes) {
        Drop(*s, fmt::format("packet of {} bytes", data.size()));
        return;
    }
    bool stopped = false;
    DecodeError framing =
        ForEachFrame(data, config_.limits.maxMessageBytes, [&](std::span<const uint8_t> frame) {
            // Sessions are only erased between transport services, so the pointer stays valid here.
            Session* live = s;
            if (live->dropped) return !(stopped = true);
            if (!TakeToken(*live)) {
                Drop(*live,
                     fmt::format("flooding (over {} messages per second)", config_.maxMessagesPerSecond));
                return !(stopped = true);
            }
            ClientMessage& message = decoded_;  // reused: its buffers survive from message to message
            DecodeError e = DecodeClientMessage(frame, decode_, message);
            if (e != DecodeError::None) {
                Drop(*live, fmt::format("malformed message ({})", DecodeErrorText(e)));
                return !(stopped = true);
            }
            if (const auto* hello = std::get_if<HelloMsg>(&message)) {
                HandleHello(*live, *hello);
            } else if (!live->helloDone) {
                Drop(*live, fmt::format("{} before hello", MsgTypeName(TypeOf(message))));
                return !(stopped = true);
            } else if (const auto* ping = std::get_if<PingMsg>(&message)) {
                Send(*live, Channel::Reliable, PongMsg{ping->clientTime, now_});
            } else {
                OnMessage(*live, channel, message);
            }
            return true;
        });
    if (!stopped && framing != DecodeError::None)
        if (!s->dropped) Drop(*s, fmt::format("malformed packet ({})", DecodeErrorText(framing)));
}

void Node::HandleHello(Session& s, const HelloMsg& hello) {
    if (s.helloDone) {
        Drop(s, "second hello");
        return;
    }
    const char* problem = nullptr;
    if (hello.protocolVersion != kProtocolVersion)
        problem = "protocol version";
    else if (hello.appId.empty() || hello.appId.size() > 64)
        problem = "application id";
    else if (hello.appVersion.size() > 64 || hello.nickname.size() > 64 || hello.userId.size() > 128)
        problem = "field length";
    if (problem) {
        Refuse(s, MsgType::Hello, ErrorCode::InvalidAppId, fmt::format("bad hello ({})", problem));
        Drop(s, fmt::format("bad hello ({})", problem));
        return;
    }
    s.helloDone = true;
    s.appId = hello.appId;
    s.appVersion = hello.appVersion;
    s.nickname = hello.nickname;
    s.userId = hello.userId;
    Send(s, Channel::Reliable, WelcomeMsg{kind_, now_, region_});
    OnHello(s);
}

void Node::Send(const Session& s, Channel channel, const ServerMessage& message) {
    scratch_.clear();
    EncodeMessage(scratch_, message);
    if (!s.helloDone) {
        // Until the peer has introduced itself it could be anyone's address: answer no more than
        // it sent, so we can never be used to amplify traffic.
        Session& mutable_s = const_cast<Session&>(s);
        if (mutable_s.bytesOutBeforeHello + scratch_.size() + 1 > mutable_s.bytesIn) return;
        mutable_s.bytesOutBeforeHello += scratch_.size() + 1;
    }
    QueueFrame(s.peer, channel, scratch_);
}

void Node::SendEncoded(PeerId peer, Channel channel, std::span<const uint8_t> message) {
    QueueFrame(peer, channel, message);
}

void Node::QueueFrame(PeerId peer, Channel channel, std::span<const uint8_t> message) {
    std::vector<uint8_t>& packet = outboxes_[peer].packet[static_cast<int>(channel)];
    size_t cap = channel == Channel::Unreliable ? kUnreliablePacketBytes : kReliablePacketBytes;
    if (!packet.empty() && packet.size() + message.size() + 5 > cap) {
        transport_->Send(peer, channel, packet);
        packet.clear();
    }
    AppendFrame(packet, message);
}

void Node::FlushOutboxes() {
    for (auto& [peer, box] : outboxes_) {
        for (int c = 0; c < 2; ++c) {
            if (box.packet[c].empty()) continue;
            transport_->Send(peer, static_cast<Channel>(c), box.packet[c]);
            box.packet[c].clear();
        }
    }
}

void Node::Refuse(const Session& s, MsgType op, ErrorCode code, const std::string& why) {
    log_->warn("refused {} from {} ({}, player {}): {}", MsgTypeName(op), s.host, s.peer, s.nickname, why);
    Send(s, Channel::Reliable, ErrorMsg{op, code, why.empty() ? ErrorCodeText(code) : why});
}

void Node::Drop(Session& s, const std::string& reason) {
    log_->warn("dropped peer {} ({}): {}", s.host, s.peer, reason);
    if (s.dropped) return;
    s.dropped = true;  // FindSession no longer returns it; closed after the transport's events
    outboxes_.erase(s.peer);
    transport_->DisconnectNow(s.peer);
    dropped_.push_back(s.peer);
}

}  // namespace net
