// The game's shared sound clips (task stations opening, closing and completing) and the three
// music tracks the music manager picks from. Loaded from content/settings/SoundSettings.json.
#pragma once

#include <string>

#include "game/settings/EasySettings.h"

namespace game {

class SoundSettings : public Kelvane::Settings::EasySettingsProvider<SoundSettings> {
public:
    static Kelvane::Settings::EasySettingsAttribute EasySettings() {
        return {"Crewfall/Sound Settings", "SoundSettings", "Sound Settings", {"sound", "music"}};
    }

    void ReadJson(const engine::Json& json, engine::World& world) override;

    // Clip names.
    const std::string& OpenTask() const { return _openTask; }
    const std::string& CloseTask() const { return _closeTask; }
    const std::string& CompleteTask() const { return _completeTask; }
    const std::string& MenuMusic() const { return _menuMusic; }
    const std::string& IdleMusic() const { return _idleMusic; }
    const std::string& DangerMusic() const { return _dangerMusic; }

    // The track for the music manager's mode: Danger (2), Idle (1), anything else the menu music.
    const std::string& GetMusic(int mode) const;
    template <class Mode>
    const std::string& GetMusic(Mode mode) const {
        return GetMusic(static_cast<int>(mode));
    }

private:
    std::string _openTask;
    std::string _closeTask;
    std::string _completeTask;
    std::string _menuMusic;
    std::string _idleMusic;
    std::string _dangerMusic;
};

}  // namespace game
