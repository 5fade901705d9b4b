/*
 * Gathers the registration functions of the scene component groups into one call, each group
 * adding its own types to the world it is given.
 */
#include "game/runtime/scene/SceneComponents.h"

#include "game/runtime/scene/ContactEvent.h"
#include "game/runtime/scene/Doors.h"
#include "game/runtime/scene/LifecycleEvents.h"
#include "game/runtime/scene/ObjectLooks.h"
#include "game/runtime/scene/ObjectMotion.h"
#include "game/runtime/scene/ObjectSpawning.h"
#include "game/runtime/scene/PlayerEvents.h"
#include "game/runtime/scene/StationMotion.h"
#include "game/runtime/scene/TimedEvents.h"
#include "game/runtime/scene/ValueEvents.h"

namespace game {

// A new group of scene components needs its register function called here, or this call leaves its
// types unknown to the world.
void RegisterSceneComponents(engine::World& world) {
    RegisterValueEventTypes(world);
    RegisterLifecycleEventTypes(world);
    RegisterTimedEventTypes(world);
    RegisterContactEventType(world);
    RegisterDoorTypes(world);
    RegisterMotionTypes(world);
    RegisterStationMotionTypes(world);
    RegisterSpawningTypes(world);
    RegisterLookTypes(world);
    RegisterPlayerEventTypes(world);
}

}  // namespace game
