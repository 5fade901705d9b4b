/*
 * Builds crewmate figures from primitive meshes, sends them walking round closed loops and
 * registers two scenes made in code. SpawnDemoCrew chooses the loops, calls
 * BuildPrimitiveCharacter for each figure and hands the waypoints to a DemoWalker on its root. The
 * walker finds the legs and body by the child names the builder gave them, so those names and the
 * body's rest height have to agree in both places. The showcase uses the same builder without
 * walkers, so its figures stand still.
 */
#include "apps/crewfall/DemoCrew.h"

#include <cmath>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Effects.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/render/Renderer.h"

namespace crewfall {

using engine::Color;
using engine::GameObject;
using engine::Vector3;

// Needs at least nine colours, because the showcase reads entries 1 and 8 directly; code that runs
// over a whole crew wraps round the end with a modulo.
const std::vector<Color>& DemoPalette() {
    // Saturated and far apart in hue and brightness, so each crewmate reads at a glance.
    static const std::vector<Color> palette = {
        {0.86f, 0.13f, 0.13f, 1.f}, {0.12f, 0.32f, 0.92f, 1.f}, {0.10f, 0.62f, 0.22f, 1.f},
        {0.98f, 0.86f, 0.18f, 1.f}, {0.98f, 0.52f, 0.08f, 1.f}, {0.96f, 0.42f, 0.74f, 1.f},
        {0.50f, 0.22f, 0.78f, 1.f}, {0.18f, 0.88f, 0.90f, 1.f}, {0.94f, 0.95f, 0.97f, 1.f},
        {0.46f, 0.30f, 0.16f, 1.f}, {0.60f, 0.92f, 0.22f, 1.f}, {0.22f, 0.24f, 0.28f, 1.f},
    };
    return palette;
}

namespace {

// Position, scale and angles are relative to the parent, so a part follows its root. The layer is
// taken from the parent as it is at this moment.
engine::MeshRenderer* AddPart(engine::World& world, GameObject& parent, const std::string& name,
                              const std::string& mesh, const std::string& material, const Vector3& position,
                              const Vector3& scale, const Vector3& euler = Vector3{0.f}) {
    GameObject* go = world.CreateObject(name, &parent.GetTransform());
    go->GetTransform().SetLocalPosition(position);
    go->GetTransform().SetLocalScale(scale);
    go->GetTransform().SetLocalEulerAngles(euler);
    go->SetLayer(parent.Layer());
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->SetMesh(mesh);
    r->SetSharedMaterial(engine::MaterialLibrary::Of(world).FindOrDefault(material, &world.Logger()));
    return r;
}

// A renderer without a material is left unpainted.
void Paint(engine::MeshRenderer& r, const Color& c) {
    if (auto m = r.GetMaterial()) m->SetColor("_NewColor", c);
}

}  // namespace

// A hat number outside 1 to the number of hat meshes gives a bare head rather than an error.
GameObject* BuildPrimitiveCharacter(engine::World& world, const std::string& name, const Color& color,
                                    int hat) {
    GameObject* root = world.CreateObject(name);
    // Body: a capsule 1.1 high, its bottom on the feet.
    Paint(*AddPart(world, *root, "Body", "Capsule", "CharacterBody", {0.f, 0.72f, 0.f}, {0.82f, 0.5f, 0.74f}),
          color);
    Paint(
        *AddPart(world, *root, "LegL", "Capsule", "CharacterBody", {-0.2f, 0.24f, 0.f}, {0.3f, 0.2f, 0.32f}),
        color);
    Paint(*AddPart(world, *root, "LegR", "Capsule", "CharacterBody", {0.2f, 0.24f, 0.f}, {0.3f, 0.2f, 0.32f}),
          color);
    // The pack sits on the -Z side, behind a figure that faces +Z, and takes the crew colour at
    // 80% so it stands out from the body: a red of 0.86 becomes 0.688, while alpha stays as it
    // was.
    Paint(*AddPart(world, *root, "Backpack", "Box", "CharacterBody", {0.f, 0.72f, -0.42f},
                   {0.56f, 0.6f, 0.26f}),
          color * Color(0.8f, 0.8f, 0.8f, 1.f));
    AddPart(world, *root, "Visor", "Sphere", "CharacterVisor", {0.f, 0.92f, 0.3f}, {0.56f, 0.3f, 0.28f});
    const auto& hats = engine::HatMeshNames();
    if (hat >= 1 && hat <= static_cast<int>(hats.size())) {
        // Each hat has its own colours: the hat itself and its trim (band, bill, jewels, pompom).
        struct HatLook {
            Color felt, trim, glow;
        };
        // Row n - 1 dresses hat n, so the rows must keep the order of HatMeshNames(). The lookup
        // below wraps, so a ninth mesh name would borrow the first row instead of reading past the
        // end.
        static const HatLook looks[] = {
            {{0.14f, 0.14f, 0.16f, 1}, {0.78f, 0.12f, 0.22f, 1}, {0, 0, 0, 1}},         // top hat
            {{0.92f, 0.92f, 0.94f, 1}, {0.13f, 0.15f, 0.2f, 1}, {0, 0, 0, 1}},          // cap
            {{1.f, 0.78f, 0.22f, 1}, {0.88f, 0.18f, 0.3f, 1}, {0.25f, 0.16f, 0.f, 1}},  // crown
            {{0.22f, 0.62f, 0.44f, 1}, {0.95f, 0.95f, 0.95f, 1}, {0, 0, 0, 1}},         // beanie
            {{0.62f, 0.1f, 0.1f, 1}, {0.62f, 0.1f, 0.1f, 1}, {0.08f, 0.f, 0.f, 1}},     // horns
            {{1.f, 0.37f, 0.66f, 1}, {1.f, 0.88f, 0.29f, 1}, {0, 0, 0, 1}},             // party hat
            {{1.f, 0.85f, 0.3f, 1}, {1.f, 0.85f, 0.3f, 1}, {0.6f, 0.45f, 0.1f, 1}},     // halo
            {{0.2f, 0.2f, 0.24f, 1}, {0.5f, 1.f, 0.83f, 1}, {0.3f, 0.6f, 0.5f, 1}},     // antenna
        };
        auto* h = AddPart(world, *root, "Hat", hats[static_cast<size_t>(hat - 1)], "HatFelt",
                          {0.f, 1.2f, 0.f}, {0.62f, 0.62f, 0.62f});
        auto& lib = engine::MaterialLibrary::Of(world);
        // Slot 0 is the felt and slot 1 the trim. Both must be set before the list is read below,
        // which indexes the two slots without checking its size.
        h->SetSharedMaterials(
            {lib.FindOrDefault("HatFelt", &world.Logger()), lib.FindOrDefault("HatTrim", &world.Logger())});
        const HatLook& look = looks[static_cast<size_t>(hat - 1) % std::size(looks)];
        const auto& mats = h->Materials();
        mats[0]->SetColor("_NewColor", look.felt);
        mats[1]->SetColor("_NewColor", look.trim);
        // The glow goes to the felt for every hat but number 8, where it goes to the trim. Hat 7
        // gets it on both slots, here and in the next line.
        mats[hat == 8 ? 1 : 0]->SetColor("_EmissionColor", look.glow);  // the antenna's ball glows
        if (hat == 7) mats[1]->SetColor("_EmissionColor", look.glow);
    }
    root->AddComponent<engine::BlobShadow>();
    return root;
}

// Reads the waypoints once, so they have to be filled in before this runs. The walker is put on
// the first point and heads for the second; with a single point it just stands there, and with
// none it stays where it was placed.
void DemoWalker::Start() {
    if (!waypoints.empty()) GetTransform().SetPosition(waypoints[0]);
    next_ = waypoints.size() > 1 ? 1 : 0;
}

void DemoWalker::Update() {
    if (waypoints.size() < 2) return;
    float dt = GetWorld().Time().DeltaTime();
    auto& t = GetTransform();
    Vector3 pos = t.Position();
    Vector3 target = waypoints[next_];
    // The target is taken at the walker's own height, so the distance is measured along the floor
    // and a waypoint's y never lifts or sinks the figure.
    target.y = pos.y;
    Vector3 to = target - pos;
    float dist = glm::length(to);
    // Arriving within 0.2 counts as reaching the point, and the modulo closes the loop. The early
    // return also keeps a zero distance out of the division below.
    if (dist < 0.2f) {
        next_ = (next_ + 1) % waypoints.size();
        return;
    }
    Vector3 dir = to / dist;
    // The step is capped at the remaining distance, so a long frame cannot overshoot: with 0.3
    // left, speed 1.6 and a frame of 0.5 s, the step is 0.3 and not 0.8.
    t.SetPosition(pos + dir * std::min(dist, speed * dt));
    // Turn smoothly toward the walking direction.
    engine::Quaternion want = engine::LookRotation(dir);
    // Each frame covers a share of the turn that is left, 16% at 0.02 s. The cap at 1 takes over
    // from 0.125 s, so a slow frame does not turn past the goal.
    t.SetRotation(glm::slerp(t.Rotation(), want, std::min(1.f, dt * 8.f)));

    // The phase grows with speed, so faster walkers take quicker steps: 4 radians per unit walked,
    // or one full leg cycle about every 1.57 units.
    cycle_ += dt * speed * 4.f;
    float swing = std::sin(cycle_) * 28.f;
    if (auto* l = t.Find("LegL")) l->SetLocalEulerAngles({swing, 0.f, 0.f});
    if (auto* r = t.Find("LegR")) r->SetLocalEulerAngles({-swing, 0.f, 0.f});
    // The absolute value makes the body rise twice per leg cycle, once for each step, up to 0.05
    // above the 0.72 it was built at.
    if (auto* b = t.Find("Body")) b->SetLocalPosition({0.f, 0.72f + std::abs(std::sin(cycle_)) * 0.05f, 0.f});
}

namespace {

// Four loops through the station's doorways, one per quarter: Atrium, north door, corridor,
// north-row room, the east/west corridor, the corner room, down to the middle row and back.
// Mirrored across x and z, as the station is.
std::vector<std::vector<Vector3>> StationLoops() {
    // The last point leads straight back to the first, as the walker wraps round, so the start is
    // not repeated at the end.
    const std::vector<Vector3> quarter = {
        {3.f, 0.f, 2.f},     {7.f, 0.f, 5.f},     {7.f, 0.f, 7.15f},  {7.f, 0.f, 11.f},    {7.f, 0.f, 14.85f},
        {9.f, 0.f, 18.5f},   {15.15f, 0.f, 20.f}, {18.f, 0.f, 20.f},  {20.85f, 0.f, 20.f}, {26.f, 0.f, 19.f},
        {27.f, 0.f, 14.85f}, {27.f, 0.f, 10.5f},  {27.f, 0.f, 6.15f}, {26.f, 0.f, 1.f},    {20.85f, 0.f, 0.f},
        {15.5f, 0.f, 0.f},   {10.15f, 0.f, 0.f},
    };
    std::vector<std::vector<Vector3>> loops;
    // Gives the quarters in the order (+x, +z), (+x, -z), (-x, +z), (-x, -z). The two mirrored on
    // one axis only are walked in the opposite turning direction.
    for (float sx : {1.f, -1.f})
        for (float sz : {1.f, -1.f}) {
            std::vector<Vector3> loop;
            for (const Vector3& p : quarter)
                loop.push_back({p.x * sx, p.y, p.z * sz});
            loops.push_back(std::move(loop));
        }
    return loops;
}

}  // namespace

// A count of zero or less returns an empty list, so a caller that takes the first walker must ask
// for at least one.
std::vector<GameObject*> SpawnDemoCrew(engine::World& world, int count) {
    std::vector<GameObject*> crew;
    // Walk loops: the scene's "DemoPath" children when it has them, the station's doorway loops
    // on the station, else rectangles round the middle.
    std::vector<std::vector<Vector3>> loops;
    if (GameObject* p = world.Find("DemoPath")) {
        std::vector<Vector3> path;
        for (auto* c : p->GetTransform().Children())
            path.push_back(c->Position());
        // A path of fewer than two points cannot be walked, so it is dropped and the next choice
        // applies.
        if (path.size() >= 2) loops.push_back(path);
    }
    // One known door stands for the whole station; a usable DemoPath takes precedence.
    if (loops.empty() && world.Find("Station/Doors/Door13_AtriumN")) loops = StationLoops();
    const auto& palette = DemoPalette();
    int hats = static_cast<int>(engine::HatMeshNames().size());
    for (int i = 0; i < count; ++i) {
        Color c = palette[static_cast<size_t>(i) % palette.size()];
        int hat = (i % (hats + 1));  // some bare heads among the hats
        GameObject* go = BuildPrimitiveCharacter(world, "Crewmate " + std::to_string(i + 1), c, hat);
        auto* w = go->AddComponent<DemoWalker>();
        // Four speeds from 1.6 to 2.05, so neighbours do not walk in step.
        w->speed = 1.6f + 0.15f * static_cast<float>(i % 4);
        if (!loops.empty()) {
            // Spread the crew over the loops and along each, some walking the other way round.
            const auto& loop = loops[static_cast<size_t>(i) % loops.size()];
            size_t n = loop.size();
            // Crew members are dealt over the loops in rounds, and each round starts five points
            // further on. With four loops of 17 points, walkers 0-3 start at point 0, 4-7 at 5,
            // 8-11 at 10, 12-15 at 15 and 16-19 at 20 % 17 = 3.
            size_t start = (static_cast<size_t>(i / static_cast<int>(loops.size())) * 5) % n;
            for (size_t k = 0; k < n; ++k)
                w->waypoints.push_back(loop[(start + k) % n]);
            // Every second round walks backwards. The first waypoint is left out of the reversal
            // so that the walker still starts at the point chosen above.
            if ((i / static_cast<int>(loops.size())) % 2)
                std::reverse(w->waypoints.begin() + 1, w->waypoints.end());
        } else {
            // Half sizes of the rectangle: a runs from 2.5 to 6.1 and b from 2 to 3.8. The cycles
            // of 4 and 3 give twelve different rectangles before one repeats.
            float a = 2.5f + 1.2f * static_cast<float>(i % 4),
                  b = 2.f + 0.9f * static_cast<float>((i + 1) % 3);
            std::vector<Vector3> loop = {{-a, 0.f, -b}, {a, 0.f, -b}, {a, 0.f, b}, {-a, 0.f, b}};
            for (size_t k = 0; k < 4; ++k)
                w->waypoints.push_back(loop[(k + static_cast<size_t>(i)) % 4]);
            if (i % 2) std::reverse(w->waypoints.begin(), w->waypoints.end());
        }
        crew.push_back(go);
    }
    return crew;
}

void RegisterDemoDeck(engine::World& world) {
    if (world.Scenes().HasScene("DemoDeck")) return;
    // The builder holds the world by reference, so the world has to outlive the registration.
    world.Scenes().RegisterScene("DemoDeck", [&world](engine::Scene&) {
        auto& lib = engine::MaterialLibrary::Of(world);
        auto add = [&](const std::string& name, const std::string& mesh, const std::string& mat, Vector3 p,
                       Vector3 s) {
            GameObject* go = world.CreateObject(name);
            go->GetTransform().SetPosition(p);
            go->GetTransform().SetLocalScale(s);
            auto* r = go->AddComponent<engine::MeshRenderer>();
            r->SetMesh(mesh);
            r->SetSharedMaterial(lib.FindOrDefault(mat, &world.Logger()));
        };
        add("Space", "Plane", "SpaceStars", {0.f, -20.f, 0.f}, {40.f, 1.f, 40.f});
        add("Floor", "Plane", "DeckFloor", {0.f, 0.f, 0.f}, {2.4f, 1.f, 2.f});
        // Boxes are centred at half their height so that they stand on the floor: 1.2 high at y
        // 0.6, 0.9 high at y 0.45.
        add("Crate A", "Box", "DeckCrate", {-7.f, 0.6f, 5.f}, {1.2f, 1.2f, 1.2f});
        add("Crate B", "Box", "DeckCrate", {-5.8f, 0.45f, 5.4f}, {0.9f, 0.9f, 0.9f});
        add("Console", "Box", "DeckConsole", {7.f, 0.55f, 4.f}, {1.6f, 1.1f, 0.8f});
        add("Pillar", "Cylinder", "DeckCrate", {0.f, 1.5f, 8.f}, {1.f, 1.5f, 1.f});
        add("Beacon", "Sphere", "DeckBeacon", {0.f, 3.3f, 8.f}, {0.6f, 0.6f, 0.6f});
    });
}

void RegisterShowcase(engine::World& world) {
    if (world.Scenes().HasScene("Showcase")) return;
    world.Scenes().RegisterScene("Showcase", [&world](engine::Scene&) {
        auto& lib = engine::MaterialLibrary::Of(world);
        auto& log = world.Logger();
        GameObject* floor = world.CreateObject("Floor");
        auto* fr = floor->AddComponent<engine::MeshRenderer>();
        fr->SetMesh("Plane");
        fr->SetSharedMaterial(lib.FindOrDefault("DeckFloor", &log));
        floor->GetTransform().SetLocalScale({3.f, 1.f, 2.f});

        // One crewmate per hat (and one bare head), facing the camera.
        const auto& palette = DemoPalette();
        int hats = static_cast<int>(engine::HatMeshNames().size());
        for (int i = 0; i <= hats; ++i) {
            // Centres the row on x = 0 with 1.5 between figures; with eight hats the nine places
            // run from -6 to 6.
            float x = (static_cast<float>(i) - static_cast<float>(hats) * 0.5f) * 1.5f;
            GameObject* c = BuildPrimitiveCharacter(world, "Crewmate " + std::to_string(i),
                                                    palette[static_cast<size_t>(i) % palette.size()],
                                                    i == hats ? 0 : i + 1);
            c->GetTransform().SetPosition({x, 0.f, 2.f});
            // 180 degrees faces the camera on the -Z side, and 6 degrees more per place turns the
            // row inward round place 4: with eight hats, from 156 to 204.
            c->GetTransform().SetEulerAngles({0.f, 180.f + (static_cast<float>(i) - 4.f) * 6.f, 0.f});
        }
        // Back row: invisible, ghost, highlighted console, a burst of sparkles.
        GameObject* inv = BuildPrimitiveCharacter(world, "Invisible", palette[1], 0);
        inv->GetTransform().SetPosition({-3.f, 0.f, 5.f});
        inv->GetTransform().SetEulerAngles({0.f, 200.f, 0.f});
        std::vector<engine::MeshRenderer*> parts;
        inv->GetComponentsInChildren(parts);
        for (auto* r : parts)
            r->SetSharedMaterial(lib.FindOrDefault("Invisibility", &log));
        GameObject* ghost = BuildPrimitiveCharacter(world, "Ghost", palette[8], 7);
        ghost->GetTransform().SetPosition({-0.8f, 0.3f, 5.f});
        ghost->GetTransform().SetEulerAngles({0.f, 170.f, 0.f});
        // Emptied first, so that no part of the invisible figure can carry over into the ghost's
        // loop.
        parts.clear();
        ghost->GetComponentsInChildren(parts);
        for (auto* r : parts)
            r->SetSharedMaterial(lib.FindOrDefault("PreviewGhost", &log));

        GameObject* console = world.CreateObject("Console");
        console->GetTransform().SetPosition({2.f, 0.55f, 5.f});
        console->GetTransform().SetLocalScale({1.4f, 1.1f, 0.8f});
        auto* cr = console->AddComponent<engine::MeshRenderer>();
        cr->SetSharedMaterials(
            {lib.FindOrDefault("DeckConsole", &log), lib.FindOrDefault("Highlight", &log)});

        GameObject* fx = world.CreateObject("Sparkles");
        fx->GetTransform().SetPosition({4.5f, 1.f, 5.f});
        auto* ps = fx->AddComponent<engine::ParticleSystem>();
        ps->_looping = true;
        // At 60 a second and 1.2 s of life, about 72 particles are alive at once from the steady
        // rate, besides the burst.
        ps->_emissionRate = 60.f;
        ps->_burstCount = 30;
        ps->_startLifetime = 1.2f;
        ps->_startSpeed = 1.5f;
        ps->_startSize = 0.16f;
        ps->_playOnAwake = true;

        GameObject* camGo = world.CreateObject("Main Camera");
        camGo->SetTag("MainCamera");
        camGo->GetTransform().SetPosition({0.f, 3.2f, -5.5f});
        // Aims between the front row at z 2 and the back row at z 5, so both are in view.
        camGo->GetTransform().LookAt({0.f, 0.8f, 3.f});
        auto* cam = camGo->AddComponent<engine::Camera>();
        cam->_fieldOfView = 55.f;
        GameObject* sun = world.CreateObject("Sun");
        sun->GetTransform().SetEulerAngles({50.f, -30.f, 0.f});
        sun->AddComponent<engine::Light>();
    });
}

}  // namespace crewfall
