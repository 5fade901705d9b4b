/*
 * Builds or loads a level's navmesh and steps a Detour crowd over it. A scene load or a direct
 * call collects static triangles from physics and hashes them into a key; the navmesh in use, the
 * disk cache and a fresh build are then tried in that order. Success remakes the crowd and places
 * the registered agents in it again, while failure drops both navmesh and crowd but keeps the
 * agents registered. Each frame, agents whose objects were moved by hand are placed anew, the
 * crowd steps, and every registered agent gets its turn after the step.
 */
#include "engine/nav/Navigation.h"

#include <DetourCrowd.h>

#include <algorithm>
#include <filesystem>

#include "engine/nav/LevelMarker.h"
#include "engine/nav/NavMeshAgent.h"
#if CREWFALL_NAV_WITH_PHYSICS
#include "engine/physics/Physics.h"
#endif

namespace engine {

namespace {
// Given to the crowd's init as the largest agent radius; Detour derives its neighbour grid and
// placement search extents from it.
constexpr float kMaxAgentRadius = 1.f;

// FNV-1a over 24 bytes: eight from each value, lowest byte first, with the mask widened to 64
// bits. Changing the order or width of the values changes every key, so existing cache files would
// no longer be found.
std::uint64_t MixKey(std::uint64_t geometry, std::uint64_t settings, std::uint32_t mask) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint64_t v : {geometry, settings, static_cast<std::uint64_t>(mask)})
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    return h ? h : 1;  // 0 means "no key"
}
}  // namespace

// The scene callback captures `this`, so the subscription id is kept for the destructor to remove.
Navigation::Navigation(World& world)
    : world_(&world), cache_(world.GetPaths().cachePath + "/navmesh") {
    loadedSub_ = world.Scenes().sceneLoaded.Add([this](Scene&, LoadSceneMode) { OnSceneChanged(); });
}

// Agents may outlive this object, so their back pointer and crowd index are reset before the crowd
// goes.
Navigation::~Navigation() {
    world_->Scenes().sceneLoaded.Remove(loadedSub_);
    for (NavMeshAgent* a : agents_) {
        a->nav_ = nullptr;
        a->crowdIndex_ = -1;
    }
    agents_.clear();
    if (crowd_) dtFreeCrowd(crowd_);
}

void Navigation::OnSceneChanged() {
    if (!buildOnSceneLoad) return;
#if CREWFALL_NAV_WITH_PHYSICS
    if (!GetPhysics(*world_)) {
        // A world without physics (a tool, a test) builds its navmesh by hand, if at all.
        if (!warnedNoPhysics_)
            world_->Logger().Warning(
                "Navigation: no physics world, the navmesh is not built when a scene loads");
        warnedNoPhysics_ = true;
        return;
    }
#endif
    BuildFromPhysics();
}

bool Navigation::BuildFromPhysics() {
#if CREWFALL_NAV_WITH_PHYSICS
    PhysicsWorld* physics = GetPhysics(*world_);
    if (!physics) {
        world_->Logger().Error("Navigation: no physics world to build the navmesh from");
        Clear();
        onNavMeshChanged.Invoke(false);
        return false;
    }
    // Transforms may have changed since the last fixed step; physics catches up before the
    // triangles and their hash are taken.
    physics->SyncTransforms();
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    physics->CollectStaticTriangles(vertices, indices, geometryLayerMask);
    return BuildFromTriangles(vertices, indices, physics->StaticGeometryHash(geometryLayerMask));
#else
    world_->Logger().Error("Navigation: built without physics, no level geometry to build the navmesh from");
    Clear();
    onNavMeshChanged.Invoke(false);
    return false;
#endif
}

bool Navigation::BuildFromTriangles(const std::vector<Vector3>& vertices, const std::vector<int>& indices,
                                    std::uint64_t geometryHash) {
    Log& log = world_->Logger();
    if (indices.empty()) {
        // A menu or loader scene: nothing to walk on, and nothing wrong.
        Clear();
        onNavMeshChanged.Invoke(false);
        return false;
    }
    // A geometry hash of 0 keeps the key at 0, which turns off the shortcut below as well as the
    // cache read and write, so such a call builds every time.
    const std::uint64_t key = geometryHash ? MixKey(geometryHash, settings.Hash(), geometryLayerMask) : 0;
    // This return leaves the crowd and its agents running undisturbed and does not raise
    // onNavMeshChanged.
    if (key && key == currentKey_ && mesh_.IsLoaded()) return true;  // same level geometry as now

    std::vector<unsigned char> data;
    std::string reason;
    BuildSource source = BuildSource::None;
    if (key && useCache) {
        switch (cache_.Read(key, data, reason)) {
            case NavMeshCache::ReadResult::Loaded:
                source = BuildSource::Cache;
                break;
            case NavMeshCache::ReadResult::Corrupt:
                log.Warningf("Navigation: ignoring the cached navmesh {} ({}), building it again",
                             cache_.PathFor(key), reason);
                break;
            case NavMeshCache::ReadResult::Missing:
                break;
        }
    }
    // A file can pass the cache's own checks and still be refused by the navmesh; resetting the
    // source sends it to the build below.
    if (source == BuildSource::Cache && !mesh_.Load(data, reason)) {
        log.Warningf("Navigation: the cached navmesh does not load ({}), building it again", reason);
        source = BuildSource::None;
    }
    if (source == BuildSource::None) {
        if (!BuildNavMeshData(vertices, indices, settings, data, reason) || !mesh_.Load(data, reason)) {
            log.Errorf("Navigation: no navmesh for this level: {}", reason);
            Clear();
            onNavMeshChanged.Invoke(false);
            return false;
        }
        source = BuildSource::Built;
        // A failed write only costs a rebuild next time, so the call still succeeds.
        if (key && useCache && !cache_.Write(key, data, reason))
            log.Warningf("Navigation: the navmesh was not cached: {}", reason);
    }
    lastSource_ = source;
    currentKey_ = key;
    log.Infof("Navigation: navmesh {} ({} polygons)",
              source == BuildSource::Cache ? "loaded from the cache" : "built", mesh_.PolygonCount());
    // The crowd is remade before the callback, so handlers find the agents already placed on the
    // new navmesh.
    ResetCrowd();
    onNavMeshChanged.Invoke(true);
    return true;
}

// Frees the crowd before the navmesh it was initialised with. It raises no callback; the build
// functions do that themselves after calling it.
void Navigation::Clear() {
    if (crowd_) dtFreeCrowd(crowd_);
    crowd_ = nullptr;
    for (NavMeshAgent* a : agents_)
        a->crowdIndex_ = -1;
    mesh_.Clear();
    currentKey_ = 0;
    lastSource_ = BuildSource::None;
}

void Navigation::ResetCrowd() {
    if (crowd_) dtFreeCrowd(crowd_);
    crowd_ = nullptr;
    for (NavMeshAgent* a : agents_)
        a->crowdIndex_ = -1;
    if (!mesh_.IsLoaded()) return;
    crowd_ = dtAllocCrowd();
    if (!crowd_ || !crowd_->init(maxAgents, kMaxAgentRadius, mesh_.Detour())) {
        world_->Logger().Error("Navigation: the crowd could not be created");
        if (crowd_) dtFreeCrowd(crowd_);
        crowd_ = nullptr;
        return;
    }
    // Agents placed before this navmesh existed join it where they stand.
    for (NavMeshAgent* a : agents_)
        a->Place(*this, a->GetTransform().Position(), true);
}

// Adding an agent twice keeps one list entry but places it again. Without a navmesh it stays
// registered, and ResetCrowd places it once one exists.
void Navigation::AddAgent(NavMeshAgent& agent) {
    if (std::find(agents_.begin(), agents_.end(), &agent) == agents_.end()) agents_.push_back(&agent);
    agent.nav_ = this;
    agent.Place(*this, agent.GetTransform().Position(), false);
}

void Navigation::RemoveAgent(NavMeshAgent& agent) {
    if (crowd_ && agent.crowdIndex_ >= 0) crowd_->removeAgent(agent.crowdIndex_);
    agent.crowdIndex_ = -1;
    agents_.erase(std::remove(agents_.begin(), agents_.end(), &agent), agents_.end());
}

void Navigation::EarlyFrame(World& world) {
    if (!crowd_ || agents_.empty()) return;
    const float dt = world.Time().DeltaTime();
    // Code that moved an agent's object by hand (a spawn, a teleport) moves the agent with it.
    for (NavMeshAgent* a : agents_) {
        if (a->crowdIndex_ < 0 || !a->updatePosition_) continue;
        Vector3 now = a->GetTransform().Position();
        // The 1 mm tolerance absorbs rounding: a 0.0005 m difference is ignored, a 0.5 m teleport
        // places the agent again before the crowd steps.
        if (glm::distance(now, a->lastWritten_) > 1e-3f) a->Place(*this, now, true);
    }
    // With a delta time of 0 the crowd stands still, yet the agents below still get their call.
    if (dt > 0.f) crowd_->update(dt, nullptr);
    for (NavMeshAgent* a : agents_)
        a->AfterCrowdStep(*this, dt);
}

// The early return also keeps the types from being registered a second time through this path.
Navigation& InstallNavigation(World& world) {
    if (Navigation* existing = world.Registry().Get<Navigation>()) return *existing;
    RegisterNavTypes(world.Types());
    Navigation& nav = world.Registry().Emplace<Navigation>(world);
    world.AddSystem(&nav);
    return nav;
}

Navigation* GetNavigation(World& world) {
    return world.Registry().Get<Navigation>();
}

void RegisterNavTypes(TypeRegistry& types) {
    NavMeshAgent::Register(types);
    LevelMarker::Register(types);
}

}  // namespace engine
