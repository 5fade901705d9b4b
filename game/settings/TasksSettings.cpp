/*
 * Fills the shared task settings from JSON, checking the challenge wait as a pair before storing
 * it.
 */
#include "game/settings/TasksSettings.h"

#include <stdexcept>

namespace game {

using Kelvane::Settings::ReadSetting;

void TasksSettings::ReadJson(const engine::Json& json, engine::World&) {
    // The challenge rate is written {"min": 120, "max": 300}, in seconds.
    if (auto it = json.find("_challengeTaskRate"); it != json.end()) {
        // A bare number such as 120 is refused here; both ends belong in an object.
        if (!it->is_object())
            throw std::invalid_argument("field _challengeTaskRate: expected {\"min\", \"max\"}");
        float min = _challengeTaskRate.MinRange(), max = _challengeTaskRate.MaxRange();
        ReadSetting(*it, "min", min);
        ReadSetting(*it, "max", max);
        // Equal ends pass, while 301 with 300 throws before the stored range is touched.
        if (min > max) throw std::invalid_argument("field _challengeTaskRate: min is above max");
        _challengeTaskRate = Kelvane::Utilities::AdvanceRange(min, max);
    }
    ReadSetting(json, "_outlineMaterial", _outlineMaterial);
    ReadSetting(json, "_invisiblePlayerCameraMask", _invisiblePlayerCameraMask);
    ReadSetting(json, "_visiblePlayerCameraMask", _visiblePlayerCameraMask);
}

}  // namespace game
