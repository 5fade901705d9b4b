/*
 * Runs the whole start-up load as one routine that resumes each frame: it finds the next scene,
 * loads it beside the loader's own, reports progress, then swaps the scenes and schedules its own
 * destruction. On an error the routine ends early with the load not marked complete.
 */
#include "game/runtime/LoadingScreen.h"

#include "engine/core/World.h"

namespace game {

float LoadingScreen::Progress() const {
    if (complete_) return 1.f;
    return load_ ? load_->Progress() : 0.f;
}

engine::Routine LoadingScreen::Load() {
    engine::World& world = GetWorld();
    auto& scenes = world.Scenes();
    engine::Scene* own = scenes.GetActiveScene();
    const std::string ownName = own ? own->Name() : std::string();
    // The object must outlive its own scene, which is unloaded below while the routine still has
    // events to send.
    world.DontDestroyOnLoad(&GetTransform().Root().GetGameObject());
    co_await engine::NextFrame{};

    // A loader at index 0 gives 1. A negative index gives at most 0, which the check below
    // rejects.
    const int next = scenes.BuildIndexOf(ownName) + 1;
    if (next <= 0 || next >= static_cast<int>(scenes.BuildOrder().size())) {
        world.Logger().Errorf("The loader's scene '{}' has no next scene in the build order", ownName);
        co_return;
    }
    const std::string nextName = scenes.BuildOrder()[static_cast<size_t>(next)];
    load_ = scenes.LoadSceneAsync(nextName, engine::LoadSceneMode::Additive);
    const double shownUntil = world.Time().UnscaledTime() + 1.0;
    // At least a second on screen, and until the next scene is ready.
    while (world.Time().UnscaledTime() < shownUntil || !load_->IsDone()) {
        _onProgress.Invoke(load_->Progress());
        co_await engine::NextFrame{};
    }
    if (!load_->Succeeded()) {
        world.Logger().Errorf("The scene '{}' could not be loaded", nextName);
        co_return;
    }
    // The new scene becomes active before the old one is unloaded.
    if (engine::Scene* loaded = scenes.GetSceneByName(nextName)) scenes.SetActiveScene(loaded);
    if (!ownName.empty() && scenes.GetSceneByName(ownName)) scenes.UnloadSceneAsync(ownName);
    // Set before the events so that listeners already see Progress() as 1.
    complete_ = true;
    _onProgress.Invoke(1.f);
    _onLoadComplete.Invoke();
    world.Destroy(&GetTransform().Root().GetGameObject(), _destroyDelay);
}

void LoadingScreen::Register(engine::World& world) {
    world.Types()
        .Register<LoadingScreen>("LoadingScreen")
        .Field("_destroyDelay", &LoadingScreen::_destroyDelay)
        .Field("_onLoadComplete", &LoadingScreen::_onLoadComplete)
        .Field("_onProgress", &LoadingScreen::_onProgress);
}

}  // namespace game
