/*
 * Puts cluster machines online in the station scene and fills the match with bots for the
 * integration tests. JoinStation prepares a machine's world first, because the scene registration,
 * the load hook and the room-settings hook must all stand before the room opens the play scene.
 * SpawnBots then asks the host's network manager for bots, and Brains collects their controllers
 * from whichever machine it is given. The joins and spawns run inside Machine::Do, and the cluster
 * is stepped outside it afterwards so that the messages can arrive.
 */
#include "tests/integration/ai/StationMachines.h"

#include <fstream>

#include "engine/core/World.h"
#include "engine/locomotion/CameraController.h"
#include "game/ai/AiController.h"
#include "game/ai/BotBrains.h"
#include "game/network/RoomSettings.h"
#include "game/match/GameInstall.h"
#include "game/network/NetworkManager.h"
#include "game/player/NetworkedPlayer.h"

namespace crewfall::test {

namespace {

engine::Json ReadContent(engine::World& w, const std::string& relative) {
    std::ifstream in(w.GetPaths().contentPath + "/" + relative);
    // With exceptions turned off, a missing or malformed file gives a discarded value instead of a
    // throw from the parser.
    return engine::Json::parse(in, nullptr, false);
}

}  // namespace

ClusterOptions StationClusterOptions(std::uint64_t seed) {
    ClusterOptions o;
    o.seed = seed;
    o.frame = 1.0 / 50.0;
    // A host streaming a dozen moving bots sends far more than a person's share.
    o.serverMessagesPerSecond = 5000;
    return o;
}

Machine& JoinStation(Cluster& cluster, const std::string& name, const std::string& room,
                     const BotMatchSettings* settings) {
    Machine& m = cluster.AddMachine(name);
    {
        engine::World& w = m.World();
        engine::World::Scope scope(w);
        // The shipped player templates instead of the match tests' bare players.
        UseShippedPlayers(m);
        engine::Json station = ReadContent(w, "scenes/Station.json");
        // The name has to match joinScene and the name test in the load hook below.
        station["name"] = "Play";
        w.Scenes().RegisterScene("Play", station);
        // The station brings no match controller of its own: it gets the game's, built from its
        // spawn-point containers, as every online play scene does.
        w.Scenes().sceneLoaded.Add([&w](engine::Scene& scene, engine::LoadSceneMode) {
            // The hook hears of every scene this world loads; only the play scene gets a rig and a
            // match.
            if (scene.Name() != "Play") return;
            // The game's camera rig stands in every online scene (headless too); the players'
            // input handlers look for it.
            engine::Scene* previous = w.Scenes().GetActiveScene();
            // Makes the loaded scene active while the rig is created, so that the rig belongs to
            // it, then restores the scene that was active before.
            w.Scenes().SetActiveScene(&scene);
            w.CreateObject("CameraRig")->AddComponent<engine::CameraController>();
            w.Scenes().SetActiveScene(previous);
            game::SetUpMatchScene(w, scene, false, 0);
        });
    }
    m.joinScene = "Play";
    game::NetworkManager& network = cluster.GoOnline(m);
    if (settings) {
        // Copied because the callback outlives this call, and the caller's settings may be gone by
        // the time it runs.
        const BotMatchSettings chosen = *settings;
        network.OnRoomJoined.Add([&network, chosen] {
            game::RoomSettings* room = network.GetRoomSettings();
            // A joining machine leaves the room's settings to the host.
            if (!room || !network.IsHost()) return;
            room->CustomSettings().Set(true);
            // These settings are stored as bytes, so values must stay within 0 to 255: 300 would
            // wrap to 44.
            room->TotalTasks().Set(static_cast<std::uint8_t>(chosen.tasks));
            room->TimeLimit().Set(static_cast<std::uint8_t>(chosen.timeLimitMinutes));
            room->ImpostorKillCooldown().Set(static_cast<std::uint8_t>(chosen.killCooldown));
            room->SabotageCooldown().Set(static_cast<std::uint8_t>(chosen.sabotageCooldown));
            room->CrewmatesAbilityCooldown().Set(static_cast<std::uint8_t>(chosen.abilityCooldown));
            room->SaveSettings();
        });
    }
    cluster.RunUntil([&] { return network.Client().State() == net::ClientState::ConnectedToMaster; });
    // The first machine creates the room and later ones join it. The check ignores the room's
    // name, so a cluster should keep to one room.
    bool first = true;
    for (Machine* other : cluster.Machines())
        if (other != &m && other->Network() && other->Network()->Client().InRoom()) first = false;
    m.Do([&] { first ? network.CreateRoom(room) : network.JoinRoom(room); });
    cluster.RunUntil([&] { return network.LocalPlayer() != nullptr && m.Level() != nullptr; }, 20);
    cluster.Run(0.1);
    return m;
}

void SpawnBots(Cluster& cluster, Machine& host, int crewmates, int impostors) {
    host.Do([&] {
        for (int i = 0; i < crewmates; ++i) host.Network()->SpawnBot(game::playerType::Crewmate);
        for (int i = 0; i < impostors; ++i) host.Network()->SpawnBot(game::playerType::Imposter);
    });
    // Gives the new bots time to appear on the other machines.
    cluster.Run(0.2);
}

void DriveLocalPlayerByBrain(Machine& m) {
    m.Do([&] {
        game::NetworkedPlayerBase* local = m.Network()->LocalPlayer();
        // The prototype belongs to the concrete BotBrains, so with another factory, or before the
        // local character exists, nothing is added.
        auto* brains = dynamic_cast<game::BotBrains*>(m.World().Registry().Get<game::IBotBrainFactory>());
        if (!local || !brains) return;
        game::AiController* ai = local->GetGameObject().AddComponent<game::AiController>();
        if (const game::AiController* prototype = brains->Prototype()) ai->CopySettings(*prototype, true);
    });
}

// Bots without a controller are skipped, so the list can be shorter than the number of bots. The
// pointers are borrowed: fetch them again after a bot or its brain has been destroyed.
std::vector<game::AiController*> Brains(Machine& m) {
    std::vector<game::AiController*> out;
    for (game::NetworkedPlayerBase* p : m.Players())
        if (p->IsBot())
            if (auto* ai = p->GetGameObject().GetComponent<game::AiController>()) out.push_back(ai);
    return out;
}

}  // namespace crewfall::test
