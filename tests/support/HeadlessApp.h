// The game booted in-process for a test: headless options on fresh folders of the test's own
// under the system's temporary folder, and a person's click on a named on-screen button.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "apps/crewfall/AppOptions.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Controls.h"
#include "engine/ui/RectTransform.h"

namespace crewfall::test {

// Headless options whose data and preferences folders are `<tmp>/crewfall-<name>-<pid>/...`,
// emptied first unless `fresh` is false (a second start on the first one's folders).
inline AppOptions HeadlessAppOptions(const std::string& name, bool fresh = true) {
    const auto dir = std::filesystem::temp_directory_path() / ("crewfall-" + name + "-" + std::to_string(::getpid()));
    if (fresh) std::filesystem::remove_all(dir);
    AppOptions o;
    o.headless = true;
    o.dataDir = (dir / "data").string();
    o.configDir = (dir / "config").string();
    o.logLevel = "error";
    return o;
}

// Steps (`step`: one frame of every machine) until `done` holds or `realSeconds` of wall time
// pass; machines on a room server pace their traffic to the wall clock.
inline bool RunForRealUntil(const std::function<bool()>& done, double realSeconds, const std::function<void()>& step) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        step();
    }
    return done();
}

// The active button of that name on screen, if there is one.
inline engine::Button* OnScreenButton(engine::World& world, const std::string& name) {
    for (engine::Button* b : world.FindObjectsOfType<engine::Button>())
        if (b->GetGameObject().Name() == name && b->GetGameObject().ActiveInHierarchy()) return b;
    return nullptr;
}

// A person's click on a button already on screen: the pointer moves onto it, goes down and comes
// up, with `step` (one frame of the machine) between.
inline void ClickOnScreen(engine::World& world, engine::Button& button, const std::function<void()>& step) {
    auto* rect = button.GetComponent<engine::RectTransform>();
    engine::Canvas* canvas = rect->GetCanvas();
    const engine::Vector2 at = rect->Rect().Center() * (canvas ? canvas->Scale() : 1.f);
    engine::Input& input = engine::Input::Of(world);
    input.InjectPointerPosition(at);
    step();
    input.InjectPointerButton(0, true);
    step();
    step();
    input.InjectPointerButton(0, false);
    step();
    step();
}

}  // namespace crewfall::test
