/*
 * Gives a bot an AiController and copies the settings of one shared template controller onto it.
 * The template is instantiated when first needed, switched off and kept for later bots; when the
 * reference no longer resolves, the next call makes another.
 */
#include "game/ai/BotBrains.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/ai/AiController.h"
#include "game/ai/BehaviorLibrary.h"
#include "game/settings/MainSettings.h"

namespace game {

const AiController* BotBrains::Prototype() {
    if (AiController* ready = prototype_.Get()) return ready;
    engine::World& world = *world_;
    const MainSettings* settings = MainSettings::Instance(world);
    const std::string name = settings ? settings->BotPlayerPrefab() : std::string();
    engine::GameObject* go = !name.empty() && world.Templates().Has(name) ? world.Instantiate(name) : nullptr;
    AiController* controller = go ? go->GetComponentInChildren<AiController>(true) : nullptr;
    if (go) go->SetActive(false);
    // The failed lookup is repeated for each further bot, but the error is logged once.
    if (!controller) {
        if (!warned_)
            world.Logger().Error("The bot template '" + name +
                                 "' with an AiController is missing; bots keep the controller's defaults and stand still");
        warned_ = true;
        if (go) world.Destroy(go);
        return nullptr;
    }
    prototype_ = controller;
    return controller;
}

// A bot that already has a controller is left as it is, so a second call changes nothing.
void BotBrains::InstallBotBrain(engine::GameObject& bot) {
    if (bot.GetComponent<AiController>()) return;
    AiController* ai = bot.AddComponent<AiController>();
    if (const AiController* prototype = Prototype()) ai->CopySettings(*prototype, true);
}

void RegisterBotBrains(engine::World& world) {
    // The type is registered before the factory that adds such components becomes reachable.
    AiController::Register(world);
    BotBrains& brains = world.Registry().Emplace<BotBrains>(world);
    world.Registry().Set<IBotBrainFactory>(&brains);
}

}  // namespace game
