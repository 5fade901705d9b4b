// The settings every task station shares: the campaign's wait between challenge locks, the
// highlight material copied into each station's outlined renderers, and the two culling masks of
// the task camera. Loaded from content/settings/TasksSettings.json; read-only at run time.
#pragma once

#include <cstdint>
#include <string>

#include "game/runtime/AdvanceRange.h"
#include "game/settings/EasySettings.h"

namespace game {

class TasksSettings : public Kelvane::Settings::EasySettingsProvider<TasksSettings> {
public:
    static Kelvane::Settings::EasySettingsAttribute EasySettings() {
        return {"Crewfall/Tasks Settings", "TasksSettings", "Tasks Settings", {"tasks"}};
    }

    void ReadJson(const engine::Json& json, engine::World& world) override;

    std::uint32_t InvisiblePlayerCameraMask() const { return _invisiblePlayerCameraMask; }
    std::uint32_t VisiblePlayerCameraMask() const { return _visiblePlayerCameraMask; }
    const Kelvane::Utilities::AdvanceRange& ChallengeTaskRate() const { return _challengeTaskRate; }
    // The material library's name of the highlight material.
    const std::string& OutlineMaterial() const { return _outlineMaterial; }

private:
    Kelvane::Utilities::AdvanceRange _challengeTaskRate{120.f, 300.f};
    std::string _outlineMaterial;
    std::uint32_t _invisiblePlayerCameraMask = 1u;
    std::uint32_t _visiblePlayerCameraMask = 1u;
};

}  // namespace game
