// A world with physics, the locomotion types, a floor, and a helper that makes characters.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "engine/core/World.h"
#include "engine/locomotion/Locomotion.h"
#include "engine/physics/Physics.h"

namespace locomotiontest {

// Members are built in declaration order, so the world exists before its scope is entered, and the
// scope is left before the world is destroyed. SetUp then installs the types, loads an empty scene
// and lays the floor, so a test body can add blocks and characters straight away.
struct LocomotionFixture : ::testing::Test {
    static engine::WorldOptions Options() {
        // The process id in the folder name keeps test processes that run side by side from
        // sharing data and config folders.
        auto dir =
            std::filesystem::temp_directory_path() / ("crewfall-locomotion-" + std::to_string(::getpid()));
        engine::WorldOptions o;
        o.name = "locomotion";
        o.dataDir = (dir / "data").string();
        o.configDir = (dir / "config").string();
        o.logLevel = engine::LogLevel::Error;
        return o;
    }

    engine::World world{Options()};
    engine::World::Scope scope{world};
    engine::PhysicsWorld* physics = nullptr;

    void SetUp() override {
        engine::InstallLocomotion(world);
        physics = engine::GetPhysics(world);
        world.Scenes().RegisterScene("Empty", engine::Json{{"objects", engine::Json::array()}});
        world.Scenes().LoadSceneNow("Empty");
        // A box is placed by its centre: half of the 1 m thickness above -0.5 puts the walking
        // surface at y = 0, reaching 30 m each way from the origin.
        Block("Floor", {0, -0.5f, 0}, {60, 1, 60});
    }

    engine::BoxCollider* Block(const std::string& name, const engine::Vector3& position,
                               const engine::Vector3& size,
                               const engine::Quaternion& rotation = engine::Quaternion{1, 0, 0, 0}) {
        engine::GameObject* obj = world.CreateObject(name);
        obj->GetTransform().SetPositionAndRotation(position, rotation);
        auto* box = obj->AddComponent<engine::BoxCollider>();
        box->SetSize(size);
        return box;
    }

    engine::CharacterLocomotion* Character(const std::string& name, const engine::Vector3& position) {
        engine::GameObject* obj = world.CreateObject(name);
        obj->GetTransform().SetPosition(position);
        auto* character = obj->AddComponent<engine::CharacterLocomotion>();
        character->SetMotorAcceleration({4, 0, 4});
        return character;
    }

    // Fixed steps of 0.02 s, one per frame.
    void Step(int steps = 1) {
        for (int i = 0; i < steps; ++i)
            world.Frame(0.02f);
    }
    // Adding 0.5 before the cast rounds to the nearest step, so a quotient that lands just under a
    // whole number, such as 24.9999 for half a second, still gives 25 steps.
    void Seconds(float seconds) { Step(static_cast<int>(seconds / 0.02f + 0.5f)); }
};

}  // namespace locomotiontest
