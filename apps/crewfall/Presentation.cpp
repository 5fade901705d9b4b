// The seam where presentation joins the game: the renderer is already installed when this runs;
// input, UI, audio and the minimap join here (engine/minimap's presentation kit), and the demo
// crew walks the scene with the first crewmate driven by the touch kit (stick, WASD, arrows, pad).
#include "apps/crewfall/CrewfallApp.h"
#include "apps/crewfall/DemoCrew.h"
#include "engine/locomotion/CharacterLocomotion.h"
#include "engine/minimap/MiniMap.h"
#include "engine/minimap/PresentationKit.h"
#include "engine/render/Camera.h"

namespace crewfall {

void InstallPresentation(CrewfallApp& app) {
    engine::World& world = app.GetWorld();
    const AppOptions& o = app.Options();
    engine::PresentationKit kit;
    if (o.presentationKit) kit = engine::InstallPresentationKit(world);
    if (o.demoCrew <= 0 || o.scene == "Showcase") return;

    auto crew = SpawnDemoCrew(world, o.demoCrew);
    const auto& palette = DemoPalette();
    for (size_t i = 0; i < crew.size(); ++i) {
        if (kit.map) engine::AddMapIcon(*crew[i], palette[i % palette.size()]);
    }
    engine::GameObject& local = *crew.front();
    if (kit.input) {
        // The first crewmate is the player's: it walks where the touch kit says instead of its
        // loop, as a locomotion character that the station's walls stop.
        if (auto* walker = local.GetComponent<DemoWalker>()) world.DestroyImmediate(walker);
        auto* character = local.AddComponent<engine::CharacterLocomotion>();
        character->SetMotorAcceleration({3.5f, 0.f, 3.5f});
        local.AddComponent<DemoPlayerDriver>();
    }
    if (kit.map) kit.map->SetTarget(&local.GetTransform());
    engine::Camera* cam = engine::Camera::Main(world);
    if (cam && !cam->GetComponent<DemoFollowCamera>()) {
        auto* follow = cam->GetGameObject().AddComponent<DemoFollowCamera>();
        follow->target = &local.GetTransform();
        follow->followHeading = !kit.input;  // the player's stick wants a steady screen
    }
}

}  // namespace crewfall
