// A headless world for the renderer's tests: temporary data and config folders, the game's
// content folder, the null backend installed.
#pragma once

#include <filesystem>
#include <string>

#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace rendertest {

inline engine::WorldOptions TempOptions(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("crewfall-render-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine::WorldOptions o;
    o.name = name;
    o.dataDir = (dir / "data").string();
    o.configDir = (dir / "config").string();
    return o;
}

}  // namespace rendertest
