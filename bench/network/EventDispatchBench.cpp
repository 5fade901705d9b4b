// How many raised events one machine handles per second: the network manager's dispatch alone
// (typed handlers, then every listener of the raw events, as the players listen for their
// movement), and the whole receiving frame of a machine in a room with the room client's
// decoding, fed by a second machine through the in-memory room server. The feed is 500 reliable
// events a frame (30,000 a second, several times a full room's movement): at 1,000 a frame the
// room server's queue to the receiver outgrows its peer budget within a second and the receiver
// is dropped, so there would be nothing left to measure. The figures are refused (an error, and
// a failing exit) when the receiver lost its room or handled nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "game/match/LevelManager.h"
#include "game/network/NetworkEnvironment.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkRegistration.h"
#include "tests/integration/Cluster.h"

namespace {

constexpr int kListeners = 16;  // a full room's players, each checking the event's player id
constexpr int kEventsPerFrame = 500;

// The id has to stay element 0 and a uint8_t, because the listeners of both rigs read it there
// with that type.
net::Value MovementPayload(std::uint8_t id) {
    return net::Value(net::ObjectArray{net::Value(id), net::Value(net::ByteArray(25, 3)),
                                       net::Value(net::ByteArray(22, 1)), net::Value(net::ByteArray(22, 2)),
                                       net::Value(12.5)});
}

// The callbacks installed here capture `this`, so the rig must stay at one address while its world
// lives.
struct DispatchRig {
    DispatchRig() {
        game::RegisterNetworkTypes(world);
        engine::World::Scope scope(world);
        game::NetworkEnvironment env;
        env.makeTransport = [this] { return network.Open(); };
        game::InstallNetworkEnvironment(world, std::move(env));
        manager = world.CreateObject("NetworkManager")->AddComponent<game::NetworkManager>();
        for (int i = 0; i < kListeners; ++i)
            manager->OnReceiveEvent.Add([this, i](const net::ReceivedEvent& e) {
                const auto* a = e.payload.TryGet<net::ObjectArray>();
                if (a && !a->empty() && (*a)[0].GetOr<std::uint8_t>(0) == i) ++applied;
            });
        // The loops that replay these events wrap their index with `& 63`, which works only while
        // the count is 64, a power of two.
        for (int i = 0; i < 64; ++i) {
            net::ReceivedEvent e;
            // 16 of the 64 events get code 12, namely those with ids 3, 7, 11 and 15. The
            // listeners above do not look at the code, so these count like the others.
            e.code = (i % 4 == 3) ? 12 : 9;
            e.sender = 0;
            e.payload = MovementPayload(static_cast<std::uint8_t>(i % kListeners));
            events.push_back(std::move(e));
        }
    }
    // Declared before the world and so destroyed after it, since the manager's transports are
    // opened from this network.
    net::MemoryNetwork network;
    engine::World world;
    game::NetworkManager* manager = nullptr;
    std::vector<net::ReceivedEvent> events;
    std::uint64_t applied = 0;
};

// Built on the first call and then shared by the benchmark and by main's own loop, so the
// listeners are added once and `applied` keeps running across both.
DispatchRig& Rig() {
    static DispatchRig rig;
    return rig;
}

void BM_NetworkManagerDispatch(benchmark::State& state) {
    DispatchRig& rig = Rig();
    engine::World::Scope scope(rig.world);
    size_t i = 0;
    for (auto _ : state) {
        rig.manager->OnEvent(rig.events[i++ & 63]);
        benchmark::DoNotOptimize(rig.applied);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NetworkManagerDispatch);

// A receiving machine's frame with `perFrame` movement events from another machine.
struct RoomRig {
    explicit RoomRig(int perFrame) : perFrame(perFrame) {
        crewfall::test::ClusterOptions options;
        options.wire = {1, 0, 0};
        options.serverMessagesPerSecond = 1e9;
        cluster = std::make_unique<crewfall::test::Cluster>(options);
        sender = &cluster->JoinPlay("sender");
        receiver = &cluster->JoinPlay("receiver");
        cluster->Run(0.5);
        receiverNumber = receiver->Network()->Client().LocalPlayerNumber();
        for (int i = 0; i < kListeners; ++i)
            receiver->Network()->OnReceiveEvent.Add([this, i](const net::ReceivedEvent& e) {
                const auto* a = e.payload.TryGet<net::ObjectArray>();
                if (e.code == 9 && a && !a->empty() && (*a)[0].GetOr<std::uint8_t>(0) == i) ++handled;
            });
    }
    // One frame: the sender raises its events, the server relays, the receiver handles them.
    // Returns the receiver's frame time in seconds.
    double Frame() {
        sender->Do([&] {
            net::RaiseEventOptions options;
            options.targets = std::vector<std::int32_t>{receiverNumber};
            for (int i = 0; i < perFrame; ++i)
                sender->Network()->RaiseEvent(game::NetworkEvents::NetworkPlayerState,
                                              MovementPayload(static_cast<std::uint8_t>(i % kListeners)),
                                              options);
            sender->Network()->Client().Flush();
            sender->World().Frame(static_cast<float>(cluster->Frame()));
        });
        cluster->StepServer();
        auto start = std::chrono::steady_clock::now();
        receiver->Do([&] { receiver->World().Frame(static_cast<float>(cluster->Frame())); });
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    int perFrame;
    std::unique_ptr<crewfall::test::Cluster> cluster;
    crewfall::test::Machine* sender = nullptr;
    crewfall::test::Machine* receiver = nullptr;
    std::int32_t receiverNumber = 0;
    std::uint64_t handled = 0;
    // Still in the room, with every machine's connection up.
    bool Connected() const { return receiver->Network() && receiver->Network()->Client().InRoom(); }
};

void BM_ReceivingMachineFrame(benchmark::State& state) {
    RoomRig rig(static_cast<int>(state.range(0)));
    for (int i = 0; i < 30; ++i)
        rig.Frame();
    std::uint64_t before = rig.handled;
    for (auto _ : state)
        state.SetIterationTime(rig.Frame());
    if (!rig.Connected() || rig.handled == before) state.SkipWithError("the receiver lost its room");
    state.SetItemsProcessed(static_cast<std::int64_t>(rig.handled - before));
}
BENCHMARK(BM_ReceivingMachineFrame)->Arg(100)->Arg(kEventsPerFrame)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Headline figures from plain timed loops, independent of the reporter.
    DispatchRig& rig = Rig();
    double dispatchPerSecond = 0;
    {
        engine::World::Scope scope(rig.world);
        constexpr int kEvents = 2'000'000;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kEvents; ++i)
            rig.manager->OnEvent(rig.events[static_cast<size_t>(i) & 63]);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        dispatchPerSecond = kEvents / s;
    }
    RoomRig room(kEventsPerFrame);
    for (int i = 0; i < 30; ++i)
        room.Frame();
    std::uint64_t before = room.handled;
    double seconds = 0;
    constexpr int kFrames = 200;
    for (int i = 0; i < kFrames; ++i)
        seconds += room.Frame();
    double handled = static_cast<double>(room.handled - before);
    std::printf("RESULT network_manager_dispatch_events_per_second %.0f events/s\n", dispatchPerSecond);
    if (!room.Connected() || handled == 0) {
        std::fprintf(stderr, "The receiving machine lost its room (%.0f of %d events handled); no figure\n", handled,
                     kFrames * kEventsPerFrame);
        return EXIT_FAILURE;
    }
    std::printf("RESULT receiving_machine_events_per_second %.0f events/s\n", handled / seconds);
    std::printf("RESULT receiving_machine_frame_ms_at_%d_events %.3f ms\n", kEventsPerFrame, seconds / kFrames * 1e3);
    return 0;
}
