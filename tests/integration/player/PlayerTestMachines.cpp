/*
 * Builds cluster machines whose rooms hold full players, and moves those players for tests.
 * Joining goes through machine setup first, then connection, room entry and the wait for a spawned
 * character. After that a character is either put somewhere in one jump, with the host told
 * beforehand, or steered frame by frame through its locomotion input. Both find the character by
 * its id in the machine's own network manager.
 */
#include "tests/integration/player/PlayerTestMachines.h"

#include <cmath>

#include "engine/locomotion/CharacterLocomotion.h"
#include "game/match/LevelManager.h"
#include "game/network/NetworkManager.h"
#include "game/player/NetworkedPlayer.h"
#include "game/settings/MainSettings.h"

namespace crewfall::test {

void AddStillBot(Machine& m) {
    engine::World& w = m.World();
    // Bots that tests move by hand: the shipped bot's brain with no behaviour of its own (a
    // template beside the shipped BotPlayer, named by StillBotOptions()).
    if (const engine::Json* bot = w.Templates().Find(ShippedMainSettings(w).value("_botPlayerPrefab", ""))) {
        // A copy is edited, so the shipped bot template keeps its behaviour.
        engine::Json still = *bot;
        still["name"] = kStillBot;
        for (engine::Json& c : still["components"])
            if (c.value("type", "") == "AiController") c["_defaultBehavior"] = "";
        w.Templates().Register(kStillBot, std::move(still));
    }
}

ClusterOptions StillBotOptions(ClusterOptions options) {
    options.mainSettings["_botPlayerPrefab"] = kStillBot;
    return options;
}

Machine& AddPlayerMachine(Cluster& cluster, const std::string& name) {
    Machine& m = cluster.AddMachine(name);
    engine::World& w = m.World();
    engine::World::Scope scope(w);
    UseShippedPlayers(m);
    AddStillBot(m);
    engine::Json play = Cluster::PlayScene(cluster.Options().scenes);
    // The box is 1 high and centred at -0.5, so its top lies at height 0.
    play["objects"].push_back(
        engine::Json{{"name", "Floor"},
                     {"position", {0.f, -0.5f, 0.f}},
                     {"components", {{{"type", "BoxCollider"}, {"size", {120.f, 1.f, 120.f}}}}}});
    w.Scenes().RegisterScene("Play", play);
    return m;
}

Machine& JoinPlayWithPlayers(Cluster& cluster, const std::string& name, const std::string& room) {
    Machine& m = AddPlayerMachine(cluster, name);
    m.joinScene = "Play";
    game::NetworkManager& network = cluster.GoOnline(m);
    cluster.RunUntil([&] { return network.Client().State() == net::ClientState::ConnectedToMaster; });
    // The room is created only when no other machine is in one: "ann" creates it, then "bob" finds
    // her in it and joins.
    bool first = true;
    for (Machine* other : cluster.Machines())
        if (other != &m && other->Network() && other->Network()->Client().InRoom()) first = false;
    m.Do([&] { first ? network.CreateRoom(room) : network.JoinRoom(room); });
    cluster.RunUntil([&] { return network.LocalPlayer() != nullptr && m.Level() != nullptr; });
    cluster.Run(0.1);
    return m;
}

// Null also when the machine has no network manager or the player is of another type.
game::NetworkedPlayer* PlayerOn(Machine& m, int id) {
    game::NetworkManager* n = m.Network();
    return n ? dynamic_cast<game::NetworkedPlayer*>(n->GetPlayerById(id)) : nullptr;
}

void Place(Machine& owner, int id, const engine::Vector3& where, float yaw) {
    // The host sends the player there (as it does to a spawn or a hiding spot), so it accepts the
    // jump from the guest that follows.
    if (owner.cluster)
        for (Machine* host : owner.cluster->Machines())
            if (host != &owner && host->Network() && host->Network()->Client().IsHost())
                host->Do([&] {
                    if (game::NetworkedPlayer* copy = PlayerOn(*host, id)) copy->AllowPlace(where);
                });
    // Player `id` must already exist on the owner, since the pointer is used unchecked.
    owner.Do([&] {
        game::NetworkedPlayer* p = PlayerOn(owner, id);
        p->SetPositionRotation(where, yaw);
        p->BroadCastPosition();
    });
}

void Walker::Step(game::NetworkedPlayer& p) {
    engine::CharacterLocomotion* loco = p.Locomotion();
    if (Done()) {
        loco->Move({0.f, 0.f}, 0.f);
        return;
    }
    engine::Vector3 to = path[next] - p.GetTransform().Position();
    to.y = 0.f;
    // Height is ignored, and within 0.3 counts as arrived. This call leaves the input as it was,
    // so after the last waypoint one more call is needed to stop the character.
    if (glm::length(to) < 0.3f) {
        ++next;
        return;
    }
    // Yaw 0 faces +z: a waypoint straight along +x gives atan2(4, 0), or 90 degrees.
    const float want = std::atan2(to.x, to.z) * engine::kRadToDeg;
    loco->Move({0.f, 1.f}, engine::DeltaAngle(loco->Yaw(), want));
}

}  // namespace crewfall::test
