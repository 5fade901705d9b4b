// The floor under every relay of the benchmark: a relay on plain UDP sockets (no ENet, no
// reliability, no sessions), its load generators and a bare sendto loop. What the kernel charges
// for moving one datagram over loopback is the part of a relayed message no relay can save.
//
// Its own minimal protocol. A player's datagram is [kind u8][room u24][seat u8][player u32] and,
// for a movement tick, one frame [target seat u8][payload] per room mate; the relay answers a
// registration with [kind][player u32] and forwards each frame to its target as
// [target player u32][payload], one datagram per receiver like the game's relayed movement.
#pragma once

#include <netinet/in.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "BenchClients.h"

namespace bench {

class RawRelay {
public:
    RawRelay();  // a socket on 127.0.0.1, an ephemeral port
    ~RawRelay();
    RawRelay(const RawRelay&) = delete;
    RawRelay& operator=(const RawRelay&) = delete;
    uint16_t Port() const { return port_; }
    // Waits up to waitMs for datagrams, then forwards everything that has arrived.
    void Step(int waitMs);
    // Datagrams sent so far (readable from any thread).
    uint64_t Datagrams() const { return datagrams_.load(std::memory_order_relaxed); }

private:
    struct Seat {
        sockaddr_in address{};
        uint32_t player = 0;
        bool taken = false;
    };
    // Datagrams per recvmmsg. Each arrival costs nine sends of several microseconds each, and the
    // copies of a batch's first arrival wait for the whole batch: a few at a time.
    static constexpr int kBatch = 8;
    static constexpr int kOutBatch = kBatch * 9;  // datagrams per sendmmsg
    void Forward(const uint8_t* data, size_t size, const sockaddr_in& from);
    void FlushOut();

    int fd_ = -1;
    uint16_t port_ = 0;
    std::vector<std::array<Seat, 10>> rooms_;
    std::array<std::array<uint8_t, 2048>, kBatch> in_{};
    std::array<sockaddr_in, kBatch> inFrom_{};
    std::vector<uint8_t> out_;  // kOutBatch datagrams of at most kOutBytes each
    std::vector<sockaddr_in> outTo_;
    std::vector<size_t> outSize_;
    int outCount_ = 0;
    std::atomic<uint64_t> datagrams_{0};
};

// Simulated players of [firstPlayer, firstPlayer + players) on one socket and thread, rooms of 10,
// each sending one tick a second `hz` times to its room mates through a RawRelay.
class RawDriver {
public:
    RawDriver(uint16_t relayPort, int firstPlayer, int players);
    ~RawDriver();
    void Start(double hz, const PhasePlan& plan);
    void Stop();
    bool AllRegistered() const { return registered_.load() == players_; }
    void StartSending() { sending_.store(true); }
    void SetMeasuring(bool on) { measuring_.store(on); }
    uint64_t Sent() const { return sent_.load(); }
    uint64_t Delivered() const { return delivered_.load(); }
    // Milliseconds from a tick to its arrival, taken while measuring; read after Stop().
    const std::vector<float>& Samples() const { return samples_; }

private:
    void Loop();
    void Receive(double now);
    void SendDue(double now);

    int fd_ = -1;
    sockaddr_in relay_{};
    int first_, players_;
    double hz_ = 9;
    PhasePlan plan_;
    std::vector<double> nextTick_;
    std::vector<bool> acked_;
    std::vector<float> samples_;
    std::atomic<int> registered_{0};
    std::atomic<bool> running_{false}, sending_{false}, measuring_{false};
    std::atomic<uint64_t> sent_{0}, delivered_{0};
    std::thread thread_;
};

// The kernel's price of one 60-byte datagram sent to a loopback socket that another thread drains:
// microseconds of the sender's CPU per datagram, one sendto each and in sendmmsg batches of 64.
struct KernelCost {
    double sendtoUs = 0;
    double sendmmsgUs = 0;
};
KernelCost MeasureKernelCost(double seconds);

}  // namespace bench
