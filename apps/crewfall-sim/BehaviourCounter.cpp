#include "apps/crewfall-sim/BehaviourCounter.h"

#include "engine/core/GameObject.h"
#include "game/ai/AiBehaviorBase.h"
#include "game/ai/AiController.h"

namespace crewfall::sim {

bool BehaviourCounter::Available() {
    return true;
}

std::vector<std::string> BehaviourCounter::Known() {
    // The brain's eight kinds of behaviour; the assets of the conduct graph are each one of them.
    return {"RoamAroundBehavior", "ChaseCrewmateBehavior", "FleeImpostorBehavior", "HideSpotBehavior",
            "LookForTaskBehavior", "GoInvisibleBehavior",  "SabotageBehavior",     "IdleBehavior"};
}

bool BehaviourCounter::Watch(engine::GameObject& player, std::function<void()> changed) {
    auto* controller = player.GetComponent<game::AiController>();
    if (!controller) return false;
    controller->OnBehaviorChanged.Add(
        [this, changed = std::move(changed)](game::AiController&, const game::AiBehaviorBase& behaviour) {
            ++counts_[behaviour.TypeName()];
            if (changed) changed();
        });
    return true;
}

}  // namespace crewfall::sim
