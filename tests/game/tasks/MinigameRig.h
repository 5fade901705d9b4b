// A small campaign scene for trying minigame stations one at a time: a tasks manager whose task
// camera stands at the origin looking down +z (every station's camera point is "View" there) (stations put their camera point there and their
// widgets a metre in front of it), physics for the pointer's ray, and helpers that press, drag
// and release the pointer on a widget's world position the way a player's finger does.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/runtime/scene/SceneComponents.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/TasksManager.h"
#include "game/tasks/TasksRegistration.h"

namespace game::testing {

constexpr int kTaskControlsLayer = 15;

// An object on the task-controls layer with a trigger box the pointer's ray finds.
inline engine::Json Control(const std::string& name, engine::Vector3 at, engine::Json components = engine::Json::array(),
                            engine::Vector3 size = {0.1f, 0.1f, 0.02f}) {
    components.push_back({{"type", "BoxCollider"}, {"size", size}, {"isTrigger", true}});
    return {{"name", name}, {"position", at}, {"layer", kTaskControlsLayer}, {"components", components}};
}

// A player's finger on the screen: presses, drags and releases aimed at world points through the
// task camera, each taking effect in the next frame.
struct Finger {
    engine::World& world;
    int framesPerMove = 1;

    void Step() { world.Frame(1.f / 60.f); }
    engine::Vector2 ScreenOf(const engine::Vector3& at) {
        const engine::Vector3 s = TasksManager::Instance(world)->TaskCamera()->WorldToScreenPoint(at);
        return {s.x, float(engine::Input::Of(world).screenHeight) - s.y};
    }
    void PointerTo(const engine::Vector3& at) { engine::Input::Of(world).InjectPointerPosition(ScreenOf(at)); }
    void Press(const engine::Vector3& at) {
        PointerTo(at);
        engine::Input::Of(world).InjectPointerButton(0, true);
        Step();
    }
    void DragTo(const engine::Vector3& at) {
        PointerTo(at);
        Step();
    }
    void Release() {
        engine::Input::Of(world).InjectPointerButton(0, false);
        Step();
    }
    // Press on `from`, slide to `to` in a few moves, let go.
    void Slide(const engine::Vector3& from, const engine::Vector3& to, int moves = 6) {
        Press(from);
        for (int i = 1; i <= moves; ++i) DragTo(from + (to - from) * (float(i) / float(moves)));
        Release();
    }
};

class MinigameRig : public ::testing::Test {
protected:
    // Loads the rig with these station objects at the scene's root ("Stations/<name>").
    void Load(std::vector<engine::Json> stationList, const std::vector<std::pair<std::string, engine::Json>>& templates = {}) {
        engine::Json stations = engine::Json::array();
        for (auto& s : stationList) stations.push_back(std::move(s));
        engine::InstallPhysics(world);
        engine::InstallInput(world);
        engine::RegisterRenderTypes(world);
        engine::RegisterUiTypes(world);
        RegisterSceneComponents(world);
        RegisterTaskTypes(world);
        for (const auto& [name, definition] : templates) world.Templates().Register(name, definition);
        world.Logger().OnLine.Add([this](engine::LogLevel, const std::string& line) { lines.push_back(line); });
        const engine::Json rig{
            {"name", "Tasks"},
            {"components",
             {{{"type", "TasksManager"},
               {"_taskCamera", "Tasks/TaskCamera"},
               {"_cameraOpenDelay", 0},
               {"_taskControlsLayer", 1u << kTaskControlsLayer}}}},
            {"children", {{{"name", "TaskCamera"}, {"active", false}, {"components", {{{"type", "Camera"}}}}}}}};
        world.Scenes().RegisterScene("Rig", engine::Json{{"name", "Rig"},
                                                         {"objects", {rig, {{"name", "View"}}, {{"name", "Stations"}, {"children", stations}}}}});
        ASSERT_TRUE(world.Scenes().LoadSceneNow("Rig"));
        manager = TasksManager::Instance(world);
        ASSERT_NE(manager, nullptr);
        Step();
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Frame(1.f / 60.f);
    }
    template <class T>
    T* Station(const std::string& name) {
        engine::GameObject* o = Object("Stations/" + name);
        return o ? o->GetComponent<T>() : nullptr;
    }
    // An object by its path from a root, inactive ones too (lamps and lights are switched off).
    engine::GameObject* Object(const std::string& path) {
        const size_t slash = path.find('/');
        engine::GameObject* root = world.Find(path.substr(0, slash));
        if (!root || slash == std::string::npos) return root;
        engine::Transform* t = root->GetTransform().Find(path.substr(slash + 1));
        return t ? &t->GetGameObject() : nullptr;
    }
    // Opens the station for the local player and waits until its view is on.
    void Open(BaseTask& task) {
        manager->OpenTask(task);
        Step();
        ASSERT_EQ(manager->CurrentTask(), &task);
    }

    // ---- the pointer, in world positions seen through the task camera ----
    void PointerTo(const engine::Vector3& at) { finger.PointerTo(at); }
    void Press(const engine::Vector3& at) { finger.Press(at); }
    void DragTo(const engine::Vector3& at) { finger.DragTo(at); }
    void Release() { finger.Release(); }
    int Logged(const std::string& text) const {
        int n = 0;
        for (const auto& l : lines) n += l.find(text) != std::string::npos;
        return n;
    }

    engine::World world;
    engine::World::Scope scope{world};
    TasksManager* manager = nullptr;
    Finger finger{world};
    std::vector<std::string> lines;
};

}  // namespace game::testing
