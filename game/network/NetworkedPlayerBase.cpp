/*
 * Takes a player entity from creation to removal. Awake reads its look and bot flag, and registers
 * it with the manager if its view is bound; a frame later NameRoutine creates the replicated
 * stats, names the object and applies the facts for the first time. Later changes come through
 * ApplyFacts, which hands them to the virtual hooks. The registered_ flag separates room players
 * from the campaign's own, which get no stats and skip the work in OnDestroy.
 */
#include "game/network/NetworkedPlayerBase.h"

#include <fmt/format.h>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/network/MatchLink.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkProviders.h"
#include "game/network/NetworkView.h"
#include "game/network/PlayerNickname.h"

namespace game {

void NetworkedPlayerBase::Register(engine::World& world) {
    world.Types()
        .Register<NetworkedPlayerBase>("NetworkedPlayerBase")
        .Field("_type", &NetworkedPlayerBase::_type);
}

NetworkView* NetworkedPlayerBase::View() const {
    return GetComponent<NetworkView>();
}

bool NetworkedPlayerBase::IsMine() const {
    NetworkView* view = View();
    return view && view->IsMine();
}

void NetworkedPlayerBase::SetPositionRotation(const engine::Vector3& position, float yaw) {
    // Only yaw is replaced; the other two angles keep their current values.
    engine::Vector3 euler = GetTransform().EulerAngles();
    euler.y = yaw;
    GetTransform().SetPositionAndRotation(position, engine::Euler(euler));
}

bool NetworkedPlayerBase::IsLocalPlayer() const {
    NetworkManager* manager = NetworkManager::Instance(GetWorld());
    return manager && manager->LocalPlayer() == this;
}

std::string NetworkedPlayerBase::RoomNickname() const {
    // Bots hold no seat in the room, so there is no nickname to look up.
    if (_spawnedBot) return {};
    NetworkManager* manager = NetworkManager::Instance(GetWorld());
    if (!manager || !manager->Client().InRoom()) return {};
    const net::RoomPlayer* p = manager->Client().GetPlayer(_id);
    return p ? ShownNickname(p->nickname, _id) : std::string{};
}

// Tries the live nickname, then the last one seen, then the id: a human with id 3 and neither name
// shows as "Player 3".
std::string NetworkedPlayerBase::DisplayName() const {
    if (_spawnedBot) return "Bot " + std::to_string(_id);
    if (std::string live = RoomNickname(); !live.empty()) return live;
    if (!nickname_.empty()) return nickname_;
    return "Player " + std::to_string(_id);
}

void NetworkedPlayerBase::Awake() {
    NetworkView* view = View();
    if (view && view->IsBound()) {
        const net::ObjectArray& data = view->InstantiationData();
        // Read as colour, hat, bot flag in that order; shorter data leaves the defaults.
        if (data.size() >= 3) {
            _color = data[0].GetOr<std::uint8_t>(0);
            _hat = data[1].GetOr<std::uint8_t>(0);
            _spawnedBot = data[2].GetOr<bool>(false);
        }
    } else if (!NetworkManager::Instance(GetWorld())) {
        // Nobody made this player through a room: it is the campaign's own, dressed as the
        // player chose in the store.
        if (const IPlayerLook* look = GetWorld().Provider<IPlayerLook>("the player's saved look")) {
            _color = look->SavedColor();
            _hat = look->SavedHat();
        }
    }
    if (NetworkManager* manager = NetworkManager::Instance(GetWorld()); manager && view && view->IsBound()) {
        manager->AddNewPlayer(*this, _spawnedBot);
        registered_ = true;
        // Stored now so that the name survives if the player leaves soon.
        nickname_ = RoomNickname();
    }
    StartRoutine(NameRoutine());
}

engine::Routine NetworkedPlayerBase::NameRoutine() {
    co_await engine::NextFrame{};
    if (registered_) _stats = std::make_unique<NetworkedPlayerStats>(GetWorld(), _id, _spawnedBot);
    if (std::string live = RoomNickname(); !live.empty()) nickname_ = live;
    // Gives for example "P101 (Imposter) | BOT" or "P3 (Crewmate)_MINE_".
    std::string name = fmt::format("P{} ({})", _id, PlayerTypeName(_type));
    if (_spawnedBot) name += " | BOT";
    if (!_spawnedBot && IsMine()) name += "_MINE_";
    GetGameObject().SetName(name);
    ApplyFacts(true);
    OnLateSetup();
}

void NetworkedPlayerBase::ApplyFacts(bool firstFrame) {
    if (!_stats) return;
    const bool hidden = _stats->GetHiden();
    // The first frame always reports, since appliedHidden_ starts as false and a visible player
    // would otherwise look unchanged.
    if (firstFrame || hidden != appliedHidden_) {
        appliedHidden_ = hidden;
        OnReplicatedHiding(hidden);
    }
    // Skipped once _dead is set, so a death already played here is not played again.
    if (_stats->GetDead() && !_dead) OnReplicatedDeath(firstFrame);
}

void NetworkedPlayerBase::MarkDead() {
    _dead = true;
    OnDeath.Invoke(*this);
}

void NetworkedPlayerBase::OnDestroy() {
    if (!registered_) return;
    IMatchController* match = GetWorld().Registry().Get<IMatchController>();
    // After game over the player goes quietly: no OnDeath, and no removal from the manager.
    if (match && match->IsGameOver()) return;
    OnDeath.Invoke(*this);
    if (NetworkManager* manager = NetworkManager::Instance(GetWorld())) manager->RemovePlayer(*this);
}

}  // namespace game
