// The campaign's first seconds: the level's monsters stand where they spawned, their behaviour
// trees held, for the level's grace time (long at level 1, shorter each level), so a newcomer
// can look around and find a locker before the first hunt. Game time: a paused level keeps it.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine
namespace engine::bt {
class BehaviorTree;
}

namespace game {

class MonsterGrace : public engine::Component {
public:
    static void Register(engine::World& world);
    // Holds `monsters` for `seconds` (none held for zero or less); the holder lives on `owner`.
    static MonsterGrace* Hold(engine::GameObject& owner, const std::vector<engine::GameObject*>& monsters,
                              float seconds);

    bool Holding() const { return holding_; }
    float SecondsLeft() const { return left_; }

    void Update() override;

private:
    void Release();
    std::vector<engine::Ref<engine::bt::BehaviorTree>> trees_;
    float left_ = 0.f;
    bool holding_ = false;
};

}  // namespace game
