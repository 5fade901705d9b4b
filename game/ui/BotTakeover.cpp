/*
 * Hands a player object over to an AI controller and takes it back, with the behaviour library as
 * the source of both the offered names and the asset looked up by name. Install puts one instance
 * into the world's registry and also sets it there as the IBotTakeover, so callers can reach it
 * through the interface alone.
 */
#include "game/ui/BotTakeover.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/ai/AiBehaviorBase.h"
#include "game/ai/AiController.h"
#include "game/ai/BehaviorLibrary.h"
#include "game/ai/BotBrains.h"

namespace game::ui {

std::vector<std::string> BotTakeover::BehaviourNames() {
    std::vector<std::string> names;
    for (const AiBehaviorBase* behavior : BehaviorLibrary::Of(*world_).All()) names.push_back(behavior->Name());
    return names;
}

void BotTakeover::InstallBrain(engine::GameObject& player, const std::string& behaviour) {
    const AiBehaviorBase* asset = BehaviorLibrary::Of(*world_).Find(behaviour);
    if (!asset) {
        world_->Logger().Warning("Debug window: there is no bot behaviour named '" + behaviour + "'");
        return;
    }
    // A player that already has a controller keeps it with its present behaviour, so a second call
    // does not switch brains.
    if (player.GetComponent<AiController>()) return;
    AiController* brain = player.AddComponent<AiController>();
    // The template's vision and pace; its default behaviour is the bots' own start, not wanted here.
    if (auto* bots = world_->Registry().Get<BotBrains>())
        if (const AiController* prototype = bots->Prototype()) brain->CopySettings(*prototype, false);
    brain->SetBehavior(asset);
}

void BotTakeover::RemoveBrain(engine::GameObject& player) {
    if (AiController* brain = player.GetComponent<AiController>()) {
        brain->SetBehavior(nullptr);  // its exit runs now, while the player is still its
        world_->Destroy(brain);
    }
}

void BotTakeover::Install(engine::World& world) {
    if (world.Registry().Get<BotTakeover>()) return;
    BotTakeover& takeover = world.Registry().Emplace<BotTakeover>(world);
    world.Registry().Set<IBotTakeover>(&takeover);
}

}  // namespace game::ui
