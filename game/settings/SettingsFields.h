// Reading settings fields that refer to value assets: the file names a value asset of the
// world's library ("PlayerMoney") or defines one inline, so LevelsSettings and ShopSettings share
// the very objects the save manager registers.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/Json.h"
#include "engine/core/World.h"
#include "game/saving/SaveableAssetLibrary.h"

namespace Kelvane::Settings {

// Sets `field` when `member` is present; throws (for the loader to report) when the name is
// unknown or the asset is of another type than the field.
template <class A>
void ReadSaveableSetting(const engine::Json& json, const char* member, engine::World& world,
                         std::shared_ptr<A>& field) {
    auto it = json.find(member);
    if (it == json.end()) return;
    auto& library = Kelvane::Saving::SaveableAssetLibrary::Of(world);
    library.LoadContent(world);
    std::shared_ptr<Kelvane::Saving::SaveableAsset> asset;
    if (auto r = library.Resolve(*it, asset); !r)
        throw std::invalid_argument(std::string("field ") + member + ": " + r.Error());
    auto typed = std::dynamic_pointer_cast<A>(asset);
    if (asset && !typed)
        throw std::invalid_argument(std::string("field ") + member + ": value asset '" + asset->Path() +
                                    "' is a " + asset->TypeName());
    field = std::move(typed);
}

}  // namespace Kelvane::Settings
