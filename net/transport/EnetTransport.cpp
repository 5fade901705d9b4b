#include "net/transport/EnetTransport.h"

#include <enet/enet.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <vector>

namespace net {

namespace {

constexpr size_t kChannels = 2;
// Sent with an orderly hang-up, so the other side can tell it from a lost connection.
constexpr enet_uint32 kGoodbye = 1;
constexpr enet_uint32 kHalfOpenScanMs = 100;

// Bytes of one peer's packets that ENet still holds. Shared between the transport and the packets
// themselves, because ENet frees a packet (and calls back) whenever it is done with it, which may be
// after we forgot the peer or while the host is destroyed.
struct QueueAccount {
    size_t bytes = 0;
    size_t refs = 1;  // the transport's own, plus one per packet
};

// What ENet holds for a queued packet beyond its bytes: the packet itself and one outgoing command
// per fragment of up to an MTU's payload. Counted, so that a peer's queue budget is what it costs.
size_t HeldBytes(size_t dataLength) {
    constexpr size_t kFragmentPayload = 1300;
    constexpr size_t kPerFragment = 128;  // ENetOutgoingCommand and its list links, with malloc's share
    return dataLength + sizeof(ENetPacket) + (dataLength / kFragmentPayload + 1) * kPerFragment;
}

void ReleasePacket(ENetPacket* packet) {
    auto* account = static_cast<QueueAccount*>(packet->userData);
    if (!account) return;
    account->bytes -= HeldBytes(packet->dataLength);
    if (--account->refs == 0) delete account;
}

void Unref(QueueAccount* account) {
    if (account && --account->refs == 0) delete account;
}

bool SameAddress(const ENetAddress& a, const ENetAddress& b) {
    return a.host == b.host && a.port == b.port;
}

// A client host's gate: only datagrams from a peer we called get through. ENet itself would answer
// a stranger's connect request with a new peer slot.
int ENET_CALLBACK RefuseStrangers(ENetHost* host, ENetEvent*) {
    for (size_t i = 0; i < host->peerCount; ++i) {
        const ENetPeer& peer = host->peers[i];
        if (peer.state != ENET_PEER_STATE_DISCONNECTED && SameAddress(peer.address, host->receivedAddress))
            return 0;
    }
    return 1;  // handled: dropped unread
}

bool HalfOpen(const ENetPeer& peer) {
    return peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT ||
           peer.state == ENET_PEER_STATE_CONNECTION_PENDING || peer.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

class EnetTransport : public Transport {
public:
    explicit EnetTransport(ENetHost* host, const EnetOptions& options) : host_(host), options_(options) {
        host_->maximumPacketSize = options.maxPacketBytes;
        host_->maximumWaitingData = options.maxWaitingData;
        host_->duplicatePeers = options.maxPeersPerAddress;
        if (!options.acceptIncoming) host_->intercept = RefuseStrangers;
        halfOpenSince_.assign(host_->peerCount, 0);
        halfOpenId_.assign(host_->peerCount, 0);
    }
    ~EnetTransport() override {
        // Tell connected peers we are gone rather than letting them time out.
        for (auto& [id, entry] : peers_)
            enet_peer_disconnect_now(entry.peer, 0);
        enet_host_flush(host_);
        // A peer we already said goodbye to (Disconnect) waits for its last reliable data to be
        // acknowledged before the goodbye goes out; the host is going now, so the goodbye goes
        // now, or the other side would wait for its timeout (a quitting game's room connection).
        for (size_t i = 0; i < host_->peerCount; ++i)
            if (host_->peers[i].state == ENET_PEER_STATE_DISCONNECT_LATER)
                enet_peer_disconnect_now(&host_->peers[i], kGoodbye);
        enet_host_destroy(host_);  // frees the packets still queued, which release their accounts
        for (auto& [id, entry] : peers_)
            Unref(entry.account);
    }

    std::optional<PeerId> Connect(const Address& address) override {
        ENetAddress a{};
        if (enet_address_set_host(&a, address.host.c_str()) != 0) return std::nullopt;
        a.port = address.port;
        ENetPeer* peer = enet_host_connect(host_, &a, kChannels, 0);
        if (!peer) return std::nullopt;
        Track(peer);
        return IdOf(peer);
    }

    bool Send(PeerId id, Channel channel, std::span<const uint8_t> data) override {
        Entry* entry = Find(id);
        if (!entry || entry->peer->state != ENET_PEER_STATE_CONNECTED) return false;
        ENetPacket* packet = enet_packet_create(data.data(), data.size(),
                                                channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (!packet) return false;
        entry->account->bytes += HeldBytes(packet->dataLength);
        ++entry->account->refs;
        packet->userData = entry->account;
        packet->freeCallback = ReleasePacket;
        if (enet_peer_send(entry->peer, static_cast<uint8_t>(channel), packet) != 0) {
            enet_packet_destroy(packet);
            return false;
        }
        return true;
    }

    void Disconnect(PeerId id) override {
        if (Entry* entry = Find(id)) {
            ENetPeer* peer = entry->peer;
            Forget(peer);
            enet_peer_disconnect_later(peer, kGoodbye);
        }
    }

    void DisconnectNow(PeerId id) override {
        if (Entry* entry = Find(id)) {
            ENetPeer* peer = entry->peer;
            Forget(peer);
            enet_peer_disconnect_now(peer, 0);
        }
    }

    void Service(double, TransportHandler& handler, int waitMs) override {
        ENetEvent event;
        int r = enet_host_service(host_, &event, waitMs > 0 ? static_cast<enet_uint32>(waitMs) : 0);
        while (r > 0) {
            Handle(event, handler);
            r = enet_host_check_events(host_, &event);
        }
        if (options_.acceptIncoming) ReapHalfOpen();
        // No enet_host_flush here: what the handlers queued goes out at the start of the next
        // Service, and every flush walks all of the host's peer slots, which is what costs most
        // in a busy host.
    }

    Address LocalAddress() const override {
        ENetAddress bound = host_->address;
        // A client host's socket is bound by its first send; ask the socket for the port it got.
        ENetAddress actual{};
        if (enet_socket_get_address(host_->socket, &actual) == 0 && actual.port != 0) bound.port = actual.port;
        char text[64] = "";
        enet_address_get_host_ip(&bound, text, sizeof text);
        return Address{text, bound.port};
    }

    std::string PeerHost(PeerId id) const override {
        const Entry* entry = Find(id);
        if (!entry) return {};
        char text[64] = "";
        enet_address_get_host_ip(&entry->peer->address, text, sizeof text);
        return text;
    }

    PeerStats Stats(PeerId id) const override {
        const Entry* entry = Find(id);
        if (!entry) return {};
        return PeerStats{static_cast<double>(entry->peer->roundTripTime),
                         static_cast<double>(entry->peer->roundTripTimeVariance), entry->peer->packetsLost};
    }

    size_t QueuedBytes(PeerId id) const override {
        const Entry* entry = Find(id);
        return entry ? entry->account->bytes : 0;
    }

private:
    struct Entry {
        ENetPeer* peer = nullptr;
        QueueAccount* account = nullptr;
    };
    struct HalfOpenSlot {
        size_t index;
        enet_uint32 since;
        enet_uint32 host;
    };

    void Handle(ENetEvent& event, TransportHandler& handler) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                if (!event.peer->data) {
                    if (!options_.acceptIncoming) {  // nobody should get this far; refuse anyway
                        enet_peer_disconnect_now(event.peer, 0);
                        break;
                    }
                    Track(event.peer);  // an incoming connection
                }
                halfOpenSince_[event.peer - host_->peers] = 0;
                enet_peer_timeout(event.peer, 0, options_.timeoutMs / 2, options_.timeoutMs);
                handler.OnConnected(IdOf(event.peer));
                break;
            case ENET_EVENT_TYPE_RECEIVE: {
                PeerId id = IdOf(event.peer);
                if (id != 0 && event.channelID < kChannels)
                    handler.OnReceive(id, static_cast<Channel>(event.channelID),
                                      {event.packet->data, event.packet->dataLength});
                enet_packet_destroy(event.packet);
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                PeerId id = IdOf(event.peer);
                if (id != 0) {
                    Forget(event.peer);
                    handler.OnClosed(id, event.data == kGoodbye ? CloseReason::Closed : CloseReason::Lost);
                }
                break;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }

    // Connect requests whose handshake never completes would hold their slots until ENet's own
    // 30-second limit: reset them after halfOpenTimeoutMs, and the newest beyond the caps at once.
    void ReapHalfOpen() {
        enet_uint32 now = enet_time_get();
        if (now - lastScanMs_ < kHalfOpenScanMs) return;
        lastScanMs_ = now;
        std::vector<HalfOpenSlot>& open = scan_;
        open.clear();
        for (size_t i = 0; i < host_->peerCount; ++i) {
            ENetPeer& peer = host_->peers[i];
            if (!HalfOpen(peer) || peer.data) {  // ours (outgoing) or past the handshake
                halfOpenSince_[i] = 0;
                continue;
            }
            // A slot reused by another handshake between two scans starts its clock afresh.
            if (halfOpenSince_[i] == 0 || halfOpenId_[i] != peer.connectID) {
                halfOpenSince_[i] = std::max<enet_uint32>(now, 1);  // 0: not half-open
                halfOpenId_[i] = peer.connectID;
            }
            if (now > halfOpenSince_[i] && now - halfOpenSince_[i] > options_.halfOpenTimeoutMs) {
                Reset(i);
                continue;
            }
            open.push_back({i, halfOpenSince_[i], peer.address.host});
        }
        if (open.size() <= options_.maxHalfOpenPerAddress) return;
        // Oldest first: the caps keep the first comers and refuse the newest.
        std::sort(open.begin(), open.end(),
                  [](const HalfOpenSlot& a, const HalfOpenSlot& b) { return a.since < b.since; });
        perAddress_.clear();
        size_t kept = 0;
        for (const HalfOpenSlot& o : open) {
            size_t& mine = perAddress_[o.host];
            if (mine >= options_.maxHalfOpenPerAddress || kept >= options_.maxHalfOpen) {
                Reset(o.index);
                continue;
            }
            ++mine;
            ++kept;
        }
    }

    void Reset(size_t index) {
        halfOpenSince_[index] = 0;
        enet_peer_reset(&host_->peers[index]);
    }

    static PeerId IdOf(ENetPeer* peer) { return static_cast<PeerId>(reinterpret_cast<uintptr_t>(peer->data)); }
    void Track(ENetPeer* peer) {
        PeerId id = ++nextId_;
        peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
        peers_[id] = Entry{peer, new QueueAccount};
    }
    void Forget(ENetPeer* peer) {
        auto it = peers_.find(IdOf(peer));
        if (it != peers_.end()) {
            Unref(it->second.account);
            peers_.erase(it);
        }
        peer->data = nullptr;
    }
    Entry* Find(PeerId id) {
        auto it = peers_.find(id);
        return it == peers_.end() ? nullptr : &it->second;
    }
    const Entry* Find(PeerId id) const {
        auto it = peers_.find(id);
        return it == peers_.end() ? nullptr : &it->second;
    }

    ENetHost* host_;
    EnetOptions options_;
    PeerId nextId_ = 0;
    std::unordered_map<PeerId, Entry> peers_;
    std::vector<enet_uint32> halfOpenSince_;  // by peer slot, ms; 0 when the slot is not half-open
    std::vector<enet_uint32> halfOpenId_;     // the handshake's connect id when its clock started
    enet_uint32 lastScanMs_ = 0;
    std::vector<HalfOpenSlot> scan_;  // reused by every scan
    std::unordered_map<enet_uint32, size_t> perAddress_;
};

bool InitializeEnet() {
    // enet_initialize only sets up the socket layer (a no-op on Linux) and may be called again.
    return enet_initialize() == 0;
}

}  // namespace

std::unique_ptr<Transport> ListenEnet(const Address& address, const EnetOptions& options) {
    if (!InitializeEnet()) return nullptr;
    ENetAddress a{};
    if (address.host.empty() || address.host == "0.0.0.0")
        a.host = ENET_HOST_ANY;
    else if (enet_address_set_host_ip(&a, address.host.c_str()) != 0 &&
             enet_address_set_host(&a, address.host.c_str()) != 0)
        return nullptr;
    a.port = address.port;
    errno = 0;
    ENetHost* host = enet_host_create(&a, options.maxPeers, kChannels, 0, 0);
    if (!host) {
        // The bind's reason (usually EADDRINUSE) is what the caller reports; keep it through
        // ENet's clean-up.
        if (errno == 0) errno = EADDRINUSE;
        return nullptr;
    }
    if (options.socketReceiveBytes > 0)
        enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, options.socketReceiveBytes);
    if (options.socketSendBytes > 0)
        enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, options.socketSendBytes);
    return std::make_unique<EnetTransport>(host, options);
}

std::unique_ptr<Transport> OpenEnet(const EnetOptions& options) {
    if (!InitializeEnet()) return nullptr;
    ENetHost* host = enet_host_create(nullptr, options.maxPeers, kChannels, 0, 0);
    if (!host) return nullptr;
    return std::make_unique<EnetTransport>(host, options);
}

}  // namespace net
