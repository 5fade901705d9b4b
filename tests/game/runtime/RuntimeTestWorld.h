// A world with its own temporary folders for the runtime tests.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/World.h"

namespace runtimetest {

inline engine::WorldOptions TempWorldOptions(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("crewfall-runtime-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    engine::WorldOptions o;
    o.name = name;
    o.dataDir = (dir / "data").string();
    o.configDir = (dir / "config").string();
    o.logLevel = engine::LogLevel::Off;
    return o;
}

}  // namespace runtimetest
