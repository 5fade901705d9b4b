/*
 * Bridges the campaign's rule interface to the loaded settings. RegisterLevelRules wraps
 * LevelsSettings in an adapter and publishes it as ILevelRules. Level data and rewards are then
 * forwarded to those settings, while the challenge time is drawn from TasksSettings through the
 * world's random source.
 */
#include "game/match/LevelRules.h"

#include <memory>

#include "engine/core/World.h"
#include "game/match/CampaignProviders.h"
#include "game/settings/LevelsSettings.h"
#include "game/settings/TasksSettings.h"

namespace game {

namespace {

class SettingsLevelRules final : public ILevelRules {
public:
    SettingsLevelRules(engine::World& world, LevelsSettings& settings) : world_(world), settings_(settings) {}
    LevelsSettings::LevelData GenerateLevelData(int level) override { return settings_.GenerateLevelData(level); }
    float ChallengeTaskTime() override { return DrawChallengeTaskTime(world_); }
    int RewardForLevel(int level) override { return settings_.GetLevelReward(level); }

private:
    engine::World& world_;
    // Held by reference, so the settings must outlive the adapter in the registry.
    LevelsSettings& settings_;
};

}  // namespace

float DrawChallengeTaskTime(engine::World& world) {
    // Read at every draw, so the settings as loaded now count; without them, the range the task
    // settings start from.
    const TasksSettings* settings = TasksSettings::Instance(world);
    if (!settings)
        world.Logger().Warning("TasksSettings is not loaded; the challenge timer draws from its default range");
    // The fallback is a temporary TasksSettings, whose range is copied out before it goes.
    const Kelvane::Utilities::AdvanceRange range =
        settings ? settings->ChallengeTaskRate() : TasksSettings().ChallengeTaskRate();
    return world.Random().Range(range.MinRange(), range.MaxRange());
}

void RegisterLevelRules(engine::World& world) {
    LevelsSettings* settings = LevelsSettings::Instance(world);
    if (!settings) {
        world.Logger().Error("LevelsSettings is not loaded; the campaign has no level rules");
        return;
    }
    // Adopt keeps the object alive and Set makes it findable by its interface, so both calls are
    // needed.
    auto& rules = world.Registry().Adopt(std::make_unique<SettingsLevelRules>(world, *settings));
    world.Registry().Set<ILevelRules>(&rules);
}

}  // namespace game
