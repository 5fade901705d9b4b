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
//   bench_net_attack [path/to/crewfall-server [cache|joiners|both]]
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>
#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/client/RoomClient.h"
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
    ServerProcess(const std::string& binary, const std::string& log) {
        port = FreeUdpPort();
        int region = FreeUdpPort();
        std::vector<std::string> args = {binary,
                                         "--host", "127.0.0.1",
                                         "--port", std::to_string(port),
                                         "--regions", "bench:" + std::to_string(region),
                                         "--max-room-bytes", std::to_string(kRoomBytes),
                                         "--max-total-room-bytes", std::to_string(kTotalRoomBytes),
                                         "--max-peer-queue-bytes", std::to_string(kPeerQueueBytes),
                                         // every bench client comes from 127.0.0.1
                                         "--max-peers-per-address", "4000",
                                         "--max-pending-per-address", "256",
                                         "--log-level", "warning"};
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

}  // namespace

int main(int argc, char** argv) {
    std::string binary = argc > 1 ? argv[1] : CREWFALL_SERVER_BINARY;
    std::string which = argc > 2 ? argv[2] : "both";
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
