// Start-up through the loader, as the game boots headless with everything it registers: from
// the start of the process's boot to the loader's first frame, and from that frame until the
// scene it brings up (the next of the build order) is loaded, woken and active behind it.
// Frames are paced at 60 a second, as in the game: the scene file is read off the main thread in
// wall time. Prints RESULT loader_first_frame_seconds and next_scene_ready_seconds.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

#include "apps/crewfall/CrewfallApp.h"
#include "engine/core/World.h"
#include "game/runtime/LoadingScreen.h"

int main() {
    using Clock = std::chrono::steady_clock;
    auto dir =
        std::filesystem::temp_directory_path() / ("crewfall-loader-bench-" + std::to_string(::getpid()));
    crewfall::AppOptions options;
    options.headless = true;
    options.dataDir = (dir / "data").string();
    options.configDir = (dir / "config").string();
    options.logLevel = "error";

    const auto started = Clock::now();
    crewfall::CrewfallApp app(options);
    if (!app.Boot()) return 1;
    engine::World& world = app.GetWorld();
    engine::World::Scope scope(world);
    world.Frame(1.f / 60.f);
    const auto firstFrame = Clock::now();
    const auto& order = world.Scenes().BuildOrder();
    const std::string next = order.size() > 1 ? order[1] : std::string();
    double ready = -1.0;
    for (int frame = 1; frame < 600 && ready < 0.0; ++frame) {
        std::this_thread::sleep_until(firstFrame + std::chrono::microseconds(16667 * frame));
        world.Frame(1.f / 60.f);
        if (engine::Scene* s = world.Scenes().GetSceneByName(next); s && world.Find("Station/Rooms"))
            ready = std::chrono::duration<double>(Clock::now() - firstFrame).count();
    }
    world.Quit();
    std::printf("RESULT loader_first_frame_seconds %.4f s\n",
                std::chrono::duration<double>(firstFrame - started).count());
    std::printf("RESULT next_scene_ready_seconds %.4f s\n", ready);
    std::filesystem::remove_all(dir);
    return ready >= 0.0 ? 0 : 1;
}
