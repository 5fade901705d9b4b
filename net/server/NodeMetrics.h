// What one server node counts for the metrics endpoint: messages and bytes each way, sessions,
// rooms and players, drops and refusals by cause, and how long a received message waited before
// its answers or relayed copies were handed to the transport. Written by the node's own thread,
// read by the endpoint's, so every figure is an atomic.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace net {

// Only the node's thread writes a counter: a plain load and store is enough (no locked add).
inline void Bump(std::atomic<uint64_t>& counter, uint64_t n = 1) {
    counter.store(counter.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
}

struct LatencyHistogram {
    // Upper bounds in milliseconds; one more bucket for everything above.
    static constexpr std::array<double, 10> kBoundsMs{0.1, 0.25, 0.5, 1, 2, 5, 10, 25, 50, 100};
    std::array<std::atomic<uint64_t>, kBoundsMs.size() + 1> buckets{};
    std::atomic<uint64_t> count{0};
    std::atomic<uint64_t> sumMicros{0};
    void Observe(double ms, uint64_t times = 1);
};

// Counted by cause ("flooding", "RoomFull"...): rare events, so a map under a lock is fine.
class CauseCounts {
public:
    void Add(const std::string& cause);
    std::map<std::string, uint64_t> Snapshot() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, uint64_t> counts_;
};

struct NodeMetrics {
    std::atomic<uint64_t> messagesIn{0};
    std::atomic<uint64_t> bytesIn{0};
    std::atomic<uint64_t> messagesOut{0};  // frames queued for peers (a relayed event counts once per receiver)
    std::atomic<uint64_t> bytesOut{0};     // packet bytes handed to the transport
    std::atomic<uint64_t> datagramsOut{0};  // datagrams the transport sent (several packets may share one)
    std::atomic<uint64_t> sessions{0};
    std::atomic<uint64_t> rooms{0};    // game shards only
    std::atomic<uint64_t> players{0};  // game shards only: sessions in a room
    CauseCounts drops;                 // peers dropped by the server
    CauseCounts connectionsRefused;    // connections refused before a session
    CauseCounts requestsRefused;       // requests answered with an error, by error code
    LatencyHistogram relay;
};

}  // namespace net
