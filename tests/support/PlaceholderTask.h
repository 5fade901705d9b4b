// A station for the task tests whose minigame is one press: while it is open, a click on its
// screen (a widget on the task controls layer) or the confirm key finishes it, so a test drives a
// station end to end (open, task camera, finish, close) without playing a real minigame.
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "engine/input/KeyCode.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/ITaskClickable.h"

namespace engine {
class World;
}

namespace crewfall::test {

class PlaceholderTask : public game::BaseTask, public game::ITaskClickable {
public:
    // Registers the type (after the game's task types).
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
    // The minigame's name in the level data.
    std::string _minigame;

protected:
    void OpenedRoutine() override;
};

}  // namespace crewfall::test
