// The seam where presentation joins the game: the renderer is already installed when this runs;
// input, UI, audio, the on-screen controls and (outside the played scenes, which bring their own)
// the minimap join here.
#include "apps/crewfall/CrewfallApp.h"
#include "apps/crewfall/PresentationKit.h"
#include "engine/core/World.h"

namespace crewfall {

void InstallPresentation(CrewfallApp& app) {
    const AppOptions& o = app.Options();
    if (!o.presentationKit) return;
    PresentationKitOptions ko;
    // A played scene gets its own minimap, which follows the local player from scene to scene;
    // the menus are screens and have none.
    ko.minimap = !app.PlaysMatch() && !app.OpensMainMenu();
    // A recording played back is watched through its free camera alone: keys, no controls.
    if (!o.replay.empty()) {
        ko.minimap = false;
        ko.touchRig = false;
        ko.music = nullptr;
    }
    InstallPresentationKit(app.GetWorld(), ko);
}

}  // namespace crewfall
