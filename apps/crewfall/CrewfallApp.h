// The game application: one World made from the command line, its renderer (a window or the
// null backend), the opening scene and the frame loop. Tests drive it in-process; main() only
// adds signal handling. Presentation parts (input, UI, audio, minimap) install themselves in
// InstallPresentation (Presentation.cpp), the seam where they join the frame.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "apps/crewfall/AppOptions.h"
#include "engine/core/World.h"
#include "engine/render/FrameLoop.h"

namespace engine {
class RenderSystem;
}
namespace net {
class EmbeddedServer;
}
namespace game {
struct GameOptions;
}

namespace crewfall {

class CrewfallApp {
public:
    explicit CrewfallApp(AppOptions options);
    ~CrewfallApp();

    // Builds the world, the renderer and the scene; false (and a logged error) when the scene
    // cannot be opened.
    bool Boot();
    // Runs the frame loop until a budget, a quit or `stopFlag` (set by signal handlers).
    // Returns the process exit code.
    int Run(const std::atomic<bool>* stopFlag = nullptr);

    engine::World& GetWorld() { return *world_; }
    engine::RenderSystem* Renderer() { return renderer_; }
    engine::FrameLoop& Loop() { return loop_; }
    const AppOptions& Options() const { return options_; }
    const engine::FrameLoopResult& LastRun() const { return lastRun_; }
    // The run plays a match: online (a server or automatic play), or the campaign offline (asked
    // for with --campaign, or the play scene opened without a server).
    bool PlaysMatch() const { return PlaysOnline() || PlaysCampaign(); }
    bool PlaysOnline() const { return !options_.server.empty() || options_.automatic; }
    // The scene the run brings up: the one after the loader when the loader opens first.
    std::string BroughtUpScene() const;
    bool PlaysCampaign() const;
    // The run starts on the main menu (the default), which plays online on an embedded room
    // server unless --server names one.
    bool OpensMainMenu() const;

    // Raised by Boot() as soon as the world exists, before anything is installed or loaded into
    // it: the place to add types and scenes of one's own (tests do).
    engine::Callback<engine::World&> onWorldCreated;
    // Raised with the online options just before the game goes online: the match simulator
    // names its room service, clock and seats here.
    engine::Callback<game::GameOptions&> onGameOptions;

private:
    bool OpenScene();
    // The save manager with the player's progress, loaded from the save file.
    void StartSaving();
    // The game's online side (with --auto and no --server, on an embedded room server), or the
    // campaign offline.
    bool StartOnline();
    void EnsureViewpoint();

    AppOptions options_;
    std::unique_ptr<net::EmbeddedServer> embedded_;  // outlives the world, whose client talks to it
    std::unique_ptr<engine::World> world_;
    engine::RenderSystem* renderer_ = nullptr;
    engine::FrameLoop loop_;
    engine::FrameLoopResult lastRun_;
};

// Presentation.cpp: the renderer's companions (and, in a scene that is only shown, the demo crew)
// join the world here.
void InstallPresentation(CrewfallApp& app);

}  // namespace crewfall
