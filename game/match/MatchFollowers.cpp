/*
 * Ties the camera rig and the minimap to the match controller's announcements. Awake publishes
 * each under its interface in the registry, Start subscribes to the controller, and the callbacks
 * pass the player's transform to the kit component on the same object. OnDestroy undoes both
 * steps, registry entry first.
 */
#include "game/match/MatchFollowers.h"

#include "engine/core/World.h"
#include "engine/locomotion/CameraController.h"
#include "engine/minimap/MiniMap.h"
#include "engine/render/Camera.h"
#include "game/match/LevelManager.h"

namespace game {

void RegisterMatchFollowers(engine::World& world) {
    world.Types().Register<MatchCamera>("MatchCamera");
    world.Types().Register<MatchMinimap>("MatchMinimap");
}

void MatchFollower::Start() {
    LevelManager* level = LevelManager::Instance(GetWorld());
    if (!level) return;  // a scene without a match (a showcase) leaves the rig where it stands
    level_ = level;
    spawned_ = level->OnPlayerSpawned.Add([this](engine::GameObject& player) { OnPlayerSpawned(player); });
    paused_ = level->OnPause.Add([this](bool paused) { OnPause(paused); });
    // A player that was ready before this follower woke is picked up at once.
    if (engine::GameObject* player = level->Player()) OnPlayerSpawned(*player);
}

void MatchFollower::OnDestroy() {
    // When Start found no controller, or the controller is gone, level_ gives no LevelManager and
    // there is nothing to remove.
    if (auto* level = dynamic_cast<LevelManager*>(level_.Get())) {
        level->OnPlayerSpawned.Remove(spawned_);
        level->OnPause.Remove(paused_);
    }
    level_.Reset();
}

engine::Component* MatchCamera::CameraComponent() {
    return GetComponent<engine::Camera>();
}

void MatchCamera::Awake() {
    GetWorld().Registry().Set<ICameraController>(this);
}

void MatchCamera::OnDestroy() {
    GetWorld().Registry().Clear<ICameraController>(this);
    // This override replaces the base version, so the subscriptions are dropped only through this
    // call.
    MatchFollower::OnDestroy();
}

void MatchCamera::OnPlayerSpawned(engine::GameObject& player) {
    auto* camera = GetComponent<engine::CameraController>();
    // A repeated announcement of the same player leaves the current target alone.
    if (camera && camera->FollowTarget() != &player.GetTransform())
        camera->SetFollowTarget(&player.GetTransform());
}

void MatchMinimap::Awake() {
    GetWorld().Registry().Set<IMinimap>(this);
}

void MatchMinimap::OnDestroy() {
    GetWorld().Registry().Clear<IMinimap>(this);
    MatchFollower::OnDestroy();
}

void MatchMinimap::OnPlayerSpawned(engine::GameObject& player) {
    if (auto* map = GetComponent<engine::MiniMap>()) map->SetTarget(&player.GetTransform());
}

void MatchMinimap::OnPause(bool) {
    // The flag is ignored, so an announcement of either value closes the full-screen map.
    if (auto* map = GetComponent<engine::MiniMap>()) map->SetFullScreen(false);
}

}  // namespace game
