// Navigation cost on the station level: building the navmesh, loading it from the cache, a frame
// of 100 bot path queries (snapping both ends to the navmesh first, as the bots do), and a crowd
// step with 20 monsters walking. Ends with RESULT lines.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/core/World.h"
#include "engine/nav/LevelMarker.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Physics.h"

using namespace engine;
using WallClock = std::chrono::steady_clock;

namespace {

double Ms(WallClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Station {
    std::unique_ptr<World> world;
    Navigation* nav = nullptr;
    explicit Station(const std::string& dataDir, bool cache) {
        WorldOptions o;
        o.logLevel = LogLevel::Error;
        o.dataDir = dataDir;
        world = std::make_unique<World>(o);
        InstallPhysics(*world);
        nav = &InstallNavigation(*world);
        nav->useCache = cache;
        world->Scenes().LoadSceneNow("Station");
    }
};

// Snaps like the bots' planner: the nearest navmesh point within the first radius that finds one.
Vector3 Snap(const Navigation& nav, const Vector3& p, std::initializer_list<float> radii) {
    NavMeshHit hit;
    for (float r : radii)
        if (nav.SamplePosition(p, hit, r, kAllNavAreas)) return hit.position;
    return p;
}

double Percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main() {
    const std::string dir = (std::filesystem::temp_directory_path() / "crewfall-bench-nav").string();
    std::filesystem::remove_all(dir);

    // Build without the cache, several times for a steady figure.
    std::vector<double> builds;
    for (int i = 0; i < 5; ++i) {
        Station s(dir, false);
        auto t0 = WallClock::now();
        s.nav->BuildFromTriangles({}, {}, 0);  // forget the navmesh of the load
        std::vector<Vector3> v;
        std::vector<int> idx;
        GetPhysics(*s.world)->CollectStaticTriangles(v, idx, kAllLayers);
        s.nav->BuildFromTriangles(v, idx, 0);
        builds.push_back(Ms(WallClock::now() - t0));
    }
    // Load from the cache: the first world writes it, the later ones read it.
    { Station warm(dir, true); }
    std::vector<double> loads;
    for (int i = 0; i < 5; ++i) {
        Station s(dir, true);
        auto t0 = WallClock::now();
        s.nav->BuildFromTriangles({}, {}, 0);
        s.nav->BuildFromPhysics();
        loads.push_back(Ms(WallClock::now() - t0));
        if (s.nav->LastBuildSource() != Navigation::BuildSource::Cache)
            std::printf("warning: cache not used\n");
    }

    Station s(dir, false);
    std::vector<Vector3> places;
    for (const char* kind : {"PatrolPoint", "Task", "ChallengeTask", "HidingSpot", "CrewmateSpawn"})
        for (LevelMarker* m : FindLevelMarkers(*s.world, kind))
            places.push_back(m->GetTransform().Position());

    // 100 path queries a frame between places drawn at random, for 300 frames.
    NavMeshPath path;
    std::vector<double> frames;
    int complete = 0, total = 0;
    Random& rng = s.world->Random();
    for (int f = 0; f < 300; ++f) {
        auto t0 = WallClock::now();
        for (int q = 0; q < 100; ++q) {
            const Vector3& a = places[static_cast<size_t>(rng.Range(0, static_cast<int>(places.size())))];
            const Vector3& b = places[static_cast<size_t>(rng.Range(0, static_cast<int>(places.size())))];
            Vector3 start = Snap(*s.nav, a, {1.f, 2.f});
            Vector3 target = Snap(*s.nav, b, {1.f, 3.f, 6.f});
            s.nav->CalculatePath(start, target, kAllNavAreas, path);
            complete += path.Status() == NavMeshPathStatus::PathComplete;
            ++total;
        }
        frames.push_back(Ms(WallClock::now() - t0));
    }
    double mean = 0;
    for (double f : frames)
        mean += f;
    mean /= static_cast<double>(frames.size());

    // 20 agents walking between random places; one frame of crowd movement each.
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 20; ++i) {
        GameObject* g = s.world->CreateObject("Monster");
        g->GetTransform().SetPosition(places[static_cast<size_t>(i) % places.size()]);
        agents.push_back(g->AddComponent<NavMeshAgent>());
    }
    std::vector<double> crowdFrames;
    for (int f = 0; f < 500; ++f) {
        for (NavMeshAgent* a : agents)
            if (!a->HasPath() || a->HasArrived())
                a->SetDestination(places[static_cast<size_t>(rng.Range(0, static_cast<int>(places.size())))]);
        auto t0 = WallClock::now();
        s.nav->EarlyFrame(*s.world);  // the crowd's turn of a frame
        crowdFrames.push_back(Ms(WallClock::now() - t0));
        s.world->Frame(0.02f);
    }
    double crowdMean = 0;
    for (double f : crowdFrames)
        crowdMean += f;
    crowdMean /= static_cast<double>(crowdFrames.size());

    std::filesystem::remove_all(dir);
    std::printf("station: %d navmesh polygons, %zu places, %d of %d paths complete\n",
                s.nav->Mesh().PolygonCount(), places.size(), complete, total);
    std::printf("RESULT nav_build_station_ms %.2f ms\n", Percentile(builds, 0.5));
    std::printf("RESULT nav_load_cached_station_ms %.2f ms\n", Percentile(loads, 0.5));
    std::printf("RESULT nav_100_paths_per_frame_mean_ms %.3f ms\n", mean);
    std::printf("RESULT nav_100_paths_per_frame_p99_ms %.3f ms\n", Percentile(frames, 0.99));
    std::printf("RESULT nav_crowd_20_agents_step_ms %.3f ms\n", crowdMean);
    return 0;
}
