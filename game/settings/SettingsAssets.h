// Loading the settings assets: each known settings type reads content/settings/<TypeName>.json
// into the world before the first scene starts. A new settings type joins by adding one line to
// the table in SettingsAssets.cpp.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/settings/EasySettings.h"

namespace game {

struct SettingsType {
    std::string fileName;  // without ".json"
    std::function<std::shared_ptr<Kelvane::Settings::SettingsAsset>()> make;
};

template <class T>
SettingsType SettingsTypeOf() {
    return {T::FileName(), [] { return std::make_shared<T>(); }};
}

// Every settings type the game knows, in load order.
const std::vector<SettingsType>& KnownSettingsTypes();

// Loads the world's value assets (content/saving) and then every known settings type. A missing
// or malformed file is logged with its name and the problem, and its type gets an asset with the
// construction defaults. Returns the number of files that loaded cleanly.
int LoadSettingsAssets(engine::World& world);

// Loads one settings file as the given type and registers it; false (logged) for a missing or
// malformed file, which then registers an asset with the construction defaults.
bool LoadSettingsFile(engine::World& world, const SettingsType& type, const std::string& path);

}  // namespace game
