// The whole room service of one process: a name server, and per region a master with its game
// shards. A library with no main: apps/crewfall-server runs it over ENet with a thread per node,
// tests step it on a virtual clock over the in-memory network, and EmbeddedServer runs it in-process.
#pragma once

#include <spdlog/logger.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "net/protocol/Messages.h"
#include "net/server/MemoryBudget.h"
#include "net/server/ServerConfig.h"
#include "net/transport/EnetTransport.h"
#include "net/transport/Transport.h"

namespace net {

class NameServer;
class Master;
class GameShard;
class RoomDirectory;
class RedisDirectory;
class MetricsEndpoint;
class StatusHistory;
class Node;

// Opens a listening transport at an address (port 0: any free port); null when it cannot.
using ListenFunction = std::function<std::unique_ptr<Transport>(const Address&)>;

// ENet hosts with the limits of `config` (packet size, peers, peers per address). `peers`
// overrides config.maxPeers (the lobby's hosts are sized apart from the game servers').
ListenFunction EnetListener(const ServerConfig& config);
ListenFunction EnetListener(const ServerConfig& config, size_t peers);

// A logger for one server object (not registered anywhere, so several servers can live side by side).
std::shared_ptr<spdlog::logger> MakeServerLogger(const std::string& name);

class Server {
public:
    Server(ServerConfig config, ListenFunction listen, std::shared_ptr<spdlog::logger> log = nullptr);
    // With a listener of its own for the name server and masters (sized to their load).
    Server(ServerConfig config, ListenFunction listen, ListenFunction listenLobby,
           std::shared_ptr<spdlog::logger> log);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds the name server, every master and shard, and joins the shared directory when a Redis
    // server is configured. False (and logged, with the system's reason) when an address cannot be
    // bound or Redis does not answer. A region asking for the name server's own port is moved to
    // the next free port, with a logged note: clients learn each region's port from the name server.
    bool Start();
    // Runs every node once, on the caller's thread and clock (seconds).
    void Step(double now);
    // Runs each node on its own thread on a steady clock until Stop(). Needs thread-safe
    // transports per node (ENet hosts are; the in-memory network is not).
    void StartThreads();
    // Tells every client the server is stopping and hangs up on it (on the stepped clock; the
    // threads of StartThreads do it themselves on Stop, and keep sending for a moment after).
    void SayGoodbye();
    void Stop();
    bool Running() const { return running_; }

    Address NameServerAddress() const;
    std::vector<RegionEntry> Regions() const { return regions_; }
    size_t LiveRooms() const;
    size_t ShardCount() const { return shards_.size(); }
    // A game shard's address, and one step of it alone: benchmarks drive shards on threads of their
    // own (to measure each thread's CPU time) and connect straight to them.
    Address ShardAddress(size_t shard) const;
    void StepShard(size_t shard, double now, int waitMs);
    double Now() const;  // seconds since Start on the threaded clock
    // Connections of every node that have not said hello yet (stepped clock only: not thread-safe).
    size_t PendingConnections() const;
    // Bytes every room of this process holds together (replay logs and properties).
    size_t RoomBytes() const { return roomMemory_.Used(); }
    const ServerConfig& Config() const { return config_; }
    // Prometheus text of every node's counters (any thread), and what keeps the process from
    // serving its lobby (empty when healthy).
    std::string MetricsText() const;
    std::string HealthProblem() const;
    // The status page's data (any thread): regions, processes, rooms, latency, traffic and their
    // history; and one sample of that history when it is due.
    std::string StatusJson() const;
    void SampleStatus();
    // The metrics endpoint's port, 0 when it is off.
    int MetricsPort() const;
    spdlog::logger& Log() { return *log_; }

private:
    bool JoinSharedDirectory();
    std::vector<const Node*> Nodes() const;
    ServerConfig config_;
    ListenFunction listen_;
    ListenFunction listenLobby_;  // name server and masters
    std::shared_ptr<spdlog::logger> log_;
    MemoryBudget roomMemory_;
    MemoryBudget recordings_;  // bytes in the recording folder
    std::unique_ptr<NameServer> nameServer_;
    std::vector<std::unique_ptr<RoomDirectory>> directories_;
    std::unique_ptr<RedisDirectory> shared_;  // null: the directory is this process's alone
    double nextSync_ = 0;                     // stepped clock: the shared directory's next round
    std::unique_ptr<MetricsEndpoint> metrics_;
    std::unique_ptr<StatusHistory> status_;
    std::string processId_;  // this process in the region's directory, and on the status page
    std::vector<std::unique_ptr<Master>> masters_;
    std::vector<std::unique_ptr<GameShard>> shards_;
    std::vector<RegionEntry> regions_;
    std::vector<std::thread> threads_;
    std::atomic<bool> running_{false};
    double epoch_ = 0;
};

}  // namespace net
