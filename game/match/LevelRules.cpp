/*
 * Answers the campaign's questions about levels from the loaded LevelsSettings, except the
 * challenge time, which it draws from the world's random source.
 */
#include "game/match/LevelRules.h"

#include <memory>

#include "engine/core/World.h"
#include "game/match/CampaignProviders.h"
#include "game/settings/LevelsSettings.h"

namespace game {

namespace {

class SettingsLevelRules final : public ILevelRules {
public:
    SettingsLevelRules(engine::World& world, LevelsSettings& settings) : world_(world), settings_(settings) {}
    LevelsSettings::LevelData GenerateLevelData(int level) override { return settings_.GenerateLevelData(level); }
    // The task settings' challenge rate, 120 to 300 seconds, until the tasks part brings its
    // own settings asset.
    float ChallengeTaskTime() override { return world_.Random().Range(120.f, 300.f); }
    // OnWinGame raises its level before asking, so winning level 4 looks up the reward for 5.
    int RewardForLevel(int level) override { return settings_.GetLevelReward(level); }

private:
    engine::World& world_;
    LevelsSettings& settings_;
};

}  // namespace

void RegisterLevelRules(engine::World& world) {
    LevelsSettings* settings = LevelsSettings::Instance(world);
    if (!settings) {
        world.Logger().Error("LevelsSettings is not loaded; the campaign has no level rules");
        // No rules get registered on this path; OnWinGame sets the reward to 0 when it has none.
        return;
    }
    auto& rules = world.Registry().Adopt(std::make_unique<SettingsLevelRules>(world, *settings));
    // Adopt receives the concrete type, so the same object is also entered under the interface.
    world.Registry().Set<ILevelRules>(&rules);
}

}  // namespace game
