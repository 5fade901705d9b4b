// A save write: the shipped progress values (plus the date) and a larger table of 500 values,
// each stamped, stored and written to disk through the temporary file and rename. The encode-only
// figures show the CPU side without the disk.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "game/saving/SaveFileFormat.h"
#include "game/saving/SaveManager.h"
#include "game/saving/SaveableAssetLibrary.h"

using namespace Kelvane::Saving;

namespace {

// The folder carries both the rig name and the process id, because the two rigs live in one
// process and two runs may overlap; sharing a folder would let one overwrite the other's save.
engine::WorldOptions Options(const std::string& name) {
    engine::WorldOptions o;
    auto dir = std::filesystem::temp_directory_path() /
               ("crewfall-bench-save-" + name + "-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left, so a run does not start on an
    // old save file.
    std::filesystem::remove_all(dir);
    o.name = name;
    o.dataDir = (dir / "data").string();
    o.configDir = (dir / "config").string();
    o.contentDir = CREWFALL_BENCH_CONTENT_DIR;
    o.logLevel = engine::LogLevel::Off;
    return o;
}

// Loading has to come first: the names walked below are read from the world's own library.
std::vector<std::shared_ptr<SaveableAsset>> ShippedValues(engine::World& world) {
    LoadSaveableAssets(world);
    std::vector<std::shared_ptr<SaveableAsset>> values;
    for (const auto& name : SaveableAssetLibrary::Of(world).Names())
        values.push_back(SaveableAssetLibrary::Of(world).Find(name));
    return values;
}

// 500 values: ints, strings, 40-flag arrays and 100-float arrays.
std::vector<std::shared_ptr<SaveableAsset>> LargeTable() {
    std::vector<std::shared_ptr<SaveableAsset>> values;
    for (int i = 0; i < 500; ++i) {
        const std::string key = "Value" + std::to_string(i);
        // The remainder spreads the four kinds evenly, 125 of each. For i = 5 it is 1, so "Value5"
        // holds the string "crewmate-Value5".
        switch (i % 4) {
            case 0:
                values.push_back(std::make_shared<SaveableAssetInt>(key, i));
                break;
            case 1:
                values.push_back(std::make_shared<SaveableAssetString>(key, "crewmate-" + key));
                break;
            case 2:
                values.push_back(std::make_shared<SaveableAssetBoolArray>(key, std::vector<bool>(40, true)));
                break;
            default:
                values.push_back(
                    std::make_shared<SaveableAssetFloatArray>(key, std::vector<float>(100, 0.5f)));
        }
    }
    return values;
}

// One world with one save manager in it. The scope is built from the world, so the world is
// declared first; members are destroyed in reverse, which ends the scope while its world still
// exists.
struct SaveRig {
    SaveRig(const std::string& name, bool large) : world(Options(name)), scope(world) {
        auto values = large ? LargeTable() : ShippedValues(world);
        engine::GameObject* object = world.CreateObject("SaveManager");
        // The object stays inactive until the manager has its list, so it is switched on with the
        // values already in place.
        object->SetActive(false);
        manager = object->AddComponent<SaveManager>();
        manager->SetCustomSaveables(values);
        object->SetActive(true);
        // The extra one is the update date, which is saved apart from the custom saveables: the
        // large table gives 500 + 1 = 501.
        valueCount = values.size() + 1;
    }
    engine::World world;
    engine::World::Scope scope;
    SaveManager* manager = nullptr;
    size_t valueCount = 0;
};

// Built on the first call, then shared by the write benchmark, the encode benchmark and main, so
// the set-up is paid once.
SaveRig& Shipped() {
    static SaveRig rig("shipped", false);
    return rig;
}
SaveRig& Large() {
    static SaveRig rig("large", true);
    return rig;
}

// A save that returns false marks the run as an error, so a failing write cannot pass for a fast
// one.
void WriteLoop(benchmark::State& state, SaveRig& rig) {
    for (auto _ : state) {
        if (!rig.manager->Save(true)) state.SkipWithError("save failed");
    }
    // Read after the loop, which keeps the file lookup out of the timing.
    state.counters["file_bytes"] =
        static_cast<double>(std::filesystem::file_size(rig.manager->AbsoluteSavePath()));
}

// Stores the date and then each custom value in the manager's saver, and encodes the saver's keys
// into a buffer that is dropped at the end of the iteration. The figure therefore covers storing
// as well as encoding.
void EncodeLoop(benchmark::State& state, SaveRig& rig) {
    for (auto _ : state) {
        SaverInterface& saver = rig.manager->GetSaverInterface();
        if (!rig.manager->UpdateDate().Save(saver)) state.SkipWithError("store failed");
        for (const auto& v : rig.manager->CustomSaveables())
            if (!v->Save(saver)) state.SkipWithError("store failed");
        Bytes file = EncodeSaveFile(saver.SavedKeys());
        // Makes the buffer count as used, so the optimiser cannot remove the encoding.
        benchmark::DoNotOptimize(file.data());
    }
}

// The rig is an argument, so it is built before the timed loop begins, even on first use.
void BM_SaveWriteShipped(benchmark::State& state) {
    WriteLoop(state, Shipped());
}
void BM_SaveWriteLarge(benchmark::State& state) {
    WriteLoop(state, Large());
}
void BM_SaveEncodeShipped(benchmark::State& state) {
    EncodeLoop(state, Shipped());
}
void BM_SaveEncodeLarge(benchmark::State& state) {
    EncodeLoop(state, Large());
}
BENCHMARK(BM_SaveWriteShipped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveWriteLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveEncodeShipped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveEncodeLarge)->Unit(benchmark::kMicrosecond);

// Averages over whole saves in floating point, so fractions of a microsecond survive: 200 writes
// in 50 ms give 250. `writes` must be above zero, as it is the divisor.
double MicrosPerWrite(SaveRig& rig, int writes) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < writes; ++i)
        (void)rig.manager->Save(true);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
           writes;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // These loops run whatever benchmark filter was given, so the figures below are printed even
    // when no benchmark was selected.
    const double shipped = MicrosPerWrite(Shipped(), 200);
    const double large = MicrosPerWrite(Large(), 50);
    std::printf("RESULT save_write_shipped_us %.1f us\n", shipped);
    std::printf(
        "RESULT save_file_shipped_bytes %ju bytes\n",
        static_cast<std::uintmax_t>(std::filesystem::file_size(Shipped().manager->AbsoluteSavePath())));
    std::printf("RESULT save_values_shipped %zu values\n", Shipped().valueCount);
    std::printf("RESULT save_write_large_us %.1f us\n", large);
    std::printf("RESULT save_file_large_bytes %ju bytes\n",
                static_cast<std::uintmax_t>(std::filesystem::file_size(Large().manager->AbsoluteSavePath())));
    std::printf("RESULT save_values_large %zu values\n", Large().valueCount);
    return 0;
}
