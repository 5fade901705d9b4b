// Object templates: named object definitions (content/templates/<name>.json, or registered by
// code) that World::Instantiate builds into a scene.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/core/Json.h"

namespace engine {

class Log;

class TemplateLibrary {
public:
    TemplateLibrary(std::string folder, Log* log) : folder_(std::move(folder)), log_(log) {}

    void Register(std::string name, Json definition) { defs_[std::move(name)] = std::move(definition); }
    // The definition, read from the template folder on first use; null when there is none.
    const Json* Find(std::string_view name);
    bool Has(std::string_view name) { return Find(name) != nullptr; }

private:
    std::string folder_;
    Log* log_;
    std::map<std::string, Json, std::less<>> defs_;
};

}  // namespace engine
