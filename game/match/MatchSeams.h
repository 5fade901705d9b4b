// The parts of the scene the match controller talks to but does not own: the end of game, the
// tasks manager, the monster spawner with the impostors' spawn points, the camera rig and the
// minimap. Each is an interface the owning part's component implements and registers in the
// world's registry while it lives; the controller asks for it with world.Provider under the name
// below, only in the modes where the scene has it (no tasks manager in the lobby, no end of game
// online, no minimap on a headless simulator host). Presentation follows the controller's announcements
// (LevelManager's callbacks) instead of being called; the campaign's providers are in
// CampaignProviders.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/World.h"

namespace engine {
class Component;
class GameObject;
class Transform;
}  // namespace engine

namespace game {

// The names the parts below are asked for by.
inline constexpr const char* kEndGameName = "the end of game";
inline constexpr const char* kTasksManagerName = "the tasks manager";
inline constexpr const char* kMinimapName = "the minimap";
inline constexpr const char* kCameraRigName = "the camera rig";
inline constexpr const char* kSpawnerName = "the monster and impostor spawner";


// The scene's end of game (win and lose panels, cursor).
class IEndGame {
public:
    virtual ~IEndGame() = default;
    virtual void OnWin() = 0;
    virtual void OnLose() = 0;
    virtual void ShowCursor(bool show) = 0;
    // Raised when the campaign level is won.
    virtual engine::Callback<>& OnWinEvent() = 0;
};

// The scene's tasks manager: the challenge lock of the task stations.
class ITasksManager {
public:
    virtual ~ITasksManager() = default;
    virtual void LockTasks(bool locked) = 0;
    virtual engine::Callback<>& OnTasksUnlocked() = 0;
    // True while the local player's station is open, and in the frame its escape closed one: the
    // escape press belongs to the station then, not to the pause menu.
    virtual bool TakesEscape() const = 0;
};

// Closes the local player's open task station, as not completed when the game ends or the
// player is caught. Implemented by the tasks manager.
class ITaskCloser {
public:
    virtual ~ITaskCloser() = default;
    virtual void CloseTask(bool completed, std::uint8_t playerId) = 0;
};

// The monster spawner; it also owns the impostors' spawn points online.
class IAISpawner {
public:
    virtual ~IAISpawner() = default;
    virtual std::uint8_t GetNextSpawnPoint() = 0;
    virtual engine::Transform* GetImpostorSpawnPoint(std::uint8_t index) = 0;
    virtual void SetupImpostors(const std::vector<engine::GameObject*>& monsters) = 0;
};

// The scene's camera rig. It follows the local player by itself (it subscribes to the match
// controller's player-spawned announcement); the controller only keeps the camera it drives,
// which task stations render through.
class ICameraController {
public:
    virtual ~ICameraController() = default;
    virtual engine::Component* CameraComponent() = 0;
};

// The scene's minimap. It follows the local player and closes its full-screen view on pause by
// itself (subscribing to the match controller); the controller only asks whether the scene has
// one, to give the local player its own map icon.
class IMinimap {
public:
    virtual ~IMinimap() = default;
};

}  // namespace game

namespace game {

// The text the connection-lost scene shows; survives the scene change (one per world).
struct ConnectionLost {
    std::string ErrorMessage;
};

}  // namespace game
