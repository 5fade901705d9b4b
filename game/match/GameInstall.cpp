/*
 * Joins the game to a world and equips its scenes as they load. InstallGame registers the types
 * and settings and, given a server, prepares the network environment and goes online;
 * StartCampaign picks a level and opens the play scene offline. Both subscribe to sceneLoaded, and
 * the presence of a NetworkManager decides which of the two handles a play scene. The campaign
 * set-up adds the player and the end of game first and then goes through the same SetUpMatchScene
 * as the online side. A scene that already holds a LevelManager is left as it is.
 */
#include "game/match/GameInstall.h"

#include <fstream>
#include <memory>
#include <string>

#include "engine/core/World.h"
#include "game/match/AISpawner.h"
#include "game/match/EndGame.h"
#include "game/match/EndPanel.h"
#include "game/match/LevelManager.h"
#include "game/match/LevelNotice.h"
#include "game/match/LobbyCountdown.h"
#include "game/match/RoomNames.h"
#include "game/match/MatchRegistration.h"
#include "game/network/CustomRoomSettings.h"
#include "game/network/NetworkEnvironment.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkRegistration.h"
#include "game/settings/MainSettings.h"
#include "game/settings/SettingsAssets.h"
#include "net/transport/EnetTransport.h"

namespace game {

namespace {

// The children of a container, in order.
std::vector<engine::Ref<engine::Transform>> ChildrenOf(engine::GameObject* container) {
    // A missing container gives an empty list, so a scene without these points still gets its
    // controller. The position of a child in this list becomes the spawn index that LevelManager
    // hands out.
    std::vector<engine::Ref<engine::Transform>> out;
    if (!container) return out;
    for (engine::Transform* child : container->GetTransform().Children())
        out.emplace_back(child);
    return out;
}

// Tries the path under each root in turn and returns the first hit, or null when no root has it.
engine::GameObject* FindUnderRoots(engine::Scene& scene, const std::string& path) {
    for (engine::GameObject* root : scene.RootObjects())
        if (engine::Transform* found = root->GetTransform().Find(path)) return &found->GetGameObject();
    return nullptr;
}

bool IsMatchScene(engine::World& world, const engine::Scene& scene) {
    const MainSettings* settings = MainSettings::Instance(world);
    return settings && (scene.Name() == settings->LobbyScene() || scene.Name() == settings->PlayScene());
}

}  // namespace

// The LevelManager check makes a second call for the same scene do nothing, which matters because
// both a load event and a direct call can lead here.
void SetUpMatchScene(engine::World& world, engine::Scene& scene, bool autoStart, int autoStartPlayers) {
    for (const auto& obj : scene.Objects())
        if (obj->GetComponent<LevelManager>()) return;
    engine::Scene* previous = world.Scenes().GetActiveScene();
    // New objects go into the active scene, so the target is made active just for the creation and
    // the previous one is put back at once.
    world.Scenes().SetActiveScene(&scene);
    engine::GameObject* go = world.CreateObject("MatchController");
    world.Scenes().SetActiveScene(previous);
    // Built inactive so the controller wakes with its spawn lists in place.
    go->SetActive(false);
    // One spawner per scene: a scene that brings its own keeps it, the others get one built from
    // the level's containers.
    bool hasSpawner = false;
    // The search goes by interface rather than by class, so a scene's own spawner of another type,
    // such as ImpostorSpawnPoints, also counts.
    for (const auto& obj : scene.Objects()) {
        std::vector<engine::Component*> components;
        obj->GetComponents<engine::Component>(components);
        for (engine::Component* c : components) hasSpawner |= dynamic_cast<IAISpawner*>(c) != nullptr;
    }
    if (!hasSpawner) {
        auto* spawner = go->AddComponent<AISpawner>();
        spawner->_spawnPoints = ChildrenOf(FindUnderRoots(scene, "SpawnPoints/Impostor"));
        // The monster and patrol containers are optional; when one is missing, its field keeps its
        // default.
        if (engine::GameObject* monsters = FindUnderRoots(scene, "SpawnPoints/Monster"))
            spawner->SpawnPointContainer = &monsters->GetTransform();
        if (engine::GameObject* patrol = FindUnderRoots(scene, "PatrolPoints"))
            spawner->_patrolPointsContainer = &patrol->GetTransform();
    }
    auto* level = go->AddComponent<LevelManager>();
    level->_playerSpawnPoints = ChildrenOf(FindUnderRoots(scene, "SpawnPoints/Crewmate"));
    const MainSettings* settings = MainSettings::Instance(world);
    // Only the lobby scene gets the countdown, so autoStart and autoStartPlayers have no effect in
    // a play scene.
    if (settings && scene.Name() == settings->LobbyScene()) {
        auto* lobby = go->AddComponent<LobbyCountdown>();
        lobby->_autoStart = autoStart;
        lobby->_minPlayers = autoStartPlayers;
    }
    LabelRoomsOnMap(world, scene);
    go->SetActive(true);
    // The game mode is chosen in LevelManager::Awake, so this line has to come after the
    // activation above to report the right one.
    world.Logger().Info("Match controller ready in " + scene.Name() + " (" + GameModeName(level->GameMode()) +
                        ")");
}

// The order matters: the player must carry its tag before the controller wakes, because
// LevelManager::Awake searches for "Player", and the end of game must exist before
// LevelManager::Start asks for it.
void SetUpCampaignScene(engine::World& world, engine::Scene& scene) {
    for (const auto& obj : scene.Objects())
        if (obj->GetComponent<LevelManager>()) return;
    const MainSettings* settings = MainSettings::Instance(world);
    const std::string crewmate = settings ? settings->PlayerPrefab() : std::string();
    bool hasPlayer = false;
    for (const auto& obj : scene.Objects())
        hasPlayer |= obj->CompareTag("Player");
    if (!hasPlayer && !crewmate.empty() && world.Templates().Has(crewmate)) {
        // The offline player stands on the first crewmate point, as the level's start.
        engine::Vector3 position{0.f};
        engine::Quaternion rotation{1, 0, 0, 0};
        std::vector<engine::Ref<engine::Transform>> points =
            ChildrenOf(FindUnderRoots(scene, "SpawnPoints/Crewmate"));
        // Without a crewmate point the player starts at the origin, unrotated.
        if (!points.empty() && points.front()) {
            position = points.front()->Position();
            rotation = points.front()->Rotation();
        }
        engine::Scene* previous = world.Scenes().GetActiveScene();
        world.Scenes().SetActiveScene(&scene);
        if (engine::GameObject* player = world.Instantiate(crewmate, position, rotation))
            player->SetTag("Player");
        world.Scenes().SetActiveScene(previous);
    } else if (!hasPlayer) {
        world.Logger().Warning("The campaign has no player template '" + crewmate +
                               "'; the level plays without one");
    }
    // The level's end: the end of game with its plain win and lose panels, unless the scene
    // brings its own.
    bool hasEnd = false;
    for (const auto& obj : scene.Objects()) {
        std::vector<engine::Component*> components;
        obj->GetComponents<engine::Component>(components);
        for (engine::Component* c : components) hasEnd |= dynamic_cast<IEndGame*>(c) != nullptr;
    }
    if (!hasEnd) {
        engine::Scene* previous = world.Scenes().GetActiveScene();
        world.Scenes().SetActiveScene(&scene);
        engine::GameObject* end = world.CreateObject("EndGame");
        // EndGame goes on before EndPanel, because EndPanel::Awake looks for the EndGame beside it
        // and gives up when there is none.
        end->AddComponent<EndGame>();
        end->AddComponent<EndPanel>();
        world.Scenes().SetActiveScene(previous);
    }
    // The level's big creature swimming under the station, when the game has it.
    if (world.Templates().Has(kBigCreatureTemplate) && !FindUnderRoots(scene, "BigCreature")) {
        engine::Scene* previous = world.Scenes().GetActiveScene();
        world.Scenes().SetActiveScene(&scene);
        world.Instantiate(kBigCreatureTemplate);
        world.Scenes().SetActiveScene(previous);
    }
    SetUpMatchScene(world, scene, false, 0);
    // The template name can still be filled in after the controller has woken, because
    // LevelManager reads it in Start and not in Awake. A name set by the scene is kept.
    for (const auto& obj : scene.Objects())
        if (auto* level = obj->GetComponent<LevelManager>(); level && level->_impostorPrefab.empty())
            level->_impostorPrefab = kMonsterTemplate;
}

// A level of 0 or below leaves the stored selection alone; if nothing was selected yet,
// LevelManager::Awake takes the saved level.
bool StartCampaign(engine::World& world, int level) {
    engine::World::Scope scope(world);
    const MainSettings* settings = MainSettings::Instance(world);
    const std::string play = settings ? settings->PlayScene() : std::string();
    engine::SceneManager& scenes = world.Scenes();
    if (play.empty() || !scenes.HasScene(play)) {
        world.Logger().Error("The campaign's play scene '" + play + "' does not exist");
        return false;
    }
    // A level above the highest one reached is not played: the highest reached is, and the
    // player is told so at the start of it.
    auto notice = std::make_shared<std::string>();
    if (level > 0) {
        LevelManager::SetSelectedLevel(world, level);
        // SetSelectedLevel caps the request at the saved level, so reading it back shows whether
        // it was lowered: with 3 saved, a request for 5 reads back as 3 and sets the notice.
        if (const int playing = LevelManager::SelectedLevel(world); playing < level) {
            *notice = "Level " + std::to_string(level) + " is not reached yet: playing level " +
                      std::to_string(playing) + ", the highest reached";
            world.Logger().Warning(*notice);
        }
    }
    // The notice is held by a shared pointer because this lambda is copied into the load handler;
    // clearing the text through one copy clears it for the other too.
    auto setUp = [&world, notice](engine::Scene& scene) {
        SetUpCampaignScene(world, scene);
        if (notice->empty()) return;
        engine::Scene* previous = world.Scenes().GetActiveScene();
        world.Scenes().SetActiveScene(&scene);
        LevelNotice::Show(world, *notice);
        world.Scenes().SetActiveScene(previous);
        notice->clear();  // once: a level played again is the one chosen
    };
    // Subscribed before the scene is loaded below, so the first load is caught as well as each
    // later reload of the level.
    scenes.sceneLoaded.Add([&world, play, setUp](engine::Scene& scene, engine::LoadSceneMode) {
        // Online, the same scene is the match; only without a network manager is it the campaign.
        if (scene.Name() == play && !NetworkManager::Instance(world)) setUp(scene);
    });
    // A play scene that is already open raises no new load event, so it is set up directly.
    if (engine::Scene* open = scenes.GetActiveScene(); open && open->Name() == play)
        setUp(*open);
    else
        scenes.LoadScene(play);
    return true;
}

NetworkManager* InstallGame(engine::World& world, const GameOptions& options) {
    engine::World::Scope scope(world);
    RegisterNetworkTypes(world);
    RegisterMatchTypes(world);
    // Settings already present in the world are kept, so a caller can put its own in place before
    // the install.
    if (!MainSettings::Instance(world)) LoadSettingsAssets(world);
    if (!world.Registry().Get<CustomRoomSettings>()) LoadCustomRoomSettings(world);
    if (options.server.empty()) return nullptr;

    std::optional<net::Address> address = net::Address::Parse(options.server);
    if (!address) {
        world.Logger().Error("--server " + options.server + ": expected HOST:PORT");
        return nullptr;
    }
    NetworkEnvironment env;
    env.makeTransport = [] { return net::OpenEnet(); };
    env.nameServer = *address;
    env.nickname = options.nickname;
    env.paceToWallClock = true;
    env.recordFile = options.recordFile;
    // Runs after the defaults are filled in, so the caller can replace any of them, the transport
    // included.
    if (options.adjustEnvironment) options.adjustEnvironment(env);
    InstallNetworkEnvironment(world, std::move(env));

    const MainSettings* settings = MainSettings::Instance(world);
    engine::SceneManager& scenes = world.Scenes();
    if (settings && !scenes.HasScene(settings->PlayScene()) && scenes.HasScene("Station")) {
        world.Logger().Warning("The play scene '" + settings->PlayScene() +
                               "' is missing; the station stands in for it");
        // Parsing is told not to throw: a missing or malformed file gives a discarded value and no
        // scene is registered. The copy takes the play scene's name because IsMatchScene compares
        // loaded scenes by name.
        std::ifstream in(world.GetPaths().contentPath + "/scenes/Station.json");
        engine::Json station = engine::Json::parse(in, nullptr, false);
        if (!station.is_discarded()) {
            station["name"] = settings->PlayScene();
            scenes.RegisterScene(settings->PlayScene(), std::move(station));
        }
    }

    // Copied out of options because the load handler keeps running after this call, when the
    // caller's options may be gone.
    const bool automatic = options.automatic;
    const int players = options.autoStartPlayers;
    scenes.sceneLoaded.Add([&world, automatic, players](engine::Scene& scene, engine::LoadSceneMode) {
        // Online only: without a network manager (the main menu's Play destroyed it) the play
        // scene is the campaign, which sets itself up with its player.
        if (IsMatchScene(world, scene) && NetworkManager::Instance(world))
            SetUpMatchScene(world, scene, automatic, players);
    });

    engine::GameObject* holder = world.CreateObject("NetworkManager");
    auto* network = holder->AddComponent<NetworkManager>();
    // A region asked for on the command line is stored only once the room service offers it.
    if (!options.region.empty()) network->RequestRegion(options.region);
    network->_autoMode = automatic;
    if (automatic) {
        // The online menu's part: a joined room walks into the lobby.
        network->OnRoomJoined.Add([&world] {
            // Manager and settings are looked up again when a room is joined, since either may
            // have gone by then. Without a lobby scene the room goes straight to the play scene.
            NetworkManager* manager = NetworkManager::Instance(world);
            const MainSettings* s = MainSettings::Instance(world);
            if (!manager || !s) return;
            manager->LoadLevel(s->LobbyScene().empty() ? s->PlayScene() : s->LobbyScene());
        });
    }
    // Comes last, so that the region request, the automatic mode and the room listener are in
    // place before the connection starts.
    network->GoOnline();
    return network;
}

}  // namespace game
