/*
 * Makes sure that a scene which is a place, not a menu, can be seen: it adds whatever camera,
 * light, render settings and minimap are lacking. InstallMatchView does this for the open scene
 * and hooks the scene loader to repeat it for later ones.
 */
#include "apps/crewfall/MatchView.h"

#include "engine/core/World.h"
#include "engine/locomotion/CameraController.h"
#include "engine/minimap/MiniMap.h"
#include "engine/render/Camera.h"
#include "game/match/MatchFollowers.h"
#include "game/settings/MainSettings.h"

namespace crewfall {

namespace {
// Close enough to read the crewmates' faces, far enough to see the room around.
constexpr float kCameraDistance = 4.5f;

// The menus' scenes are screens, not places: no camera rig or minimap there.
bool IsMenuScene(engine::World& world, const engine::Scene* scene) {
    // With no scene or no settings the answer is false, so such a scene is treated as a place and
    // gets a view.
    const game::MainSettings* s = game::MainSettings::Instance(world);
    return scene && s && (scene->Name() == s->MainMenuScene() || scene->Name() == s->ConnectionLostScene());
}
}  // namespace

// Each piece is looked up before it is added, so calling this again does not double anything.
void GiveSceneAView(engine::World& world, bool minimap) {
    engine::Camera* cam = engine::Camera::Main(world);
    if (!cam) {
        auto* go = world.CreateObject("Main Camera");
        go->SetTag("MainCamera");
        cam = go->AddComponent<engine::Camera>();
    }
    engine::GameObject& rig = cam->GetGameObject();
    if (!rig.GetComponent<engine::CameraController>()) {
        auto* controller = rig.AddComponent<engine::CameraController>();
        // The station's walls, not its floor or the players, pull the camera in.
        controller->SetCollisionMask(world.Layers().GetMask({"Default", "Walls"}));
        controller->SetDistance(kCameraDistance);
    }
    if (!rig.GetComponent<game::MatchCamera>()) rig.AddComponent<game::MatchCamera>();

    // One light anywhere in the world is enough to leave out the sun.
    if (world.FindObjectsOfType<engine::Light>().empty()) {
        auto* go = world.CreateObject("Sun");
        go->GetTransform().SetEulerAngles({55.f, -35.f, 0.f});
        go->AddComponent<engine::Light>();
    }
    if (world.FindObjectsOfType<engine::RenderSettings>().empty())
        world.CreateObject("Render Settings")->AddComponent<engine::RenderSettings>();

    if (!minimap) return;
    engine::MiniMap* map = world.FindObjectOfType<engine::MiniMap>();
    if (!map) map = world.CreateObject("MiniMap")->AddComponent<engine::MiniMap>();
    if (!map->GetComponent<game::MatchMinimap>()) map->GetGameObject().AddComponent<game::MatchMinimap>();
}

void InstallMatchView(engine::World& world, bool minimap) {
    engine::RegisterMinimapTypes(world);
    game::RegisterMatchFollowers(world);
    // The open scene is handled directly, since the handler below is added after it was loaded.
    if (!IsMenuScene(world, world.Scenes().GetActiveScene())) GiveSceneAView(world, minimap);
    // A scene loaded on top of another is skipped, because only a Single load replaces the view's
    // surroundings. The handler outlives this call, so it copies the minimap flag and needs the
    // world to stay alive.
    world.Scenes().sceneLoaded.Add([&world, minimap](engine::Scene& scene, engine::LoadSceneMode mode) {
        if (mode == engine::LoadSceneMode::Single && !IsMenuScene(world, &scene)) GiveSceneAView(world, minimap);
    });
}

}  // namespace crewfall
