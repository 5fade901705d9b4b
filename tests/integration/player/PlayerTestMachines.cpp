#include "tests/integration/player/PlayerTestMachines.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/locomotion/CharacterLocomotion.h"
#include "engine/locomotion/Locomotion.h"
#include "engine/render/RenderSystem.h"
#include "game/match/LevelManager.h"
#include "game/network/NetworkManager.h"
#include "game/player/NetworkedPlayer.h"
#include "game/runtime/UpdateManager.h"

namespace crewfall::test {

// The body chases its root at 1.25 times the 4 m/s walk (a room speed factor of 1 times 5).
engine::Json PlayerTemplate(int role, const std::string& body) {
    engine::Json t = engine::Json::parse(R"({
      "components": [
        {"type": "NetworkView"},
        {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.35, "height": 1.8},
        {"type": "CharacterLocomotion", "motorAcceleration": [4, 0, 4]},
        {"type": "NetworkedPlayer", "_avatarLerpSpeedMultiplier": 5, "_avatarRotationSpeed": 12,
         "_sendRateByDistance": 0.02, "_minSendRate": 0.1, "_maxSendRate": 1.0,
         "_syncQueueRateByDistance": 0.004, "_minQueueRate": 0.05, "_maxQueueRate": 0.12}
      ]})");
    t["name"] = role == 1 ? "ImpostorPlayer" : "CrewmatePlayer";
    t["components"][3]["_type"] = role;
    t["components"][3]["_playerAvatar"] = body;
    if (role == 0) t["components"][3]["_ghostAvatar"] = "GhostBody";
    return t;
}

Machine& AddPlayerMachine(Cluster& cluster, const std::string& name) {
    Machine& m = cluster.AddMachine(name);
    engine::World& w = m.World();
    engine::World::Scope scope(w);
    engine::InstallLocomotion(w);
    engine::RegisterAnimTypes(w.Types());
    engine::RegisterRenderTypes(w);
    Kelvane::Tools::UpdateManager::Register(w);
    game::RegisterPlayerTypes(w);
    w.Templates().Register("CrewmatePlayer", PlayerTemplate(0, "CrewmateBody"));
    w.Templates().Register("ImpostorPlayer", PlayerTemplate(1, "ImpostorBody"));
    engine::Json play = Cluster::PlayScene(cluster.Options().scenes);
    play["objects"].push_back(
        engine::Json{{"name", "Floor"},
                     {"position", {0.f, -0.5f, 0.f}},
                     {"components", {{{"type", "BoxCollider"}, {"size", {400.f, 1.f, 400.f}}}}}});
    w.Scenes().RegisterScene("Play", play);
    return m;
}

Machine& JoinPlayWithPlayers(Cluster& cluster, const std::string& name, const std::string& room) {
    Machine& m = AddPlayerMachine(cluster, name);
    m.joinScene = "Play";
    game::NetworkManager& network = cluster.GoOnline(m);
    cluster.RunUntil([&] { return network.Client().State() == net::ClientState::ConnectedToMaster; });
    bool first = true;
    for (Machine* other : cluster.Machines())
        if (other != &m && other->Network() && other->Network()->Client().InRoom()) first = false;
    m.Do([&] { first ? network.CreateRoom(room) : network.JoinRoom(room); });
    cluster.RunUntil([&] { return network.LocalPlayer() != nullptr && m.Level() != nullptr; });
    cluster.Run(0.1);
    return m;
}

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
    if (glm::length(to) < 0.3f) {
        ++next;
        return;
    }
    const float want = std::atan2(to.x, to.z) * engine::kRadToDeg;
    loco->Move({0.f, 1.f}, engine::DeltaAngle(loco->Yaw(), want));
}

}  // namespace crewfall::test
