// The JSON export and import of saveable values: every value of two lists writes itself into a
// JsonableData, or takes its value from one. Nothing in the game calls it; tools and tests do.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/saving/JsonableData.h"
#include "game/saving/SaveManager.h"

namespace Kelvane::Saving {

class SaveManager::Settings {
public:
    // Empties the first list.
    void Setup() { _saveables.clear(); }

    std::vector<std::shared_ptr<SaveableAsset>>& Saveables() { return _saveables; }
    std::vector<std::shared_ptr<SaveableAsset>>& CustomSaveables() { return _customSaveables; }

    // Every value of both lists (initialised if needed), as JSON text.
    std::string GetJson();
    // Every value takes its value from the text (a value whose key is missing gets its zero
    // form), then a forced, dated save request goes to `manager`. Text that does not parse
    // changes nothing and saves nothing.
    Result SetFromJson(const std::string& json, SaveManager* manager);
    // The same with the current world's manager.
    Result SetFromJson(const std::string& json) { return SetFromJson(json, SaveManager::Instance()); }

private:
    std::vector<std::shared_ptr<SaveableAsset>> _saveables;
    std::vector<std::shared_ptr<SaveableAsset>> _customSaveables;
};

}  // namespace Kelvane::Saving
