#include "net/transport/EnetTransport.h"
#include "net/transport/PacketMemory.h"

#include <enet/enet.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace net {

namespace {

constexpr size_t kChannels = 2;
// Sent with an orderly hang-up, so the other side can tell it from a lost connection.
constexpr enet_uint32 kGoodbye = 1;
constexpr enet_uint32 kHalfOpenScanMs = 100;
// Free slots a host keeps inside the part of its table that ENet walks (see Trim): a
// connection wave's requests land in these between two services.
constexpr size_t kFreeSlotsWalked = 256;
// A host with nothing to receive or send is still serviced this often, for ENet's own timers
// (resends, pings, time-outs).
constexpr enet_uint32 kIdleServiceMs = 10;
// Hosts sharing one port at most.
constexpr size_t kMaxSocketsPerPort = 64;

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

// The hosts of one door: ENet hosts bound to `bind` (port 0: a free one) that share the port, the
// kernel spreading the peers over them by address; none when the address cannot be bound (errno
// says why).
std::vector<ENetHost*> CreateDoor(const ENetAddress& bind, const EnetOptions& options) {
    size_t sockets = 1;
    if (options.peersPerSocket > 0)
        sockets = std::clamp<size_t>((options.maxPeers + options.peersPerSocket - 1) / options.peersPerSocket, 1,
                                     kMaxSocketsPerPort);
    std::vector<ENetHost*> hosts;
    if (sockets == 1) {
        errno = 0;
        ENetHost* host = enet_host_create(&bind, options.maxPeers, kChannels, 0, 0);
        if (!host) {
            // The bind's reason (usually EADDRINUSE) is what the caller reports; keep it through
            // ENet's clean-up.
            if (errno == 0) errno = EADDRINUSE;
            return hosts;
        }
        hosts.push_back(host);
        return hosts;
    }
    // The kernel's share per socket varies: each host has room for twice its even share.
    size_t capacity = std::min<size_t>(4095, 2 * ((options.maxPeers + sockets - 1) / sockets));
    ENetAddress at = bind;
    for (size_t i = 0; i < sockets; ++i) {
        // Unbound from ENet: the port is shared only when every socket asks before binding.
        ENetHost* host = enet_host_create(nullptr, capacity, kChannels, 0, 0);
        int on = 1;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = at.host;
        a.sin_port = htons(at.port);
        int failed = !host || setsockopt(host->socket, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
                     ::bind(host->socket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0;
        int why = errno;
        if (!failed) failed = enet_socket_get_address(host->socket, &host->address) != 0;
        if (failed) {
            if (host) enet_host_destroy(host);
            for (ENetHost* h : hosts)
                enet_host_destroy(h);
            errno = why != 0 ? why : EADDRINUSE;
            return {};
        }
        at.port = host->address.port;  // the first one's port, for the others
        hosts.push_back(host);
    }
    return hosts;
}

class EnetTransport : public Transport {
public:
    EnetTransport(std::vector<ENetHost*> hosts, const EnetOptions& options, const ENetAddress& bind)
        : options_(options), bind_(bind) {
        AdoptDoor(hosts);
        // A listening transport waits on a thread of its own: Wake ends that wait.
        if (options_.acceptIncoming) wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    ~EnetTransport() override {
        if (wake_ >= 0) close(wake_);
        // Tell connected peers we are gone rather than letting them time out.
        for (auto& [id, entry] : peers_)
            enet_peer_disconnect_now(entry.peer, 0);
        for (HostSlot& h : hosts_) {
            h.host->peerCount = h.capacity;  // ENet resets and frees the whole table
            enet_host_flush(h.host);
            // A peer we already said goodbye to (Disconnect) waits for its last reliable data to
            // be acknowledged before the goodbye goes out; the host is going now, so the goodbye
            // goes now, or the other side would wait for its timeout (a quitting game's room
            // connection).
            for (size_t i = 0; i < h.host->peerCount; ++i)
                if (h.host->peers[i].state == ENET_PEER_STATE_DISCONNECT_LATER)
                    enet_peer_disconnect_now(&h.host->peers[i], kGoodbye);
            enet_host_destroy(h.host);  // frees the packets still queued, which release their accounts
        }
        for (auto& [id, entry] : peers_)
            Unref(entry.account);
    }

    std::optional<PeerId> Connect(const Address& address) override {
        ENetAddress a{};
        if (enet_address_set_host(&a, address.host.c_str()) != 0) return std::nullopt;
        a.port = address.port;
        HostSlot& slot = hosts_[0];
        ENetPeer* peer = enet_host_connect(slot.host, &a, kChannels, 0);
        if (!peer && slot.host->peerCount < slot.capacity) {
            slot.host->peerCount = slot.capacity;  // more calls since the last service than free slots walked
            peer = enet_host_connect(slot.host, &a, kChannels, 0);
        }
        if (!peer) return std::nullopt;
        Track(peer, 0);
        slot.dirty = true;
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
        hosts_[entry->host].dirty = true;
        return true;
    }

    void Disconnect(PeerId id) override {
        if (Entry* entry = Find(id)) {
            ENetPeer* peer = entry->peer;
            hosts_[entry->host].dirty = true;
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

    void Service(double now, TransportHandler& handler, int waitMs) override {
        ServiceFor(now, handler, waitMs / 1000.0);
    }

    void ServiceFor(double, TransportHandler& handler, double waitSeconds) override {
        // ENet can only wait on one host's socket, and in whole milliseconds: we wait on all of
        // them here, to the microsecond. Each service of a host walks all of its peers, so only
        // the hosts with work are serviced: traffic waiting in the socket, packets we queued,
        // or ENet's own timers due.
        bool any = ServiceBusy(handler, PollReadable(0));
        if (!any && waitSeconds > 0) {
            enet_uint32 now = enet_time_get();
            double untilIdle = 1e9;
            for (const HostSlot& h : hosts_)
                untilIdle = std::min(untilIdle, (static_cast<double>(h.servicedMs) + kIdleServiceMs - now) / 1000.0);
            double wait = std::min(waitSeconds, std::max(0.0, untilIdle));
            ServiceBusy(handler, wait > 0 ? PollReadable(wait) : false);
        }
        if (options_.acceptIncoming) {
            ReapHalfOpen();
            if (options_.maxHosts > 1) KeepADoorOpen();
        }
        // No enet_host_flush here: what the handlers queued goes out at the start of the next
        // Service, and every flush walks all of the host's peer slots, which is what costs most
        // in a busy host.
    }

    uint32_t AddressChanges() const override { return addressChanges_; }
    uint64_t DatagramsSent() const override { return datagrams_; }

    Address LocalAddress() const override {
        const ENetHost* host = hosts_[doors_[accepting_]].host;
        ENetAddress bound = host->address;
        // A client host's socket is bound by its first send; ask the socket for the port it got.
        ENetAddress actual{};
        if (enet_socket_get_address(host->socket, &actual) == 0 && actual.port != 0) bound.port = actual.port;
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
        size_t host = 0;
    };
    // One ENet host (one socket, up to maxPeers slots) and what we keep per slot.
    struct HostSlot {
        ENetHost* host = nullptr;
        size_t capacity = 0;                     // slots allocated; host->peerCount is the walked part
        std::vector<enet_uint32> halfOpenSince;  // by peer slot, ms; 0 when the slot is not half-open
        std::vector<enet_uint32> halfOpenId;     // the handshake's connect id when its clock started
        size_t tracked = 0;                      // slots holding a peer we know of
        size_t halfOpen = 0;                     // strangers' handshakes at the last scan
        size_t door = 0;                         // the port it shares with the door's other hosts
        bool dirty = false;                      // we queued something for ENet to send
        enet_uint32 servicedMs = 0;              // its last service, ENet's clock
    };
    struct HalfOpenSlot {
        size_t hostIndex;
        size_t index;
        enet_uint32 since;
        enet_uint32 host;
    };

    void Adopt(ENetHost* host) {
        host->maximumPacketSize = options_.maxPacketBytes;
        host->maximumWaitingData = options_.maxWaitingData;
        host->duplicatePeers = options_.maxPeersPerAddress;
        if (!options_.acceptIncoming) {
            host->intercept = RefuseStrangers;
            // A client hears when the process it talks to is gone: its machine answers our next
            // datagram with "port unreachable", which the socket queues for ReadRefusals instead
            // of dropping. A link that drops (ours or the way there) stays silent, and a seat held
            // for it is still worth coming back to.
            int on = 1;
            setsockopt(host->socket, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
        }
        if (options_.socketReceiveBytes > 0)
            enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, options_.socketReceiveBytes);
        if (options_.socketSendBytes > 0)
            enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, options_.socketSendBytes);
        HostSlot& slot = hosts_.emplace_back();
        slot.host = host;
        slot.capacity = host->peerCount;
        slot.halfOpenSince.assign(host->peerCount, 0);
        slot.halfOpenId.assign(host->peerCount, 0);
        Trim(slot);
    }

    // ENet walks every slot of a host's peer table up to host->peerCount, twice on each service
    // (and on every flush), used or not: a listening host sized for 4,095 peers holding a few
    // hundred spends most of its service time on empty slots. ENet gives a new connection the
    // lowest free slot and drops datagrams addressed to a slot past peerCount, so the table it walks
    // is cut to just past the highest slot in use, plus room for the connections that arrive (or
    // that we start) before the next service; it grows back as peers come, up to the slots
    // allocated. A slot in
    // any state but disconnected (a handshake, a goodbye in progress) counts as in use.
    void Trim(HostSlot& slot) {
        ENetHost* host = slot.host;
        size_t top = host->peerCount;
        while (top > 0 && host->peers[top - 1].state == ENET_PEER_STATE_DISCONNECTED)
            --top;
        size_t free = std::min(kFreeSlotsWalked, slot.capacity / 8 + 16);  // a small host shares a join wave
        host->peerCount = std::min(slot.capacity, top + free + top / 8);
    }

    // Which sockets have traffic waiting (in polled_), after waiting up to `seconds` for any;
    // true when one has.
    bool PollReadable(double seconds) {
        polled_.resize(hosts_.size());
        for (size_t h = 0; h < hosts_.size(); ++h)
            polled_[h] = pollfd{hosts_[h].host->socket, POLLIN, 0};
        // The wake-up sits after the sockets, so polled_[h] stays host h's.
        if (wake_ >= 0) polled_.push_back(pollfd{wake_, POLLIN, 0});
        auto ns = static_cast<long long>(seconds * 1e9);
        timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        const bool any = ppoll(polled_.data(), polled_.size(), &timeout, nullptr) > 0;
        if (wake_ >= 0 && (polled_.back().revents & POLLIN)) {
            std::uint64_t count;
            [[maybe_unused]] ssize_t n = read(wake_, &count, sizeof count);
        }
        return any;
    }

    // Services the hosts with work (readable in polled_, dirty, or due for ENet's timers); true
    // when one had events.
    bool ServiceBusy(TransportHandler& handler, bool anyReadable) {
        enet_uint32 now = enet_time_get();
        bool any = false;
        for (size_t h = 0; h < hosts_.size(); ++h) {
            HostSlot& slot = hosts_[h];
            bool readable = anyReadable && (polled_[h].revents & (POLLIN | POLLERR)) != 0;
            if (!readable && !slot.dirty && now - slot.servicedMs < kIdleServiceMs) continue;
            any |= ServiceHost(h, handler, 0);
        }
        return any;
    }

    // Services one host; true when it had events.
    bool ServiceHost(size_t h, TransportHandler& handler, int waitMs) {
        Trim(hosts_[h]);
        hosts_[h].dirty = false;
        hosts_[h].servicedMs = enet_time_get();
        bool any = !options_.acceptIncoming && ReadRefusals(h, handler);
        ENetEvent event;
        int r = enet_host_service(hosts_[h].host, &event, waitMs > 0 ? static_cast<enet_uint32>(waitMs) : 0);
        // A refusal that came in during the service makes ENet's next read or send fail once (the
        // datagram is sent again): read it now rather than at the next service.
        if (r < 0 && !options_.acceptIncoming) any |= ReadRefusals(h, handler);
        any |= r > 0;
        CountDatagrams(h);
        while (r > 0) {
            Handle(h, event, handler);
            r = enet_host_check_events(hosts_[h].host, &event);
        }
        return any;
    }

    // ENet counts the datagrams it sent in 32 bits: moved into ours after every service.
    void CountDatagrams(size_t h) {
        datagrams_ += hosts_[h].host->totalSentPackets;
        hosts_[h].host->totalSentPackets = 0;
    }

    // The socket's queued errors: every "port unreachable" from an address we are connected to
    // closes the peers there as refused. True when one was closed.
    bool ReadRefusals(size_t h, TransportHandler& handler) {
        ENetHost* host = hosts_[h].host;
        bool any = false;
        for (int i = 0; i < 64; ++i) {
            sockaddr_in to{};
            char control[256];
            char byte;
            iovec io{&byte, 1};
            msghdr msg{};
            msg.msg_name = &to;
            msg.msg_namelen = sizeof to;
            msg.msg_iov = &io;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            if (recvmsg(host->socket, &msg, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) break;
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR) continue;
                sock_extended_err error;
                std::memcpy(&error, CMSG_DATA(c), sizeof error);
                constexpr uint8_t kUnreachable = 3, kPortUnreachable = 3;
                if (error.ee_origin != SO_EE_ORIGIN_ICMP || error.ee_type != kUnreachable ||
                    error.ee_code != kPortUnreachable)
                    continue;
                // The datagram's destination: which of our peers is gone.
                ENetAddress gone{};
                gone.host = to.sin_addr.s_addr;
                gone.port = ntohs(to.sin_port);
                // Only a connection that was up: a connect that is refused is left to its time-out,
                // which is how the game tells an unreachable server ("no answer from ... within").
                std::vector<ENetPeer*> refused;
                for (auto& [id, entry] : peers_) {
                    ENetPeerState state = entry.peer->state;
                    bool up = state == ENET_PEER_STATE_CONNECTED || state == ENET_PEER_STATE_DISCONNECT_LATER;
                    if (entry.host == h && up && SameAddress(entry.peer->address, gone)) refused.push_back(entry.peer);
                }
                for (ENetPeer* peer : refused) {
                    PeerId id = IdOf(peer);
                    Forget(peer);
                    enet_peer_reset(peer);
                    handler.OnClosed(id, CloseReason::Refused);
                    any = true;
                }
            }
        }
        return any;
    }

    void Wake() override {
        if (wake_ >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t n = write(wake_, &one, sizeof one);
        }
    }

    // A listening host that fills its slots refuses newcomers without a word: before that happens,
    // newcomers are sent to a host with room, opened on a port of its own when none has any. The
    // margin (a quarter of the slots) covers the handshakes of a join wave that were sent here
    // before the door moved: ENet ignores a connect request to a full host, and the caller waits
    // for its own time-out.
    // A door is a port and the hosts that share it; it is full when any of them is, since the
    // kernel, not we, picks the host a newcomer lands on.
    void KeepADoorOpen() {
        auto full = [&](size_t door) {
            for (const HostSlot& h : hosts_) {
                if (h.door != door) continue;
                size_t margin = std::clamp<size_t>(h.capacity / 4, 1, 1024);
                if (h.tracked + h.halfOpen + margin >= h.capacity) return true;
            }
            return false;
        };
        if (!full(accepting_)) return;
        for (size_t d = 0; d < doors_.size(); ++d)
            if (!full(d)) return OpenDoor(d);
        if (doors_.size() >= options_.maxHosts) return;
        ENetAddress bind = bind_;
        bind.port = 0;
        std::vector<ENetHost*> hosts = CreateDoor(bind, options_);
        if (hosts.empty()) return;  // tried again after the next service
        AdoptDoor(hosts);
        OpenDoor(doors_.size() - 1);
    }

    void OpenDoor(size_t d) {
        if (d == accepting_) return;
        accepting_ = d;
        ++addressChanges_;
    }

    void AdoptDoor(const std::vector<ENetHost*>& hosts) {
        doors_.push_back(hosts_.size());
        for (ENetHost* host : hosts) {
            Adopt(host);
            hosts_.back().door = doors_.size() - 1;
        }
    }


    void Handle(size_t h, ENetEvent& event, TransportHandler& handler) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                if (!event.peer->data) {
                    if (!options_.acceptIncoming) {  // nobody should get this far; refuse anyway
                        enet_peer_disconnect_now(event.peer, 0);
                        break;
                    }
                    Track(event.peer, h);  // an incoming connection
                }
                hosts_[h].halfOpenSince[event.peer - hosts_[h].host->peers] = 0;
                hosts_[h].dirty = true;  // the throttle's configuration below goes out
                enet_peer_timeout(event.peer, 0, options_.timeoutMs / 2, options_.timeoutMs);
                // ENet drops unreliable packets at random while a peer's round trips grow (its
                // packet throttle): a burst of a room's movement on a busy link would lose some of
                // every tick. We hold back ourselves instead (a peer behind on its send window
                // gets no movement, Node), so the throttle stays wide open on both ends.
                enet_peer_throttle_configure(event.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                             ENET_PEER_PACKET_THROTTLE_SCALE, 0);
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
        for (size_t h = 0; h < hosts_.size(); ++h) {
            HostSlot& slot = hosts_[h];
            slot.halfOpen = 0;
            for (size_t i = 0; i < slot.host->peerCount; ++i) {
                ENetPeer& peer = slot.host->peers[i];
                if (!HalfOpen(peer) || peer.data) {  // ours (outgoing) or past the handshake
                    slot.halfOpenSince[i] = 0;
                    continue;
                }
                // A slot reused by another handshake between two scans starts its clock afresh.
                if (slot.halfOpenSince[i] == 0 || slot.halfOpenId[i] != peer.connectID) {
                    slot.halfOpenSince[i] = std::max<enet_uint32>(now, 1);  // 0: not half-open
                    slot.halfOpenId[i] = peer.connectID;
                }
                if (now > slot.halfOpenSince[i] && now - slot.halfOpenSince[i] > options_.halfOpenTimeoutMs) {
                    Reset(h, i);
                    continue;
                }
                ++slot.halfOpen;
                open.push_back({h, i, slot.halfOpenSince[i], peer.address.host});
            }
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
                Reset(o.hostIndex, o.index);
                --hosts_[o.hostIndex].halfOpen;
                continue;
            }
            ++mine;
            ++kept;
        }
    }

    void Reset(size_t h, size_t index) {
        hosts_[h].halfOpenSince[index] = 0;
        enet_peer_reset(&hosts_[h].host->peers[index]);
    }

    static PeerId IdOf(ENetPeer* peer) { return static_cast<PeerId>(reinterpret_cast<uintptr_t>(peer->data)); }
    void Track(ENetPeer* peer, size_t host) {
        PeerId id = ++nextId_;
        peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
        peers_[id] = Entry{peer, new QueueAccount, host};
        ++hosts_[host].tracked;
    }
    void Forget(ENetPeer* peer) {
        auto it = peers_.find(IdOf(peer));
        if (it != peers_.end()) {
            Unref(it->second.account);
            --hosts_[it->second.host].tracked;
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

    EnetOptions options_;
    ENetAddress bind_;                // where further hosts are opened (on ports of their own)
    std::vector<HostSlot> hosts_;     // the first ones are those we were opened with
    std::vector<size_t> doors_;       // each door's first host; a door's hosts are contiguous
    size_t accepting_ = 0;            // the door newcomers are sent to (LocalAddress)
    uint32_t addressChanges_ = 0;
    std::vector<pollfd> polled_;
    int wake_ = -1;  // eventfd that Wake writes to, polled beside the sockets
    PeerId nextId_ = 0;
    uint64_t datagrams_ = 0;
    std::unordered_map<PeerId, Entry> peers_;
    enet_uint32 lastScanMs_ = 0;
    std::vector<HalfOpenSlot> scan_;  // reused by every scan
    std::unordered_map<enet_uint32, size_t> perAddress_;
};

bool InitializeEnet() {
    // enet_initialize only sets up the socket layer (a no-op on Linux) and may be called again; the
    // allocator it is given is the same every time, and in place before the first host exists.
#if defined(__SANITIZE_ADDRESS__)
    // Sanitized builds keep ENet on malloc, so a block used after its free is still caught.
    return enet_initialize() == 0;
#else
    ENetCallbacks memory{PacketMemoryAllocate, PacketMemoryFree, nullptr};
    return enet_initialize_with_callbacks(ENET_VERSION, &memory) == 0;
#endif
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
    std::vector<ENetHost*> hosts = CreateDoor(a, options);
    if (hosts.empty()) return nullptr;
    return std::make_unique<EnetTransport>(std::move(hosts), options, a);
}

std::unique_ptr<Transport> OpenEnet(const EnetOptions& options) {
    if (!InitializeEnet()) return nullptr;
    ENetHost* host = enet_host_create(nullptr, options.maxPeers, kChannels, 0, 0);
    if (!host) return nullptr;
    EnetOptions one = options;
    one.maxHosts = 1;  // outgoing connections only: nobody needs a further door
    return std::make_unique<EnetTransport>(std::vector<ENetHost*>{host}, one, ENetAddress{});
}

}  // namespace net
