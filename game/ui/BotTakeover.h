// The bot brains the debug window hands the local player to: every behaviour asset of the game
// (content/behaviours) by name, and a brain set up like the bot template's (its vision and pace,
// not its bot-only default behaviour) that starts in the chosen behaviour.
#pragma once

#include "game/ui/UiProviders.h"

namespace engine {
class World;
}

namespace game::ui {

class BotTakeover final : public IBotTakeover {
public:
    explicit BotTakeover(engine::World& world) : world_(&world) {}
    std::vector<std::string> BehaviourNames() override;
    void InstallBrain(engine::GameObject& player, const std::string& behaviour) override;
    void RemoveBrain(engine::GameObject& player) override;

    // Registers the world's takeover (once).
    static void Install(engine::World& world);

private:
    engine::World* world_;
};

}  // namespace game::ui
