// A world with physics and an empty scene, and small helpers to put colliders in it.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "engine/core/World.h"
#include "engine/physics/Physics.h"

namespace physicstest {

// The process id in the path keeps test processes that run at the same time out of each other's
// directories. Worlds in one process that use the same name share them.
inline engine::WorldOptions Options(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("crewfall-physics-" + name + "-" + std::to_string(::getpid()));
    engine::WorldOptions o;
    o.name = name;
    o.dataDir = (dir / "data").string();
    o.configDir = (dir / "config").string();
    o.logLevel = engine::LogLevel::Error;
    return o;
}

struct PhysicsFixture : ::testing::Test {
    engine::World world{Options("fixture")};
    // Declared after the world, so it is built from a finished world and ends before that world is
    // destroyed.
    engine::World::Scope scope{world};
    // Null until SetUp has run, and not owned by the fixture.
    engine::PhysicsWorld* physics = nullptr;

    // A derived fixture that overrides this must call it before using physics.
    void SetUp() override {
        physics = &engine::InstallPhysics(world);
        world.Scenes().RegisterScene("Empty", engine::Json{{"objects", engine::Json::array()}});
        world.Scenes().LoadSceneNow("Empty");
    }

    // The size is the full edge length: a depth of 1 at z 2 covers z 1.5 to 2.5.
    engine::BoxCollider* Box(const std::string& name, const engine::Vector3& position,
                             const engine::Vector3& size, int layer = 0, bool trigger = false) {
        engine::GameObject* obj = world.CreateObject(name);
        obj->SetLayer(layer);
        obj->GetTransform().SetPosition(position);
        auto* box = obj->AddComponent<engine::BoxCollider>();
        box->SetSize(size);
        box->SetTrigger(trigger);
        return box;
    }

    engine::SphereCollider* Sphere(const std::string& name, const engine::Vector3& position, float radius,
                                   int layer = 0, bool trigger = false) {
        engine::GameObject* obj = world.CreateObject(name);
        obj->SetLayer(layer);
        obj->GetTransform().SetPosition(position);
        auto* sphere = obj->AddComponent<engine::SphereCollider>();
        sphere->SetRadius(radius);
        sphere->SetTrigger(trigger);
        return sphere;
    }

    // Gives each frame exactly one fixed time step, read anew every time, so a test may change the
    // step length between calls.
    void Step(int steps = 1) {
        for (int i = 0; i < steps; ++i)
            world.Frame(world.Time().FixedDeltaTime());
    }
};

}  // namespace physicstest
