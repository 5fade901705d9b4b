// Loads the station level into a world with physics and navigation, as the play scene does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Physics.h"

namespace navtest {

struct StationWorld {
    std::unique_ptr<engine::World> world;
    engine::Navigation* nav = nullptr;
    engine::Scene* scene = nullptr;

    // `dataDir` holds the navmesh cache; empty for a world that does not cache.
    explicit StationWorld(const std::string& dataDir = "") {
        engine::WorldOptions o;
        o.logLevel = engine::LogLevel::Error;  // the renderer's components are not installed here
        if (!dataDir.empty()) o.dataDir = dataDir;
        world = std::make_unique<engine::World>(o);
        engine::InstallPhysics(*world);
        nav = &engine::InstallNavigation(*world);
        nav->useCache = !dataDir.empty();
        scene = world->Scenes().LoadSceneNow("Station");
    }

    // Centre of every room, at floor height.
    std::vector<std::pair<std::string, engine::Vector3>> RoomCentres() const {
        std::vector<std::pair<std::string, engine::Vector3>> out;
        if (engine::GameObject* rooms = world->Find("Station/Rooms"))
            for (engine::Transform* r : rooms->GetTransform().Children())
                out.emplace_back(r->GetGameObject().Name(), r->Position());
        return out;
    }
};

}  // namespace navtest
