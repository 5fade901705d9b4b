// The seam where presentation joins the game: the renderer is already installed when this runs;
// input, UI, audio and the minimap join here (the app's presentation kit). A scene that is only
// shown, not played, gets the demo crew strolling about, watched by the camera controller.
#include "apps/crewfall/CrewfallApp.h"
#include "apps/crewfall/DemoCrew.h"
#include "apps/crewfall/PresentationKit.h"
#include "engine/core/World.h"
#include "engine/locomotion/CameraController.h"
#include "engine/minimap/MiniMap.h"
#include "engine/render/Camera.h"

namespace crewfall {

void InstallPresentation(CrewfallApp& app) {
    engine::World& world = app.GetWorld();
    const AppOptions& o = app.Options();
    const bool plays = app.PlaysMatch();
    PresentationKitOptions ko;
    // A played scene gets its own minimap, which follows the local player from scene to scene.
    ko.minimap = !plays;
    // A played scene's corner belongs to the task list, not to the sample widgets.
    ko.widgetPanel = !plays;
    // The menus are screens: neither the widget samples nor the strolling demo crew belong there
    // (--scene Station still shows them).
    const bool menu = app.OpensMainMenu();
    if (menu) {
        ko.widgetPanel = false;
        ko.minimap = false;
        ko.touchRig = true;
    }
    // A recording played back is watched through its free camera alone: keys, no widgets.
    const bool replay = !o.replay.empty();
    if (replay) {
        ko.widgetPanel = false;
        ko.minimap = false;
        ko.touchRig = false;
        ko.music = nullptr;
    }
    PresentationKit kit;
    if (o.presentationKit) kit = InstallPresentationKit(world, ko);
    if (plays || menu || replay || o.demoCrew <= 0 || o.scene == "Showcase") return;

    auto crew = SpawnDemoCrew(world, o.demoCrew);
    const auto& palette = DemoPalette();
    for (size_t i = 0; i < crew.size(); ++i)
        if (kit.map) AddMapIcon(*crew[i], palette[i % palette.size()]);
    engine::GameObject& watched = *crew.front();
    if (kit.map) kit.map->SetTarget(&watched.GetTransform());
    engine::Camera* cam = engine::Camera::Main(world);
    if (cam && !cam->GetComponent<engine::CameraController>())
        cam->GetGameObject().AddComponent<engine::CameraController>()->SetFollowTarget(
            &watched.GetTransform());
}

}  // namespace crewfall
