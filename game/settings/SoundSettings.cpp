/*
 * Reads the clip names from JSON and picks the music track for a numeric mode.
 */
#include "game/settings/SoundSettings.h"

namespace game {

using Kelvane::Settings::ReadSetting;

void SoundSettings::ReadJson(const engine::Json& json, engine::World&) {
    ReadSetting(json, "_openTask", _openTask);
    ReadSetting(json, "_closeTask", _closeTask);
    ReadSetting(json, "_completeTask", _completeTask);
    ReadSetting(json, "_menuMusic", _menuMusic);
    ReadSetting(json, "_idleMusic", _idleMusic);
    ReadSetting(json, "_dangerMusic", _dangerMusic);
}

// Never fails: a mode such as 7 or -1 lands in the default branch. The returned reference points
// into this object.
const std::string& SoundSettings::GetMusic(int mode) const {
    switch (mode) {
        case 2:
            return _dangerMusic;
        case 1:
            return _idleMusic;
        default:
            return _menuMusic;
    }
}

}  // namespace game
