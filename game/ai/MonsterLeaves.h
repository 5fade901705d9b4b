// The campaign monster's own tree leaves: the chase state with its noises, the two steps of a
// kill, the music mode, a measured speed, the inverted distance test and whether the hunted
// player is hiding. Registered into the world's task library by RegisterAiTypes.
#pragma once

#include "engine/bt/Task.h"
#include "engine/bt/WithinDistance.h"

namespace game {

class ImpostorAI;

// A leaf acting on the tree's monster; failure (logged once) on an object without one.
class MonsterAction : public engine::bt::Action {
public:
    void OnAwake() override;

protected:
    ImpostorAI* Monster() const { return monster_; }

private:
    ImpostorAI* monster_ = nullptr;
};

class ChasePlayer : public MonsterAction {
public:
    void Configure(engine::bt::TaskConfig& config) override { config.Input("targetObject", targetObject_); }
    engine::bt::TaskStatus OnUpdate() override;

private:
    engine::bt::SharedInput targetObject_;
};

class FreezePlayer : public MonsterAction {
public:
    void Configure(engine::bt::TaskConfig& config) override { config.Input("targetObject", targetObject_); }
    engine::bt::TaskStatus OnUpdate() override;

private:
    engine::bt::SharedInput targetObject_;
};

class KillPlayer : public MonsterAction {
public:
    engine::bt::TaskStatus OnUpdate() override;
};

// Switches the music manager (game/runtime) to `_mode`: 0 menu, 1 idle, 2 danger.
class SetMusicAction : public engine::bt::Action {
public:
    void Configure(engine::bt::TaskConfig& config) override { config.Int("_mode", mode_); }
    engine::bt::TaskStatus OnUpdate() override;

private:
    int mode_ = 1;
};

class GetTransformVelocity : public engine::bt::Action {
public:
    void Configure(engine::bt::TaskConfig& config) override;
    void OnStart() override;
    engine::bt::TaskStatus OnUpdate() override;

private:
    engine::bt::SharedInput targetObject_;
    engine::bt::SharedInput storeValue_;
    engine::Ref<engine::GameObject> measured_;
    engine::Vector3 last_{0.f};
};

// The runtime's within-distance test with its answer inverted (running stays running).
class OutsideDistance : public engine::bt::WithinDistance {
public:
    engine::bt::TaskStatus OnUpdate() override;
};

// Success when the target is a player hiding in a hiding spot: the monster neither sees nor
// catches it there.
class IsTargetHidden : public engine::bt::Conditional {
public:
    void Configure(engine::bt::TaskConfig& config) override { config.Input("targetObject", targetObject_); }
    engine::bt::TaskStatus OnUpdate() override;

private:
    engine::bt::SharedInput targetObject_;
};

}  // namespace game
