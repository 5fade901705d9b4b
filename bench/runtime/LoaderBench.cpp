// Start-up through the loader, as the game boots headless: from creating the world to the
// loader's first frame, and from there until the scene it brings up is loaded and active.
// Prints RESULT lines: loader_first_frame_seconds and next_scene_ready_seconds.
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/ui/UiSystem.h"
#include "game/runtime/LoadingScreen.h"
#include "game/runtime/RuntimeServices.h"
#include "game/runtime/scene/SceneComponents.h"

int main() {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    engine::WorldOptions options;
    options.name = "loader-bench";
    options.logLevel = engine::LogLevel::Error;
    engine::World world(options);
    engine::World::Scope scope(world);
    engine::InstallPhysics(world);
    engine::RegisterUiTypes(world);
    game::RegisterSceneComponents(world);
    game::RegisterRuntimeServices(world);
    world.Scenes().LoadBuildOrder();
    if (!world.Scenes().LoadSceneNow("Loader")) {
        std::fprintf(stderr, "no Loader scene\n");
        return 1;
    }
    world.Frame(1.f / 60.f);
    const double firstFrame = std::chrono::duration<double>(Clock::now() - started).count();
    auto* loader = world.FindObjectOfType<game::LoadingScreen>();
    // The station's components need the whole game; the bench measures how long its data takes
    // to load behind the loader, with the scene's unknown types skipped and logged.
    double ready = -1.0;
    const auto loaderStart = Clock::now();
    for (int frame = 0; frame < 600; ++frame) {
        world.Frame(1.f / 60.f);
        const auto& order = world.Scenes().BuildOrder();
        if (ready < 0.0 && order.size() > 1 && world.Scenes().GetSceneByName(order[1]))
            ready = std::chrono::duration<double>(Clock::now() - loaderStart).count();
        if (loader && loader->LoadComplete()) break;
    }
    std::printf("RESULT loader_first_frame_seconds %.4f s\n", firstFrame);
    std::printf("RESULT next_scene_ready_seconds %.4f s\n", ready);
    return ready >= 0.0 ? 0 : 1;
}
