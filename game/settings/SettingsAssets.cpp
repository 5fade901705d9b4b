/*
 * Creates one settings object for each known type, fills it from its JSON file and registers it
 * with the world. LoadSettingsAssets loads the saveable value assets, then walks the type table
 * and passes each file to LoadSettingsFile. A file that fails is logged and its object replaced by
 * a new one, so later code still finds an asset of that type.
 */
#include "game/settings/SettingsAssets.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "game/saving/SaveableAssetLibrary.h"
#include "game/settings/LevelsSettings.h"
#include "game/settings/MainSettings.h"
#include "game/settings/SoundSettings.h"
#include "game/settings/TasksSettings.h"

namespace game {

namespace {

// Keeps every loaded settings asset alive for the world's life: a replaced asset may still be
// referenced by a component that read it earlier.
struct LoadedSettingsAssets {
    std::vector<std::shared_ptr<Kelvane::Settings::SettingsAsset>> assets;
};

// Gets the list from the world's registry or creates it on first use, so each world owns its own
// assets.
LoadedSettingsAssets& Loaded(engine::World& world) {
    if (auto* loaded = world.Registry().Get<LoadedSettingsAssets>()) return *loaded;
    return world.Registry().Emplace<LoadedSettingsAssets>();
}

}  // namespace

const std::vector<SettingsType>& KnownSettingsTypes() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<SettingsType> types = {
        SettingsTypeOf<MainSettings>(),
        SettingsTypeOf<SoundSettings>(),
        SettingsTypeOf<TasksSettings>(),
        SettingsTypeOf<LevelsSettings>(),
    };
    return types;
}

bool LoadSettingsFile(engine::World& world, const SettingsType& type, const std::string& path) {
    std::shared_ptr<Kelvane::Settings::SettingsAsset> asset = type.make();
    std::string problem;
    std::error_code ec;
    std::ifstream in(path);
    // The error_code overload reports trouble by returning false instead of throwing, so a path
    // that cannot be examined also counts as missing.
    if (!std::filesystem::exists(path, ec)) {
        problem = "the file is missing";
    } else if (!in) {
        problem = "cannot be read";
    } else {
        // With exceptions turned off, a syntax error yields a discarded value, which the next test
        // picks up.
        engine::Json json = engine::Json::parse(in, nullptr, false);
        if (json.is_discarded()) {
            problem = "is not valid JSON";
        } else if (!json.is_object()) {
            problem = "does not hold a JSON object";
        } else {
            try {
                asset->ReadJson(json, world);
            } catch (const std::exception& e) {
                problem = e.what();
            }
        }
    }
    if (!problem.empty()) {
        world.Logger().Error("[Settings] " + path + ": " + problem + "; " + type.fileName +
                             " keeps its construction defaults");
        // ReadJson may have set some fields before it threw. A new object drops them, so the type
        // runs either on its whole file or on pure defaults, never a mix.
        asset = type.make();
    }
    // Appended, not swapped: loading the same type twice keeps both objects.
    Loaded(world).assets.push_back(asset);
    asset->RuntimeInit(world);
    return problem.empty();
}

int LoadSettingsAssets(engine::World& world) {
    // Must come first, since settings fields can refer to value assets by name.
    Kelvane::Saving::LoadSaveableAssets(world);
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(world.GetPaths().contentPath) / "settings";
    int clean = 0;
    // A missing file is as much an error as a malformed one: the game would otherwise run on
    // construction defaults without a word.
    for (const SettingsType& type : KnownSettingsTypes()) {
        const fs::path file = folder / (type.fileName + ".json");
        clean += LoadSettingsFile(world, type, file.string()) ? 1 : 0;
    }
    return clean;
}

}  // namespace game
