#include "BenchClients.h"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <thread>
#include <cstring>

#include "net/protocol/MessageCodec.h"
#include "net/transport/EnetTransport.h"

namespace bench {

namespace {
// Players a client socket carries. A server spreads its peers over the sockets sharing its port by
// the peer's address and port, so one socket for thousands of players would land them all on one;
// a few a socket, from different rooms, is closer to players each on a machine of their own.
constexpr size_t kPeersPerHost = 10;
constexpr uint8_t kBareRegister = 1;
constexpr uint8_t kBareForward = 2;
}  // namespace

// A steady clock cannot jump when the system time is adjusted. Its epoch is arbitrary, so a value
// only has meaning as a difference from another reading of the same clock.
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {
// A uniform draw in [0, 1) from the seed and two indexes, the same in every thread that asks.
double Draw(uint64_t seed, uint64_t a, uint64_t b) {
    uint64_t x = seed ^ (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full);
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return static_cast<double>(x >> 11) / 9007199254740992.0;
}
}  // namespace

const char* PhasesName(Phases phases) {
    switch (phases) {
        case Phases::Lockstep: return "lockstep";
        case Phases::Random: return "random";
        case Phases::RoomAligned: return "room-aligned";
    }
    return "?";
}

double FirstTick(const PhasePlan& plan, size_t index, int room, int seat, double now, double period) {
    if (plan.phases == Phases::Lockstep) return now + (static_cast<double>(index % 997) / 997.0) * period;
    double offset = plan.phases == Phases::Random
                        ? Draw(plan.seed, static_cast<uint64_t>(room), static_cast<uint64_t>(seat) + 1) * period
                        : Draw(plan.seed, static_cast<uint64_t>(room), 0) * period +
                              Draw(plan.seed, static_cast<uint64_t>(room), static_cast<uint64_t>(seat) + 1) *
                                  plan.spreadSeconds;
    double tick = std::floor((now - offset) / period) * period + offset;
    return tick < now ? tick + period : tick;
}

double NextTick(double tick, double now, double period) {
    tick += period;
    if (tick < now) tick += std::ceil((now - tick) / period) * period;
    return tick;
}

struct ClientDriver::HostHandler : net::TransportHandler {
    ClientDriver* driver;
    size_t host;
    HostHandler(ClientDriver* d, size_t h) : driver(d), host(h) {}
    void OnConnected(net::PeerId p) override {
        ++driver->events_;
        driver->OnConnected(host, p);
    }
    void OnDisconnected(net::PeerId p) override {
        ++driver->events_;
        driver->OnDisconnected(host, p);
    }
    void OnReceive(net::PeerId p, net::Channel, std::span<const uint8_t> d) override {
        ++driver->events_;
        driver->OnReceive(host, p, d);
    }
};

ClientDriver::ClientDriver(Mode mode, std::vector<net::Address> servers, int firstRoom, int rooms,
                           int players)
    : mode_(mode), servers_(std::move(servers)), players_(players) {
    const size_t total = static_cast<size_t>(rooms) * players;
    const size_t hostCount = std::max<size_t>(1, (total + kPeersPerHost - 1) / kPeersPerHost);
    for (int r = firstRoom; r < firstRoom + rooms; ++r)
        for (int i = 0; i < players; ++i) {
            Client c;
            c.room = r;
            c.index = i;
            c.host = clients_.size() % hostCount;  // a room's players on different sockets
            clients_.push_back(c);
        }
    net::EnetOptions options;
    options.maxPeers = kPeersPerHost;
    options.maxPeersPerAddress = kPeersPerHost;
    // The room server's own socket buffers: a driver thread that loses the CPU for a few
    // milliseconds on a busy machine must not lose what arrived meanwhile.
    options.socketReceiveBytes = options.socketSendBytes = 4 << 20;
    for (size_t h = 0; h < hostCount; ++h) {
        hosts_.push_back(net::OpenEnet(options));
        handlers_.push_back(std::make_unique<HostHandler>(this, h));
    }
    peerToClient_.resize(hostCount);

    // [player id, movement deltas, base state, current state, send time] as the game's event 9.
    net::Value movement(net::ObjectArray{net::Value(uint8_t{1}), net::Value(net::ByteArray(20, 7)),
                                         net::Value(net::ByteArray(10, 3)), net::Value(net::ByteArray(10, 4)),
                                         net::Value(0.0)});
    payload_ = net::EncodeToBytes(movement);
}

// Counts each unjoined player once, under the furthest stage it reached, which is why the tests
// run from the latest stage back. Players whose connection was not yet attempted appear in no
// count.
std::string ClientDriver::Stuck() const {
    int connecting = 0, connected = 0, welcomed = 0, asked = 0;
    for (const Client& c : clients_) {
        if (c.joined) continue;
        if (c.joinSent)
            ++asked;
        else if (c.welcomed)
            ++welcomed;
        else if (c.connected)
            ++connected;
        else if (c.attempted)
            ++connecting;
    }
    return "connecting " + std::to_string(connecting) + ", connected " + std::to_string(connected) + ", welcomed " +
           std::to_string(welcomed) + ", asked " + std::to_string(asked);
}

ClientDriver::~ClientDriver() {
    Stop();
}

void ClientDriver::Start() {
    // Room for 1,048,576 samples up front, so that reallocation does not disturb the timing before
    // that many are taken.
    samples_.reserve(1 << 20);
    running_ = true;
    thread_ = std::thread([this] { Loop(); });
}

// May be called again, as the destructor does after an explicit Stop: a thread already joined is
// no longer joinable.
void ClientDriver::Stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
}

ClientDriver::Client* ClientDriver::Find(size_t host, net::PeerId peer) {
    auto& map = peerToClient_[host];
    // Slots without a client hold -1. The returned pointer stays valid because clients_ does not
    // grow after construction.
    if (peer >= map.size() || map[peer] < 0) return nullptr;
    return &clients_[map[peer]];
}

void ClientDriver::ConnectSome() {
    // Connections go out in waves: thousands of handshakes at once overflow the socket buffers and
    // ENet gives up on the ones it lost.
    for (size_t tries = 0; tries < clients_.size() && connecting_ < 200; ++tries) {
        size_t i = nextToConnect_;
        // The cursor outlives the call, so the next wave goes on where this one ended, and wraps
        // to reach clients that were reset for another try.
        nextToConnect_ = (nextToConnect_ + 1) % clients_.size();
        Client& c = clients_[i];
        if (c.attempted) continue;
        // Chosen by room, not by client, so a whole room meets on one server: with 4 servers, room
        // 6 uses index 2.
        size_t which = c.room % servers_.size();
        net::Address server = resolve_ ? resolve_(which) : servers_[which];
        c.peer = *hosts_[c.host]->Connect(server);
        c.attempted = true;
        ++connecting_;
        auto& map = peerToClient_[c.host];
        if (map.size() <= c.peer) map.resize(c.peer + 1, -1);
        map[c.peer] = static_cast<int32_t>(i);
    }
}

void ClientDriver::OnDisconnected(size_t host, net::PeerId peer) {
    Client* c = Find(host, peer);
    if (!c) return;
    peerToClient_[host][peer] = -1;
    // connecting_ counts attempts still pending; OnConnected has already taken off those that
    // succeeded.
    if (!c->connected) --connecting_;
    if (c->joined) {
        --joined_;  // lost for good: its room's numbering no longer holds a place for it
        // attempted stays true, so ConnectSome passes this client over and AllJoined() stays false
        // from here on.
        c->joined = false;
        return;
    }
    *c = Client{c->room, c->index, c->host};  // not joined yet: try again from the start
}

void ClientDriver::Loop() {
    bool started = false;
    while (running_.load(std::memory_order_relaxed)) {
        double now = WallSeconds();
        if (joined_.load(std::memory_order_relaxed) < static_cast<int>(clients_.size())) ConnectSome();
        // A pass that heard nothing sleeps a little instead of spinning (no host may block: the
        // others would wait for it).
        uint64_t events = events_;
        for (size_t h = 0; h < hosts_.size(); ++h)
            hosts_[h]->Service(now, *handlers_[h], 0);
        if (events_ == events) std::this_thread::sleep_for(std::chrono::microseconds(200));
        now = WallSeconds();
        if (sending_.load(std::memory_order_relaxed)) {
            double hz = tickHz_.load(std::memory_order_relaxed);
            if (!started) {
                for (size_t i = 0; i < clients_.size(); ++i)
                    clients_[i].nextTick = FirstTick(plan_, i, clients_[i].room, clients_[i].index, now, 1.0 / hz);
                started = true;
            }
            for (Client& c : clients_)
                if (c.joined && now >= c.nextTick) {
                    Tick(c, now);
                    c.nextTick = NextTick(c.nextTick, now, 1.0 / hz);
                }
        }
    }
}

void ClientDriver::OnConnected(size_t host, net::PeerId peer) {
    Client* c = Find(host, peer);
    if (!c) return;
    c->connected = true;
    --connecting_;
    std::vector<uint8_t> msg, packet;
    if (mode_ == Mode::Room) {
        net::EncodeMessage(msg,
                           net::ClientMessage(net::HelloMsg{net::kProtocolVersion, "bench", "1", "p", ""}));
    } else {
        // The room takes three bytes, low byte first, and the index one, so rooms must stay below
        // 2^24 and indexes below 256.
        msg = {kBareRegister, uint8_t(c->room), uint8_t(c->room >> 8), uint8_t(c->room >> 16),
               uint8_t(c->index)};
        // The bare relay answers nothing, so there is no reply to wait for.
        c->joined = true;
        c->number = c->index;
        ++joined_;
    }
    net::AppendFrame(packet, msg);
    hosts_[host]->Send(peer, net::Channel::Reliable, packet);
}

// Called on the player's own Welcome and again when the player before it has joined; whichever
// comes last gets past both checks, and joinSent keeps the request from going out twice.
void ClientDriver::Advance(Client& c) {
    // Players join their room one after the other, so player numbers are 1..players in order.
    if (!c.welcomed || c.joinSent) return;
    // Steps back to the room's first player, which relies on a room's clients lying side by side
    // in index order.
    Client* first = &c - c.index;
    if (c.index > 0 && !(first + c.index - 1)->joined) return;
    std::string name = "R" + std::to_string(c.room);
    std::vector<uint8_t> msg, packet;
    if (c.index == 0)
        net::EncodeMessage(msg, net::ClientMessage(net::CreateRoomMsg{name, {}}));
    else
        net::EncodeMessage(msg, net::ClientMessage(net::JoinRoomMsg{name}));
    net::AppendFrame(packet, msg);
    hosts_[c.host]->Send(c.peer, net::Channel::Reliable, packet);
    c.joinSent = true;
}

void ClientDriver::OnReceive(size_t host, net::PeerId peer, std::span<const uint8_t> data) {
    Client* c = Find(host, peer);
    if (!c) return;
    // One arrival time serves every frame of the packet.
    double now = WallSeconds();
    bool measuring = measuring_.load(std::memory_order_relaxed);
    net::ForEachFrame(data, 1 << 20, [&](std::span<const uint8_t> frame) {
        uint8_t type = frame[0];
        bool movement =
            mode_ == Mode::Room ? type == static_cast<uint8_t>(net::MsgType::Event) : type == kBareForward;
        if (movement) {
            if (measuring && frame.size() >= 8) {
                double sent;
                // Copied because the stamp may be unaligned. It compares directly with now, since
                // a room's players all live in one driver and share its clock: sent at 12.000 and
                // received at 12.004 gives 4 ms.
                std::memcpy(&sent, frame.data() + frame.size() - 8, 8);
                samples_.push_back(static_cast<float>((now - sent) * 1000));
                delivered_.fetch_add(1, std::memory_order_relaxed);
            }
            return true;
        }
        if (mode_ != Mode::Room) return true;
        if (type == static_cast<uint8_t>(net::MsgType::Welcome)) {
            c->welcomed = true;
            Advance(*c);
        } else if (type == static_cast<uint8_t>(net::MsgType::JoinedRoom)) {
            net::ServerMessage m;
            net::Limits limits = net::ClientReceiveLimits();
            if (net::DecodeServerMessage(frame, {limits}, false, m) == net::DecodeError::None) {
                c->number = std::get<net::JoinedRoomMsg>(m).localNumber;
                c->joined = true;
                ++joined_;
                // The next client is the next player of the same room; the bound keeps the last
                // player from starting another room's.
                if (c->index + 1 < players_) Advance(*(c + 1));
            }
        }
        return true;
    });
}

void ClientDriver::Tick(Client& c, double now) {
    // One packet per tick holding one event to each other player, as the client library batches them.
    std::vector<uint8_t> packet, msg;
    packet.reserve(players_ * 80);
    // Stamped once, so all copies of this tick carry the same time.
    std::memcpy(payload_.data() + payload_.size() - 8, &now, 8);
    Client* first = &c - c.index;
    for (int i = 0; i < players_; ++i) {
        if (i == c.index) continue;
        msg.clear();
        net::ByteWriter w(msg);
        if (mode_ == Mode::Room) {
            // RaiseEvent: code 9, others, not cached, a target list of one player.
            w.U8(static_cast<uint8_t>(net::MsgType::RaiseEvent));
            w.U8(9);
            w.U8(0);
            w.U8(0);
            w.U8(1);
            w.VarU32(1);
            // Still 0 for a player that has not joined in Room mode, so wait for AllJoined()
            // before sending.
            int32_t target = first[i].number;
            // Zigzag form keeps small numbers of either sign short: 3 becomes 6 and -1 becomes 1.
            w.VarU32((static_cast<uint32_t>(target) << 1) ^ static_cast<uint32_t>(target >> 31));
        } else {
            w.U8(kBareForward);
            w.U8(static_cast<uint8_t>(i));
        }
        w.Bytes(payload_);
        net::AppendFrame(packet, msg);
    }
    hosts_[c.host]->Send(c.peer, net::Channel::Unreliable, packet);
    // Adds 9 per tick in a room of 10, whether or not the messages arrive.
    if (measuring_.load(std::memory_order_relaxed)) sent_.fetch_add(players_ - 1, std::memory_order_relaxed);
}

}  // namespace bench
