// The world's bot-brain factory: every bot player entity, on every machine, gets an AiController
// with the vision, pace and default behaviour of the controller on the bot template the main
// settings name. Only the host's controllers run; the others wait for a host migration.
#pragma once

#include "engine/core/Object.h"
#include "game/network/NetworkProviders.h"

namespace engine {
class World;
}

namespace game {

class AiController;

class BotBrains final : public IBotBrainFactory {
public:
    explicit BotBrains(engine::World& world) : world_(&world) {}
    void InstallBotBrain(engine::GameObject& bot) override;
    // The controller of the bot template (made once per scene, inactive); none without one.
    const AiController* Prototype();

private:
    engine::World* world_;
    engine::Ref<AiController> prototype_;
    bool warned_ = false;
};

}  // namespace game
