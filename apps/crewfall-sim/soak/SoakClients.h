// The soak's light clients: the game's own room client, many to a thread, each in a room of its
// group, sending the game's traffic shape (movement unreliably at 10 Hz, a numbered reliable
// event twice a second) to the others of its room and checking on receipt that every reliable
// event from every other client arrives once and in order, timing each relay on the one clock of
// the process (sent at once, read within 5 ms).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/transport/Transport.h"

namespace crewfall::sim {

// Relay times in tenths of a millisecond up to 10 s (the last bucket holds the rest).
struct LatencyHistogram {
    static constexpr std::size_t kBuckets = 100001;
    std::vector<std::uint64_t> counts = std::vector<std::uint64_t>(kBuckets, 0);
    std::uint64_t total = 0;
    void Add(double ms);
    void Merge(const LatencyHistogram& other);
    double Percentile(double p) const;  // ms
};

struct SoakCounts {
    std::uint64_t reliableSent = 0;      // events, each owed to every other client of its room
    std::uint64_t reliableOwed = 0;      // sent x receivers present
    std::uint64_t reliableReceived = 0;  // in order, once
    std::uint64_t duplicates = 0;
    std::uint64_t outOfOrder = 0;  // arrived after a later one of the same sender
    std::uint64_t missing = 0;     // owed between clients present to the end, never arrived
    std::uint64_t presentAtEnd = 0;  // light clients never dropped
    std::uint64_t unreliableSent = 0;
    std::uint64_t unreliableReceived = 0;
    std::uint64_t disconnects = 0;
    std::map<std::string, std::uint64_t> disconnectCauses;
    std::uint64_t joinFailures = 0;
    LatencyHistogram reliableLatency;
    LatencyHistogram unreliableLatency;
};

class SoakClients {
public:
    // Rooms named `tag`-0 .. `tag`-(rooms-1); `clients` clients spread over them in turn, served
    // by `threads` threads.
    SoakClients(net::Address nameServer, std::string tag, int rooms, int clients, int threads);
    ~SoakClients();

    void Start();
    int Joined() const { return joined_.load(); }
    int Clients() const { return clients_; }
    // Every client joined and saw the whole of its room: the counting may start.
    bool Ready() const { return ready_.load() == clients_; }
    void StartSending() { sending_.store(true); }
    // Stops sending, serves `drainSeconds` more for what is on its way, then leaves and stops.
    void Finish(double drainSeconds);
    // The counts, complete after Finish().
    SoakCounts Counts() const;

private:
    struct Client;
    struct Worker;
    void Loop(Worker& worker);

    net::Address nameServer_;
    std::string tag_;
    int rooms_;
    int clients_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<std::thread> threads_;
    std::atomic<bool> sending_{false};
    std::atomic<bool> draining_{false};
    std::atomic<bool> stop_{false};
    std::atomic<int> joined_{0};
    std::atomic<int> ready_{0};
};

}  // namespace crewfall::sim
