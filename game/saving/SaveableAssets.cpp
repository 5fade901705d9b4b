/*
 * Maps the type names used in asset data to factories and builds assets from JSON.
 * ReadSaveableAsset picks the type through MakeSaveableAsset, then lets the new asset read its own
 * fields.
 */
#include "game/saving/SaveableAssets.h"

#include <functional>

namespace Kelvane::Saving {

namespace {

struct AssetType {
    const char* name;
    std::shared_ptr<SaveableAsset> (*make)();
};

// The lambda captures nothing, so it converts to the plain function pointer in AssetType. The name
// comes from the same codec constant that TypeName() returns, which keeps written and accepted
// names in step.
template <class T>
AssetType Entry() {
    return {ValueCodec<T>::kAssetType,
            [] { return std::shared_ptr<SaveableAsset>(std::make_shared<SaveableAssetOf<T>>()); }};
}

// Every value type that has an asset class (arrays of longs have none).
const AssetType kAssetTypes[] = {
    Entry<bool>(),
    Entry<std::int32_t>(),
    Entry<float>(),
    Entry<std::int64_t>(),
    Entry<std::string>(),
    Entry<engine::Vector2>(),
    Entry<engine::Vector3>(),
    Entry<std::vector<bool>>(),
    Entry<std::vector<std::int32_t>>(),
    Entry<std::vector<float>>(),
};

}  // namespace

std::shared_ptr<SaveableAsset> MakeSaveableAsset(std::string_view typeName) {
    for (const auto& t : kAssetTypes)
        if (typeName == t.name) return t.make();
    return nullptr;
}

Result ReadSaveableAsset(const engine::Json& data, std::shared_ptr<SaveableAsset>& out) {
    if (!data.is_object()) return Result::Fail("a value asset is an object");
    if (!data.contains("type") || !data["type"].is_string())
        return Result::Fail("a value asset needs a \"type\"");
    const std::string& type = data["type"].get_ref<const std::string&>();
    auto asset = MakeSaveableAsset(type);
    if (!asset) return Result::Fail("unknown value asset type '" + type + "'");
    // ReadData accepts data without "_path" and keeps the current key, which is empty for a new
    // asset, so the key has to be demanded here.
    if (!data.contains("_path")) return Result::Fail("a value asset needs a \"_path\" key");
    if (Result r = asset->ReadData(data); !r) return r;
    out = std::move(asset);
    return Result::Ok();
}

}  // namespace Kelvane::Saving
