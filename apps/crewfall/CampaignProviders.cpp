/*
 * Connects the campaign to the save system: the reached level is read from and written to a saved
 * integer, and each change is followed at once by a save of the file. Registration puts this
 * progress object and the level rules into the world.
 */
#include "apps/crewfall/CampaignProviders.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "apps/crewfall/SavedValues.h"
#include "engine/core/World.h"
#include "game/match/CampaignProviders.h"
#include "game/match/LevelRules.h"
#include "game/saving/SaveManager.h"
#include "game/saving/SaveableAssetLibrary.h"
#include "game/saving/SaveableAssets.h"

namespace crewfall {

namespace {

using Kelvane::Saving::SaveableAssetInt;

// Writes the save file now when the save manager is there; a value changed without one would
// only be kept until the process ends.
void SaveNow(engine::World& world) {
    if (auto* manager = Kelvane::Saving::SaveManager::Instance(world)) {
        // A failed save is only logged; the new level stays in memory and play goes on.
        if (auto result = manager->Save(true); !result)
            world.Logger().Warning("The campaign's progress could not be saved: " + result.Error());
    } else {
        world.Logger().Warning("No save manager: the campaign's progress is not written");
    }
}

class SavedProgress final : public game::ICampaignProgress {
public:
    SavedProgress(engine::World& world, std::shared_ptr<SaveableAssetInt> level)
        : world_(world), level_(std::move(level)) {}
    int SavedPlayerLevel() override { return level_->Value(); }
    void SavePlayerLevel(int level) override {
        // The value must be set first, since SaveNow is handed only the world and not the level.
        level_->Saveable().Value = level;
        SaveNow(world_);
    }

private:
    engine::World& world_;
    std::shared_ptr<SaveableAssetInt> level_;
};

}  // namespace

void RegisterCampaignProviders(engine::World& world) {
    engine::Registry& registry = world.Registry();
    if (auto level = SavedInt(world, "CurrentLevel")) {
        // The registry takes ownership, and the object is then entered under its interface type,
        // by which it is looked up.
        auto& progress = registry.Adopt(std::make_unique<SavedProgress>(world, std::move(level)));
        registry.Set<game::ICampaignProgress>(&progress);
    }
    game::RegisterLevelRules(world);
}

}  // namespace crewfall
