#include "apps/crewfall/MachineDeclaration.h"

#include <set>
#include <string>

#include "apps/crewfall/CampaignProviders.h"
#include "apps/crewfall/CrewfallApp.h"
#include "apps/crewfall/MatchView.h"
#include "apps/crewfall/ReplayPlayback.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/locomotion/Locomotion.h"
#include "engine/nav/Navigation.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/ai/AiRegistration.h"
#include "game/ai/LobbyBotFill.h"
#include "game/economy/EconomyRegistration.h"
#include "game/hiding/HidingRegistration.h"
#include "game/match/CampaignProviders.h"
#include "game/match/GameInstall.h"
#include "game/match/MatchSeams.h"
#include "game/meetings/MeetingRegistration.h"
#include "game/network/CustomRoomSettings.h"
#include "game/player/NetworkedPlayer.h"
#include "game/runtime/MusicManager.h"
#include "game/runtime/RuntimeServices.h"
#include "game/runtime/scene/SceneComponents.h"
#include "game/saving/SaveManager.h"
#include "game/settings/SettingsAssets.h"
#include "game/tasks/TasksRegistration.h"
#include "game/ui/UiRegistration.h"

namespace crewfall {

namespace {

using K = MachineKind;

// Every kind of machine.
constexpr KindSet kAll{K::Menu, K::Online, K::Campaign, K::ReplayViewer, K::SimHost, K::Scene};
// The kinds that play: a match or the campaign is reachable from them.
constexpr KindSet kPlaying{K::Menu, K::Online, K::Campaign, K::SimHost, K::Scene};
// The kinds a person looks at: input, UI, sound and the on-screen controls.
constexpr KindSet kSeen{K::Menu, K::Online, K::Campaign, K::ReplayViewer, K::Scene};

// The settings assets, the economy and the save manager with the player's progress, loaded from
// the save file before anything reads them; the save manager survives every scene load.
void SettingsAndSave(engine::World& world) {
    game::LoadSettingsAssets(world);
    game::LoadCustomRoomSettings(world);
    // The shop settings give the save its first-run owned hats, so they load before the save
    // manager; they also provide the saved look, the hat count and the coins.
    game::InstallEconomy(world);
    Kelvane::Saving::SaveManager::Register(world);
    if (!Kelvane::Saving::SaveManager::Instance(world)) world.Instantiate("SaveManager");
}

void Navigation(engine::World& world) {
    engine::InstallNavigation(world);  // also knows the level's place markers
}
void Animation(engine::World& world) {
    engine::RegisterAnimTypes(world.Types());
}
void GameSounds(engine::World& world) {
    engine::SynthesizeGameClips(engine::ClipLibrary::Of(world));
}

}  // namespace

// The steps that need the app's own state (its options, renderer, room server and scenes).
class MachineSteps {
public:
    static bool Renderer(CrewfallApp& app) { return app.InstallRendererStep(); }
    static bool Replay(CrewfallApp& app) {
        // The recording plays on a scene of its own, made from the play scene's look.
        app.options_.scene = "ReplayView";
        StartReplayViewer(app.GetWorld(), app.options_.replay);
        return true;
    }
    static bool FirstScene(CrewfallApp& app) { return app.OpenScene(); }
    static bool Viewpoint(CrewfallApp& app) {
        app.EnsureViewpoint();
        return true;
    }
    static bool Presentation(CrewfallApp& app) {
        InstallPresentation(app);
        return true;
    }
    static bool OnlineOptions(CrewfallApp& app) { return app.PrepareGameOptions(); }
    static bool View(CrewfallApp& app) {
        app.WhenSceneIsUp([](CrewfallApp& a) {
            if (a.GoesOnline() || a.Kind() == MachineKind::Campaign)
                InstallMatchView(a.GetWorld(), a.Options().presentationKit);
        });
        return true;
    }
    static bool Game(CrewfallApp& app) {
        game::InstallGame(app.GetWorld(), app.gameOptions_);
        return true;
    }
    static bool BotFill(CrewfallApp& app) {
        if (app.gameOptions_.automatic)
            game::LobbyBotFill::InstallForAutomaticPlay(app.GetWorld(), static_cast<float>(app.options_.botFillWait));
        return true;
    }
    static bool Meetings(CrewfallApp& app) {
        if (app.options_.meetings) game::AskForMeetings(app.GetWorld());
        return true;
    }
    static bool Campaign(CrewfallApp& app) {
        // Offline only: a machine that went online plays the play scene as the room's match.
        if (app.GoesOnline()) return true;
        if (!app.BehindLoader()) return game::StartCampaign(app.GetWorld(), app.options_.campaignLevel);
        app.WhenSceneIsUp([](CrewfallApp& a) { game::StartCampaign(a.GetWorld(), a.options_.campaignLevel); });
        return true;
    }
};

const char* MachineKindName(MachineKind kind) {
    switch (kind) {
        case K::Menu: return "main menu";
        case K::Online: return "online";
        case K::Campaign: return "campaign";
        case K::ReplayViewer: return "replay viewer";
        case K::SimHost: return "simulator host";
        case K::Scene: return "scene";
    }
    return "?";
}

const std::vector<MachinePart>& MachineParts() {
    // Order matters: the renderer first (the window feeds input), physics before any scene so its
    // colliders are real, every component type and the game's sounds before the first scene names
    // them, the settings assets and the save before any component reads them, the online side
    // after the first scene is open.
    static const std::vector<MachinePart> parts = {
        {"renderer", kAll, &MachineSteps::Renderer},
        {"physics and the locomotion kit", kAll, nullptr, &engine::InstallLocomotion},
        {"navigation", kAll, nullptr, &Navigation},
        {"animation", kAll, nullptr, &Animation},
        {"hiding spots", kAll, nullptr, &game::RegisterHidingTypes},
        {"task stations", kAll, nullptr, &game::RegisterTaskTypes},
        {"UI widgets", kAll, nullptr, &engine::RegisterUiTypes},
        {"sound types", kAll, nullptr, &engine::RegisterAudioTypes},
        {"scene components", kAll, nullptr, &game::RegisterSceneComponents},
        {"runtime services", kAll, nullptr, &game::RegisterRuntimeServices},
        {"the game's sounds", kAll, nullptr, &GameSounds},
        {"menus and HUD", kAll, nullptr, &game::ui::RegisterUiScreens},
        // Before the first scene: the main menu's store dresses a preview body at once.
        {"players and bodies", kAll, nullptr, &game::RegisterPlayerTypes},
        {"settings, economy and the save", kAll, nullptr, &SettingsAndSave},
        {"the recording and its scene", {K::ReplayViewer}, &MachineSteps::Replay},
        {"first scene", kAll, &MachineSteps::FirstScene},
        {"viewpoint", kAll, &MachineSteps::Viewpoint},
        {"input, UI, sound and the on-screen controls", kSeen, &MachineSteps::Presentation},
        // The room service: the one named, or one embedded in this process for the main menu's
        // online play and for automatic play without --server.
        {"room service", kPlaying, &MachineSteps::OnlineOptions},
        {"match view", {K::Menu, K::Online, K::Campaign, K::SimHost}, &MachineSteps::View},
        {"network and match", kAll, &MachineSteps::Game},
        {"bots", kAll, nullptr, &game::RegisterAiTypes},
        {"bots in the free seats", {K::Online, K::SimHost}, &MachineSteps::BotFill},
        {"meetings", kAll, nullptr, &game::RegisterMeetings},
        {"meetings asked for (--meetings)", {K::Online, K::SimHost}, &MachineSteps::Meetings},
        {"campaign providers", kPlaying, nullptr, &RegisterCampaignProviders},
        {"campaign", {K::Campaign}, &MachineSteps::Campaign},
    };
    return parts;
}

const std::vector<OptionalPart>& OptionalParts() {
    static const std::vector<OptionalPart> parts = {
        {game::MusicManager::kProviderName, {K::SimHost, K::ReplayViewer}, "nobody hears a simulator host or a replay"},
        {game::kMinimapName, {K::SimHost}, "nobody looks at a simulator host's map"},
    };
    return parts;
}

namespace {

void DeclareOptionalParts(engine::World& world, MachineKind kind) {
    std::set<std::string> optional;
    for (const OptionalPart& o : OptionalParts())
        if (o.kinds.Has(kind)) optional.emplace(o.provider);
    world.SetOptionalParts(std::move(optional));
}

}  // namespace

bool AssembleMachine(CrewfallApp& app) {
    engine::World& world = app.GetWorld();
    for (const MachinePart& part : MachineParts()) {
        // The kind is known once the settings name the scenes; the parts before that are every
        // kind's, so it is asked again at every line.
        const MachineKind kind = app.Kind();
        DeclareOptionalParts(world, kind);
        if (!part.kinds.Has(kind)) continue;
        if (part.installWorld) {
            part.installWorld(world);
            continue;
        }
        if (!part.install(app)) {
            world.Logger().Errorf("The {} machine could not be made: {} failed", MachineKindName(app.Kind()),
                                  part.name);
            return false;
        }
    }
    return true;
}

void AssembleGameParts(engine::World& world, MachineKind kind) {
    engine::World::Scope scope(world);
    DeclareOptionalParts(world, kind);
    for (const MachinePart& part : MachineParts()) {
        if (!part.kinds.Has(kind)) continue;
        if (part.installWorld)
            part.installWorld(world);
        else if (part.install == &MachineSteps::Game)
            game::InstallGame(world, game::GameOptions{});  // the types and room settings, no room service
    }
}

}  // namespace crewfall
