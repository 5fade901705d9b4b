/*
 * Fills a world's table of value assets from JSON files and turns references found in data into
 * shared pointers to those assets. LoadContent collects the files and hands each to LoadFile,
 * which builds every entry with ReadSaveableAsset and stores it through Add. The field codecs at
 * the end call LoadContent before Resolve, so a name can be looked up even if nothing loaded the
 * content earlier. Lookups go through byName_, while order_ keeps the sequence of insertion; Add
 * changes both together so that they hold the same names.
 */
#include "game/saving/SaveableAssetLibrary.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/World.h"

namespace Kelvane::Saving {

SaveableAssetLibrary& SaveableAssetLibrary::Of(engine::World& world) {
    if (auto* lib = world.Registry().Get<SaveableAssetLibrary>()) return *lib;
    return world.Registry().Emplace<SaveableAssetLibrary>();
}

std::shared_ptr<SaveableAsset> SaveableAssetLibrary::Find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

// All checks run before either container changes, so a refused asset leaves the library as it was.
// The first asset to take a name keeps it.
Result SaveableAssetLibrary::Add(std::string name, std::shared_ptr<SaveableAsset> asset) {
    if (name.empty()) return Result::Fail("a value asset needs a name");
    if (!asset) return Result::Fail("value asset '" + name + "' is empty");
    if (byName_.count(name)) return Result::Fail("a value asset named '" + name + "' exists already");
    // This copies the name, and must come before the next line moves it into the map; the other
    // way round, order_ would receive a moved-from string.
    order_.push_back(name);
    byName_.emplace(std::move(name), std::move(asset));
    return Result::Ok();
}

bool SaveableAssetLibrary::LoadFile(engine::World& world, const std::string& path) {
    auto& log = world.Logger();
    std::ifstream in(path);
    if (!in) {
        log.Error("[Saving] cannot read value assets file " + path);
        return false;
    }
    // With exceptions turned off by the last argument, malformed text gives a discarded value,
    // which the next check catches.
    engine::Json root = engine::Json::parse(in, nullptr, false);
    if (root.is_discarded()) {
        log.Error("[Saving] value assets file " + path + " is not valid JSON");
        return false;
    }
    if (!root.is_object() || !root.contains("values") || !root["values"].is_array()) {
        log.Error("[Saving] value assets file " + path + " needs a \"values\" array");
        return false;
    }
    const auto& values = root["values"];
    for (size_t i = 0; i < values.size(); ++i) {
        const auto& def = values[i];
        // An entry that is not an object, lacks a name or has a non-string name ends up with an
        // empty string here, so one check below covers all these cases.
        std::string name = def.is_object() && def.contains("name") && def["name"].is_string()
                               ? def["name"].get<std::string>()
                               : std::string();
        // The index counts from zero: the third entry, if named PlayerMoney, is reported as
        // "<path>, value 2 'PlayerMoney'".
        const std::string where =
            path + ", value " + std::to_string(i) + (name.empty() ? "" : " '" + name + "'");
        if (name.empty()) {
            log.Error("[Saving] " + where + ": a value asset needs a \"name\"");
            continue;
        }
        std::shared_ptr<SaveableAsset> asset;
        if (Result r = ReadSaveableAsset(def, asset); !r) {
            log.Error("[Saving] " + where + ": " + r.Error());
            continue;
        }
        // A shared save key only brings a warning and does not stop the entry from being added.
        // The new asset is not in order_ yet, so it is never compared with itself.
        for (const auto& other : order_)
            if (byName_[other]->Path() == asset->Path())
                log.Warning("[Saving] " + where + ": key '" + asset->Path() + "' is used by '" + other +
                            "' too");
        if (Result r = Add(name, asset); !r) log.Error("[Saving] " + where + ": " + r.Error());
    }
    // True means that the file had a usable "values" array, even if every entry in it was skipped.
    return true;
}

void SaveableAssetLibrary::LoadContent(engine::World& world) {
    if (contentLoaded_) return;
    // Set before any reading, so a missing folder also counts as loaded and later calls do not go
    // back to the disk.
    contentLoaded_ = true;
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(world.GetPaths().contentPath) / "saving";
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            files.push_back(entry.path().string());
    // Directory iteration has no guaranteed order. Sorting settles which file wins a duplicate
    // name: with a.json and b.json in the folder, the asset from a.json stays and the one from
    // b.json is refused.
    std::sort(files.begin(), files.end());
    for (const auto& f : files)
        LoadFile(world, f);
}

// A string yields the library's own shared asset, whereas an inline definition builds a new one
// that is not added to the library, so two identical inline definitions give two separate assets.
// Null succeeds with an empty pointer. On failure `out` keeps what it held.
Result SaveableAssetLibrary::Resolve(const engine::Json& reference,
                                     std::shared_ptr<SaveableAsset>& out) const {
    if (reference.is_null()) {
        out.reset();
        return Result::Ok();
    }
    if (reference.is_string()) {
        auto asset = Find(reference.get_ref<const std::string&>());
        if (!asset) return Result::Fail("no value asset named '" + reference.get<std::string>() + "'");
        out = std::move(asset);
        return Result::Ok();
    }
    return ReadSaveableAsset(reference, out);
}

void LoadSaveableAssets(engine::World& world) {
    SaveableAssetLibrary::Of(world).LoadContent(world);
}

}  // namespace Kelvane::Saving

namespace engine {

using Kelvane::Saving::SaveableAsset;
using Kelvane::Saving::SaveableAssetLibrary;

void FieldCodec<std::shared_ptr<SaveableAsset>>::Read(const Json& j, std::shared_ptr<SaveableAsset>& value,
                                                      LoadContext& ctx) {
    auto& library = SaveableAssetLibrary::Of(ctx.world);
    library.LoadContent(ctx.world);
    std::shared_ptr<SaveableAsset> asset;
    if (auto r = library.Resolve(j, asset); !r) {
        ctx.Warn(ctx.where + ": " + r.Error());
        value.reset();
        return;
    }
    value = std::move(asset);
}

Json FieldCodec<std::shared_ptr<SaveableAsset>>::Write(const std::shared_ptr<SaveableAsset>& value) {
    if (!value) return nullptr;
    return Json{{"type", value->TypeName()}, {"_path", value->Path()}};
}

// Entries that are null or cannot be resolved are dropped, so later ones move up: ["A", null, "B"]
// gives two elements when both names are known. A non-array throws before `value` is touched.
void FieldCodec<std::vector<std::shared_ptr<SaveableAsset>>>::Read(
    const Json& j, std::vector<std::shared_ptr<SaveableAsset>>& value, LoadContext& ctx) {
    if (!j.is_array()) throw std::invalid_argument("expected an array of value assets");
    std::vector<std::shared_ptr<SaveableAsset>> out;
    for (const auto& e : j) {
        std::shared_ptr<SaveableAsset> asset;
        FieldCodec<std::shared_ptr<SaveableAsset>>::Read(e, asset, ctx);
        if (asset) out.push_back(std::move(asset));
    }
    value = std::move(out);
}

Json FieldCodec<std::vector<std::shared_ptr<SaveableAsset>>>::Write(
    const std::vector<std::shared_ptr<SaveableAsset>>& value) {
    Json out = Json::array();
    for (const auto& a : value)
        out.push_back(FieldCodec<std::shared_ptr<SaveableAsset>>::Write(a));
    return out;
}

}  // namespace engine
