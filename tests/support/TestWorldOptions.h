// The options of a world a test builds by hand: its own data and config folders under the
// temporary folder (never the player's own saves and preferences), and a quiet log.
#pragma once

#include <filesystem>
#include <string>

#include "engine/core/World.h"

namespace crewfall::test {

inline engine::WorldOptions TestWorldOptions(const std::string& folder) {
    engine::WorldOptions o;
    const auto dir = std::filesystem::temp_directory_path() / folder;
    o.dataDir = (dir / "data").string();
    o.configDir = (dir / "config").string();
    o.logLevel = engine::LogLevel::Off;
    return o;
}

}  // namespace crewfall::test
