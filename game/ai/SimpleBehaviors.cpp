// The behaviours that do not walk: the gate on the invisibility cooldown, the sabotage request
// and standing idle with a look around now and then.
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "game/ai/AiController.h"
#include "game/ai/BotBehaviors.h"
#include "game/player/NetworkedPlayer.h"
#include "game/tasks/TaskList.h"
#include "game/tasks/TasksManager.h"

namespace game {

// ---- go invisible ----

bool GoInvisibleBehavior::Evaluate(AiController& ai) const {
    NetworkedPlayer* self = ai.GetNetworkedPlayer();
    return self && !self->InvisibleCooldown().Running();
}

void GoInvisibleBehavior::OnStart(AiController& ai) const {
    // Only a gate: the behaviours after it press the ability (flee, the walk to a station).
    NetworkedPlayer* self = ai.GetNetworkedPlayer();
    if (!self || self->InvisibleCooldown().Running())
        ContingecyBehavior(ai);
    else
        NextBehavior(ai);
}

// ---- sabotage ----

void SabotageBehavior::OnStart(AiController& ai) const {
    ai.Data().Opponent.Reset();
    engine::World& world = ai.GetWorld();
    TasksManager* manager = TasksManager::Instance(world);
    TaskList* list = TaskList::Instance(world);
    if (!manager || !list || manager->SabotageCooldown().Running()) {
        ContingecyBehavior(ai);
        return;
    }
    // The host judges the request by the sender's role; the bot does not wait for the answer.
    list->TrySabotageRandomTask();
    NextBehavior(ai);
}

// ---- idle ----

void IdleBehavior::OnStart(AiController& ai) const {
    AiControllerData& data = ai.Data();
    data.Opponent.Reset();
    ai.SetMovementInput({0.f, 0.f});
    ai.SetRotationInput(0.f);
    data.Timer.SetTime(ai.Random().Range(_minDuration, _maxDuration), true);
    data.StuckTimer.SetTime(0.25f, false);
    data.StuckTimer.Clear();
}

void IdleBehavior::OnUpdate(AiController& ai) const {
    AiControllerData& data = ai.Data();
    if (data.StuckTimer.Running() && data.StuckTimer.Tick(ai.StepTime())) ai.SetRotationInput(0.f);
    if (ai.TryRandomChance(_rotationRate)) {
        data.StuckTimer.SetTime(0.25f, true);
        ai.SetRotationInput(ai.Random().Value() > 0.5f ? 1.f : -1.f);
    }
    if (data.Timer.Tick(ai.StepTime())) NextBehavior(ai);
}

void IdleBehavior::ReadParameters(BehaviorParams& params) {
    params.Float("_minDuration", _minDuration);
    params.Float("_maxDuration", _maxDuration);
    params.Float("_rotationRate", _rotationRate);
}

}  // namespace game
