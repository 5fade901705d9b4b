// The player's side of the task stations: the owner's interact ability finds the stations' use
// zones, the player the host granted a station to broadcasts where it stands (so every copy sees
// it at the station), and the local player's open station is closed when it dies.
#include "engine/core/World.h"
#include "engine/locomotion/InteractAbility.h"
#include "game/match/LevelManager.h"
#include "game/network/MatchLink.h"
#include "game/player/NetworkedPlayer.h"
#include "game/player/PlayerTaskLink.h"

namespace game {

void NetworkedPlayer::LinkTasks() {
    engine::World& world = GetWorld();
    IMatchController* match = world.Registry().Get<IMatchController>();
    if (match && match->GetGameMode() == gameMode::Lobby) return;
    // The stations' use zones sit on their own layer; a mask that leaves it out never sees one.
    if (auto* interact = _interactAbility.Get())
        if (const int layer = world.Layers().NameToLayer("Task"); layer >= 0)
            interact->SetDetectionLayers(interact->DetectionLayers() | (1u << layer));
    IPlayerTaskLink* link = world.Provider<IPlayerTaskLink>(kPlayerTaskLinkName);
    if (!link) return;
    taskLink_ = link;
    // Space or the pad's south button at an open station is the station's, not a kill.
    if (commands_)
        commands_->SetStationGate([this] {
            IPlayerTaskLink* current = GetWorld().Registry().Get<IPlayerTaskLink>();
            if (!current || !current->LocalStationOpen()) return false;
            LevelManager* level = LevelManager::Instance(GetWorld());
            return IsLocalPlayer() || (level && level->Player() == &GetGameObject());
        });
    taskConfirmSubscription_ =
        link->OpenTaskConfirmationReceived().Add([this](std::uint32_t, std::uint8_t player) {
            if (player == _id && IsOwner()) BroadCastPosition();
        });
    taskDeathSubscription_ = OnDeath.Add([this](NetworkedPlayerBase&) {
        if (!IsLocalPlayer()) return;
        if (IPlayerTaskLink* current = GetWorld().Registry().Get<IPlayerTaskLink>())
            current->LocalForceClose();
    });
}

void NetworkedPlayer::UnlinkTasks() {
    OnDeath.Remove(taskDeathSubscription_);
    taskDeathSubscription_ = 0;
    // Only from the manager subscribed to, and only while it still exists.
    if (IPlayerTaskLink* link = GetWorld().Registry().Get<IPlayerTaskLink>(); link && link == taskLink_)
        link->OpenTaskConfirmationReceived().Remove(taskConfirmSubscription_);
    taskConfirmSubscription_ = 0;
    taskLink_ = nullptr;
    if (commands_) commands_->SetStationGate(nullptr);
}

}  // namespace game
