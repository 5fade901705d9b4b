// A hiding spot: its zone, its teleport pose, and what going in and out does to the character and
// to the local player's camera.
#include "game/hiding/HidingPlace.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/locomotion/CameraController.h"
#include "engine/locomotion/CharacterLocomotion.h"
#include "engine/physics/Collider.h"
#include "game/hiding/HidingSpotDoor.h"
#include "game/match/LevelManager.h"
#include "game/network/RoomSession.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/MatchLink.h"
#include "game/player/CharacterAvatar.h"

namespace game {

// Looks the record up before making it, so whichever caller comes first creates it. A teleport
// point asked for before any Start therefore still works, with a zero offset.
HidingCamera& HidingCamera::Of(engine::World& world) {
    if (HidingCamera* shared = world.Registry().Get<HidingCamera>()) return *shared;
    return world.Registry().Emplace<HidingCamera>();
}

void HidingPlace::Register(engine::World& world) {
    world.Types()
        .Register<HidingPlace>("HidingPlace")
        .Field("_id", &HidingPlace::_id)
        .Field("TeleportPoint", &HidingPlace::TeleportPoint)
        .Field("Occluder", &HidingPlace::Occluder)
        .Field("isPlayerInFirstPerson", &HidingPlace::isPlayerInFirstPerson);
}

namespace {
// With no match controller registered the world counts as the campaign, so the spot then runs its
// own occluder and door.
gameMode ModeOf(engine::World& world) {
    IMatchController* match = world.Registry().Get<IMatchController>();
    return match ? match->GetGameMode() : gameMode::Campaing;
}

// Gives the first child of the parent with that exact name, or null when there is none or when the
// transform has no parent.
engine::Transform* Sibling(engine::Transform& t, const std::string& name) {
    engine::Transform* parent = t.Parent();
    if (!parent) return nullptr;
    for (engine::Transform* child : parent->Children())
        if (child->GetGameObject().Name() == name) return child;
    return nullptr;
}
}  // namespace

// A reference set in the scene wins; the search by name fills in only an empty one. If that finds
// nothing too, the teleport point falls back to the trigger's own transform and the occluder step
// is skipped.
void HidingPlace::Awake() {
    // The station puts the spot on its trigger, beside the teleport point and the occluder.
    if (!TeleportPoint)
        if (engine::Transform* t = Sibling(GetTransform(), "TeleportPoint")) TeleportPoint = t;
    if (!Occluder)
        if (engine::Transform* t = Sibling(GetTransform(), "Occluder")) Occluder = &t->GetGameObject();
}

// The controller is shared, so later spots return early once one has found it. If none was found,
// the next spot to start searches again, and ToggleOccluder searches once more when it needs the
// camera.
void HidingPlace::Start() {
    HidingCamera& shared = HidingCamera::Of(GetWorld());
    if (shared.CameraManager) return;
    // The first spot finds the scene's camera controller, an inactive one too, and wakes it.
    if (auto* camera = GetWorld().FindObjectOfType<engine::CameraController>(true)) {
        shared.CameraManager = camera;
        camera->GetGameObject().SetActive(true);
        camera->SetEnabled(true);
    }
}

// The offset is read at the time of the call. Teleport::OnAbilityStart calls ToggleOccluder first
// for that reason: the first entry measures the offset there, and asking for the point earlier
// would give the unlifted one. With a point at height 2.0 and an offset of -0.1, the character
// goes to 1.9.
engine::Vector3 HidingPlace::GetTeleportPoint() const {
    const engine::Transform* point = TeleportPoint.Get();
    const engine::Vector3 base = point ? point->Position() : GetTransform().Position();
    return base + HidingCamera::Of(GetWorld()).CameraOffset;
}

engine::Quaternion HidingPlace::GetTeleportRotation() const {
    const engine::Transform* point = TeleportPoint.Get();
    return point ? point->Rotation() : GetTransform().Rotation();
}

// The door hangs elsewhere under the spot, not under the trigger, so the search starts at the
// trigger's parent. A spot without a door does nothing.
void HidingPlace::SwingDoor() {
    engine::Transform* spot = GetTransform().Parent();
    if (!spot) return;
    if (auto* door = spot->GetGameObject().GetComponentInChildren<HidingSpotDoor>()) door->Swing();
}

// Online a collider passes only if it belongs to the local player and that player is a crewmate.
// One with no player above it falls through to the last line, which is false outside the campaign.
bool HidingPlace::CountsForZone(engine::Collider& other) const {
    engine::World& world = GetWorld();
    const gameMode mode = ModeOf(world);
    NetworkedPlayer* player = other.GetComponentInParent<NetworkedPlayer>();
    if (mode == gameMode::Multiplayer && player) {
        RoomSession* manager = RoomSession::Of(world);
        const NetworkedPlayerBase* local = manager ? manager->LocalPlayer() : nullptr;
        return local == player && player->Type() == playerType::Crewmate;
    }
    return mode == gameMode::Campaing && other.GetGameObject().CompareTag("PlayerTrigger");
}

void HidingPlace::OnTriggerEnter(engine::Collider& other) {
    if (!CountsForZone(other)) return;
    // With two colliders the count goes 0, 1, 2 on the way in and only the step to 1 fires; on the
    // way out it goes 2, 1, 0 and only the step to 0 fires.
    if (++inside_ == 1) OnEnteredTrigger.Invoke();
}

void HidingPlace::OnTriggerExit(engine::Collider& other) {
    // The zero check keeps the count from going negative on an exit that had no counted entry,
    // which would make the next entry miss the step to 1.
    if (inside_ == 0 || !CountsForZone(other)) return;
    if (--inside_ == 0) OnExitedTrigger.Invoke();
}

// Runs for any character, remote ones included: gravity, and in the campaign the occluder and the
// door, change for whoever hides. The camera, the avatar and the two events below are for the
// local player alone.
void HidingPlace::ToggleOccluder(bool entered, NetworkedPlayer& character) {
    engine::World& world = GetWorld();
    LevelManager* level = LevelManager::Instance(world);
    const bool local = level && level->Player() == &character.GetGameObject();
    engine::CameraController* camera = HidingCamera::Of(world).CameraManager.Get();
    if (!camera) camera = world.FindObjectOfType<engine::CameraController>();
    // Must be read before SetFirstPerson(true) below, or the way out would always restore first
    // person.
    if (local && entered && camera) isPlayerInFirstPerson = camera->IsFirstPerson();
    if (ModeOf(world) == gameMode::Campaing) {
        if (engine::GameObject* occluder = Occluder.Get()) occluder->SetActive(entered);
        // Online every machine hears of it from the coordinator instead.
        SwingDoor();
    }
    engine::CharacterLocomotion* loco = character.Locomotion();
    if (loco) loco->SetGravityEnabled(!entered);
    if (!local) return;
    // The camera sits in the body's head: the local player does not see its own body inside.
    if (entered)
        if (CharacterAvatar* avatar = character.Avatar()) avatar->SetVisible(false);
    if (entered) {
        if (camera) {
            // First person comes before measuring, because the offset is only meaningful with the
            // camera in the head.
            camera->SetFirstPerson(true);
            MeasureCameraOffset(*camera);
        }
        if (loco) loco->SetMovementType(1);
        OnActivatedHidingSpot.Invoke();
    } else {
        // The way out finishes after a short delay. Teleport::OnAbilityStop moves the character
        // out right after this call, so the camera changes back once the body has left the spot.
        StartRoutine(RestorePerspective(loco, &character));
    }
}

void HidingPlace::MeasureCameraOffset(engine::CameraController& camera) {
    HidingCamera& shared = HidingCamera::Of(GetWorld());
    // A scene that set its own offset keeps it.
    if (shared.measured || shared.CameraOffset != engine::Vector3{0.f}) return;
    // The flag is needed beside the offset, since a measured offset can itself be zero and would
    // otherwise be measured again on each entry.
    shared.measured = true;
    // Anchor minus camera: with the anchor at height 1.6 and the camera at 1.7 the offset is -0.1,
    // which lowers the character so that its camera lands at the anchor's height.
    engine::Vector3 offset = camera.CameraAnchorPosition() - camera.Position();
    GetWorld().Logger().Infof("Hiding spots' camera offset: ({:.3f}, {:.3f}, {:.3f})", offset.x, offset.y, offset.z);
    // Only the height counts: the spot decides where the crewmate stands.
    offset.x = offset.z = 0.f;
    shared.CameraOffset = offset;
}

// Takes Ref handles instead of pointers because the character may be destroyed during the wait;
// each is checked again afterwards.
engine::Routine HidingPlace::RestorePerspective(engine::Ref<engine::CharacterLocomotion> character,
                                               engine::Ref<NetworkedPlayer> player) {
    co_await engine::Seconds{kRestoreDelay};
    engine::CameraController* camera = HidingCamera::Of(GetWorld()).CameraManager.Get();
    if (!camera) camera = GetWorld().FindObjectOfType<engine::CameraController>();
    if (camera) camera->SetFirstPerson(isPlayerInFirstPerson);
    if (engine::CharacterLocomotion* loco = character.Get()) loco->SetMovementType(isPlayerInFirstPerson ? 1 : 0);
    if (NetworkedPlayer* p = player.Get()) {
        // Shows the body first and then lets the player refresh its own visibility, so that the
        // refresh has the last word.
        if (CharacterAvatar* avatar = p->Avatar()) avatar->SetVisible(true);
        p->RefreshAvatarVisibility();
    }
    OnDeactivatedHidingSpot.Invoke();
}

}  // namespace game
