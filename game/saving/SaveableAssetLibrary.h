// A world's value assets by name, read from content/saving/*.json before the first scene. Scenes
// and settings assets refer to a value asset by its name (or define one inline), so two of them
// naming "PlayerMoney" share the very same asset.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Json.h"
#include "game/saving/SaveableAssets.h"

namespace engine {
class World;
}

namespace Kelvane::Saving {

class SaveableAssetLibrary {
public:
    // The world's library, made on first use.
    static SaveableAssetLibrary& Of(engine::World& world);

    std::shared_ptr<SaveableAsset> Find(std::string_view name) const;
    template <class A>
    std::shared_ptr<A> FindAs(std::string_view name) const {
        return std::dynamic_pointer_cast<A>(Find(name));
    }
    // Adds a named asset; fails for a name that is taken.
    Result Add(std::string name, std::shared_ptr<SaveableAsset> asset);
    // Names in the order they were added.
    const std::vector<std::string>& Names() const { return order_; }

    // Reads one file: {"values": [{"name": "...", "type": "...", "_path": "...", "_defaultValue": ...}]}.
    // Bad entries are logged (naming the file and the problem) and skipped; good ones are kept.
    // Returns false when the file itself could not be read or parsed.
    bool LoadFile(engine::World& world, const std::string& path);
    // Reads every *.json under <content>/saving, in name order. Later calls do nothing.
    void LoadContent(engine::World& world);
    bool ContentLoaded() const { return contentLoaded_; }

    // A reference in data: a library name ("PlayerMoney"), an inline asset definition, or null.
    Result Resolve(const engine::Json& reference, std::shared_ptr<SaveableAsset>& out) const;

private:
    std::unordered_map<std::string, std::shared_ptr<SaveableAsset>> byName_;
    std::vector<std::string> order_;
    bool contentLoaded_ = false;
};

// Loads the world's value assets from content/saving (once).
void LoadSaveableAssets(engine::World& world);

}  // namespace Kelvane::Saving

#include "engine/core/Reflection.h"

namespace engine {

// Scene and template fields that hold value assets: names in the world's library, or inline
// definitions. A name that is not known is reported as a load warning and reads as none.
template <>
struct FieldCodec<std::shared_ptr<Kelvane::Saving::SaveableAsset>> {
    static void Read(const Json& j, std::shared_ptr<Kelvane::Saving::SaveableAsset>& value, LoadContext& ctx);
    static Json Write(const std::shared_ptr<Kelvane::Saving::SaveableAsset>& value);
};

template <>
struct FieldCodec<std::vector<std::shared_ptr<Kelvane::Saving::SaveableAsset>>> {
    static void Read(const Json& j, std::vector<std::shared_ptr<Kelvane::Saving::SaveableAsset>>& value,
                     LoadContext& ctx);
    static Json Write(const std::vector<std::shared_ptr<Kelvane::Saving::SaveableAsset>>& value);
};

}  // namespace engine
