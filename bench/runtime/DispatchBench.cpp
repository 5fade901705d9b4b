// The update dispatcher calling 10,000 registered objects per frame: the cost per object of the
// Update, FixedUpdate and LateUpdate walks, and proof that a frame's dispatch allocates nothing.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "CountingAllocator.h"
#include "engine/core/World.h"
#include "game/runtime/UpdateManager.h"

namespace {

constexpr int kUpdateables = 10000;

// A small piece of per-object work, like a cooldown tick, that the optimiser cannot drop.
struct Ticker final : Kelvane::Tools::IUpdateable {
    float remaining = 1.f;
    int fired = 0;
    void ManagedUpdate() override {
        remaining -= 0.016f;
        if (remaining <= 0.f) {
            remaining += 1.f;
            ++fired;
        }
    }
    void ManagedFixedUpdate() override { remaining -= 0.001f; }
};

struct Rig {
    Rig() : world(Options()), scope(world) {
        tickers.resize(kUpdateables);
        manager = Kelvane::Tools::UpdateManager::Instance();
        for (auto& t : tickers)
            manager->AddUpdateable(&t, false);
        for (int i = 0; i < 100; ++i)
            manager->AddUpdateable(&lateTickers[i], true);
        world.Frame(0.f);  // the dispatcher's first frame
    }
    static engine::WorldOptions Options() {
        engine::WorldOptions o;
        auto dir = std::filesystem::temp_directory_path() /
                   ("crewfall-bench-dispatch-" + std::to_string(::getpid()));
        o.dataDir = (dir / "data").string();
        o.configDir = (dir / "config").string();
        o.logLevel = engine::LogLevel::Off;
        return o;
    }
    engine::World world;
    engine::World::Scope scope;
    std::vector<Ticker> tickers;
    Ticker lateTickers[100];
    Kelvane::Tools::UpdateManager* manager = nullptr;
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

void BM_DispatchUpdate(benchmark::State& state) {
    Rig& rig = TheRig();
    for (auto _ : state)
        rig.manager->Update();
    state.SetItemsProcessed(state.iterations() * kUpdateables);
}
BENCHMARK(BM_DispatchUpdate);

void BM_DispatchFixedUpdate(benchmark::State& state) {
    Rig& rig = TheRig();
    for (auto _ : state)
        rig.manager->FixedUpdate();
    state.SetItemsProcessed(state.iterations() * kUpdateables);
}
BENCHMARK(BM_DispatchFixedUpdate);

// A whole engine frame at 60 Hz with the dispatcher: its three walks plus the engine's own work.
void BM_WorldFrameWithDispatcher(benchmark::State& state) {
    Rig& rig = TheRig();
    for (auto _ : state)
        rig.world.Frame(1.f / 60.f);
    state.SetItemsProcessed(state.iterations() * kUpdateables);
}
BENCHMARK(BM_WorldFrameWithDispatcher);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Headline figures from a plain timed loop, so they do not depend on the reporter.
    Rig& rig = TheRig();
    constexpr int kFrames = 2000;
    for (int i = 0; i < 100; ++i)
        rig.manager->Update();
    auto start = std::chrono::steady_clock::now();
    const std::uint64_t before = benchalloc::Allocations();
    for (int i = 0; i < kFrames; ++i) {
        rig.manager->Update();
        rig.manager->FixedUpdate();
        rig.manager->LateUpdate();
    }
    const std::uint64_t dispatchAllocations = benchalloc::Allocations() - before;
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();

    const std::uint64_t beforeFrames = benchalloc::Allocations();
    for (int i = 0; i < kFrames; ++i)
        rig.world.Frame(1.f / 60.f);
    const std::uint64_t frameAllocations = benchalloc::Allocations() - beforeFrames;

    // Two list walks of 10,000 and one of 100 per frame.
    const double calls = static_cast<double>(kFrames) * (2.0 * kUpdateables + 100.0);
    std::printf("RESULT dispatch_ns_per_updateable %.3f ns\n", ns / calls);
    std::printf("RESULT dispatch_ms_per_frame_10000 %.4f ms\n", ns / kFrames / 1e6);
    std::printf("RESULT dispatch_allocations_per_frame %.3f allocations\n",
                static_cast<double>(dispatchAllocations) / kFrames);
    std::printf("RESULT world_frame_allocations_per_frame %.3f allocations\n",
                static_cast<double>(frameAllocations) / kFrames);
    return 0;
}
