// Shared pieces of the save tests: a world with its own temporary folders, byte builders for
// save-file entries, and a save manager built in code with the values it should register.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "game/saving/SaveManager.h"

namespace savetest {

using Bytes = std::vector<std::uint8_t>;

inline engine::WorldOptions TempWorldOptions(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("crewfall-saving-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    engine::WorldOptions o;
    o.name = name;
    o.dataDir = (dir / "data").string();
    o.configDir = (dir / "config").string();
#ifdef CREWFALL_TEST_CONTENT_DIR
    o.contentDir = CREWFALL_TEST_CONTENT_DIR;
#endif
    o.logLevel = engine::LogLevel::Off;
    return o;
}

inline Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void Append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

inline Bytes LE32(std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
            static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
}

inline Bytes LE64(std::int64_t v) {
    auto u = static_cast<std::uint64_t>(v);
    Bytes b;
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    return b;
}

// One file entry: a short key (under 128 bytes, so one length byte), the blob length and the
// blob. With `padTo256`, the blob is the value's bytes followed by zeros up to 256 bytes.
inline Bytes Entry(const std::string& key, const Bytes& value, bool padTo256 = true) {
    Bytes out;
    out.push_back(static_cast<std::uint8_t>(key.size()));
    for (char ch : key)
        out.push_back(static_cast<std::uint8_t>(ch));
    Bytes blob = value;
    if (padTo256 && blob.size() < 256) blob.resize(256, 0);
    Append(out, LE32(static_cast<std::int32_t>(blob.size())));
    Append(out, blob);
    return out;
}

// Builds a save manager in code: the object starts inactive so the registered values and the
// clock are in place before the manager wakes (as they are when it comes from scene data).
struct ManagerSetup {
    std::vector<std::shared_ptr<Kelvane::Saving::SaveableAsset>> values;
    bool autoLoad = true;
    std::string fileName = "company.dat";
};

inline Kelvane::Saving::SaveManager* MakeManager(engine::World& world, const ManagerSetup& setup,
                                                 std::int64_t* clock) {
    engine::GameObject* object = world.CreateObject("SaveManager");
    object->SetActive(false);
    auto* manager = object->AddComponent<Kelvane::Saving::SaveManager>();
    manager->SetCustomSaveables(setup.values);
    manager->SetAutoLoad(setup.autoLoad);
    manager->SetSavePath(setup.fileName);
    if (clock) manager->SetTickSource([clock] { return *clock; });
    object->SetActive(true);
    return manager;
}

// Collects the lines the world logs.
struct LogLines {
    explicit LogLines(engine::World& world) {
        world.Logger().OnLine.Add([this](engine::LogLevel level, const std::string& line) {
            lines.push_back(line);
            if (level == engine::LogLevel::Error) errors.push_back(line);
        });
    }
    bool Has(const std::string& text) const {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;
    std::vector<std::string> errors;
};

}  // namespace savetest
