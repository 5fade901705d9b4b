// Moving a character into its hiding spot and out again, and holding it still in between.
#include "game/hiding/Teleport.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/locomotion/CharacterLocomotion.h"
#include "game/hiding/HidingPlace.h"
#include "game/player/NetworkedPlayer.h"

namespace game {

void Teleport::Register(engine::World& world) {
    world.Types().Register<Teleport, engine::DetectObjectAbility>("Teleport");
}

namespace {
// Heading in degrees about the up axis, taken from where the rotation points forward: a forward of
// (0, 0, 1) gives 0 and (1, 0, 0) gives 90.
float YawOf(const engine::Quaternion& rotation) {
    const engine::Vector3 f = rotation * engine::Forward();
    return std::atan2(f.x, f.z) * engine::kRadToDeg;
}
}  // namespace

void Teleport::Awake() {
    DetectObjectAbility::Awake();
    FindPlayer();
}

// Cached after the first success. While nothing is found each call searches again, so a player
// that appears above this object after Awake is still picked up.
NetworkedPlayer* Teleport::FindPlayer() {
    if (!_player) _player = GetComponentInParent<NetworkedPlayer>();
    return _player.Get();
}

bool Teleport::ValidateDetectedObject(engine::GameObject& object) {
    NetworkedPlayer* player = FindPlayer();
    HidingPlace* spot = nullptr;
    if (player && !player->HideSpotRejected())
        // Handed out: the spot is the one the player was given, whatever else the sphere touches.
        spot = dynamic_cast<HidingPlace*>(player->HidingSpotTrigger());
    else if (DetectObjectAbility::ValidateDetectedObject(object))
        spot = object.GetComponent<HidingPlace>();
    if (!spot) return false;
    _hidingSpot = spot;
    // The hide key asks for this spot, online from the host, offline from the coordinator.
    if (player) player->SetHideSpotTrigger(spot);
    return true;
}

void Teleport::OnDetectedObjectLeft(engine::GameObject& object) {
    NetworkedPlayer* player = FindPlayer();
    if (!player || player->RequestingHide()) return;
    // Only the zone the player's trigger names is forgotten; leaving another one changes nothing.
    if (engine::Component* trigger = player->HidingSpotTrigger(); trigger && &trigger->GetGameObject() == &object)
        player->SetHideSpotTrigger(nullptr);
}

bool Teleport::CanStartAbility() {
    NetworkedPlayer* player = FindPlayer();
    if (!player || player->Dead()) return false;
    // Only a spot handed to the player starts it: online the host's grant, offline the
    // coordinator's (nobody shares a spot there). The kit's own key alone starts nothing.
    return player->Hiden() && !player->HideSpotRejected() &&
           dynamic_cast<HidingPlace*>(player->HidingSpotTrigger()) != nullptr;
}

void Teleport::OnAbilityStart() {
    NetworkedPlayer* player = FindPlayer();
    engine::CharacterLocomotion* loco = Character();
    if (auto* granted = dynamic_cast<HidingPlace*>(player ? player->HidingSpotTrigger() : nullptr))
        _hidingSpot = granted;
    HidingPlace* spot = _hidingSpot.Get();
    if (!player || !loco || !spot) return;
    engine::Transform& root = player->GetTransform();
    _startingCharacterPos = root.Position();
    _startingCharacterRot = root.Rotation();
    savedThrottle_ = loco->MotorThrottle();
    savedSpeed_ = loco->SpeedMultiplier();
    spot->ToggleOccluder(true, *player);
    const engine::Vector3 inside = spot->GetTeleportPoint();
    player->SetPositionRotation(inside, YawOf(spot->GetTeleportRotation()));
    player->BroadCastPosition(inside, loco->Yaw());
}

void Teleport::UpdateAbility() {
    // Inside, the character does not move, whatever its controls say.
    if (engine::CharacterLocomotion* loco = Character()) {
        loco->SetSpeedMultiplier(0.f);
        loco->ZeroMovementInput();
        loco->SetMotorThrottle(0.f);
    }
}

void Teleport::OnAbilityStop() {
    NetworkedPlayer* player = FindPlayer();
    engine::CharacterLocomotion* loco = Character();
    HidingPlace* spot = _hidingSpot.Get();
    if (loco) {
        loco->SetMotorThrottle(savedThrottle_);
        loco->SetSpeedMultiplier(savedSpeed_);
    }
    if (!player) return;
    // Online the host frees the spot and tells everybody; offline the coordinator lets the
    // player out at once.
    if (spot)
        if (IHideCoordinator* coordinator = GetWorld().Provider<IHideCoordinator>("IHideCoordinator"))
            coordinator->RequestExitSpot(*spot, *player);
    if (spot) spot->ToggleOccluder(false, *player);
    player->SetPositionRotation(_startingCharacterPos + engine::Up() * kExitLift, YawOf(_startingCharacterRot));
}

}  // namespace game
