/*
 * Gathers the values of two lists into JSON text and feeds such text back into them, skipping null
 * entries. An import parses the whole text before it touches a value, then requests a forced
 * write.
 */
#include "game/saving/SaveManagerSettings.h"

namespace Kelvane::Saving {

std::string SaveManager::Settings::GetJson() {
    JsonableData data;
    for (auto* list : {&_saveables, &_customSaveables})
        for (const auto& value : *list)
            if (value) value->AddToJsonable(data);
    return data.Json();
}

Result SaveManager::Settings::SetFromJson(const std::string& json, SaveManager* manager) {
    JsonableData data;
    if (Result r = JsonableData::FromJson(json, data); !r) return r.WithContext("save import");
    for (auto* list : {&_saveables, &_customSaveables})
        for (const auto& value : *list)
            if (value) value->FromJsonable(data);
    // By now the values have changed in memory; only the write is refused.
    if (!manager) return Result::Fail("save import: no save manager to write the imported values");
    return manager->SaveInteral(true, true);
}

}  // namespace Kelvane::Saving
