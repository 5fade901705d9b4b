/*
 * Puts two providers in the world's registry under their interfaces, where other code can look
 * them up. The registry adopts both objects, so they are not tied to this call.
 */
#include "apps/crewfall/LookProviders.h"

#include <memory>

#include "apps/crewfall/SavedValues.h"
#include "engine/core/World.h"
#include "game/network/NetworkProviders.h"
#include "game/saving/SaveableAssetLibrary.h"
#include "game/saving/SaveableAssets.h"

namespace crewfall {

namespace {

using Kelvane::Saving::SaveableAssetInt;

class SavedLook final : public game::IPlayerLook {
public:
    SavedLook(std::shared_ptr<SaveableAssetInt> color, std::shared_ptr<SaveableAssetInt> hat)
        : color_(std::move(color)), hat_(std::move(hat)) {}
    // The value is read on each call, so a changed colour or hat shows up the next time someone
    // asks.
    int SavedColor() const override { return color_->Value(); }
    int SavedHat() const override { return hat_->Value(); }

private:
    std::shared_ptr<SaveableAssetInt> color_;
    std::shared_ptr<SaveableAssetInt> hat_;
};

// The hats the bodies carry (content/templates/*Body.json), numbered 1-8 in store order.
class BodyHats final : public game::IHatCatalogue {
public:
    int HatCount() const override { return 8; }
};


}  // namespace

void RegisterLookProviders(engine::World& world) {
    engine::Registry& registry = world.Registry();
    auto color = SavedInt(world, "PlayerColor");
    auto hat = SavedInt(world, "PlayerHat");
    // Both values are needed: if either is missing, no look is set here, and whoever reads the
    // registry has to cope with that. The hat catalogue is set regardless.
    if (color && hat) {
        auto& look = registry.Adopt(std::make_unique<SavedLook>(std::move(color), std::move(hat)));
        registry.Set<game::IPlayerLook>(&look);
    }
    auto& hats = registry.Adopt(std::make_unique<BodyHats>());
    registry.Set<game::IHatCatalogue>(&hats);
}

}  // namespace crewfall
