/*
 * Serves definitions from an in-memory map and, on a miss, reads one JSON file from the folder and
 * keeps the parsed result for later lookups of that name.
 */
#include "engine/core/Templates.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

namespace engine {

const Json* TemplateLibrary::Find(std::string_view name) {
    if (auto it = defs_.find(name); it != defs_.end()) return &it->second;
    // Template names are plain names: anything that could leave the folder is refused.
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
        name.find("..") != std::string_view::npos)
        return nullptr;
    std::string path = folder_ + "/" + std::string(name) + ".json";
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::stringstream buffer;
    buffer << in.rdbuf();
    // Parsing runs without exceptions, so a syntax error comes back as a discarded value. Failures
    // are not cached: the next lookup of the name reads the file again.
    Json j = Json::parse(buffer.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        if (log_) log_->Error("Template '" + std::string(name) + "' is not valid JSON: " + path);
        return nullptr;
    }
    auto [it, inserted] = defs_.emplace(std::string(name), std::move(j));
    return &it->second;
}

}  // namespace engine
