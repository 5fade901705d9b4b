// What the menus and the HUD need from parts built elsewhere, as small interfaces owned here and
// registered by the providing part (looked up with world.Provider<T>, which logs a missing one
// once by name): the level picker's level power, the audio volumes, the display choices.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace game::ui {

// The campaign generator's difficulty budget of a level (its "power").
class ILevelPower {
public:
    virtual ~ILevelPower() = default;
    virtual int GetLevelPower(int level) = 0;
};

inline constexpr const char* kLevelPowerName = "level power";

}  // namespace game::ui

namespace game::ui {

// The audio manager's two volumes (0 … 1), which it stores under "MusicVolume" and "SFXVolume".
class IAudioVolumes {
public:
    virtual ~IAudioVolumes() = default;
    virtual void SetMusicVolume(float value) = 0;
    virtual void SetSfxVolume(float value) = 0;
};

// The display settings manager's resolution and frame-rate entries and the stored choices.
class IDisplayChoices {
public:
    virtual ~IDisplayChoices() = default;
    virtual std::vector<std::string> ResolutionNames() = 0;
    virtual std::vector<std::string> FpsNames() = 0;
    virtual int Resolution() = 0;
    virtual int Fps() = 0;
    virtual void SetResolution(int index) = 0;
    virtual void SetFps(int index) = 0;
};

inline constexpr const char* kAudioVolumesName = "audio volumes";
inline constexpr const char* kDisplayChoicesName = "display settings";

}  // namespace game::ui

namespace game::ui {

// The crew's task deck as the HUD shows it: tasks still to do, and a callback when one is done.
class ITasksLeft {
public:
    virtual ~ITasksLeft() = default;
    virtual int TasksLeft() = 0;
    // Called with every completed task (the HUD shows a notification); returns a subscription to
    // drop with RemoveTaskListener.
    virtual std::uint64_t AddTaskCompletedListener(std::function<void()> listener) = 0;
    virtual void RemoveTaskListener(std::uint64_t id) = 0;
};

inline constexpr const char* kTasksLeftName = "tasks left";

}  // namespace game::ui

namespace engine {
class GameObject;
}

namespace game::ui {

// The bot brains the debug window can hand the local player to: the behaviours there are, and
// putting a brain on (with the bot template's settings, as a player of its own) or taking it off.
class IBotTakeover {
public:
    virtual ~IBotTakeover() = default;
    virtual std::vector<std::string> BehaviourNames() = 0;
    virtual void InstallBrain(engine::GameObject& player, const std::string& behaviour) = 0;
    virtual void RemoveBrain(engine::GameObject& player) = 0;
};

inline constexpr const char* kBotTakeoverName = "bot takeover";

}  // namespace game::ui
