// The player's side of the host's kill arbitration: what the network manager asks of a killer
// and a victim (cooldown, target test, pose) and the kill and death it plays on every machine.
#include "game/player/NetworkedPlayer.h"

namespace game {

NetworkedPlayerBase* NetworkedPlayer::KillTarget(bool& hitVent) {
    return TestTarget(hitVent);
}

void NetworkedPlayer::RestartAttackCooldown(float elapsed) {
    _attackCooldown.Reset();
    _attackCooldown.Tick(elapsed);
}

engine::Vector3 NetworkedPlayer::KillPosition() const {
    return GetTransform().Position();
}

float NetworkedPlayer::KillYaw() const {
    return RootYaw();
}

void NetworkedPlayer::PlaceForKill(const engine::Vector3& position, float yaw) {
    SetPositionRotation(position, yaw);
}

void NetworkedPlayer::PlayKill(NetworkedPlayerBase& target) {
    if (auto* victim = dynamic_cast<NetworkedPlayer*>(&target)) PerformKill(*victim);
}

void NetworkedPlayer::PlayDeath(NetworkedPlayerBase& killer) {
    if (auto* k = dynamic_cast<NetworkedPlayer*>(&killer)) PerformDeath(*k);
}

}  // namespace game
