// One hiding spot (a locker or a vent): it sits on the spot's trigger zone, tells the coordinator
// when the local player walks in or out of the zone, knows where a hidden character stands and
// faces, and switches the camera to first person and the occluder on for the local player inside.
#pragma once

#include <cstdint>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/player/NetworkedPlayer.h"

namespace engine {
class CameraController;
class Collider;
class GameObject;
class Transform;
class World;
}  // namespace engine

namespace game {

// What all spots of a world share: the scene's camera controller and the offset added to
// teleport points (one per world, made on first use). A teleport point is where the hidden
// crewmate stands, so its eyes are the camera anchor's height above it; the offset takes off
// whatever the first-person camera sits above or below that anchor, so the view from inside is
// at the spot's height whatever the rig. It is measured once, the first time the local player
// goes in (the camera is in first person then: outside it may be behind and above the player).
struct HidingCamera {
    engine::Ref<engine::CameraController> CameraManager;
    engine::Vector3 CameraOffset{0.f};
    bool measured = false;
    static HidingCamera& Of(engine::World& world);
};

class HidingPlace : public engine::Component, public IHidingSpot {
public:
    static void Register(engine::World& world);

    std::uint32_t Id() const { return _id; }
    // Where the hidden character stands: the teleport point lifted by the camera offset.
    engine::Vector3 GetTeleportPoint() const override;
    engine::Quaternion GetTeleportRotation() const;
    // The character goes in (`entered`) or comes out: gravity, the campaign's occluder, and for
    // the local player the camera perspective and movement type.
    void ToggleOccluder(bool entered, NetworkedPlayer& character);
    // Swings the spot's door (a locker's), if it has one: somebody got in or out.
    void SwingDoor();

    // Relayed by the coordinator to the scene's events.
    engine::Callback<> OnEnteredTrigger;
    engine::Callback<> OnExitedTrigger;
    engine::Callback<> OnActivatedHidingSpot;
    engine::Callback<> OnDeactivatedHidingSpot;

    // The camera perspective the local player had before hiding, restored on the way out.
    bool isPlayerInFirstPerson = true;

    void Awake() override;
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    // ---- scene values ----
    std::uint32_t _id = 0;
    // Both default to the trigger's siblings of these names ("TeleportPoint", "Occluder").
    engine::Ref<engine::Transform> TeleportPoint;
    engine::Ref<engine::GameObject> Occluder;

    // Seconds between leaving the spot and the perspective coming back.
    static constexpr float kRestoreDelay = 0.02f;

private:
    // Whether the collider counts for the zone: the local crewmate online, the campaign
    // player's "PlayerTrigger" offline.
    bool CountsForZone(engine::Collider& other) const;
    // The shared camera offset, from the camera in first person on the local player.
    void MeasureCameraOffset(engine::CameraController& camera);
    engine::Routine RestorePerspective(engine::Ref<engine::CharacterLocomotion> character,
                                       engine::Ref<NetworkedPlayer> player);

    // Colliders of the local player inside the zone: a character brings its body and its hide
    // ability's sphere, and only the first in and the last out count.
    int inside_ = 0;
};

}  // namespace game
