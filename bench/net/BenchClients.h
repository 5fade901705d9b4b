// Load generators for the relay benchmark: many simulated players multiplexed on a few ENet hosts
// per thread, each sending the game's movement traffic (one unreliable ~60-byte event to each other
// player of its room per tick) and timing what it receives. They speak either our room protocol
// (straight to a game shard) or the bare relay's minimal one.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "net/transport/Transport.h"

namespace bench {

enum class Mode { Room, Bare };

double WallSeconds();

// Where in the tick period each player's movement sends fall.
enum class Phases {
    // Player i of a driver at (i mod 997)/997 of the period: a room's ten players send within
    // 0.1 ms of each other, so a relay packs their copies by accident (the bench's old traffic).
    Lockstep,
    // Each player at a phase of its own drawn from the seed: clients whose ticks follow their own
    // clocks, as the game's did before its sends followed the room's clock.
    Random,
    // Each room at a phase drawn from the seed and its players within `spreadSeconds` after it:
    // the game's room-aligned movement ticks (the spread is the clients' clock and timing error).
    RoomAligned,
};
struct PhasePlan {
    Phases phases = Phases::Random;
    uint64_t seed = 1;
    double spreadSeconds = 0.001;
};
const char* PhasesName(Phases phases);
// When the player (`index` within its driver, `room`, `seat`) first ticks at or after `now`, with
// `period` seconds between ticks. Random and room-aligned ticks lie on one grid of the wall clock,
// the same in every driver thread; lockstep ones count from `now` as the old bench did.
double FirstTick(const PhasePlan& plan, size_t index, int room, int seat, double now, double period);
// The tick after `tick` that is not already past `now` (a driver that fell behind skips ticks
// rather than bursting, and keeps its grid).
double NextTick(double tick, double now, double period);

class ClientDriver {
public:
    // Rooms [firstRoom, firstRoom + rooms) with `players` each; room r talks to servers[r % size].
    ClientDriver(Mode mode, std::vector<net::Address> servers, int firstRoom, int rooms, int players);
    ~ClientDriver();
    void Start();
    void Stop();
    bool AllJoined() const { return joined_.load() == static_cast<int>(clients_.size()); }
    int Joined() const { return joined_.load(); }
    // Where the players that have not joined are stuck, for a run that never got going (read after
    // Stop()): "connecting N, connected N, welcomed N, asked N".
    std::string Stuck() const;
    void SetTickHz(double hz) { tickHz_.store(hz); }
    // Before StartSending.
    void SetPhases(const PhasePlan& plan) { plan_ = plan; }
    // Asks for server i's address at every connection (a game server moves newcomers to a further
    // socket as it fills); without it the addresses given at construction are used.
    void SetResolver(std::function<net::Address(size_t)> resolve) { resolve_ = std::move(resolve); }
    // Movement messages sent to others (one per receiver), counted while measuring.
    uint64_t Sent() const { return sent_.load(); }
    void StartSending() { sending_.store(true); }
    void SetMeasuring(bool on) { measuring_.store(on); }
    uint64_t Delivered() const { return delivered_.load(); }
    // Latency samples in milliseconds, taken while measuring; read after Stop().
    const std::vector<float>& Samples() const { return samples_; }

private:
    struct Client {
        int room = 0;
        int index = 0;
        size_t host = 0;
        net::PeerId peer = 0;
        bool attempted = false;
        bool connected = false;
        bool welcomed = false;
        bool joinSent = false;
        bool joined = false;
        int32_t number = 0;
        double nextTick = 0;
    };
    struct HostHandler;

    void Loop();
    void OnConnected(size_t host, net::PeerId peer);
    void OnDisconnected(size_t host, net::PeerId peer);
    void ConnectSome();
    void OnReceive(size_t host, net::PeerId peer, std::span<const uint8_t> data);
    void Advance(Client& c);
    void Tick(Client& c, double now);
    Client* Find(size_t host, net::PeerId peer);

    Mode mode_;
    std::vector<net::Address> servers_;
    int players_;
    std::vector<std::unique_ptr<net::Transport>> hosts_;
    std::vector<std::unique_ptr<HostHandler>> handlers_;
    std::vector<Client> clients_;                     // room-major: room r's players are contiguous
    std::vector<std::vector<int32_t>> peerToClient_;  // per host, by peer id
    size_t nextToConnect_ = 0;
    int connecting_ = 0;
    std::atomic<int> joined_{0};
    std::atomic<double> tickHz_{5};
    std::atomic<bool> sending_{false};
    std::atomic<bool> measuring_{false};
    std::atomic<bool> running_{false};
    std::atomic<uint64_t> delivered_{0};
    std::atomic<uint64_t> sent_{0};
    uint64_t events_ = 0;  // what the hosts reported, counted by the driver's thread
    std::function<net::Address(size_t)> resolve_;
    std::vector<float> samples_;
    PhasePlan plan_;
    std::vector<uint8_t> payload_;  // the movement event's payload; its last 8 bytes are the send time
    std::thread thread_;
};

}  // namespace bench
