// How the player hears that the save is in trouble: a short line on screen. The HUD provides it;
// the save manager looks it up in the world as "the save-problem notice" when a write starts to
// fail, or fails for a new reason, never on every retry.
#pragma once

#include <string>

namespace game {

class ISaveNotice {
public:
    virtual ~ISaveNotice() = default;
    // Shows `text` (one short sentence) to the player for a while.
    virtual void ShowSaveNotice(const std::string& text) = 0;
};

}  // namespace game
