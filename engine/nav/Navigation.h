// The navigation of one engine::World: the navmesh built from the level's static collision
// geometry when a level loads (or loaded from the on-disk cache when that geometry is
// unchanged), the path and nearest-point queries, and the crowd that moves NavMeshAgents each
// frame. Install it once per world with InstallNavigation; the world's registry owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavMeshCache.h"

class dtCrowd;

namespace engine {

class NavMeshAgent;

class Navigation final : public WorldSystem {
public:
    explicit Navigation(World& world);
    ~Navigation() override;
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    // Build settings and the layers whose static colliders make the walkable level.
    NavBuildSettings settings;
    std::uint32_t geometryLayerMask = kAllLayers;
    // Rebuild when a scene loads (on by default); otherwise call BuildFromPhysics yourself.
    bool buildOnSceneLoad = true;
    bool useCache = true;
    // Most agents the crowd moves at once; agents past it stay where they are (and warn).
    int maxAgents = 128;

    enum class BuildSource { None, Built, Cache };
    // Builds the navmesh from the physics world's static triangles now (cache first). Without
    // physics, or with no static geometry, the navmesh is emptied and false is returned.
    bool BuildFromPhysics();
    // Builds from given triangles; `geometryHash` keys the cache (0: do not cache).
    bool BuildFromTriangles(const std::vector<Vector3>& vertices, const std::vector<int>& indices,
                            std::uint64_t geometryHash);
    // Forgets the navmesh (agents stop).
    void Clear();
    bool HasNavMesh() const { return mesh_.IsLoaded(); }
    BuildSource LastBuildSource() const { return lastSource_; }
    // The cache key of the navmesh in use (geometry hash mixed with the settings), 0 for none.
    std::uint64_t CurrentKey() const { return currentKey_; }
    const NavMeshCache& Cache() const { return cache_; }
    const NavMesh& Mesh() const { return mesh_; }
    // Raised after every build or load, successful or not.
    Callback<bool> onNavMeshChanged;

    // Queries (see NavMesh.h); all false/invalid while there is no navmesh.
    bool CalculatePath(const Vector3& start, const Vector3& target, int areaMask, NavMeshPath& path) const {
        return mesh_.CalculatePath(start, target, areaMask, path);
    }
    int CalculatePath(const Vector3& start, const Vector3& target, int areaMask, Vector3* corners,
                      int capacity, NavMeshPathStatus& status) const {
        return mesh_.CalculatePath(start, target, areaMask, corners, capacity, status);
    }
    bool SamplePosition(const Vector3& point, NavMeshHit& hit, float maxDistance, int areaMask) const {
        return mesh_.SamplePosition(point, hit, maxDistance, areaMask);
    }

    // Agents (NavMeshAgent calls these from OnEnable/OnDisable).
    void AddAgent(NavMeshAgent& agent);
    void RemoveAgent(NavMeshAgent& agent);
    dtCrowd* Crowd() const { return crowd_; }

    // Moves the agents by the frame's scaled time, before the components' updates.
    void EarlyFrame(World& world) override;

private:
    void ResetCrowd();
    void OnSceneChanged();

    World* world_;
    NavMesh mesh_;
    NavMeshCache cache_;
    dtCrowd* crowd_ = nullptr;
    std::vector<NavMeshAgent*> agents_;
    BuildSource lastSource_ = BuildSource::None;
    std::uint64_t currentKey_ = 0;
    SubscriptionId loadedSub_{};
    bool warnedNoPhysics_ = false;
};

// Creates the world's navigation once (later calls return the same one) and registers the
// navigation types ("NavMeshAgent", "LevelMarker").
Navigation& InstallNavigation(World& world);
// The world's navigation, or null when none was installed.
Navigation* GetNavigation(World& world);
void RegisterNavTypes(TypeRegistry& types);

}  // namespace engine
