// The scene's camera rig and minimap as the match sees them: each sits beside its kit component
// (the locomotion kit's camera controller, the minimap kit's map), subscribes to the match
// controller's announcements and follows them by itself: the local player spawned, the game
// paused. The controller finds them only through ICameraController and IMinimap.
#pragma once

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/match/MatchSeams.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace game {

// Subscribes a follower to the scene's match controller at its first frame and drops the
// subscription when either goes.
class MatchFollower : public engine::Component {
public:
    void Start() override;
    void OnDestroy() override;

protected:
    virtual void OnPlayerSpawned(engine::GameObject& player) = 0;
    virtual void OnPause(bool paused) {}

private:
    engine::Ref<engine::Component> level_;
    engine::SubscriptionId spawned_ = 0;
    engine::SubscriptionId paused_ = 0;
};

// On the camera rig: points the camera controller beside it at the local player (third person
// behind it, or first person at its anchor, as the controller's view type says).
class MatchCamera : public MatchFollower, public ICameraController {
public:
    void Awake() override;
    void OnDestroy() override;
    // The renderer's camera on the rig.
    engine::Component* CameraComponent() override;

protected:
    void OnPlayerSpawned(engine::GameObject& player) override;
};

// On the minimap: centres the map beside it on the local player and closes the full-screen map
// when the game pauses.
class MatchMinimap : public MatchFollower, public IMinimap {
public:
    void Awake() override;
    void OnDestroy() override;

protected:
    void OnPlayerSpawned(engine::GameObject& player) override;
    void OnPause(bool paused) override;
};

void RegisterMatchFollowers(engine::World& world);

}  // namespace game
