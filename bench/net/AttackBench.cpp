// The memory attacks on the real room server, on loopback: a crewfall-server process is started
// twice with the same flags, once under an honest load and once under attack, and its peak resident
// memory is read from /proc each time.
//  - cache fill: every attacker creates a room and caches 8 KB events as fast as its message rate
//    allows, far past the room's byte budget and, all rooms together, past the process's budget;
//  - joiners that never read: they join the attackers' full rooms and then stop servicing their
//    connection, while the rooms' owners go on raising 8 KB events.
// The honest run has the same clients doing the game's kind of traffic (small events, joiners that
// read). Ends with RESULT lines; the attacked peak must stay under the honest peak plus the budgets
// the server was given. About a minute; loopback only.
//   bench_net_attack [path/to/crewfall-server [cache|joiners|both|peers]]
// `peers` runs the bad peers instead: well-behaved rooms play through garbage datagrams, malformed
// and oversized messages, a flooding peer, a wave of connections from one address and connections
// that never say hello, each attack from an address of its own; their p99 latency is printed beside
// a quiet run, with the server's peak memory in both.
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>
#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "net/client/RoomClient.h"
#include "net/protocol/MessageCodec.h"
#include "net/transport/EnetTransport.h"

namespace {

constexpr int kRooms = 120;       // one attacker (or honest host) per room
constexpr int kJoiners = 30;      // joiners of the first rooms
constexpr size_t kRoomBytes = 256 * 1024;
constexpr size_t kTotalRoomBytes = 16 * 1024 * 1024;
constexpr size_t kPeerQueueBytes = 1024 * 1024;
constexpr size_t kIncomingPerPeer = 4 * 64 * 1024;  // ENet's waiting data per peer (4 packets)
constexpr double kSendHz = 100;   // under the server's 200 messages a second
constexpr double kSeconds = 24;

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int FreeUdpPort() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    int port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

// Reads a "VmHWM:   1234 kB" style field of /proc/PID/status, in bytes.
size_t StatusBytes(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::strlen(field))) * 1024;
    return 0;
}

struct ServerProcess {
    pid_t pid = -1;
    int port = 0;
    // `sharedAddress`: every client comes from 127.0.0.1, so the per-address limits are raised; the
    // bad-peer run spreads its players over addresses of their own and keeps the defaults.
    ServerProcess(const std::string& binary, const std::string& log, bool sharedAddress = true) {
        port = FreeUdpPort();
        int region = FreeUdpPort();
        std::vector<std::string> args = {binary,
                                         "--host", "127.0.0.1",
                                         "--port", std::to_string(port),
                                         "--regions", "bench:" + std::to_string(region),
                                         "--max-room-bytes", std::to_string(kRoomBytes),
                                         "--max-total-room-bytes", std::to_string(kTotalRoomBytes),
                                         "--max-peer-queue-bytes", std::to_string(kPeerQueueBytes),
                                         "--log-level", "warning"};
        if (sharedAddress)
            args.insert(args.end(), {"--max-peers-per-address", "4000", "--max-pending-per-address", "256"});
        pid = fork();
        if (pid == 0) {
            int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(binary.c_str(), argv.data());
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ~ServerProcess() {
        if (pid <= 0) return;
        kill(pid, SIGINT);
        int status = 0;
        waitpid(pid, &status, 0);
    }
};

struct Client {
    std::unique_ptr<net::RoomClient> room;
    std::string roomName;
    bool host = false;
    bool frozen = false;
    bool asked = false;
    double nextSend = 0;
};

struct Outcome {
    size_t peakBytes = 0;
    int roomsMade = 0;
    int joined = 0;
    int hostsLeft = 0;
};

bool gCache = true, gJoiners = true;  // which attacks run (set once by main)

Outcome Run(const std::string& binary, bool attack) {
    ServerProcess server(binary, attack ? "bench_net_attack.attacked.log" : "bench_net_attack.honest.log");
    net::AppSettings settings;
    settings.appVersion = "bench";
    settings.nameServer = {"127.0.0.1", static_cast<uint16_t>(server.port)};
    settings.fixedRegion = "bench";

    std::vector<Client> clients(kRooms + kJoiners);
    for (size_t i = 0; i < clients.size(); ++i) {
        Client& c = clients[i];
        c.host = i < static_cast<size_t>(kRooms);
        c.roomName = "ROOM" + std::to_string(c.host ? i : i - kRooms);
        c.room = std::make_unique<net::RoomClient>(net::OpenEnet(), i + 1);
        settings.nickname = (c.host ? "host" : "joiner") + std::to_string(i);
        c.room->Connect(settings);
    }
    net::ByteArray big(8000, 0xA5), small(100, 0x5A);
    net::RaiseEventOptions cached;
    cached.caching = net::EventCaching::AddToRoomCache;
    net::RaiseEventOptions live;
    live.receivers = net::ReceiverGroup::Others;

    Outcome out;
    double start = WallSeconds();
    for (double now = start; now - start < kSeconds; now = WallSeconds()) {
        double t = now - start;
        for (size_t i = 0; i < clients.size(); ++i) {
            Client& c = clients[i];
            if (c.frozen) continue;  // never serviced again: it reads nothing and acknowledges nothing
            c.room->Service(now);
            if (c.room->State() == net::ClientState::ConnectedToMaster && !c.asked) {
                bool joinerTurn = !c.host && t > 4;
                if (c.host) c.asked = c.room->CreateRoom(c.roomName, {});
                if (joinerTurn) c.asked = c.room->JoinRoom(c.roomName);
            }
            if (!c.room->InRoom()) continue;
            if (!c.host) {
                if (attack && gJoiners) c.frozen = true;
                continue;
            }
            if (now < c.nextSend) continue;
            c.nextSend = now + 1 / kSendHz;
            if (!attack)
                c.room->RaiseEvent(9, net::Value(small), live);
            else if (gCache && (t < 6 || i >= static_cast<size_t>(kJoiners)))
                c.room->RaiseEvent(7, net::Value(big), cached);  // past the room's budget, and again
            else if (!gJoiners)
                c.room->RaiseEvent(9, net::Value(small), live);
            else
                c.room->RaiseEvent(8, net::Value(big), live);  // to its frozen joiner
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (Client& c : clients) {
        if (c.host && c.room->InRoom()) ++out.hostsLeft;
        if (!c.host && (c.frozen || c.room->InRoom())) ++out.joined;
    }
    out.roomsMade = out.hostsLeft;
    out.peakBytes = StatusBytes(server.pid, "VmHWM:");
    return out;
}

// ---------------------------------------------------------------- bad peers

constexpr int kHonestRooms = 20;
constexpr int kHonestPlayers = 5;  // per room, each from an address of its room's own
constexpr double kMoveHz = 10;
constexpr double kMeasureSeconds = 12;

// An ENet host bound to one loopback address, for clients that must not share 127.0.0.1.
std::unique_ptr<net::Transport> HostAt(const std::string& ip, size_t peers = 16) {
    net::EnetOptions o = net::ClientEnetOptions();
    o.maxPeers = peers;
    o.maxPeersPerAddress = peers;
    return net::ListenEnet({ip, 0}, o);
}

std::vector<uint8_t> Framed(const net::ClientMessage& m) {
    std::vector<uint8_t> msg, packet;
    net::EncodeMessage(msg, m);
    net::AppendFrame(packet, msg);
    return packet;
}

// The attackers, each on an address of its own, all on one thread. `target` is the game server the
// honest rooms play on.
class Attackers : net::TransportHandler {
public:
    explicit Attackers(net::Address target) : target_(std::move(target)) {
        garbage_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.21", &from.sin_addr);
        bind(garbage_, reinterpret_cast<sockaddr*>(&from), sizeof from);
        to_.sin_family = AF_INET;
        to_.sin_port = htons(target_.port);
        inet_pton(AF_INET, "127.0.0.1", &to_.sin_addr);
        malformed_ = HostAt("127.0.0.22");
        flooder_ = HostAt("127.0.0.23");
        many_ = HostAt("127.0.0.24", 2000);
        silent_ = HostAt("127.0.0.25", 1000);
        thread_ = std::thread([this] { Loop(); });
    }
    ~Attackers() {
        running_ = false;
        thread_.join();
        close(garbage_);
    }
    uint64_t garbageSent = 0, malformedSent = 0, floodSent = 0, manyTried = 0, silentTried = 0;
    int manyConnected = 0;

private:
    void Loop() {
        std::mt19937 rng(7);
        std::vector<uint8_t> junk(1400);
        std::vector<uint8_t> flood;
        for (int i = 0; i < 300; ++i) {
            auto ping = Framed(net::PingMsg{0});
            flood.insert(flood.end(), ping.begin(), ping.end());
        }
        double nextWave = 0;
        while (running_) {
            double now = WallSeconds();
            // Garbage datagrams: random bytes and lengths, 20 a millisecond.
            for (int i = 0; i < 20; ++i) {
                size_t n = 1 + rng() % junk.size();
                for (size_t b = 0; b < n; ++b)
                    junk[b] = static_cast<uint8_t>(rng());
                sendto(garbage_, junk.data(), n, 0, reinterpret_cast<sockaddr*>(&to_), sizeof to_);
                ++garbageSent;
            }
            // Malformed and oversized messages: one connection at a time, dropped and made again.
            if (!malformedPeer_) malformedPeer_ = malformed_->Connect(target_).value_or(0);
            // A flooder: a hello and then pings far past any rate, again whenever it gets in.
            if (!floodPeer_) floodPeer_ = flooder_->Connect(target_).value_or(0);
            if (floodPeer_ && floodUp_) {
                flooder_->Send(floodPeer_, net::Channel::Reliable, flood);
                floodSent += 300;
            }
            // Waves of connections from one address (each says hello), and ones that never do.
            if (now >= nextWave) {
                nextWave = now + 0.5;
                for (int i = 0; i < 100; ++i, ++manyTried)
                    many_->Connect(target_);
                for (int i = 0; i < 50; ++i, ++silentTried)
                    silent_->Connect(target_);
            }
            phase_ = &malformed_;
            malformed_->Service(now, *this);
            phase_ = &flooder_;
            flooder_->Service(now, *this);
            phase_ = &many_;
            many_->Service(now, *this);
            phase_ = &silent_;
            silent_->Service(now, *this);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void OnConnected(net::PeerId peer) override {
        if (phase_ == &malformed_) {
            // Alternately a frame that claims more bytes than it holds, and a frame past the
            // message limit.
            std::vector<uint8_t> bad = Framed(net::HelloMsg{net::kProtocolVersion, "bench", "bench", "bad", ""});
            if (++malformedRound_ % 2) {
                auto create = Framed(net::CreateRoomMsg{"X", {}});
                create.resize(create.size() - 3);
                bad.insert(bad.end(), create.begin(), create.end());
            } else {
                std::vector<uint8_t> big(20000, 0xEE);
                net::AppendFrame(bad, big);
            }
            malformed_->Send(peer, net::Channel::Reliable, bad);
            ++malformedSent;
        } else if (phase_ == &flooder_) {
            flooder_->Send(peer, net::Channel::Reliable,
                           Framed(net::HelloMsg{net::kProtocolVersion, "bench", "bench", "flood", ""}));
            floodUp_ = true;
        } else if (phase_ == &many_) {
            ++manyConnected;
            many_->Send(peer, net::Channel::Reliable,
                        Framed(net::HelloMsg{net::kProtocolVersion, "bench", "bench", "many", ""}));
        }
        // The silent ones say nothing at all.
    }
    void OnDisconnected(net::PeerId peer) override {
        if (phase_ == &malformed_ && peer == malformedPeer_) malformedPeer_ = 0;
        if (phase_ == &flooder_ && peer == floodPeer_) {
            floodPeer_ = 0;
            floodUp_ = false;
        }
        if (phase_ == &many_) --manyConnected;
    }
    void OnReceive(net::PeerId, net::Channel, std::span<const uint8_t>) override {}

    net::Address target_;
    int garbage_ = -1;
    sockaddr_in to_{};
    std::unique_ptr<net::Transport> malformed_, flooder_, many_, silent_;
    std::unique_ptr<net::Transport>* phase_ = nullptr;
    net::PeerId malformedPeer_ = 0, floodPeer_ = 0;
    bool floodUp_ = false;
    int malformedRound_ = 0;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

struct PeerRunOutcome {
    double p50 = 0, p99 = 0;
    size_t samples = 0;
    size_t peakBytes = 0, endBytes = 0;
    int playersLeft = 0;
};

PeerRunOutcome RunPeers(const std::string& binary, bool attack) {
    ServerProcess server(binary, attack ? "bench_net_attack.peers.log" : "bench_net_attack.quiet.log", false);
    net::AppSettings settings;
    settings.appVersion = "bench";
    settings.nameServer = {"127.0.0.1", static_cast<uint16_t>(server.port)};
    settings.fixedRegion = "bench";
    struct Player {
        std::unique_ptr<net::RoomClient> client;
        std::string room;
        bool asked = false;
        double nextMove = 0;
    };
    std::vector<Player> players(kHonestRooms * kHonestPlayers);
    std::vector<float> samples;
    bool measuring = false;
    for (size_t i = 0; i < players.size(); ++i) {
        Player& p = players[i];
        int room = static_cast<int>(i) / kHonestPlayers;
        p.room = "HONEST" + std::to_string(room);
        p.client = std::make_unique<net::RoomClient>(HostAt("127.0.1." + std::to_string(room + 1)), i + 1);
        p.client->Callbacks().onEvent = [&](const net::ReceivedEvent& e) {
            const double* sent = e.payload.TryGet<double>();
            if (measuring && sent) samples.push_back(static_cast<float>((WallSeconds() - *sent) * 1000));
        };
        settings.nickname = "honest" + std::to_string(i);
        p.client->Connect(settings);
    }
    std::unique_ptr<Attackers> attackers;
    net::RaiseEventOptions move;
    move.reliable = false;
    double start = WallSeconds(), measureFrom = 0;
    PeerRunOutcome out;
    for (double now = start; now - start < 40; now = WallSeconds()) {
        int inRoom = 0;
        for (size_t i = 0; i < players.size(); ++i) {
            Player& p = players[i];
            p.client->Service(now);
            bool first = i % kHonestPlayers == 0;
            if (p.client->State() == net::ClientState::ConnectedToMaster && !p.asked &&
                (first || players[i - i % kHonestPlayers].client->InRoom()))
                p.asked = first ? p.client->CreateRoom(p.room, {}) : p.client->JoinRoom(p.room);
            if (!p.client->InRoom()) continue;
            ++inRoom;
            if (measureFrom > 0 && now >= p.nextMove) {
                p.nextMove = now + 1 / kMoveHz;
                p.client->RaiseEvent(9, net::Value(now), move);
                p.client->Flush();
            }
        }
        if (measureFrom == 0 && inRoom == static_cast<int>(players.size())) {
            measureFrom = now + 1;  // a second of play before measuring, the attack already on
            if (attack) attackers = std::make_unique<Attackers>(net::Address::Parse(players[0].client->ServerAddress()).value());
        }
        if (measureFrom > 0) measuring = now >= measureFrom;
        if (measureFrom > 0 && now >= measureFrom + kMeasureSeconds) {
            for (Player& p : players)
                out.playersLeft += p.client->InRoom() ? 1 : 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    out.peakBytes = StatusBytes(server.pid, "VmHWM:");
    out.endBytes = StatusBytes(server.pid, "VmRSS:");
    if (attackers)
        std::printf("attack: %llu garbage datagrams, %llu malformed or oversized messages, %llu flood messages, "
                    "%llu connections from one address (%d still open), %llu that never said hello\n",
                    (unsigned long long)attackers->garbageSent, (unsigned long long)attackers->malformedSent,
                    (unsigned long long)attackers->floodSent, (unsigned long long)attackers->manyTried,
                    attackers->manyConnected, (unsigned long long)attackers->silentTried);
    std::sort(samples.begin(), samples.end());
    out.samples = samples.size();
    if (!samples.empty()) {
        out.p50 = samples[samples.size() / 2];
        out.p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    }
    return out;
}

int RunBadPeers(const std::string& binary) {
    PeerRunOutcome quiet = RunPeers(binary, false);
    PeerRunOutcome attacked = RunPeers(binary, true);
    double mb = 1024.0 * 1024.0;
    for (auto [name, o] : {std::pair{"quiet", quiet}, std::pair{"attacked", attacked}})
        std::printf("%-9s %d of %d players in their rooms at the end, %zu movement messages, p50 %.2f ms, p99 %.2f "
                    "ms, server peak %.1f MB, at the end %.1f MB\n",
                    name, o.playersLeft, kHonestRooms * kHonestPlayers, o.samples, o.p50, o.p99, o.peakBytes / mb,
                    o.endBytes / mb);
    std::printf("RESULT quiet_p99 %.2f ms\n", quiet.p99);
    std::printf("RESULT attacked_p99 %.2f ms\n", attacked.p99);
    std::printf("RESULT quiet_peak_rss %.1f MB\n", quiet.peakBytes / mb);
    std::printf("RESULT attacked_peak_rss %.1f MB\n", attacked.peakBytes / mb);
    std::printf("RESULT honest_players_kept %d players\n", attacked.playersLeft);
    return attacked.playersLeft == kHonestRooms * kHonestPlayers ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
    std::string binary = argc > 1 ? argv[1] : CREWFALL_SERVER_BINARY;
    std::string which = argc > 2 ? argv[2] : "both";
    if (which == "peers") return RunBadPeers(binary);
    gCache = which != "joiners";
    gJoiners = which != "cache";
    Outcome honest = Run(binary, false);
    Outcome attacked = Run(binary, true);
    double mb = 1024.0 * 1024.0;
    // What the server was told it may hold beyond its honest working set: every room together,
    // each frozen joiner's queue, and what ENet may buffer of each attacker's incoming traffic
    // before the server reads it (the attackers send some 100 MB a second between them).
    double rooms = kTotalRoomBytes, queues = kJoiners * static_cast<double>(kPeerQueueBytes);
    double incoming = (kRooms + kJoiners) * static_cast<double>(kIncomingPerPeer);
    double budget = honest.peakBytes + rooms + queues + incoming;
    std::printf("honest: %d rooms, %d joiners; attacked: %d rooms, %d joiners frozen\n", honest.roomsMade,
                honest.joined, attacked.roomsMade, attacked.joined);
    std::printf("RESULT honest_peak_rss %.1f MB\n", honest.peakBytes / mb);
    std::printf("RESULT attacked_peak_rss %.1f MB\n", attacked.peakBytes / mb);
    std::printf("RESULT budget_rooms %.1f MB\n", rooms / mb);
    std::printf("RESULT budget_peer_queues %.1f MB\n", queues / mb);
    std::printf("RESULT budget_incoming %.1f MB\n", incoming / mb);
    std::printf("RESULT attack_budget %.1f MB\n", budget / mb);
    std::printf("RESULT attacked_within_budget %d bool\n", attacked.peakBytes <= budget ? 1 : 0);
    return attacked.peakBytes <= budget ? 0 : 1;
}
