// The parts of the scene the match controller talks to but does not own: the end of game, the
// tasks manager, the monster spawner with the impostors' spawn points, the camera rig, the
// minimap and the local character's controls, plus the campaign's saved progress. Each is an
// interface the owning part's component implements; the controller finds it in the scene (or
// the world's registry) and skips whatever is absent.
#pragma once

#include <cstdint>
#include <functional>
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

// The first running component of the open scenes that implements the interface T.
template <class T>
T* FindInScene(engine::World& world, bool includeInactive = false) {
    for (engine::Component* c : world.FindObjectsOfType<engine::Component>(includeInactive))
        if (T* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}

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
};

// The monster spawner; it also owns the impostors' spawn points online.
class IAISpawner {
public:
    virtual ~IAISpawner() = default;
    virtual std::uint8_t GetNextSpawnPoint() = 0;
    virtual engine::Transform* GetImpostorSpawnPoint(std::uint8_t index) = 0;
    virtual void SetupImpostors(const std::vector<engine::GameObject*>& monsters) = 0;
};

// The scene's camera controller.
class ICameraController {
public:
    virtual ~ICameraController() = default;
    virtual void FollowTarget(engine::Transform& target) = 0;
    // The camera it drives (what task stations render through).
    virtual engine::Component* CameraComponent() = 0;
};

// The scene's minimap.
class IMinimap {
public:
    virtual ~IMinimap() = default;
    virtual void SetTarget(engine::Transform& target) = 0;
    virtual void CloseFullScreen() = 0;
};

// The local character's input handler and player input, switched off while paused.
class IPlayerControls {
public:
    virtual ~IPlayerControls() = default;
    virtual void SetControlsEnabled(bool enabled) = 0;
};

// Campaign progress and reporting, filled by the saving, levels, shop and analytics parts.
struct CampaignHooks {
    std::function<int()> savedPlayerLevel;           // the highest level reached
    std::function<void(int level)> savePlayerLevel;  // raises it and writes the save file
    std::function<int(int level)> enemiesForLevel;   // the generated level's monster count
    std::function<float()> challengeTaskTime;        // a fresh challenge timer length, seconds
    std::function<int(int level)> rewardForLevel;    // base reward + level x reward per level
    std::function<void(int coins)> addCoins;
    std::function<void(const std::string& event, int level)> analytics;  // "Start Level", "Restart Level"
};

}  // namespace game

namespace game {

// The text the connection-lost scene shows; survives the scene change (one per world).
struct ConnectionLost {
    std::string ErrorMessage;
};

}  // namespace game
