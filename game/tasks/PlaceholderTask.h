// The stand-in minigame of every station until the real minigames arrive: while it is open, a
// click on its screen (a widget on the task controls layer) or the confirm key finishes it. It
// shows that a station plays end to end: open, task camera, finish, close.
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "engine/input/KeyCode.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/ITaskClickable.h"

namespace engine {
class World;
}

namespace game {

class PlaceholderTask : public BaseTask, public ITaskClickable {
public:
    static void Register(engine::World& world);

    void OnClickDown() override { Finish(); }
    void OnClickUp() override {}
    void OnClickDrag() override {}
    // Finishes the station while it is open (scene-bound buttons call it too).
    void Finish();

    void Start() override;
    void OnDestroy() override;

    // The object whose collider takes the click (its screen); empty: none.
    engine::Ref<engine::GameObject> _clickTarget;
    engine::KeyCode _finishKey = engine::KeyCode::Return;
    // The minigame's name in the level data (which real minigame will take its place).
    std::string _minigame;

protected:
    void OpenedRoutine() override;
};

}  // namespace game
