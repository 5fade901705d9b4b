/*
 * Runs a whole room service in one process: a name server and, for each configured region, a
 * directory, its game shards and a master. Start opens the sockets and passes on the ports it
 * really got, shards to their master and masters to the name server, so it must succeed first.
 * From then on either the caller turns the nodes with Step, or StartThreads gives each node a
 * thread until Stop. A region's shards and master meet in its directory, while the budgets for
 * rooms and recordings span all regions.
 */
#include "net/server/Server.h"

#include <spdlog/sinks/stdout_color_sinks.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

#include "net/server/GameShard.h"
#include "net/server/Master.h"
#include "net/server/MetricsEndpoint.h"
#include "net/server/NameServer.h"
#include "net/server/RedisDirectory.h"
#include "net/server/RoomDirectory.h"
#include "net/server/RoomRecorder.h"
#include "net/server/StatusHistory.h"

namespace net {

namespace {
// How long a stopping node keeps servicing its transport so its goodbyes leave.
constexpr double kGoodbyeSeconds = 0.2;

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

ListenFunction EnetListener(const ServerConfig& config) {
    return EnetListener(config, config.maxPeers);
}

ListenFunction EnetListener(const ServerConfig& config, size_t peers) {
    EnetOptions options;
    // ENet takes at most 4095 peers on one host: a request for 10000 becomes 4095, and 0 becomes
    // 1.
    options.maxPeers = std::clamp<size_t>(peers, 1, 4095);
    options.maxHosts = std::max(1, config.maxHostsPerNode);
    options.peersPerSocket = config.peersPerSocket;
    options.socketReceiveBytes = config.socketBufferBytes;
    options.socketSendBytes = config.socketBufferBytes;
    options.maxPacketBytes = config.limits.maxPacketBytes;
    options.maxWaitingData = 4 * config.limits.maxPacketBytes;
    options.maxPeersPerAddress = config.maxPeersPerAddress;
    // ENet gives up on a silent peer between its minimum (half of this) and this.
    options.timeoutMs = static_cast<uint32_t>(config.dropTimeoutSeconds * 2000);
    // Handshakes that never complete wait no longer than a connection that never says hello.
    options.halfOpenTimeoutMs = static_cast<uint32_t>(config.helloTimeoutSeconds * 1000);
    options.maxHalfOpen = config.maxPending;
    options.maxHalfOpenPerAddress = 2 * config.maxPendingPerAddress;
    return [options](const Address& address) { return ListenEnet(address, options); };
}

std::shared_ptr<spdlog::logger> MakeServerLogger(const std::string& name) {
    auto log = std::make_shared<spdlog::logger>(name, std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    log->set_pattern("%Y-%m-%d %H:%M:%S.%e %z [%^%l%$] [%n] %v");  // the game's own log format
    return log;
}

Server::Server(ServerConfig config, ListenFunction listen, std::shared_ptr<spdlog::logger> log)
    : Server(std::move(config), listen, listen, std::move(log)) {}

// The budgets read config_ because the parameter has been moved from by then; config_ must stay
// declared ahead of them.
Server::Server(ServerConfig config, ListenFunction listen, ListenFunction listenLobby,
               std::shared_ptr<spdlog::logger> log)
    : config_(std::move(config)),
      listen_(std::move(listen)),
      listenLobby_(std::move(listenLobby)),
      log_(log ? std::move(log) : MakeServerLogger("room-server")),
      roomMemory_(config_.maxTotalRoomBytes),
      recordings_(config_.maxRecordDirBytes) {
    // Clients are sent this host. The wildcard bind address cannot be dialled, so it falls back to
    // loopback, which reaches only this machine; another bind host is used as it stands.
    if (config_.publicHost.empty())
        config_.publicHost = config_.host == "0.0.0.0" || config_.host.empty() ? "127.0.0.1" : config_.host;
    if (config_.shardsPerRegion < 1) config_.shardsPerRegion = 1;
}

// The metrics callbacks read this object, so the endpoint stops before the nodes do; Stop itself
// leaves it running.
Server::~Server() {
    if (metrics_) metrics_->Stop();
    Stop();
}

int Server::MetricsPort() const {
    return metrics_ ? metrics_->Port() : 0;
}

bool Server::Start() {
    auto open = [&](uint16_t port, const char* what) -> std::unique_ptr<Transport> {
        // Cleared so that the message below cannot blame an older error; still 0 afterwards means
        // the listen failed without setting errno.
        errno = 0;
        // The label also picks the function: shards use listen_, the lobby nodes listenLobby_, so
        // the text passed for shards must stay exactly this.
        bool game = std::strcmp(what, "game server") == 0;
        auto t = (game ? listen_ : listenLobby_)(Address{config_.host, port});
        if (!t)
            log_->error("cannot listen on {}:{} for the {}: {}", config_.host, port, what,
                        errno == EADDRINUSE ? "address already in use"
                        : errno != 0        ? std::strerror(errno)
                                            : "the address cannot be bound");
        return t;
    };
    if (config_.maxPeerQueueBytes < config_.maxRoomBytes + config_.limits.maxMessageBytes)
        log_->warn("--max-peer-queue-bytes {} is below a full room's replay ({} bytes): joiners of such a room "
                   "will be dropped as slow readers",
                   config_.maxPeerQueueBytes, config_.maxRoomBytes);
    if (!config_.recordDir.empty()) {
        // Charged before a shard exists, as room recorders draw on the same budget; the files are
        // on disk already, so nothing asks whether they fit.
        recordings_.Charge(RecordingsIn(config_.recordDir));
        log_->info("recordings in {}: {} bytes of {} (a room's at most {})", config_.recordDir, recordings_.Used(),
                   recordings_.Limit(), config_.maxRecordingBytes);
    }
    auto ns = open(config_.nameServerPort, "name server");
    if (!ns) return false;
    nameServer_ = std::make_unique<NameServer>(config_, std::move(ns), log_);
    uint16_t nameServerPort = nameServer_->LocalAddress().port;
    for (const RegionConfig& region : config_.regions) {
        uint16_t port = region.port;
        if (port != 0 && port == nameServerPort) {
            // One port cannot serve two nodes. Clients ask the name server where each region is, so
            // the region simply listens on the next port no other region asked for.
            do
                ++port;
            // With the name server on 5000 and regions asking for 5000 and 5001, the first tries
            // 5001, finds it asked for and takes 5002. Past 65535 the port wraps to 0, which ends
            // the search and leaves the choice to the system.
            while (port != 0 && std::any_of(config_.regions.begin(), config_.regions.end(),
                                            [&](const RegionConfig& r) { return r.port == port; }));
            log_->warn("region {} asked for port {}, the name server's; it listens on {} instead", region.code,
                       region.port, port);
        }
        auto masterTransport = open(port, "region master");
        if (!masterTransport) return false;
        auto& directory = directories_.emplace_back(std::make_unique<RoomDirectory>());
        std::vector<net::ShardAddress> addresses;
        for (int i = 0; i < config_.shardsPerRegion; ++i) {
            auto shardTransport = open(0, "game server");
            if (!shardTransport) return false;
            uint16_t port = shardTransport->LocalAddress().port;
            // The index i restarts in every region, while shards_ runs on across them: with two
            // shards per region, shard 0 of the second region is shards_[2].
            shards_.push_back(std::make_unique<GameShard>(i, region.code, config_, *directory, roomMemory_, recordings_,
                                                          std::move(shardTransport), log_));
            // The master gets a pointer to the shard's atomic door port, so it can see later
            // changes; the shard must outlive its use.
            addresses.push_back({config_.publicHost, port, &shards_.back()->DoorPort()});
        }
        auto& master = masters_.emplace_back(
            std::make_unique<Master>(region.code, config_, *directory, roomMemory_, std::move(masterTransport), log_));
        master->SetShards(std::move(addresses));
        // Pushed once per region like masters_ and directories_, so one index finds a region in
        // all three and in config_.regions; JoinSharedDirectory relies on it.
        regions_.push_back({region.code, config_.publicHost, master->LocalAddress().port});
        directory->SetOwnMaster(regions_.back());
        log_->info("region {} on port {} with {} game server(s)", region.code, master->LocalAddress().port,
                   config_.shardsPerRegion);
    }
    nameServer_->SetRegions(regions_);
    log_->info("name server on {}:{}", config_.host, nameServer_->LocalAddress().port);
    // Made after the name server is listening, to hold its real port; the pid tells apart runs
    // that reuse the same host and port.
    processId_ = config_.processId.empty()
                     ? fmt::format("{}:{}/{}", config_.publicHost, nameServer_->LocalAddress().port, getpid())
                     : config_.processId;
    if (!config_.redis.empty() && !JoinSharedDirectory()) return false;
    if (config_.metricsPort >= 0) {
        MetricsEndpointLimits limits;
        limits.maxConnections = config_.metricsMaxConnections;
        limits.requestSeconds = config_.metricsRequestSeconds;
        metrics_ = std::make_unique<MetricsEndpoint>([this] { return MetricsText(); },
                                                     [this] { return HealthProblem(); }, limits);
        status_ = std::make_unique<StatusHistory>();
        metrics_->SetStatus([this] { return StatusJson(); }, [this] { SampleStatus(); });
        std::string error;
        if (!metrics_->Start(config_.metricsHost, config_.metricsPort, error)) {
            log_->error("cannot listen on {}:{} for the metrics endpoint: {}", config_.metricsHost,
                        config_.metricsPort, error);
            // Without the reset MetricsPort would ask, and the destructor stop, an endpoint that
            // never started.
            metrics_.reset();
            return false;
        }
        log_->info("metrics on http://{}:{}/metrics, health on /health, the status page on /", config_.metricsHost,
                   metrics_->Port());
    }
    // Now() counts from here, so StartThreads must follow a successful Start.
    epoch_ = SteadySeconds();
    return true;
}

bool Server::JoinSharedDirectory() {
    std::string error;
    auto hostPort = ParseHostPort(config_.redis, error);
    if (!hostPort) {
        log_->error("--redis: {}", error);
        return false;
    }
    RedisDirectoryOptions options;
    options.host = hostPort->first;
    options.port = hostPort->second;
    options.publicHost = config_.publicHost;
    options.process = processId_;
    options.ttlSeconds = config_.directoryTtlSeconds;
    options.syncSeconds = config_.directorySyncSeconds;
    shared_ = std::make_unique<RedisDirectory>(options, log_);
    if (!shared_->Check()) return false;
    for (size_t r = 0; r < masters_.size(); ++r) {
        std::vector<const std::atomic<uint16_t>*> ports;
        for (const net::ShardAddress& a : masters_[r]->Shards())
            ports.push_back(a.door);
        shared_->AddRegion(config_.regions[r].code, *directories_[r], std::move(ports), regions_[r]);
    }
    shared_->Sync();
    log_->info("room directory shared through Redis at {} as process {}", config_.redis, options.process);
    return true;
}

// Turns every node once on the caller's thread; it is the alternative to StartThreads, not a
// companion.
void Server::Step(double now) {
    if (shared_ && now >= nextSync_) {
        shared_->Sync();
        // Counted from now, not from when it was due: with a 2 s interval, a step at 10.5 sets
        // 12.5, so late calls never pile up rounds.
        nextSync_ = now + config_.directorySyncSeconds;
    }
    nameServer_->Step(now);
    for (auto& m : masters_)
        m->Step(now);
    for (auto& s : shards_)
        s->Step(now);
}

double Server::Now() const {
    return SteadySeconds() - epoch_;
}

void Server::StartThreads() {
    if (running_.exchange(true)) return;
    auto run = [this](Node* node, const char* name) {
        // Named for top and /proc/PID/task/*/comm (at most 15 characters).
        pthread_setname_np(pthread_self(), name);
        // ENet returns from its wait as soon as a packet arrives, and what a step queued goes out
        // at the start of the next service, so the wait only paces the node's timers; a short one
        // would wake every idle node a thousand times a second.
        node->FollowSteadyClock(epoch_);
        // Relaxed is enough: the flag only ends the loop, and Stop's join orders the rest.
        while (running_.load(std::memory_order_relaxed))
            node->Step(Now(), config_.serviceWaitMs);
        // Stopping: the clients hear it from us instead of waiting out a timeout and then trying
        // to rejoin rooms that are gone.
        // With nobody told there is nothing to let leave.
        if (node->SayGoodbye() == 0) return;
        for (double end = Now() + kGoodbyeSeconds; Now() < end;)
            node->Linger(Now(), config_.serviceWaitMs);
    };
    threads_.emplace_back(run, nameServer_.get(), "room-names");
    for (auto& m : masters_)
        threads_.emplace_back(run, m.get(), "room-master");
    for (auto& s : shards_)
        threads_.emplace_back(run, s.get(), "room-game");
    if (shared_) shared_->StartThread();
}

void Server::SayGoodbye() {
    if (nameServer_) nameServer_->SayGoodbye();
    for (auto& m : masters_)
        m->SayGoodbye();
    for (auto& s : shards_)
        s->SayGoodbye();
}

void Server::Stop() {
    // Cleared before the wakes, or a woken node could still see true and go back to waiting.
    running_ = false;
    // The threads may be waiting for traffic (up to the service wait): they stop now instead.
    if (!threads_.empty()) {
        if (nameServer_) nameServer_->Wake();
        for (auto& m : masters_)
            m->Wake();
        for (auto& s : shards_)
            s->Wake();
    }
    // Destroying a thread that was not joined ends the process, so the joins come before the
    // clear. A second Stop finds the list empty.
    for (std::thread& t : threads_)
        t.join();
    threads_.clear();
    // After the joins, so no node thread runs while this shuts down.
    if (shared_) shared_->Stop();
}

Address Server::NameServerAddress() const {
    return Address{config_.publicHost, nameServer_ ? nameServer_->LocalAddress().port : uint16_t{0}};
}

// The index runs over all regions, region r's shard i being r * shardsPerRegion + i; one out of
// range throws. The door port is read afresh on each call.
Address Server::ShardAddress(size_t shard) const {
    return Address{config_.publicHost, shards_.at(shard)->DoorPort().load(std::memory_order_relaxed)};
}

// Not for use beside StartThreads, whose thread steps the same shard.
void Server::StepShard(size_t shard, double now, int waitMs) {
    shards_.at(shard)->Step(now, waitMs);
}

size_t Server::PendingConnections() const {
    size_t n = nameServer_ ? nameServer_->PendingCount() : 0;
    for (const auto& m : masters_)
        n += m->PendingCount();
    for (const auto& s : shards_)
        n += s->PendingCount();
    return n;
}

// Each directory counts only this process's rooms, so those brought in from other processes stay
// out of the sum.
size_t Server::LiveRooms() const {
    size_t n = 0;
    for (const auto& d : directories_)
        n += d->LiveRooms();
    return n;
}

}  // namespace net
