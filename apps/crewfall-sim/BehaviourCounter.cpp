#include "apps/crewfall-sim/BehaviourCounter.h"

#include "engine/core/GameObject.h"

// The bot brain announces each behaviour it enters on the bot's controller:
//   engine::Callback<AiController&, const AiBehaviorBase&> OnBehaviorChanged;  and
//   AiBehaviorBase::Name().
// Until that brain is part of the build, bots stand still and there is nothing to count.
#if __has_include("game/ai/AiController.h")
#include "game/ai/AiController.h"
#define CREWFALL_SIM_HAS_BRAIN 1
#else
#define CREWFALL_SIM_HAS_BRAIN 0
#endif

namespace crewfall::sim {

bool BehaviourCounter::Available() {
    return CREWFALL_SIM_HAS_BRAIN != 0;
}

std::vector<std::string> BehaviourCounter::Known() {
    // The brain's eight behaviours, by the names it gives them; filled in with the brain.
    return {};
}

bool BehaviourCounter::Watch(engine::GameObject& player, std::function<void()> changed) {
#if CREWFALL_SIM_HAS_BRAIN
    auto* controller = player.GetComponent<game::AiController>();
    if (!controller) return false;
    controller->OnBehaviorChanged.Add(
        [this, changed = std::move(changed)](game::AiController&, const game::AiBehaviorBase& behaviour) {
            ++counts_[std::string(behaviour.Name())];
            if (changed) changed();
        });
    return true;
#else
    (void)player;
    (void)changed;
    return false;
#endif
}

}  // namespace crewfall::sim
