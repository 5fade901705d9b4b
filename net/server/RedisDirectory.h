// The region's room directory shared by several crewfall-server processes through Redis. Each
// process publishes its own rooms under keys that live a few seconds and are renewed while it is
// alive, reads the other processes' rooms into its local RoomDirectory, and claims room names
// across processes so that a name is a room on one process only.
#pragma once

#include <spdlog/logger.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/server/RedisLink.h"
#include "net/server/RoomDirectory.h"

namespace net {

struct RedisDirectoryOptions {
    std::string host = "127.0.0.1";
    int port = 6379;
    std::string process;       // this process's id in the directory, unique in the region
    std::string publicHost;    // where clients reach this process's game servers
    double ttlSeconds = 3;     // a process that stops renewing disappears from the lobby this long after
    double syncSeconds = 0.5;  // how often own rooms are published and the others' read
};

class RedisDirectory {
public:
    RedisDirectory(RedisDirectoryOptions options, std::shared_ptr<spdlog::logger> log);
    ~RedisDirectory();
    RedisDirectory(const RedisDirectory&) = delete;
    RedisDirectory& operator=(const RedisDirectory&) = delete;

    // Whether Redis answers; false with the reason logged.
    bool Check();
    // A region of this process: its directory (which gets the name claims and the other
    // processes' masters), its game servers' ports, read at every round (a game server that fills
    // moves newcomers to a further port), and where clients reach its master.
    void AddRegion(const std::string& code, RoomDirectory& directory,
                   std::vector<const std::atomic<uint16_t>*> shardPorts, const RegionEntry& master);
    // One round: publish own rooms, renew name claims, read the other processes' rooms.
    void Sync();
    void StartThread();
    // Stops the thread and takes this process's rooms out of the directory at once.
    void Stop();
    const std::string& Process() const { return options_.process; }
    // The region's processes seen at the last round, this one among them (any thread).
    std::vector<std::string> Processes() const;
    const std::string& Address() const { return address_; }
    // Whether the last round reached Redis (any thread).
    bool Healthy() const { return healthy_.load(std::memory_order_relaxed); }

private:
    struct Region;
    class Claims;
    NameClaims::Result Claim(const Region& region, const std::string& appId, const std::string& name);
    bool SyncRound();
    void Withdraw();

    RedisDirectoryOptions options_;
    std::shared_ptr<spdlog::logger> log_;
    std::vector<std::unique_ptr<Region>> regions_;
    RedisLink syncLink_;   // the sync's own connection (its thread only)
    std::mutex claimMutex_;
    RedisLink claimLink_;  // masters' and shards' claims, one at a time
    std::atomic<bool> healthy_{true};
    mutable std::mutex processesMutex_;
    std::vector<std::string> processes_;
    std::string address_;  // host:port of Redis, for the status page
    double lastGood_ = 0;  // steady seconds of the last complete round
    std::thread thread_;
    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    bool stopping_ = false;
};

}  // namespace net
