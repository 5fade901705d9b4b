// libFuzzer target for scene and template JSON: whatever a content file holds, building it as a
// scene and instantiating it as a template logs what is wrong and never crashes or throws.
#include <cstdint>
#include <filesystem>

#include "engine/core/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Json def = engine::Json::parse(data, data + size, nullptr, false);
    if (def.is_discarded()) return 0;
    engine::WorldOptions options;
    const auto dir = std::filesystem::temp_directory_path() / "crewfall-fuzz-scene";
    options.dataDir = (dir / "data").string();
    options.configDir = (dir / "config").string();
    options.logLevel = engine::LogLevel::Off;
    engine::World world(options);
    engine::World::Scope scope(world);
    world.Templates().Register("Fuzzed", def);
    world.Scenes().RegisterScene("Fuzzed", def);
    world.Scenes().LoadSceneNow("Fuzzed");
    world.Instantiate("Fuzzed");
    world.Frame(1.f / 60.f);
    return 0;
}
