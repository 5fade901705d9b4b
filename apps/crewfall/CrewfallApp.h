// The game application: one World made from the command line and assembled by the machine
// declaration (MachineDeclaration.h) for its kind, its renderer (a window or the null backend),
// the opening scene and the frame loop. Tests and the match simulator drive it in-process;
// main() only adds signal handling.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "apps/crewfall/AppOptions.h"
#include "apps/crewfall/MachineDeclaration.h"
#include "engine/core/World.h"
#include "engine/render/FrameLoop.h"
#include "game/match/GameInstall.h"

namespace engine {
class RenderSystem;
}
namespace net {
class EmbeddedServer;
}

namespace crewfall {

class CrewfallApp {
public:
    explicit CrewfallApp(AppOptions options);
    ~CrewfallApp();

    // Builds the world and assembles it as the machine its options make (Kind()); false (and a
    // logged error) when a part cannot be made, such as a scene that cannot be opened.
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
    // The kind of machine this run is (fully known once the settings assets are loaded).
    MachineKind Kind() const;

    // Raised by Boot() as soon as the world exists, before anything is installed or loaded into
    // it: the place to add types and scenes of one's own (tests do).
    engine::Callback<engine::World&> onWorldCreated;
    // Raised with the online options just before the game goes online: the match simulator
    // names its room service, clock and seats here.
    engine::Callback<game::GameOptions&> onGameOptions;

private:
    friend class MachineSteps;  // the declaration's steps that need the app's own state

    bool InstallRendererStep();
    bool OpenScene();
    // The online options (and, with --auto or the main menu and no --server, the embedded room
    // server they name); false when that server cannot start.
    bool PrepareGameOptions();
    // The run went online: a room service is named (or embedded).
    bool GoesOnline() const { return !gameOptions_.server.empty(); }
    // The first scene is the loader, which brings up the next scene of the build order.
    bool BehindLoader() const;
    // Runs `step` once the scene the run plays is up: now, or once the loader's scene is gone.
    void WhenSceneIsUp(std::function<void(CrewfallApp&)> step);
    void EnsureViewpoint();

    AppOptions options_;
    game::GameOptions gameOptions_;
    bool startsCampaignFromMenu_ = false;  // the play scene was asked for offline  // the online side's, made by PrepareGameOptions
    std::unique_ptr<net::EmbeddedServer> embedded_;  // outlives the world, whose client talks to it
    std::unique_ptr<engine::World> world_;
    engine::RenderSystem* renderer_ = nullptr;
    engine::FrameLoop loop_;
    engine::FrameLoopResult lastRun_;
};

// Presentation.cpp: the renderer's companions (input, UI, sound, the on-screen controls) join the
// world here.
void InstallPresentation(CrewfallApp& app);

}  // namespace crewfall
