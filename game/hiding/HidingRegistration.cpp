/*
 * Makes the types that a scene with hiding spots needs known to its world, in one call.
 */
#include "game/hiding/HidingRegistration.h"

#include "engine/core/World.h"
#include "engine/locomotion/Locomotion.h"
#include "game/hiding/DetectHidingSpotEvents.h"
#include "game/hiding/HidingPlace.h"
#include "game/hiding/HidingSpotDoor.h"
#include "game/hiding/Teleport.h"
#include "game/network/NetworkRegistration.h"

namespace game {

void RegisterHidingTypes(engine::World& world) {
    // The locomotion kit goes first because Teleport registers with the kit's DetectObjectAbility
    // as its base.
    engine::RegisterLocomotionTypes(world.Types());
    // The coordinator's network view is read with the scene.
    RegisterNetworkTypes(world);
    HidingPlace::Register(world);
    Teleport::Register(world);
    HidingSpotDoor::Register(world);
    DetectHidingSpotEvents::Register(world);
}

}  // namespace game
