// The contract between the tasks manager's pointer handling and a minigame's drag widget: the
// widget registers its scene object with the tasks manager, which hands it the press, the drag
// and the release while a station is open.
#pragma once

namespace game {

class ITaskClickable {
public:
    virtual ~ITaskClickable() = default;
    virtual void OnClickDown() = 0;
    virtual void OnClickUp() = 0;
    virtual void OnClickDrag() = 0;
};

}  // namespace game
