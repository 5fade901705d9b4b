// The part every server endpoint shares (name server, region master, game shard): sessions over one
// transport, decoding with hard limits, flood control, dropping bad peers with a logged reason, the
// admission of connections that have not said hello yet, and batching of outgoing messages into one
// packet per peer and channel per step, held back for a peer that reads slower than we write.
#pragma once

#include <spdlog/logger.h>

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/protocol/MessageCodec.h"
#include "net/server/NodeMetrics.h"
#include "net/server/PeerGuard.h"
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
    // The process is stopping: every peer that said hello is told so (ServerStopping) and hung up
    // on, the others are dropped; from then on the node takes no connection and sends nothing new.
    // Returns how many peers were told.
    size_t SayGoodbye();
    // After SayGoodbye: services the transport only, so the goodbyes leave before it closes.
    void Linger(double now, int waitMs);
    // Ends the node thread's wait in its transport (from any thread).
    void Wake() { transport_->Wake(); }
    // On a thread of its own the node may wait in the transport for a while: from then on its
    // clock is read again as traffic arrives (steady seconds since `epoch`), so pongs, welcomes
    // and timers never carry the time the wait began.
    void FollowSteadyClock(double epoch) { steadyEpoch_ = epoch; }
    Address LocalAddress() const { return transport_->LocalAddress(); }
    // The port newcomers are sent to, readable from any thread: a game server whose transport
    // opened a further socket as it filled moves it there.
    const std::atomic<uint16_t>& DoorPort() const { return doorPort_; }
    size_t SessionCount() const { return sessions_.size(); }
    size_t PendingCount() const { return pendingTotal_; }
    // Bytes held for peers that read slower than we write (not yet handed to the transport).
    size_t BacklogBytes() const { return backlogTotal_; }
    // Read from any thread (the metrics endpoint).
    const NodeMetrics& Metrics() const { return metrics_; }
    NodeKind Kind() const { return kind_; }
    const std::string& Region() const { return region_; }

    // TransportHandler
    void OnConnected(PeerId peer) override;
    void OnDisconnected(PeerId peer) override { OnClosed(peer, CloseReason::Lost); }
    void OnClosed(PeerId peer, CloseReason reason) override;
    void OnReceive(PeerId peer, Channel channel, std::span<const uint8_t> data) override;

protected:
    virtual void OnHello(Session&) {}
    virtual void OnMessage(Session& session, Channel channel, ClientMessage& message) = 0;
    virtual void OnSessionClosed(Session&) {}
    virtual void OnTick() {}

    void Send(const Session& session, Channel channel, const ServerMessage& message);
    // A message already encoded once for many receivers.
    void SendEncoded(PeerId peer, Channel channel, std::span<const uint8_t> message);
    // An unreliable one that may wait in the peer's packet until `releaseAt` (now_'s clock) for
    // more of its room's tick; the step's wait for traffic is cut short to release it on time.
    void SendEncodedHeld(PeerId peer, std::span<const uint8_t> message, double releaseAt);
    // What waits for the peer leaves with this step's flush.
    void ReleaseHeld(PeerId peer);
    // Answers a refused request; the server log gets the reason too.
    void Refuse(const Session& session, MsgType op, ErrorCode code, const std::string& why);
    // The same answer for a refusal that is part of normal play (logged at debug level only).
    void Answer(const Session& session, MsgType op, ErrorCode code, const std::string& why);
    // `cause` is the metrics' short label ("flooding"), `reason` the log's full sentence.
    void Drop(Session& session, const char* cause, const std::string& reason);
    Session* FindSession(PeerId peer);
    void FlushOutboxes();

    double now_ = 0;
    NodeKind kind_;
    std::string region_;
    const ServerConfig& config_;
    std::shared_ptr<spdlog::logger> log_;
    DecodeContext decode_;
    std::string label_;  // which node, in log lines: "name server", "master eu", "game server eu/0"
    NodeMetrics metrics_;

private:
    struct Outbox {
        std::vector<uint8_t> packet[2];
        // Reliable packets waiting for the peer to catch up, in order.
        std::deque<std::vector<uint8_t>> backlog;
        size_t backlogBytes = 0;
        bool listed = false;  // in dirty_: has a packet or backlog to send
        double heldUntil = 0;  // the unreliable packet waits until then (0: it does not wait)
        std::vector<double> heldArrivals;  // steady arrival of each waiting copy's message
    };
    void HandleHello(Session& session, const HelloMsg& hello);
    void QueueFrame(PeerId peer, Channel channel, std::span<const uint8_t> message, double holdUntil = 0);
    // Hands a finished packet to the transport, or holds it while the peer is behind.
    void Deliver(PeerId peer, Outbox& box, Channel channel, std::vector<uint8_t>& packet);
    void DrainBacklog(PeerId peer, Outbox& box);
    // All peers' queues together past the node's budget: the peers holding the most are dropped.
    void CheckQueues();
    void Close(PeerId peer, const char* cause);
    // Admission before the hello: false when the newcomer is refused.
    bool AdmitPending(Session& newcomer);
    void ForgetPending(const Session& session);
    void CheckPending();
    // Counted refusals are logged once a second, not once per connection of a wave.
    void NoteRefusal(const std::string& kind, const std::string& line);
    void ReportRefusals();
    // Reads the steady clock when the node follows it; returns steady seconds (0 when it does not).
    double Refresh();

    std::unique_ptr<Transport> transport_;
    std::atomic<uint16_t> doorPort_{0};
    uint32_t addressChanges_ = 0;
    PeerGuard guard_;
    std::unordered_map<PeerId, Session> sessions_;
    std::unordered_map<PeerId, Outbox> outboxes_;
    // Peers with something to send: the flush visits these, not every peer of the node.
    std::vector<PeerId> dirty_;
    std::vector<PeerId> stillDirty_;
    double nextRelease_ = 0;  // the earliest held packet's release (0: none held)
    std::unordered_map<std::string, size_t> peersPerHost_;
    // Connections that have not said hello, per address in order of arrival.
    std::unordered_map<std::string, std::vector<PeerId>> pendingByHost_;
    size_t pendingTotal_ = 0;
    size_t backlogTotal_ = 0;
    std::vector<PeerId> dropped_;
    std::vector<PeerId> slow_;  // peers past their queue budget, dropped after the flush
    double nextPendingCheck_ = 0;
    double nextQueueCheck_ = 0;
    double nextReport_ = 0;
    std::unordered_map<std::string, size_t> refusals_;
    struct Receipt {
        double at;  // steady seconds
        uint64_t messages;
    };
    std::vector<Receipt> receipts_;
    double arrived_ = 0;        // steady arrival of the packet being handled
    bool heldCopies_ = false;   // the message being handled left copies that wait
    // The relay latency of copies that waited for their room's tick, observed as they leave.
    void ObserveHeld(Outbox& box);
    bool closing_ = false;  // SayGoodbye ran
    double steadyEpoch_ = -1;  // < 0: the clock is only what Step is given
    std::vector<uint8_t> scratch_;
    ClientMessage decoded_;  // reused for every incoming message
};

}  // namespace net
