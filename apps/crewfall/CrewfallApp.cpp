#include "apps/crewfall/CrewfallApp.h"

#include <filesystem>

#include "game/economy/EconomyRegistration.h"
#include "game/match/LevelManager.h"
#include "game/network/CustomRoomSettings.h"
#include "game/saving/SaveManager.h"
#include "game/settings/MainSettings.h"
#include "game/settings/SettingsAssets.h"
#include "game/runtime/LoadingScreen.h"
#include "net/embedded/EmbeddedServer.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"

namespace crewfall {

CrewfallApp::CrewfallApp(AppOptions options) : options_(std::move(options)) {}

CrewfallApp::~CrewfallApp() = default;

bool CrewfallApp::Boot() {
    engine::WorldOptions wo;
    wo.name = "crewfall";
    wo.seed = options_.seed;
    wo.dataDir = options_.dataDir;
    wo.configDir = options_.configDir;
    wo.contentDir = options_.contentDir;
    wo.logLevel = engine::ParseLogLevel(options_.logLevel);
    world_ = std::make_unique<engine::World>(wo);
    engine::World::Scope scope(*world_);
    onWorldCreated.Invoke(*world_);
    if (!AssembleMachine(*this)) return false;
    world_->Logger().Infof("Assembled the {} machine", MachineKindName(Kind()));
    return true;
}

MachineKind CrewfallApp::Kind() const {
    if (!options_.replay.empty()) return MachineKind::ReplayViewer;
    if (PlaysOnline()) return options_.simHost ? MachineKind::SimHost : MachineKind::Online;
    if (PlaysCampaign()) return MachineKind::Campaign;
    if (OpensMainMenu()) return MachineKind::Menu;
    return MachineKind::Scene;
}

bool CrewfallApp::InstallRendererStep() {
    engine::RendererOptions ro;
    ro.headless = options_.headless;
    ro.width = options_.width;
    ro.height = options_.height;
    ro.title = "Crewfall";
    ro.vsync = options_.vsync;
    ro.msaaSamples = options_.msaaSamples;
    renderer_ = &engine::InstallRenderer(*world_, ro);
    if (renderer_->IsHeadless() && options_.frames < 0 && options_.seconds < 0)
        world_->Logger().Info("Running headless until SIGINT or SIGTERM");
    return true;
}

bool CrewfallApp::PrepareGameOptions() {
    game::GameOptions& go = gameOptions_;
    go.server = options_.server;
    go.region = options_.region;
    go.automatic = options_.automatic;
    go.recordFile = options_.record;
    onGameOptions.Invoke(go);
    // Automatic play with no room service named plays on one embedded in this process, and so
    // does the main menu's online play.
    if (go.server.empty() && (go.automatic || OpensMainMenu())) {
        embedded_ = std::make_unique<net::EmbeddedServer>();
        if (!embedded_->Start()) {
            world_->Logger().Error("The embedded room server could not start");
            return false;
        }
        go.server = embedded_->NameServerAddress().ToString();
        if (go.region.empty()) go.region = "local";
        world_->Logger().Info("Playing online on the embedded room server at " + go.server);
    }
    return true;
}

bool CrewfallApp::BehindLoader() const {
    return options_.scene == "Loader" && world_->FindObjectOfType<game::LoadingScreen>();
}

void CrewfallApp::WhenSceneIsUp(std::function<void(CrewfallApp&)> step) {
    if (!BehindLoader()) {
        step(*this);
        return;
    }
    // The scene the loader brings up gets it once the loader's own scene, with its camera, is gone.
    auto done = std::make_shared<bool>(false);
    world_->Scenes().sceneUnloaded.Add([this, done, step = std::move(step)](engine::Scene& scene) {
        if (*done || scene.Name() != "Loader") return;
        *done = true;
        step(*this);
    });
}

bool CrewfallApp::PlaysCampaign() const {
    if (PlaysOnline()) return false;
    if (options_.campaignLevel > 0 || startsCampaignFromMenu_) return true;
    const game::MainSettings* settings = world_ ? game::MainSettings::Instance(*world_) : nullptr;
    return settings && BroughtUpScene() == settings->PlayScene();
}

std::string CrewfallApp::BroughtUpScene() const {
    // The loader stands first in the build order and brings up the scene after it.
    const auto& order = world_->Scenes().BuildOrder();
    if (!order.empty() && options_.scene == order.front() && options_.scene == "Loader" && order.size() > 1)
        return order[1];
    return options_.scene;
}

bool CrewfallApp::OpensMainMenu() const {
    const game::MainSettings* settings = world_ ? game::MainSettings::Instance(*world_) : nullptr;
    // --campaign and --auto play straight away, whichever scene opens first.
    return settings && BroughtUpScene() == settings->MainMenuScene() && options_.campaignLevel <= 0 &&
           !options_.automatic && !startsCampaignFromMenu_;
}

bool CrewfallApp::OpenScene() {
    auto& scenes = world_->Scenes();
    auto& log = world_->Logger();
    // Online play and a chosen campaign level load their own scenes: they skip the loader.
    if (options_.scene == "Loader" && (PlaysOnline() || options_.campaignLevel > 0)) options_.scene = BroughtUpScene();
    // The play scene opened offline is the campaign at the saved level, started as the main
    // menu's Play starts it: from the main menu scene, whose app-wide parts (adverts, analytics,
    // messages) then stay for the level.
    const game::MainSettings* settings = game::MainSettings::Instance(*world_);
    if (settings && !PlaysOnline() && options_.campaignLevel <= 0 && options_.scene == settings->PlayScene() &&
        scenes.HasScene(settings->MainMenuScene())) {
        startsCampaignFromMenu_ = true;
        options_.scene = settings->MainMenuScene();
    }
    std::string name = options_.scene;
    if (!scenes.HasScene(name)) {
        log.Errorf("There is no scene named '{}'", name);
        return false;
    }
    if (!scenes.LoadSceneNow(name)) {
        log.Errorf("The scene '{}' could not be opened", name);
        return false;
    }
    log.Infof("Opened scene {}", name);
    return true;
}

void CrewfallApp::EnsureViewpoint() {
    engine::World& w = *world_;
    if (!engine::Camera::Main(w) && w.FindObjectsOfType<engine::Camera>().empty()) {
        auto* go = w.CreateObject("Main Camera");
        go->SetTag("MainCamera");
        go->GetTransform().SetPosition({0.f, 9.f, -12.f});
        go->GetTransform().SetEulerAngles({35.f, 0.f, 0.f});
        go->AddComponent<engine::Camera>();
    }
    if (auto* cam = engine::Camera::Main(w)) cam->_renderScale = options_.renderScale;
    if (w.FindObjectsOfType<engine::Light>().empty()) {
        auto* go = w.CreateObject("Sun");
        go->GetTransform().SetEulerAngles({55.f, -35.f, 0.f});
        go->AddComponent<engine::Light>();
    }
    if (w.FindObjectsOfType<engine::RenderSettings>().empty())
        w.CreateObject("Render Settings")->AddComponent<engine::RenderSettings>();
}

int CrewfallApp::Run(const std::atomic<bool>* stopFlag) {
    engine::World::Scope scope(*world_);
    auto& log = world_->Logger();
    engine::FrameLoopOptions lo;
    lo.maxFrames = options_.frames;
    lo.maxSeconds = options_.seconds;
    lo.realTime = !renderer_->IsHeadless();
    lo.vsync = lo.realTime && options_.vsync;
    // A headless game with no frame or time budget runs until it is stopped and nobody sees its
    // frames: 30 a second are plenty while a match is played (the fixed steps keep their own rate
    // and the room traffic its 30 sends a second), and 20 on the menu and in the lobby, where
    // the game sends at half that rate and mostly waits for people. Runs with a budget keep 60,
    // so they stay exact.
    if (renderer_->IsHeadless() && options_.frames < 0 && options_.seconds < 0) {
        lo.deltaFor = [](engine::World& world) {
            const game::LevelManager* level = game::LevelManager::Instance(world);
            const bool playing = level && level->GameMode() != game::gameMode::Lobby;
            return playing ? 1.f / 30.f : 1.f / 20.f;
        };
    }
    // In a window, the picture is the last frame as the player sees it, the UI included; larger
    // pictures (and headless ones) are drawn again after the run, the scene alone.
    bool shotInFrame =
        !options_.screenshot.empty() && !renderer_->IsHeadless() && options_.screenshotMultiplier == 1;
    bool shotTaken = false;
    if (shotInFrame) {
        loop_.beforeFrame.push_back([this, &shotTaken](engine::World&) {
            if (loop_.IsLastFrame() && !shotTaken) {
                renderer_->RequestScreenshot(options_.screenshot, 1);
                shotTaken = true;
            }
        });
    }
    lastRun_ = loop_.Run(*world_, lo, [stopFlag] { return stopFlag && stopFlag->load(); });
    // An orderly end is a quit: the save manager writes, the room hears we left.
    world_->Quit();
    if (shotInFrame) loop_.beforeFrame.pop_back();
    log.Infof("Ran {} frames ({:.2f} s of game time in {:.2f} s)", lastRun_.frames, lastRun_.gameSeconds,
              lastRun_.wallSeconds);
    int code = 0;
    if (!options_.screenshot.empty()) {
        std::string error;
        bool ok;
        if (shotTaken) {
            ok = std::filesystem::exists(options_.screenshot);
            if (!ok) error = "the frame's picture was not written (see the log above)";
        } else {
            if (renderer_->IsHeadless())
                log.Warning("Headless runs draw nothing: the screenshot holds only the clear colour");
            ok = renderer_->SaveScreenshot(options_.screenshot, options_.screenshotMultiplier, &error);
        }
        if (ok) {
            log.Infof("Saved screenshot to {}", options_.screenshot);
        } else {
            log.Errorf("Could not save the screenshot {}: {}", options_.screenshot, error);
            code = 1;
        }
    }
    return code;
}

}  // namespace crewfall
