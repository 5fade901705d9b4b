/*
 * Simulates connections between endpoints in one process: a shared network object finds endpoints
 * by address, and each endpoint keeps its own peers and inbox. Connect creates the peer records on
 * both sides at once, and sending computes an arrival time from the simulated link and puts the
 * packet straight into the remote inbox. Nothing reaches a handler until the receiving endpoint's
 * Service runs with a clock at or past that time. Endpoints belong to the caller while the network
 * holds plain pointers to them, so each tells the other when it goes away.
 */
#include "net/transport/MemoryTransport.h"

#include <algorithm>
#include <cerrno>

namespace net {

// One endpoint. A connection is a pair of peer ids, one on each side; packets are queued in the
// receiver's inbox with their arrival time.
class MemoryEndpoint : public Transport {
public:
    MemoryEndpoint(MemoryNetwork& network, Address address)
        : network_(&network), address_(std::move(address)) {}
    ~MemoryEndpoint() override {
        if (!network_) return;
        // Leaving the network is like losing the cable: every remote side sees a disconnect.
        for (auto& [id, conn] : peers_)
            if (conn.remote && conn.open) Post(conn, MemoryNetwork::Packet::Close, Channel::Reliable, {}, kLost);
        // Clears the pointers other endpoints hold to this one. The Close packets just posted
        // still arrive, since they sit in the remote inboxes and are addressed by peer id.
        network_->Detach(this);
    }

    // The returned id isn't open yet: Send refuses it until the Accept comes back. With 50 ms lag
    // and no jitter or loss, a Connect posted at 0 arrives at 0.05, and if the remote is serviced
    // right then, its Accept arrives at 0.10.
    std::optional<PeerId> Connect(const Address& address) override {
        if (!network_) return std::nullopt;
        PeerId id = NewPeer();
        Conn& conn = peers_[id];
        MemoryEndpoint* remote = network_->Find(address);
        if (!remote || remote == this || network_->IsCut(address_.host) || network_->IsCut(address.host)) {
            conn.failed = true;  // reported as a disconnect from the next Service()
            return id;
        }
        conn.remote = remote;
        conn.remotePeer = remote->NewPeer();
        Conn& back = remote->peers_[conn.remotePeer];
        back.remote = this;
        back.remotePeer = id;
        back.incoming = true;
        Post(conn, MemoryNetwork::Packet::Connect, Channel::Reliable, {});
        return id;
    }

    // True means the packet was handed to the simulated link; an unreliable one may still have
    // been lost there.
    bool Send(PeerId peer, Channel channel, std::span<const uint8_t> data) override {
        auto it = peers_.find(peer);
        if (it == peers_.end() || !it->second.open || !it->second.remote) return false;
        Post(it->second, MemoryNetwork::Packet::Data, channel, {data.begin(), data.end()});
        return true;
    }

    void Disconnect(PeerId peer) override {
        auto it = peers_.find(peer);
        if (it == peers_.end()) return;
        // A caller may hang up before its Accept arrives. Its Close is reliable, so it can't
        // overtake the Connect it follows.
        if (it->second.remote && (it->second.open || !it->second.incoming))
            Post(it->second, MemoryNetwork::Packet::Close, Channel::Reliable, {}, kGoodbye);
        peers_.erase(it);
    }

    void Service(double now, TransportHandler& handler, int) override {
        // Packets posted before the next Service are stamped from this clock, so delays count from
        // the latest Service, not from the moment of the call.
        now_ = now;
        for (auto it = peers_.begin(); it != peers_.end();) {
            if (it->second.failed) {
                PeerId id = it->first;
                it = peers_.erase(it);
                handler.OnClosed(id, CloseReason::Lost);
            } else {
                ++it;
            }
        }
        while (!inbox_.empty() && inbox_.front().deliverAt <= now) {
            std::pop_heap(inbox_.begin(), inbox_.end(), Later);
            MemoryNetwork::Packet p = std::move(inbox_.back());
            inbox_.pop_back();
            auto it = peers_.find(p.toPeer);
            if (it == peers_.end()) continue;  // we dropped that peer already
            Conn& conn = it->second;
            // Counted before the checks below, so data that is then discarded still leaves the
            // sender's queued total.
            if (p.kind == MemoryNetwork::Packet::Data && conn.remote)
                conn.remote->Consumed(conn.remotePeer, p.bytes.size());
            switch (p.kind) {
                case MemoryNetwork::Packet::Connect:
                    conn.open = true;
                    // Posted before the handler runs, so reliable data it sends from OnConnected
                    // arrives after the Accept.
                    Post(conn, MemoryNetwork::Packet::Accept, Channel::Reliable, {});
                    handler.OnConnected(p.toPeer);
                    break;
                case MemoryNetwork::Packet::Accept:
                    conn.open = true;
                    handler.OnConnected(p.toPeer);
                    break;
                case MemoryNetwork::Packet::Data:
                    // Unreliable data can overtake the Accept and is dropped here.
                    if (!conn.open) break;
                    if (p.channel == Channel::Unreliable) {
                        // Sequenced: a packet overtaken by a newer one is dropped.
                        if (p.sequence < conn.lastUnreliableIn) break;
                        // Gaps are not waited for: after 3, packet 5 is taken without 4, and a
                        // late 4 is then dropped.
                        conn.lastUnreliableIn = p.sequence;
                    }
                    handler.OnReceive(p.toPeer, p.channel, p.bytes);
                    break;
                case MemoryNetwork::Packet::Close:
                    peers_.erase(it);
                    handler.OnClosed(p.toPeer, p.sequence == kGoodbye ? CloseReason::Closed : CloseReason::Lost);
                    break;
            }
        }
    }

    Address LocalAddress() const override { return address_; }
    std::string PeerHost(PeerId peer) const override {
        auto it = peers_.find(peer);
        return it != peers_.end() && it->second.remote ? it->second.remote->address_.host : std::string();
    }
    PeerStats Stats(PeerId peer) const override {
        auto it = peers_.find(peer);
        if (it == peers_.end()) return {};
        const LinkConditions& c = network_ ? network_->Link().Conditions() : LinkConditions{};
        // Each way costs the lag plus half the jitter on average, so 50 ms lag and 20 ms jitter
        // give a round trip of 120 ms.
        return PeerStats{2 * c.lagMs + c.jitterMs, c.jitterMs, it->second.resent};
    }

    size_t QueuedBytes(PeerId peer) const override {
        auto it = peers_.find(peer);
        return it == peers_.end() ? 0 : it->second.unread;
    }

    void ForgetNetwork() { network_ = nullptr; }

    // The cable is gone: every open connection fails here at the next Service and is lost there.
    void CutAll() {
        for (auto& [id, conn] : peers_) {
            if (conn.remote) {
                // Bypasses Post, so neither lag nor loss applies. Packets due later than this
                // Close find their peer already erased and are discarded.
                conn.remote->Deliver(MemoryNetwork::Packet{now_, network_->NextOrder(), conn.remotePeer,
                                                           MemoryNetwork::Packet::Close, Channel::Reliable, kLost, {}});
                conn.remote->PeerGone(this);
            }
            conn.remote = nullptr;
            conn.open = false;
            conn.failed = true;
        }
    }

private:
    friend class MemoryNetwork;
    struct Conn {
        MemoryEndpoint* remote = nullptr;
        PeerId remotePeer = 0;
        bool open = false;
        bool incoming = false;
        bool failed = false;
        uint32_t unreliableOut = 0;
        uint32_t lastUnreliableIn = 0;
        double lastReliableAt = 0;  // reliable packets never overtake each other
        uint64_t resent = 0;
        size_t unread = 0;  // data bytes sent that the other side's Service has not taken yet
    };
    static constexpr uint32_t kGoodbye = 1;  // a Close packet's sequence: an orderly hang-up
    static constexpr uint32_t kLost = 0;

    // The other side took `bytes` of what our peer sent it.
    void Consumed(PeerId peer, size_t bytes) {
        auto it = peers_.find(peer);
        // The peer may have hung up already, and the clamp keeps the unsigned count from wrapping.
        if (it != peers_.end()) it->second.unread -= std::min(it->second.unread, bytes);
    }

    // The standard heap functions keep the greatest element in front, so comparing by "later" puts
    // the earliest packet there. Equal times fall back to the send order.
    static bool Later(const MemoryNetwork::Packet& a, const MemoryNetwork::Packet& b) {
        return a.deliverAt != b.deliverAt ? a.deliverAt > b.deliverAt : a.order > b.order;
    }

    PeerId NewPeer() { return ++nextPeer_; }

    void Post(Conn& conn, MemoryNetwork::Packet::Kind kind, Channel channel, std::vector<uint8_t> bytes,
              uint32_t closeKind = kLost) {
        if (!network_ || !conn.remote) return;
        LinkSimulator& link = network_->Link();
        double at = now_ + link.DelaySeconds();
        uint32_t sequence = kind == MemoryNetwork::Packet::Close ? closeKind : 0;
        if (kind == MemoryNetwork::Packet::Data && channel == Channel::Unreliable) {
            if (link.Lose()) return;
            sequence = ++conn.unreliableOut;
        } else {
            // A lost reliable packet is resent after about one round trip.
            while (link.Lose()) {
                // With 50 ms lag and no jitter, each loss adds 0.11 s, so a packet lost once
                // arrives 0.16 s after sending.
                at += 2 * link.DelaySeconds() + 0.01;
                ++conn.resent;
            }
            // If an earlier packet is due at 1.16 and this one at 1.05, this one moves to 1.16 and
            // the send order breaks the tie.
            at = std::max(at, conn.lastReliableAt);
            conn.lastReliableAt = at;
        }
        // Must come before the bytes are moved into the packet below.
        if (kind == MemoryNetwork::Packet::Data) conn.unread += bytes.size();
        conn.remote->Deliver(MemoryNetwork::Packet{at, network_->NextOrder(), conn.remotePeer, kind, channel,
                                                   sequence, std::move(bytes)});
    }

    void Deliver(MemoryNetwork::Packet packet) {
        inbox_.push_back(std::move(packet));
        std::push_heap(inbox_.begin(), inbox_.end(), Later);
    }

    // Only the pointer is cleared; the peer stays so that the Close on its way can still be
    // reported.
    void PeerGone(MemoryEndpoint* gone) {
        for (auto& [id, conn] : peers_)
            if (conn.remote == gone) conn.remote = nullptr;
    }

    // Not owned; null once the network has been destroyed, after which Connect and Post do
    // nothing.
    MemoryNetwork* network_;
    Address address_;
    double now_ = 0;
    PeerId nextPeer_ = 0;
    std::map<PeerId, Conn> peers_;
    std::vector<MemoryNetwork::Packet> inbox_;  // a heap ordered by arrival
};

MemoryNetwork::MemoryNetwork(uint64_t seed, LinkConditions conditions) : link_(seed) {
    link_.SetConditions(conditions);
}

MemoryNetwork::~MemoryNetwork() {
    for (MemoryEndpoint* e : endpoints_)
        e->ForgetNetwork();
}

std::unique_ptr<Transport> MemoryNetwork::Listen(const Address& address) {
    Address a = address;
    if (a.port == 0) {
        do
            a.port = nextPort_++;
        while (Find(a));
    } else if (Find(a)) {
        errno = EADDRINUSE;
        return nullptr;
    }
    auto endpoint = std::make_unique<MemoryEndpoint>(*this, a);
    // The caller owns the endpoint; its destructor takes this pointer out again through Detach.
    endpoints_.push_back(endpoint.get());
    return endpoint;
}

std::unique_ptr<Transport> MemoryNetwork::Open() {
    // Each client gets its own host name, the first being client-1, so Cut can hit one client
    // alone.
    return Listen(Address{"client-" + std::to_string(++nextClient_), 0});
}

void MemoryNetwork::Cut(const std::string& host) {
    // The name stays listed until Restore, so it also blocks endpoints created on this host later.
    cut_.insert(host);
    for (MemoryEndpoint* e : endpoints_)
        if (e->LocalAddress().host == host) e->CutAll();
}

MemoryEndpoint* MemoryNetwork::Find(const Address& address) {
    for (MemoryEndpoint* e : endpoints_)
        if (e->LocalAddress() == address) return e;
    return nullptr;
}

void MemoryNetwork::Detach(MemoryEndpoint* endpoint) {
    // Removed first, so the loop below visits only the endpoints that remain.
    endpoints_.erase(std::remove(endpoints_.begin(), endpoints_.end(), endpoint), endpoints_.end());
    for (MemoryEndpoint* e : endpoints_)
        e->PeerGone(endpoint);
}

}  // namespace net
