// The transport under the room service: connections to addresses, a reliable ordered channel and an
// unreliable sequenced one. Two implementations: ENet over UDP, and an in-memory network with
// seeded lag, jitter and loss that lets a test run a server and several clients on one clock.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace net {

struct Address {
    std::string host;
    uint16_t port = 0;
    std::string ToString() const { return host + ":" + std::to_string(port); }
    // "host:port"; none when the port is missing or not a number in 1..65535.
    static std::optional<Address> Parse(const std::string& text);
    bool operator==(const Address&) const = default;
};

using PeerId = uint32_t;  // never reused by a transport while it lives

enum class Channel : uint8_t { Reliable = 0, Unreliable = 1 };

struct PeerStats {
    double rttMs = 0;
    double rttVarianceMs = 0;
    uint64_t resentReliable = 0;
};

// Why a connection ended, as far as the transport can tell.
enum class CloseReason : uint8_t {
    Closed,  // the other side hung up in order
    Lost,    // timed out, or the other side vanished
    // Nothing listens at the address any more (the host answered that the port is closed): the
    // process on the other side is gone, while its machine and the way to it are up.
    Refused,
};
const char* CloseReasonText(CloseReason reason);

// Receives what Service() finds; called on the thread that calls Service().
class TransportHandler {
public:
    virtual ~TransportHandler() = default;
    virtual void OnConnected(PeerId peer) = 0;
    virtual void OnDisconnected(PeerId peer) = 0;
    // What the transports call; a handler that wants the reason overrides this one.
    virtual void OnClosed(PeerId peer, CloseReason) { OnDisconnected(peer); }
    // `data` is valid only during the call.
    virtual void OnReceive(PeerId peer, Channel channel, std::span<const uint8_t> data) = 0;
};

class Transport {
public:
    virtual ~Transport() = default;
    // Starts a connection; OnConnected (or OnDisconnected on failure) follows from Service().
    virtual std::optional<PeerId> Connect(const Address& address) = 0;
    // Queues a packet; false when the peer is unknown or the packet is refused.
    virtual bool Send(PeerId peer, Channel channel, std::span<const uint8_t> data) = 0;
    // Graceful: what was queued before still goes out, then the peer is told.
    virtual void Disconnect(PeerId peer) = 0;
    // Drops the peer at once without waiting for queued data (a peer we refuse to serve).
    virtual void DisconnectNow(PeerId peer) { Disconnect(peer); }
    // Sends what was queued before the call and delivers what has arrived (packets queued by the
    // handler during the call leave with the next Service). `now` is the caller's clock in seconds
    // (the in-memory network runs on it; ENet keeps its own); `waitMs` lets a server thread block
    // until something arrives.
    virtual void Service(double now, TransportHandler& handler, int waitMs = 0) = 0;
    // Ends a wait in Service on another thread at once (a stopping server's node threads); safe
    // to call from any thread.
    virtual void Wake() {}
    // The same with the wait in seconds, for a caller whose deadline is finer than a millisecond
    // (a server releasing the packets it held for a room's tick); a transport that only waits in
    // whole milliseconds rounds it up.
    virtual void ServiceFor(double now, TransportHandler& handler, double waitSeconds) {
        Service(now, handler, static_cast<int>(std::ceil(waitSeconds * 1000)));
    }
    // Datagrams sent so far: several packets that leave for one peer together count once.
    virtual uint64_t DatagramsSent() const { return 0; }
    // Where newcomers connect. A transport that opens further sockets as it fills moves it: the
    // count below goes up each time, so its owner knows to read the address again.
    virtual Address LocalAddress() const = 0;
    virtual uint32_t AddressChanges() const { return 0; }
    // The remote host as text (per-address limits and logs); empty for an unknown peer.
    virtual std::string PeerHost(PeerId peer) const = 0;
    virtual PeerStats Stats(PeerId peer) const = 0;
    // Bytes handed to Send for this peer that have not reached it yet (queued, in flight or, for
    // reliable packets, not yet acknowledged): how far behind a slow or silent reader is, and what
    // that costs us (ENet's bookkeeping of the queued packets included).
    virtual size_t QueuedBytes(PeerId peer) const = 0;
};

}  // namespace net
