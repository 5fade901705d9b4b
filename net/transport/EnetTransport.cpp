#include "net/transport/EnetTransport.h"

#include <enet/enet.h>

#include <unordered_map>

namespace net {

namespace {

constexpr size_t kChannels = 2;

class EnetTransport : public Transport {
public:
    explicit EnetTransport(ENetHost* host, const EnetOptions& options) : host_(host) {
        host_->maximumPacketSize = options.maxPacketBytes;
        host_->maximumWaitingData = options.maxWaitingData;
        host_->duplicatePeers = options.maxPeersPerAddress;
        timeoutMs_ = options.timeoutMs;
    }
    ~EnetTransport() override {
        // Tell connected peers we are gone rather than letting them time out.
        for (auto& [id, peer] : peers_)
            enet_peer_disconnect_now(peer, 0);
        enet_host_flush(host_);
        enet_host_destroy(host_);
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
        ENetPeer* peer = Find(id);
        if (!peer || peer->state != ENET_PEER_STATE_CONNECTED) return false;
        ENetPacket* packet = enet_packet_create(data.data(), data.size(),
                                                channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (!packet) return false;
        if (enet_peer_send(peer, static_cast<uint8_t>(channel), packet) != 0) {
            enet_packet_destroy(packet);
            return false;
        }
        return true;
    }

    void Disconnect(PeerId id) override {
        if (ENetPeer* peer = Find(id)) {
            enet_peer_disconnect_later(peer, 0);
            Forget(peer);
        }
    }

    void DisconnectNow(PeerId id) override {
        if (ENetPeer* peer = Find(id)) {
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
        // No enet_host_flush here: what the handlers queued goes out at the start of the next
        // Service, and every flush walks all of the host's peer slots, which is what costs most
        // in a busy host.
    }

    Address LocalAddress() const override {
        char text[64] = "";
        enet_address_get_host_ip(&host_->address, text, sizeof text);
        return Address{text, host_->address.port};
    }

    std::string PeerHost(PeerId id) const override {
        ENetPeer* peer = Find(id);
        if (!peer) return {};
        char text[64] = "";
        enet_address_get_host_ip(&peer->address, text, sizeof text);
        return text;
    }

    PeerStats Stats(PeerId id) const override {
        ENetPeer* peer = Find(id);
        if (!peer) return {};
        return PeerStats{static_cast<double>(peer->roundTripTime),
                         static_cast<double>(peer->roundTripTimeVariance), peer->packetsLost};
    }

private:
    void Handle(ENetEvent& event, TransportHandler& handler) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                if (!event.peer->data) Track(event.peer);  // an incoming connection
                enet_peer_timeout(event.peer, 0, timeoutMs_ / 2, timeoutMs_);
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
                    handler.OnDisconnected(id);
                }
                break;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }

    static PeerId IdOf(ENetPeer* peer) {
        return static_cast<PeerId>(reinterpret_cast<uintptr_t>(peer->data));
    }
    void Track(ENetPeer* peer) {
        PeerId id = ++nextId_;
        peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
        peers_[id] = peer;
    }
    void Forget(ENetPeer* peer) {
        peers_.erase(IdOf(peer));
        peer->data = nullptr;
    }
    ENetPeer* Find(PeerId id) const {
        auto it = peers_.find(id);
        return it == peers_.end() ? nullptr : it->second;
    }

    ENetHost* host_;
    uint32_t timeoutMs_ = 10000;
    PeerId nextId_ = 0;
    std::unordered_map<PeerId, ENetPeer*> peers_;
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
    ENetHost* host = enet_host_create(&a, options.maxPeers, kChannels, 0, 0);
    if (!host) return nullptr;
    return std::make_unique<EnetTransport>(host, options);
}

std::unique_ptr<Transport> OpenEnet(const EnetOptions& options) {
    if (!InitializeEnet()) return nullptr;
    ENetHost* host = enet_host_create(nullptr, options.maxPeers, kChannels, 0, 0);
    if (!host) return nullptr;
    return std::make_unique<EnetTransport>(host, options);
}

}  // namespace net
