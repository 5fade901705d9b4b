// The part every server endpoint shares (name server, region master, game shard): sessions over one
// transport, decoding with hard limits, flood control, dropping bad peers with a logged reason, and
// batching of outgoing messages into one packet per peer and channel per step.
#pragma once

#include <spdlog/logger.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/protocol/MessageCodec.h"
#include "net/server/ServerConfig.h"
#include "net/server/Session.h"
#include "net/transport/Transport.h"

namespace net {

class Node : public TransportHandler {
public:
    Node(NodeKind kind, std::string region, const ServerConfig& config, std::unique_ptr<Transport> transport,
         std::shared_ptr<spdlog::logger> log);
    ~Node() override;

    // Services the transport (waiting up to waitMs for traffic), runs the node's own timers, then
    // sends everything queued during the step.
    void Step(double now, int waitMs = 0);
    Address LocalAddress() const { return transport_->LocalAddress(); }
    size_t SessionCount() const { return sessions_.size(); }

    // TransportHandler
    void OnConnected(PeerId peer) override;
    void OnDisconnected(PeerId peer) override;
    void OnReceive(PeerId peer, Channel channel, std::span<const uint8_t> data) override;

protected:
    virtual void OnHello(Session&) {}
    virtual void OnMessage(Session& session, Channel channel, ClientMessage& message) = 0;
    virtual void OnSessionClosed(Session&) {}
    virtual void OnTick() {}

    void Send(const Session& session, Channel channel, const ServerMessage& message);
    // A message already encoded once for many receivers.
    void SendEncoded(PeerId peer, Channel channel, std::span<const uint8_t> message);
    // Answers a refused request; the server log gets the reason too.
    void Refuse(const Session& session, MsgType op, ErrorCode code, const std::string& why);
    void Drop(Session& session, const std::string& reason);
    Session* FindSession(PeerId peer);
    void FlushOutboxes();

    double now_ = 0;
    NodeKind kind_;
    std::string region_;
    const ServerConfig& config_;
    std::shared_ptr<spdlog::logger> log_;
    DecodeContext decode_;

private:
    struct Outbox {
        std::vector<uint8_t> packet[2];
    };
    bool TakeToken(Session& session);
    void HandleHello(Session& session, const HelloMsg& hello);
    void QueueFrame(PeerId peer, Channel channel, std::span<const uint8_t> message);
    void Close(PeerId peer);

    std::unique_ptr<Transport> transport_;
    std::unordered_map<PeerId, Session> sessions_;
    std::unordered_map<PeerId, Outbox> outboxes_;
    std::unordered_map<std::string, size_t> peersPerHost_;
    std::vector<PeerId> dropped_;
    double nextHelloCheck_ = 0;
    std::vector<uint8_t> scratch_;
    ClientMessage decoded_;  // reused for every incoming message
};

}  // namespace net
