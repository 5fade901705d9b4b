/*
 * Adds the minigame types to one world by running seven registration functions in turn, the three
 * widget sets first and the four station sets after them. It keeps no state of its own.
 */
#include "game/tasks/minigames/MinigameRegistration.h"

#include "game/tasks/minigames/CameraWidgets.h"
#include "game/tasks/minigames/DialStations.h"
#include "game/tasks/minigames/DialWidgets.h"
#include "game/tasks/minigames/DragStations.h"
#include "game/tasks/minigames/DragWidgets.h"
#include "game/tasks/minigames/InputStations.h"
#include "game/tasks/minigames/SimonSaysTask.h"

namespace game {

void RegisterMinigameTypes(engine::World& world) {
    RegisterDragWidgets(world);
    RegisterDialWidgets(world);
    RegisterCameraWidgets(world);
    RegisterDialStations(world);
    RegisterDragStations(world);
    RegisterInputStations(world);
    RegisterSimonSaysTask(world);
}

}  // namespace game
