// The player's side of the host's kill arbitration: what the network manager asks of a killer
// and a victim (cooldown, target test, pose) and the kill and death it plays on every machine.
#include "game/player/NetworkedPlayer.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/locomotion/CharacterInputHandler.h"
#include "engine/locomotion/CharacterLocomotion.h"
#include "game/player/CharacterAvatar.h"

namespace game {

namespace {
constexpr const char* kVictimPivot = "VictimPivot";
}  // namespace

engine::Transform* NetworkedPlayer::VictimPivot() const {
    if (_type != playerType::Imposter) return nullptr;
    CharacterAvatar* avatar = _avatar.Get();
    return avatar ? avatar->FindDescendant(kVictimPivot) : nullptr;
}

void NetworkedPlayer::StopForKill() {
    engine::CharacterLocomotion* loco = _locomotion.Get();
    if (!loco) return;
    loco->ZeroMovementInput();
    // Where a person steers it, the kit's held state keeps the controls off the body.
    if (_locomotionHandler && IsOwner()) loco->EnableState("DeathStart");
}

void NetworkedPlayer::HoldVictim() {
    if (!_killing) return;
    NetworkedPlayer* victim = heldVictim_.Get();
    engine::Transform* pivot = victimPivot_.Get();
    if (!victim || !pivot || !victim->GetGameObject().ActiveSelf()) return;
    // The victim does not walk into the killer's grip: it is put there, facing as the pivot does,
    // after the killer's body has moved this frame.
    const engine::Vector3 forward = pivot->Rotation() * engine::Vector3{0.f, 0.f, 1.f};
    const float yaw = glm::degrees(std::atan2(forward.x, forward.z));
    victim->SetPositionRotation(pivot->Position(), yaw);
}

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
