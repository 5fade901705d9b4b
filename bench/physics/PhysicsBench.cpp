// Physics cost on a level: a frame of 1,000 overlap spheres (the kill tests, interaction
// detectors and hiding-spot checks of a full room, and then some), a frame of 1,000 ray casts,
// and one fixed step with 20 characters walking (motor sweeps, transform sync and triggers).
// Runs on the station scene and on a denser generated level of 1,500 boxes. Ends with RESULT lines.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/locomotion/Locomotion.h"
#include "engine/physics/Physics.h"

using namespace engine;
using WallClock = std::chrono::steady_clock;

namespace {

// A floating-point duration keeps the fraction: 1,500,000 ns become 1.5 ms, not 1.
double Ms(WallClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v)
        s += x;
    return v.empty() ? 0 : s / static_cast<double>(v.size());
}

// Takes a copy because it sorts, which leaves the caller's samples in frame order. The index is
// cut down to a whole number: for 200 samples and q = 0.99, 0.99 * 199 = 197.01 picks index 197,
// the third largest. q must lie between 0 and 1; no samples give 0.
double Percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

// A world with what the measurement needs to know about it. The scene or the boxes must be in
// place before Survey() runs, and Survey() must run before floorPoints is used. `physics` is a
// plain pointer fetched from the world and is not owned here.
struct Level {
    std::unique_ptr<World> world;
    PhysicsWorld* physics = nullptr;
    Vector3 min{0.f}, max{0.f};
    std::vector<Vector3> floorPoints;

    explicit Level(const std::string& name) {
        WorldOptions o;
        o.name = name;
        o.logLevel = LogLevel::Off;
        o.dataDir = (std::filesystem::temp_directory_path() / "crewfall-bench-physics" / "data").string();
        o.configDir = (std::filesystem::temp_directory_path() / "crewfall-bench-physics" / "config").string();
        world = std::make_unique<World>(o);
        InstallLocomotion(*world);
        physics = GetPhysics(*world);
    }

    // The level's box and a few hundred points on walkable floor, found by rays from above.
    void Survey(std::mt19937& rng) {
        // The survey comes right after the level is built, before any frame has run, so the placed
        // transforms are brought into the physics first.
        physics->SyncTransforms();
        std::vector<Vector3> v;
        std::vector<int> idx;
        physics->CollectStaticTriangles(v, idx, kAllLayers);
        // The box starts inside out, so the first vertex replaces both ends.
        min = Vector3{1e9f};
        max = Vector3{-1e9f};
        for (const Vector3& p : v) {
            min = glm::min(min, p);
            max = glm::max(max, p);
        }
        std::uniform_real_distribution<float> x(min.x, max.x), z(min.z, max.z);
        // The limit on tries ends the search on a level with little open floor, so there may be
        // fewer than 400 points.
        for (int tries = 0; tries < 20000 && floorPoints.size() < 400; ++tries) {
            RaycastHit hit;
            // Rays start 1 m above the highest vertex and end 1 m below the lowest. For a level
            // from -0.2 to 3 m that is a start at 4 m and a length of 5.2 m, down to -1.2 m.
            const Vector3 from{x(rng), max.y + 1.f, z(rng)};
            if (!physics->Raycast(from, {0, -1, 0}, hit, max.y - min.y + 2.f, kAllLayers,
                                  QueryTriggerInteraction::Ignore))
                continue;
            // Keeps surfaces tilted less than about 26 degrees, since the cosine of that angle is
            // 0.9.
            if (hit.normal.y < 0.9f) continue;
            // Room for a standing character: nothing within 0.5 m above the floor point.
            if (physics->CheckSphere(hit.point + Vector3{0, 0.95f, 0}, 0.45f, kAllLayers,
                                     QueryTriggerInteraction::Ignore))
                continue;
            // The sphere tested above spans 0.5 to 1.4 m over the hit, so the floor itself does
            // not touch it and reject the point.
            floorPoints.push_back(hit.point);
        }
    }
};

// A 60 m x 60 m station-like block: floor tiles, walls on a grid with doorways, crates, lockers
// as triggers.
void BuildGenerated(World& world) {
    world.Scenes().RegisterScene("Generated", Json{{"objects", Json::array()}});
    world.Scenes().LoadSceneNow("Generated");
    // A fixed seed gives the same layout on each run with the same standard library, so figures
    // can be compared.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0.f, 1.f);
    int count = 0;
    // `count` both names the boxes and tells the filling loop below when to stop, so every box has
    // to be made through this lambda.
    auto box = [&](const Vector3& p, const Vector3& s, bool trigger = false) {
        GameObject* o = world.CreateObject("B" + std::to_string(count++));
        o->GetTransform().SetPosition(p);
        auto* b = o->AddComponent<BoxCollider>();
        b->SetSize(s);
        b->SetTrigger(trigger);
    };
    // 400 tiles with centres from -28.5 to 28.5 m cover the block without gaps. Being 0.2 m thick
    // and centred at -0.1 m, they have their top at height 0.
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j)
            box({-30.f + 3.f * i + 1.5f, -0.1f, -30.f + 3.f * j + 1.5f}, {3, 0.2f, 3});
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j < 30; ++j) {
            // Walls stand every 6 m and are made of 2 m pieces, so leaving out the middle one of
            // three puts a doorway at the centre of each cell side. That leaves 11 * 20 * 2 = 440
            // wall boxes.
            if (j % 3 == 1) continue;  // doorways
            box({-30.f + 6.f * i, 1.5f, -30.f + 2.f * j + 1.f}, {0.2f, 3, 2});
            box({-30.f + 2.f * j + 1.f, 1.5f, -30.f + 6.f * i}, {2, 3, 0.2f});
        }
    // Tiles and walls make 840 boxes, so 660 are scattered here.
    while (count < 1500) {
        // Braces evaluate their values from left to right, which keeps the order of the random
        // draws fixed.
        const Vector3 p{-29.f + 58.f * u(rng), 0.5f, -29.f + 58.f * u(rng)};
        const bool locker = u(rng) < 0.1f;
        box(p, locker ? Vector3{1, 2, 1} : Vector3{0.6f, 1, 0.6f}, locker);
    }
}

// Times are in milliseconds. Measure() fills the members by position, so their order must match
// its return statement.
struct Figures {
    double overlapMean, overlapP99, rayMean, rayP99, stepMean, stepP99;
    int colliders, hitsPerFrame;
};

// Needs a level with at least one floor point, because indices are taken modulo their number. The
// queries run before the walkers are created, so those do not affect them, but the walkers stay in
// the world and are there when the colliders are counted at the end.
Figures Measure(Level& level) {
    // This one generator feeds the survey, the ray directions and the turns in that order, so an
    // extra draw anywhere changes everything after it.
    std::mt19937 rng(11);
    level.Survey(rng);
    World& world = *level.world;
    PhysicsWorld& physics = *level.physics;
    std::uniform_real_distribution<float> x(level.min.x, level.max.x), z(level.min.z, level.max.z);
    std::uniform_real_distribution<float> unit(-1.f, 1.f);

    // 1,000 overlap spheres a frame, radius 1 to 4 m, at body height.
    std::vector<Vector3> centres(1000);
    std::vector<float> radii(1000);
    Collider* buffer[60];
    std::vector<double> overlapFrames, rayFrames;
    int hits = 0;
    for (int frame = 0; frame < 200; ++frame) {
        for (size_t i = 0; i < centres.size(); ++i) {
            // Each frame starts seven points further on. With 400 points the 1,000 spheres go
            // round two and a half times, so a point is used two or three times a frame.
            centres[i] = level.floorPoints[(frame * 7 + i) % level.floorPoints.size()] + Vector3{0, 1, 0};
            // 37 and 100 share no factor, so any 100 spheres in a row get 100 different radii from
            // 1 to 3.97 m. Sphere 1 in frame 0 gets 1 + 3 * 0.37 = 2.11 m.
            radii[i] = 1.f + 3.f * static_cast<float>((i * 37 + frame) % 100) / 100.f;
        }
        // Centres and radii are ready by now, so only the queries are timed.
        auto t0 = WallClock::now();
        int frameHits = 0;
        for (size_t i = 0; i < centres.size(); ++i)
            frameHits += physics.OverlapSphere(centres[i], radii[i], buffer, 60);
        overlapFrames.push_back(Ms(WallClock::now() - t0));
        // Overwritten each frame, so the reported hits are those of the last one.
        hits = frameHits;

        RaycastHit hit;
        t0 = WallClock::now();
        for (size_t i = 0; i < centres.size(); ++i) {
            // The slight downward slope lets a ray meet the floor within its 20 m: from 1 m up,
            // the direction (1, -0.2, 0) gets there after 5 m. The two random draws are part of
            // the measured time.
            const Vector3 dir{unit(rng), -0.2f, unit(rng)};
            physics.Raycast(centres[i], dir, hit, 20.f, kAllLayers, QueryTriggerInteraction::Ignore);
        }
        rayFrames.push_back(Ms(WallClock::now() - t0));
    }

    // 20 characters walking about, turning now and then.
    std::vector<CharacterLocomotion*> walkers;
    // Steps of 13 spread the walkers out: with 400 floor points they take 0, 13, 26 up to 247, all
    // different. They start 5 cm above the floor and drop onto it in the settling frames.
    for (int i = 0; i < 20; ++i) {
        GameObject* o = world.CreateObject("Walker" + std::to_string(i));
        o->GetTransform().SetPosition(
            level.floorPoints[static_cast<size_t>(i * 13) % level.floorPoints.size()] + Vector3{0, 0.05f, 0});
        auto* c = o->AddComponent<CharacterLocomotion>();
        c->SetMotorAcceleration({4, 0, 4});
        c->SetMovementInput({0, 1});
        // The interaction detector's trigger, as players carry it.
        GameObject* abilities = world.CreateObject("Abilities", &o->GetTransform());
        abilities->GetTransform().SetLocalPosition({0, 1, 0});
        abilities->AddComponent<InteractAbility>();
        walkers.push_back(c);
    }
    // Passing the fixed step as the frame time makes each Frame() call advance the physics by one
    // step, so a sample is the cost of a single step.
    const float step = world.Time().FixedDeltaTime();
    for (int i = 0; i < 50; ++i)
        world.Frame(step);  // settle onto the floor
    std::vector<double> stepFrames;
    std::uniform_real_distribution<float> turn(-30.f, 30.f);
    double walked = 0;
    for (int frame = 0; frame < 500; ++frame) {
        // New input and a turn of up to 30 degrees either way are given before the clock starts.
        for (CharacterLocomotion* c : walkers)
            c->Move({0.3f, 1.f}, turn(rng));
        auto t0 = WallClock::now();
        world.Frame(step);  // exactly one fixed step
        stepFrames.push_back(Ms(WallClock::now() - t0));
        // Speed times step adds up the length of the path, not the distance from the start: 50
        // steps of 0.02 s at 2 m/s count as 2 m. The sum covers all walkers and is divided by
        // their number when printed.
        for (CharacterLocomotion* c : walkers)
            walked += glm::length(c->Velocity()) * step;
    }
    // The figure only means something if they really walked (not stuck in walls).
    std::printf("%s: the walkers covered %.1f m each on average in %.0f s\n", world.Name().c_str(),
                walked / static_cast<double>(walkers.size()), 500 * step);
    return {Mean(overlapFrames),     Percentile(overlapFrames, 0.99),
            Mean(rayFrames),         Percentile(rayFrames, 0.99),
            Mean(stepFrames),        Percentile(stepFrames, 0.99),
            physics.ColliderCount(), hits};
}

}  // namespace

int main() {
    Level station("station");
    station.world->Scenes().LoadSceneNow("Station");
    // The collider count serves as the test for whether the scene was loaded; without colliders
    // the survey would find no floor to measure on.
    const bool haveStation = station.physics->ColliderCount() > 0;
    // Zeroed, and printed only when the station was measured.
    Figures s{};
    if (haveStation) s = Measure(station);

    // A world of its own, so the station's objects and walkers add nothing to its figures.
    Level generated("generated");
    BuildGenerated(*generated.world);
    const Figures g = Measure(generated);

    if (haveStation) {
        std::printf("station: %d colliders, %d overlap hits in the last frame\n", s.colliders,
                    s.hitsPerFrame);
        std::printf("RESULT physics_station_1000_overlaps_per_frame_mean_ms %.3f ms\n", s.overlapMean);
        std::printf("RESULT physics_station_1000_overlaps_per_frame_p99_ms %.3f ms\n", s.overlapP99);
        std::printf("RESULT physics_station_1000_raycasts_per_frame_mean_ms %.3f ms\n", s.rayMean);
        std::printf("RESULT physics_station_step_20_characters_mean_ms %.3f ms\n", s.stepMean);
        std::printf("RESULT physics_station_step_20_characters_p99_ms %.3f ms\n", s.stepP99);
    } else {
        std::printf("station scene not found or empty: only the generated level was measured\n");
    }
    std::printf("generated: %d colliders, %d overlap hits in the last frame\n", g.colliders, g.hitsPerFrame);
    std::printf("RESULT physics_generated_1000_overlaps_per_frame_mean_ms %.3f ms\n", g.overlapMean);
    std::printf("RESULT physics_generated_1000_overlaps_per_frame_p99_ms %.3f ms\n", g.overlapP99);
    std::printf("RESULT physics_generated_1000_raycasts_per_frame_mean_ms %.3f ms\n", g.rayMean);
    std::printf("RESULT physics_generated_step_20_characters_mean_ms %.3f ms\n", g.stepMean);
    std::printf("RESULT physics_generated_step_20_characters_p99_ms %.3f ms\n", g.stepP99);
    return 0;
}
