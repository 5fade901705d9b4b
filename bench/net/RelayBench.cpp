// Relay benchmark of the room server on loopback, side by side with a bare ENet relay. Every
// player's send phase is drawn from a seed: room-aligned (the game's sends on its room's ticks) or
// random (each player its own); the old bench's lockstep phases are printed beside them.
//  1. the game's movement traffic (each player sends a ~60-byte unreliable event to each other
//     player five times a second) in 1, 100 and 1,000 rooms of 10: throughput and latency p50/p99;
//  2. the capacity of one relay thread (messages per CPU second, random phases) and their ratio;
//  3. throughput as game-server threads are added;
//  4. players one relay thread holds at the game's traffic (rooms of 10 at 9 Hz, the relay's p99
//     under 5 ms), beside the bare ENet relay and a raw UDP relay, for both phases; at 1,000
//     players the messages per datagram, the tick hold's latency and the lockstep figures; what
//     the kernel charges per datagram;
//  5. memory per room and per player.
// Ends with RESULT lines. Runs about four minutes; loopback only.
#include <pthread.h>
#include <spdlog/sinks/null_sink.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "BareRelay.h"
#include "BenchClients.h"
#include "Footprint.h"
#include "RawRelay.h"
#include "net/server/NodeMetrics.h"
#include "net/server/Server.h"

namespace bench {
namespace {

double ThreadCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

struct Scenario {
    Mode mode;
    int rooms;
    int serverThreads;
    int clientThreads;
    double tickHz;
    double seconds;
    PhasePlan phases{};
    // How long the room server holds a room's movement copies for the rest of the tick.
    double holdSeconds = net::ServerConfig{}.relayHoldSeconds;
};

struct Outcome {
    double delivered = 0;     // messages per wall second
    double utilization = 0;   // relay threads' CPU time over wall time, per thread
    double perCpuSecond = 0;  // messages per second of relay-thread CPU
    double p50 = 0, p99 = 0;
    double deliveredShare = 0;  // of the movement messages sent while measuring
    double serverOver1ms = 0, serverOver5ms = 0;  // share of messages that waited that long in the server
    double perDatagram = 0;  // movement messages delivered per datagram the relay sent
    // The relay's own p99: from a message's arrival in the room server to ENet taking its copies
    // (the hold for the room's tick included), while measuring; 0 for the other relays, which
    // forward at once.
    double relayP99 = 0;
    bool ok = false;
};

// Runs relay threads (room shards or bare relays) with per-thread CPU accounting.
class RelayThreads {
public:
    explicit RelayThreads(const Scenario& s) : s_(s) {
        if (s.mode == Mode::Room) {
            net::ServerConfig config;
            config.host = "127.0.0.1";
            config.nameServerPort = 0;
            config.regions = {{"bench", 0}};
            config.shardsPerRegion = s.serverThreads;
            config.maxRooms = 100000;
            config.maxPlayersPerRoom = 10;
            config.maxPeersPerAddress = 100000;
            // Every bench player comes from 127.0.0.1: the admission limits per address (half-open
            // handshakes, connections waiting for their hello) would cut the join wave short.
            config.maxPendingPerAddress = 4095;
            config.maxPending = 4095;
            config.maxMessagesPerSecond = 1e7;  // the load generator is not a flood
            config.relayHoldSeconds = s.holdSeconds;
            // CREWFALL_BENCH_PEERS_PER_SOCKET=0 serves each port from one ENet host, for comparison.
            if (const char* per = getenv("CREWFALL_BENCH_PEERS_PER_SOCKET")) config.peersPerSocket = std::atoi(per);
            // CREWFALL_BENCH_LOG=1 shows the room server's log on stderr.
            auto log = getenv("CREWFALL_BENCH_LOG")
                           ? net::MakeServerLogger("bench")
                           : std::make_shared<spdlog::logger>("bench", std::make_shared<spdlog::sinks::null_sink_mt>());
            server_ = std::make_unique<net::Server>(config, net::EnetListener(config), log);
            if (!server_->Start()) throw std::runtime_error("server did not start");
            for (int i = 0; i < s.serverThreads; ++i)
                addresses_.push_back(server_->ShardAddress(i));
        } else {
            net::EnetOptions options;
            options.maxPeersPerAddress = 100000;
            options.socketReceiveBytes = options.socketSendBytes = net::ServerConfig{}.socketBufferBytes;
            options.peersPerSocket = net::ServerConfig{}.peersPerSocket;  // the room server's transport
            for (int i = 0; i < s.serverThreads; ++i) {
                relays_.push_back(std::make_unique<BareRelay>(net::ListenEnet({"127.0.0.1", 0}, options)));
                addresses_.push_back(relays_.back()->LocalAddress());
            }
        }
        cpuAtMark_.assign(s.serverThreads, 0);
        cpuNow_ = std::vector<std::atomic<double>>(s.serverThreads);
        for (int i = 0; i < s.serverThreads; ++i)
            threads_.emplace_back([this, i] {
                pthread_setname_np(pthread_self(), "relay");  // tells profiles apart from the drivers
                while (running_.load(std::memory_order_relaxed)) {
                    double now = WallSeconds();
                    if (server_)
                        server_->StepShard(i, now, 1);
                    else
                        relays_[i]->Step(now, 1);
                    cpuNow_[i].store(ThreadCpuSeconds(), std::memory_order_relaxed);
                }
            });
    }
    ~RelayThreads() {
        running_ = false;
        for (auto& t : threads_)
            t.join();
    }
    const std::vector<net::Address>& Addresses() const { return addresses_; }
    // The room server's game servers move newcomers to a further socket as they fill.
    std::function<net::Address(size_t)> Resolver() const {
        if (!server_) return {};
        return [server = server_.get()](size_t i) { return server->ShardAddress(i); };
    }
    void Mark() {
        for (size_t i = 0; i < cpuNow_.size(); ++i)
            cpuAtMark_[i] = cpuNow_[i].load();
    }
    // Of the messages game server 0 relayed so far, the share that waited in it longer than
    // `seconds` from arrival to ENet taking the copies (its relay histogram): the server's own
    // part of the latency, apart from the kernel's and the drivers'.
    double ServerShareOver(double seconds) const {
        if (!server_) return 0;
        std::string text = server_->MetricsText();
        double total = 0, within = 0;
        char bound[32];
        std::snprintf(bound, sizeof bound, "le=\"%g\"}", seconds);
        size_t at = 0;
        const std::string prefix = "crewfall_relay_latency_seconds_bucket{node=\"game\"";
        while ((at = text.find(prefix, at)) != std::string::npos) {
            size_t end = text.find('\n', at);
            std::string line = text.substr(at, end - at);
            double n = std::atof(line.substr(line.rfind(' ') + 1).c_str());
            if (line.find("le=\"+Inf\"}") != std::string::npos) total += n;
            if (line.find(bound) != std::string::npos) within += n;
            at = end;
        }
        return total > 0 ? 1 - within / total : 0;
    }
    // Datagrams the relay threads sent so far.
    uint64_t Datagrams() const {
        uint64_t total = 0;
        for (const auto& relay : relays_)
            total += relay->Datagrams();
        if (!server_) return total;
        std::string text = server_->MetricsText();
        const std::string prefix = "crewfall_datagrams_out_total{node=\"game\"";
        for (size_t at = 0; (at = text.find(prefix, at)) != std::string::npos;) {
            size_t end = text.find('\n', at);
            total += std::strtoull(text.c_str() + text.rfind(' ', end) + 1, nullptr, 10);
            at = end;
        }
        return total;
    }
    // The room server's relay histogram (game servers summed): messages by bucket, the last one
    // everything above the largest bound.
    std::vector<double> RelayBuckets() const {
        std::vector<double> counts(net::LatencyHistogram::kBoundsMs.size() + 1, 0.0);
        if (!server_) return counts;
        std::string text = server_->MetricsText();
        const std::string prefix = "crewfall_relay_latency_seconds_bucket{node=\"game\"";
        for (size_t at = 0; (at = text.find(prefix, at)) != std::string::npos;) {
            size_t end = text.find('\n', at);
            std::string line = text.substr(at, end - at);
            double n = std::atof(line.substr(line.rfind(' ') + 1).c_str());
            size_t le = line.find("le=\"");
            std::string bound = line.substr(le + 4, line.find('"', le + 4) - le - 4);
            size_t i = 0;
            if (bound == "+Inf")
                i = counts.size() - 1;
            else
                while (i + 1 < counts.size() && std::abs(net::LatencyHistogram::kBoundsMs[i] / 1000 - std::atof(bound.c_str())) > 1e-9)
                    ++i;
            counts[i] += n;  // cumulative, as the text has them
            at = end;
        }
        return counts;
    }
    double CpuSinceMark() const {
        double total = 0;
        for (size_t i = 0; i < cpuNow_.size(); ++i)
            total += cpuNow_[i].load() - cpuAtMark_[i];
        return total;
    }

private:
    Scenario s_;
    std::unique_ptr<net::Server> server_;
    std::vector<std::unique_ptr<BareRelay>> relays_;
    std::vector<net::Address> addresses_;
    std::vector<std::thread> threads_;
    std::vector<std::atomic<double>> cpuNow_;
    std::vector<double> cpuAtMark_;
    std::atomic<bool> running_{true};
};

void Pause(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Stops the drivers and sums up what they measured since `before`: latency percentiles over every
// sample, messages delivered a second and per CPU second of the relay threads, load, delivered share.
template <class Drivers>
void SumUp(Outcome& o, Drivers& drivers, uint64_t before, double elapsed, double cpu, int relayThreads,
           uint64_t datagrams) {
    uint64_t after = 0, sent = 0;
    for (auto& d : drivers) {
        after += d->Delivered();
        sent += d->Sent();
    }
    for (auto& d : drivers)
        d->Stop();
    std::vector<float> all;
    for (auto& d : drivers)
        all.insert(all.end(), d->Samples().begin(), d->Samples().end());
    if (all.empty()) return;
    std::sort(all.begin(), all.end());
    o.p50 = all[all.size() / 2];
    o.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    o.delivered = (after - before) / elapsed;
    o.perCpuSecond = cpu > 0 ? (after - before) / cpu : 0;
    o.utilization = cpu / elapsed / relayThreads;
    o.deliveredShare = sent > 0 ? static_cast<double>(after - before) / sent : 0;
    o.perDatagram = datagrams > 0 ? static_cast<double>(after - before) / datagrams : 0;
    o.ok = true;
}

Outcome Run(const Scenario& s) {
    Outcome o;
    RelayThreads relays(s);
    std::vector<std::unique_ptr<ClientDriver>> drivers;
    // At most 250 rooms (2,500 players, one ENet host) per driver thread.
    int drivers_wanted = std::max(s.clientThreads, (s.rooms + 249) / 250);
    int perThread = (s.rooms + drivers_wanted - 1) / drivers_wanted;
    for (int first = 0; first < s.rooms; first += perThread)
        drivers.push_back(std::make_unique<ClientDriver>(s.mode, relays.Addresses(), first,
                                                         std::min(perThread, s.rooms - first), 10));
    for (auto& d : drivers) {
        d->SetResolver(relays.Resolver());
        d->Start();
    }
    double deadline = WallSeconds() + 60;
    auto allJoined = [&] {
        return std::all_of(drivers.begin(), drivers.end(), [](auto& d) { return d->AllJoined(); });
    };
    while (!allJoined() && WallSeconds() < deadline)
        Pause(0.01);
    if (!allJoined()) {
        int joined = 0;
        for (auto& d : drivers)
            joined += d->Joined();
        std::fprintf(stderr, "only %d of %d players joined\n", joined, s.rooms * 10);
        for (auto& d : drivers) {
            d->Stop();
            std::fprintf(stderr, "  not joined: %s\n", d->Stuck().c_str());
        }
        return o;
    }
    for (auto& d : drivers) {
        d->SetTickHz(s.tickHz);
        d->SetPhases(s.phases);
        d->StartSending();
    }
    Pause(0.5);  // warm up
    uint64_t before = 0;
    for (auto& d : drivers) {
        before += d->Delivered();
        d->SetMeasuring(true);
    }
    relays.Mark();
    uint64_t datagrams0 = relays.Datagrams();
    std::vector<double> buckets0 = relays.RelayBuckets();
    double t0 = WallSeconds();
    Pause(s.seconds);
    for (auto& d : drivers)
        d->SetMeasuring(false);
    double elapsed = WallSeconds() - t0;
    double cpu = relays.CpuSinceMark();
    uint64_t datagrams = relays.Datagrams() - datagrams0;
    o.serverOver1ms = relays.ServerShareOver(0.001);
    o.serverOver5ms = relays.ServerShareOver(0.005);
    // The p99 of the window's messages, read off the cumulative buckets (linear within one).
    std::vector<double> buckets = relays.RelayBuckets();
    double total = buckets.back() - buckets0.back();
    for (size_t i = 0; total > 0 && i + 1 < buckets.size(); ++i) {
        double within = buckets[i] - buckets0[i];
        if (within < 0.99 * total) continue;
        double below = i == 0 ? 0 : buckets[i - 1] - buckets0[i - 1];
        double lo = i == 0 ? 0 : net::LatencyHistogram::kBoundsMs[i - 1], hi = net::LatencyHistogram::kBoundsMs[i];
        o.relayP99 = lo + (hi - lo) * (within > below ? (0.99 * total - below) / (within - below) : 1);
        break;
    }
    if (total > 0 && o.relayP99 == 0) o.relayP99 = 1e9;  // past the largest bound
    SumUp(o, drivers, before, elapsed, cpu, s.serverThreads, datagrams);
    return o;
}

// Driver threads for a load: one per `CREWFALL_BENCH_DRIVER_PLAYERS` players (500 by default, about
// what one keeps up with), at least two.
int DriversFor(int players) {
    const char* per = getenv("CREWFALL_BENCH_DRIVER_PLAYERS");
    int each = per ? std::max(10, std::atoi(per)) : 500;
    return std::max(2, players / each);
}

// The players sweep's traffic through the raw UDP relay: the same rooms, rate and measures, on
// its own drivers (the ENet ones cannot speak plain UDP).
Outcome RunRaw(int players, double seconds, const PhasePlan& phases) {
    Outcome o;
    RawRelay relay;
    std::atomic<bool> running{true};
    std::atomic<double> cpuNow{0};
    std::thread thread([&] {
        pthread_setname_np(pthread_self(), "relay");
        while (running.load(std::memory_order_relaxed)) {
            relay.Step(1);
            cpuNow.store(ThreadCpuSeconds(), std::memory_order_relaxed);
        }
    });
    std::vector<std::unique_ptr<RawDriver>> drivers;
    int driverCount = DriversFor(players);
    int perDriver = ((players / 10 + driverCount - 1) / driverCount) * 10;  // whole rooms per driver
    for (int first = 0; first < players; first += perDriver)
        drivers.push_back(std::make_unique<RawDriver>(relay.Port(), first, std::min(perDriver, players - first)));
    for (auto& d : drivers)
        d->Start(9, phases);
    auto allRegistered = [&] {
        return std::all_of(drivers.begin(), drivers.end(), [](auto& d) { return d->AllRegistered(); });
    };
    for (double deadline = WallSeconds() + 30; !allRegistered() && WallSeconds() < deadline;)
        Pause(0.01);
    if (allRegistered()) {
        for (auto& d : drivers)
            d->StartSending();
        Pause(0.5);  // warm up
        uint64_t before = 0;
        for (auto& d : drivers) {
            before += d->Delivered();
            d->SetMeasuring(true);
        }
        double cpu0 = cpuNow.load(), t0 = WallSeconds();
        uint64_t datagrams0 = relay.Datagrams();
        Pause(seconds);
        for (auto& d : drivers)
            d->SetMeasuring(false);
        double elapsed = WallSeconds() - t0, cpu = cpuNow.load() - cpu0;
        SumUp(o, drivers, before, elapsed, cpu, 1, relay.Datagrams() - datagrams0);
    } else {
        std::fprintf(stderr, "raw relay: not every player registered\n");
    }
    for (auto& d : drivers)
        d->Stop();
    running = false;
    thread.join();
    return o;
}

const char* Name(Mode m) {
    return m == Mode::Room ? "room server" : "bare relay";
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    using namespace bench;
    // Sections to run: latency, capacity, scaling, memory (default: all).
    std::string only = argc > 1 ? argv[1] : "all";
    int shards1000 = argc > 2 ? std::atoi(argv[2]) : 8;
    int drivers1000 = argc > 3 ? std::atoi(argv[3]) : 4;
    auto want = [&](const char* section) { return only == "all" || only == section; };
    double p99At1000 = 0;
    double throughputAt1000 = 0, bareAt1000 = 0;
    double ratio = 0, single = 0, atFour = 0, singleCpu = 0, efficiencyAtFour = 0;
    Outcome room, bare;
    Footprint f;
    if (want("latency")) {
        std::printf("== game traffic: 10 players per room, 5 movement ticks a second ==\n");
        std::printf("%6s %-12s %8s %12s %8s %8s\n", "rooms", "server", "threads", "msgs/s", "p50 ms",
                    "p99 ms");
        for (int rooms : {1, 100, 1000}) {
            // 10,000 peers need three ENet hosts at least; more, smaller hosts each walk fewer peers.
            int threads = rooms >= 1000 ? shards1000 : 1;
            for (Mode mode : {Mode::Room, Mode::Bare}) {
                // The game's traffic: each room's players send on the room's ticks.
                Outcome o = Run({mode, rooms, threads, rooms >= 1000 ? drivers1000 : 2, 5, 3,
                                 PhasePlan{Phases::RoomAligned, 1, 0.001}});
                std::printf("%6d %-12s %8d %12.0f %8.2f %8.2f\n", rooms, Name(mode), threads, o.delivered,
                            o.p50, o.p99);
                if (rooms == 1000 && mode == Mode::Room) {
                    p99At1000 = o.p99;
                    throughputAt1000 = o.delivered;
                }
                if (rooms == 1000 && mode == Mode::Bare) bareAt1000 = o.delivered;
            }
        }
    }
    if (only == "capacity-room" || only == "capacity-bare") {  // for profiling one relay alone
        Mode mode = only == "capacity-room" ? Mode::Room : Mode::Bare;
        Outcome o = Run({mode, 100, 1, 4, 60, 5});
        std::printf("%s %.0f msgs per CPU second, %.0f msgs/s, %.0f%% busy\n", Name(mode), o.perCpuSecond,
                    o.delivered, 100 * o.utilization);
    }
    if (want("capacity")) {
        std::printf("\n== capacity of one relay thread: 100 rooms ticking 60 times a second ==\n");
        // Five pairs, run back to back so both see the same machine; the ratio is the median of the
        // pairs' ratios (other work on a shared machine skews single runs).
        std::vector<double> ratios;
        for (int i = 0; i < 5; ++i) {
            Outcome r = Run({Mode::Room, 100, 1, 4, 60, 2});
            Outcome b = Run({Mode::Bare, 100, 1, 4, 60, 2});
            std::printf("  run %d: room server %8.0f, bare relay %8.0f msgs per CPU second (relay threads %3.0f%% and "
                        "%3.0f%% busy)\n",
                        i + 1, r.perCpuSecond, b.perCpuSecond, 100 * r.utilization, 100 * b.utilization);
            if (r.perCpuSecond > room.perCpuSecond) room = r;
            if (b.perCpuSecond > bare.perCpuSecond) bare = b;
            if (b.perCpuSecond > 0) ratios.push_back(r.perCpuSecond / b.perCpuSecond);
        }
        std::sort(ratios.begin(), ratios.end());
        if (!ratios.empty()) ratio = ratios[ratios.size() / 2];
        for (auto [name, o] : {std::pair{"room server", room}, std::pair{"bare relay", bare}})
            std::printf("%-12s %12.0f msgs/s delivered %12.0f msgs per CPU second  p99 %.2f ms\n", name,
                        o.delivered, o.perCpuSecond, o.p99);
        std::printf("best runs: room server / bare relay = %.2f; median of the pairs = %.2f\n",
                    bare.perCpuSecond > 0 ? room.perCpuSecond / bare.perCpuSecond : 0, ratio);
    }
    if (want("scaling")) {
        std::printf(
            "\n== room server throughput as game-server threads are added (100 rooms each, saturating) ==\n");
        for (int threads : {1, 2, 4}) {
            Outcome o = Run({Mode::Room, 100 * threads, threads, 2 * threads, 150, 3});
            if (threads == 1) {
                single = o.delivered;
                singleCpu = o.perCpuSecond;
            }
            if (threads == 4) {
                atFour = o.delivered;
                efficiencyAtFour = singleCpu > 0 ? o.perCpuSecond / singleCpu : 0;
            }
            // Wall throughput only shows the server's scaling while its threads are busy; when they are
            // not, the load generators (on the same machine) are the limit. Messages per CPU second
            // per relay thread show what adding threads costs the server itself (contention).
            std::printf(
                "%d thread(s): %10.0f msgs/s (%.2f of linear), relay threads %3.0f%% busy, %8.0f msgs per "
                "CPU "
                "second per thread (%.2f of one thread's), p99 %.2f ms\n",
                threads, o.delivered, single > 0 ? o.delivered / (single * threads) : 0, 100 * o.utilization,
                o.perCpuSecond, singleCpu > 0 ? o.perCpuSecond / singleCpu : 0, o.p99);
        }
    }
    // The players sweep: for each traffic, the largest N whose p99 stays under 5 ms while at
    // least 98% of the messages arrive is what one thread holds (a relay past its capacity loses
    // messages in full socket buffers, and the ones that do arrive may still be quick).
    struct Sweep {
        int players = 0;
        double usPerMessage = 0;  // the relay thread's CPU per relayed message, at its last point
        int endToEnd = 0;         // the largest of those points whose end-to-end p99 was under 5 ms too
    };
    const PhasePlan aligned{Phases::RoomAligned, 1, 0.001}, random{Phases::Random, 1, 0},
        lockstep{Phases::Lockstep, 1, 0};
    const char* kRaw = "raw UDP";
    auto point = [&](const char* relay, int players, const PhasePlan& phases, double holdSeconds, double seconds) {
        if (relay == kRaw) return RunRaw(players, seconds, phases);
        Mode mode = std::string(relay) == Name(Mode::Room) ? Mode::Room : Mode::Bare;
        Scenario sc{mode, players / 10, 1, DriversFor(players), 9, seconds, phases, holdSeconds};
        return Run(sc);
    };
    auto row = [&](int players, const char* relay, const char* traffic, const Outcome& o) {
        std::printf("%8d %-12s %-13s %12.0f %8.1f%% %8.2f %8.2f %8.2f %5.0f%% %9.2f\n", players, relay, traffic,
                    o.delivered, 100 * o.deliveredShare, o.p50, o.p99, o.relayP99, 100 * o.utilization,
                    o.perDatagram);
    };
    auto header = [] {
        std::printf("%8s %-12s %-13s %12s %9s %8s %8s %8s %6s %9s\n", "players", "server", "sends", "msgs/s",
                    "delivered", "p50 ms", "p99 ms", "relay99", "busy", "msgs/dgram");
    };
    // What one relay thread holds: its own p99 under 5 ms (the room server's from arrival to ENet
    // taking the copies, hold included; the others forward at once), at least 98% of the messages
    // delivered, and the thread not saturated (past that, messages wait in the socket where no
    // relay sees them, and the tail grows without bound).
    auto holds = [](const Outcome& o) {
        return o.ok && o.relayP99 < 5 && o.deliveredShare >= 0.98 && o.utilization < 0.95;
    };
    std::map<std::string, Sweep> sweeps;  // by relay and traffic
    KernelCost kernel;
    const double holdSeconds = net::ServerConfig{}.relayHoldSeconds;
    if (want("players")) {
        // The game's traffic: rooms of 10, each player's movement to each other player 9 times a
        // second, one relay thread, beside the bare ENet relay and a raw UDP relay. The room
        // server's thread opens a further ENet host past 4,095 peers; the bare relay has one host.
        std::printf("\n== players per relay thread: rooms of 10 at 9 Hz, one thread, the relay's p99 under 5 ms, "
                    "98%% delivered, under 95%% busy ==\n");
        std::printf("p99 ms: from the player's send to its receipt, through the drivers and the kernel as well "
                    "(the shared machine's scheduling shows here); relay99: the room server's own\n");
        std::printf("room-aligned: each room's players send on the room's ticks (a phase drawn per room) "
                    "within %.1f ms of each other; random: each player at a phase of its own\n",
                    aligned.spreadSeconds * 1000);
        header();
        for (const PhasePlan* phases : {&aligned, &random})
            for (const char* relay : {Name(Mode::Room), Name(Mode::Bare), kRaw}) {
                Sweep& sweep = sweeps[std::string(relay) + "/" + PhasesName(phases->phases)];
                for (int players : {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 10000, 12000}) {
                    if (relay == Name(Mode::Bare) && players > 4000) break;  // one ENet host
                    Outcome o = point(relay, players, *phases, holdSeconds, 2);
                    row(players, relay, PhasesName(phases->phases), o);
                    if (o.ok && o.perCpuSecond > 0) sweep.usPerMessage = 1e6 / o.perCpuSecond;
                    if (!holds(o)) break;
                    sweep.players = players;
                    if (o.p99 < 5) sweep.endToEnd = players;
                }
                // What the thread's CPU per message allows at the game's 81 relayed messages per
                // player a second, 90% busy: the figure a quieter machine's latency would reach.
                if (sweep.usPerMessage > 0)
                    std::printf("%8s %-12s %-13s CPU %.2f us per message: %.0f players at 90%% busy\n", "", relay,
                                PhasesName(phases->phases), sweep.usPerMessage, 0.9e6 / (sweep.usPerMessage * 81));
            }
    }
    // At 1,000 players: how the relays pack each traffic, what the room server's hold adds to the
    // latency, and the old bench's lockstep sends beside the others.
    double perDatagram1000 = 0, bareDatagram1000 = 0, holdP50 = 0, holdP99 = 0, heldOver1ms = 0;
    if (want("players") || only == "packing") {
        std::printf("\n== 1,000 players at 9 Hz: packing, the hold's latency, and the old lockstep sends ==\n");
        header();
        const PhasePlan wide{Phases::RoomAligned, 1, 0.02};
        Outcome heldRoom, unheldRoom;
        for (const PhasePlan* phases : {&aligned, &wide, &random, &lockstep})
            for (const char* relay : {Name(Mode::Room), Name(Mode::Bare), kRaw}) {
                Outcome o = point(relay, 1000, *phases, holdSeconds, 3);
                std::string traffic = PhasesName(phases->phases);
                if (phases == &wide) traffic = "aligned 20ms";
                row(1000, relay, traffic.c_str(), o);
                if (phases == &aligned && relay == Name(Mode::Room)) {
                    heldRoom = o;
                    perDatagram1000 = o.perDatagram;
                    heldOver1ms = o.serverOver1ms;
                }
                if (phases == &aligned && relay == Name(Mode::Bare)) bareDatagram1000 = o.perDatagram;
            }
        unheldRoom = point(Name(Mode::Room), 1000, aligned, 0, 3);
        row(1000, "room, no hold", PhasesName(aligned.phases), unheldRoom);
        holdP50 = heldRoom.p50 - unheldRoom.p50;
        holdP99 = heldRoom.p99 - unheldRoom.p99;
        std::printf("the hold (at most %.0f ms for the rest of a room's tick) adds %.2f ms at p50 and %.2f ms at "
                    "p99; %.1f%% of the room server's copies waited over 1 ms in it\n",
                    holdSeconds * 1000, holdP50, holdP99, 100 * heldOver1ms);
    }
    if (want("players") || want("kernel")) {
        // What no relay can save: the sender's CPU for one datagram into a loopback socket (the
        // kernel delivers it to the receiving socket inside the call), and the ceiling that sets
        // on one thread at the game's 81 relayed datagrams per player per second.
        kernel = MeasureKernelCost(2);
        std::printf("\n== the kernel's price of a 60-byte loopback datagram ==\n");
        std::printf("sendto %.2f us, sendmmsg (64 a call) %.2f us per datagram: one thread that did nothing else "
                    "would send for %.0f (sendto) or %.0f (sendmmsg) players\n",
                    kernel.sendtoUs, kernel.sendmmsgUs, 1e6 / (kernel.sendtoUs * 81),
                    1e6 / (kernel.sendmmsgUs * 81));
    }
    if (only == "players-at") {
        // One point of the sweep, for profiling:
        // players-at N [room|bare|raw] [aligned|random|lockstep] [hold ms]
        int players = argc > 2 ? std::atoi(argv[2]) : 1000;
        std::string which = argc > 3 ? argv[3] : "room";
        std::string sends = argc > 4 ? argv[4] : "aligned";
        double hold = argc > 5 ? std::atof(argv[5]) / 1000 : holdSeconds;
        PhasePlan phases = sends == "random" ? random : sends == "lockstep" ? lockstep : aligned;
        Mode mode = which == "bare" ? Mode::Bare : Mode::Room;
        Outcome o = which == "raw" ? RunRaw(players, 4, phases)
                                   : Run({mode, players / 10, 1, DriversFor(players), 9, 4, phases, hold});
        std::printf("%8d %-12s %12.0f %8.1f%% %8.2f %8.2f %5.0f%%\n", players,
                    which == "raw" ? "raw UDP" : Name(mode), o.delivered, 100 * o.deliveredShare, o.p50, o.p99,
                    100 * o.utilization);
        std::printf("  %.2f messages per datagram\n", o.perDatagram);
        if (which == "room")
            std::printf("  in the server: %.2f%% of messages waited over 1 ms, %.3f%% over 5 ms\n",
                        100 * o.serverOver1ms, 100 * o.serverOver5ms);
    }
    if (want("memory")) {
        f = MeasureFootprint(1000, 10);
        std::printf("\n== memory ==\nper room %.0f bytes, per player %.0f bytes\n", f.bytesPerRoom,
                    f.bytesPerPlayer);
    }

    std::printf("RESULT players_per_thread %d players\n", sweeps["room server/room-aligned"].players);
    std::printf("RESULT bare_players_per_thread %d players\n", sweeps["bare relay/room-aligned"].players);
    std::printf("RESULT raw_players_per_thread %d players\n", sweeps["raw UDP/room-aligned"].players);
    std::printf("RESULT players_per_thread_random %d players\n", sweeps["room server/random"].players);
    std::printf("RESULT bare_players_per_thread_random %d players\n", sweeps["bare relay/random"].players);
    std::printf("RESULT raw_players_per_thread_random %d players\n", sweeps["raw UDP/random"].players);
    auto cpuPlayers = [&](const char* key) {
        const Sweep& w = sweeps[key];
        return w.usPerMessage > 0 ? 0.9e6 / (w.usPerMessage * 81) : 0.0;
    };
    std::printf("RESULT players_per_thread_end_to_end %d players\n", sweeps["room server/room-aligned"].endToEnd);
    std::printf("RESULT bare_players_per_thread_end_to_end %d players\n", sweeps["bare relay/room-aligned"].endToEnd);
    std::printf("RESULT raw_players_per_thread_end_to_end %d players\n", sweeps["raw UDP/room-aligned"].endToEnd);
    std::printf("RESULT cpu_players_per_thread %.0f players\n", cpuPlayers("room server/room-aligned"));
    std::printf("RESULT bare_cpu_players_per_thread %.0f players\n", cpuPlayers("bare relay/room-aligned"));
    std::printf("RESULT raw_cpu_players_per_thread %.0f players\n", cpuPlayers("raw UDP/room-aligned"));
    std::printf("RESULT cpu_players_per_thread_random %.0f players\n", cpuPlayers("room server/random"));
    std::printf("RESULT relay_us_per_message %.2f us\n", sweeps["room server/room-aligned"].usPerMessage);
    std::printf("RESULT relay_us_per_message_random %.2f us\n", sweeps["room server/random"].usPerMessage);
    std::printf("RESULT raw_us_per_message %.2f us\n", sweeps["raw UDP/room-aligned"].usPerMessage);
    std::printf("RESULT messages_per_datagram_1000 %.2f msgs\n", perDatagram1000);
    std::printf("RESULT bare_messages_per_datagram_1000 %.2f msgs\n", bareDatagram1000);
    std::printf("RESULT hold_added_p50 %.2f ms\n", holdP50);
    std::printf("RESULT hold_added_p99 %.2f ms\n", holdP99);
    std::printf("RESULT kernel_us_per_datagram %.2f us\n", kernel.sendtoUs);
    std::printf("RESULT kernel_us_per_datagram_sendmmsg %.2f us\n", kernel.sendmmsgUs);
    std::printf("RESULT relay_ratio %.2f x\n", ratio);
    std::printf("RESULT relay_msgs_per_cpu_second %.0f msgs/s\n", room.perCpuSecond);
    std::printf("RESULT bare_msgs_per_cpu_second %.0f msgs/s\n", bare.perCpuSecond);
    std::printf("RESULT throughput_1000_rooms %.0f msgs/s\n", throughputAt1000);
    std::printf("RESULT bare_throughput_1000_rooms %.0f msgs/s\n", bareAt1000);
    std::printf("RESULT p99_latency_1000_rooms %.2f ms\n", p99At1000);
    std::printf("RESULT thread_scaling_4_wall %.2f x\n", single > 0 ? atFour / (4 * single) : 0);
    std::printf("RESULT thread_efficiency_4 %.2f x\n", efficiencyAtFour);
    std::printf("RESULT memory_per_room %.0f bytes\n", f.bytesPerRoom);
    std::printf("RESULT memory_per_player %.0f bytes\n", f.bytesPerPlayer);
    return 0;
}
