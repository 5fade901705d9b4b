// The seam where presentation joins the game: the renderer is already installed when this runs;
// input, UI, audio and the minimap add their systems and per-frame hooks here.
#include "apps/crewfall/CrewfallApp.h"
#include "apps/crewfall/DemoCrew.h"
#include "engine/render/Camera.h"

namespace crewfall {

void InstallPresentation(CrewfallApp& app) {
    engine::World& world = app.GetWorld();
    if (app.Options().demoCrew > 0 && app.Options().scene != "Showcase") {
        auto crew = SpawnDemoCrew(world, app.Options().demoCrew);
        engine::Camera* cam = engine::Camera::Main(world);
        if (cam && !crew.empty() && !cam->GetComponent<DemoFollowCamera>()) {
            auto* follow = cam->GetGameObject().AddComponent<DemoFollowCamera>();
            follow->target = &crew.front()->GetTransform();
        }
    }
}

}  // namespace crewfall
