// The save's whole-number values the app's providers read and write (the saved level, coins,
// colour and hat), found by name in the world's saveable library.
#pragma once

#include <memory>
#include <string>

#include "engine/core/World.h"
#include "game/saving/SaveableAssetLibrary.h"
#include "game/saving/SaveableAssets.h"

namespace crewfall {

// The value, or none with a warning when content/saving does not hold it.
inline std::shared_ptr<Kelvane::Saving::SaveableAssetInt> SavedInt(engine::World& world, const char* name) {
    auto value = Kelvane::Saving::SaveableAssetLibrary::Of(world).FindAs<Kelvane::Saving::SaveableAssetInt>(name);
    if (!value)
        world.Logger().Warning(std::string("The saved value ") + name + " is missing from content/saving");
    return value;
}

}  // namespace crewfall
