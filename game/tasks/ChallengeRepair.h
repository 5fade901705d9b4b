// Ends a sabotage: bound in the level's data to the completion of a challenge station and of its
// pair, it lifts the lock once neither of them needs fixing any more. Without it nothing would
// ever unlock the tasks after a sabotage.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class World;
}

namespace game {

class BaseTask;

class ChallengeRepair : public engine::Component {
public:
    static void Register(engine::World& world);

    // A station of the pair was fixed: unlock when both are (and the tasks are locked).
    void StationFixed();

    engine::Ref<BaseTask> _station;
    engine::Ref<BaseTask> _pair;
};

}  // namespace game
