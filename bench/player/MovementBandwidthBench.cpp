// What the movement stream costs: bytes per second that one walking player sends to a receiver
// at 5, 20 and 50 m on its room's ticks, with the shipped template bounds and with the
// constructor defaults, beside each receiver's own send timer (before the sends followed the
// room's clock) and a naive stream of the full 20-byte state every physics step; and the CPU cost
// of a write step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "game/player/MovementSync.h"
#include "net/protocol/ValueCodec.h"

namespace {

using game::MovementMessage;
using game::MovementSender;
using game::NetworkedPlayerState;
using game::SyncRates;
using game::SyncReceiver;

constexpr float kStep = 0.02f;
constexpr double kSeconds = 60.0;

// The bounds the player templates ship: near players often, far ones rarely.
const SyncRates kShipped{0.02f, 0.1f, 1.f, 0.004f, 0.05f, 0.12f};
const SyncRates kDefaults{};

// A player walking a 6 m circle at `speed` m/s, standing still a second in every ten.
NetworkedPlayerState Walk(double t, float speed) {
    const double phase = std::fmod(t, 10.0);
    const double moving = std::floor(t / 10.0) * 9.0 + std::min(phase, 9.0);
    const double angle = moving * speed / 6.0;
    const float yaw = static_cast<float>(std::fmod(angle * 57.29577951308232 + 90.0, 360.0));
    const engine::Vector3 p{static_cast<float>(6.0 * std::cos(angle)), 0.f,
                            static_cast<float>(6.0 * std::sin(angle))};
    const engine::Vector3 v =
        phase < 9.0 ? engine::Vector3{-std::sin(float(angle)) * speed, 0.f, std::cos(float(angle)) * speed}
                    : engine::Vector3{0.f};
    return {p, v, yaw, t};
}

struct Figures {
    double bytesPerSecond[3] = {};
    double messagesPerSecond[3] = {};
};

// The game sends on its room's ticks (RoomTicks); `roomTicks` false gives each receiver its own timer.
Figures Measure(const SyncRates& rates, float speed, bool roomTicks = true) {
    // The shipped main settings' nine ticks a second.
    const game::RoomTicks ticks = roomTicks ? game::RoomTicks::For("bench room", 9.0, 1.f) : game::RoomTicks{};
    const float distances[3] = {5.f, 20.f, 50.f};
    std::vector<SyncReceiver> receivers = {{1, false, 0.f}};
    for (int i = 0; i < 3; ++i)
        receivers.push_back({i + 2, true, distances[i]});
    MovementSender sender;
    Figures f;
    const int steps = static_cast<int>(kSeconds / kStep);
    for (int s = 1; s <= steps; ++s) {
        const double t = s * kStep;
        sender.Step(Walk(t, speed), receivers, rates, kStep, 1.f, t, 1,
                    [&](std::int32_t to, const MovementMessage& m) {
                        f.bytesPerSecond[to - 2] +=
                            static_cast<double>(net::EncodeToBytes(m.ToPayload()).size());
                        f.messagesPerSecond[to - 2] += 1;
                    },
                    ticks);
    }
    for (int i = 0; i < 3; ++i) {
        f.bytesPerSecond[i] /= kSeconds;
        f.messagesPerSecond[i] /= kSeconds;
    }
    return f;
}

// The naive stream: the same envelope (id, state, time) with the full state every step.
double NaiveBytesPerSecond() {
    const NetworkedPlayerState s = Walk(1.0, 4.f);
    const net::Value payload(
        net::ObjectArray{net::Value(std::uint8_t{1}), net::Value(s.Serialize()), net::Value(1.0)});
    return static_cast<double>(net::EncodeToBytes(payload).size()) / kStep;
}

void BM_WriteStepNineReceivers(benchmark::State& state) {
    std::vector<SyncReceiver> receivers;
    for (int i = 0; i < 10; ++i)
        receivers.push_back({i + 1, i != 0, 3.f + 6.f * static_cast<float>(i)});
    MovementSender sender;
    double t = 0;
    std::size_t sent = 0;
    for (auto _ : state) {
        t += kStep;
        sender.Step(Walk(t, 4.f), receivers, kShipped, kStep, 1.f, t, 1,
                    [&](std::int32_t, const MovementMessage& m) { sent += m.deltas.size(); });
    }
    benchmark::DoNotOptimize(sent);
}
BENCHMARK(BM_WriteStepNineReceivers);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const char* labels[3] = {"5m", "20m", "50m"};
    // Steps and messages do not depend on the speed while every step fits its byte; 4 m/s is the
    // lobby's walk.
    const Figures shipped = Measure(kShipped, 4.f);
    const Figures defaults = Measure(kDefaults, 4.f);
    const Figures ownTimers = Measure(kShipped, 4.f, false);
    for (int i = 0; i < 3; ++i) {
        std::printf("RESULT movement_bytes_per_s_%s %.1f B/s\n", labels[i], shipped.bytesPerSecond[i]);
        std::printf("RESULT movement_messages_per_s_%s %.2f msg/s\n", labels[i],
                    shipped.messagesPerSecond[i]);
        std::printf("RESULT movement_default_bounds_bytes_per_s_%s %.1f B/s\n", labels[i],
                    defaults.bytesPerSecond[i]);
        std::printf("RESULT movement_own_timers_bytes_per_s_%s %.1f B/s\n", labels[i], ownTimers.bytesPerSecond[i]);
    }
    std::printf("RESULT movement_naive_full_state_bytes_per_s %.1f B/s\n", NaiveBytesPerSecond());
    return 0;
}
