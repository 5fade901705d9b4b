/*
 * Builds the pause screen and keeps it in step with the match controller. The buttons only pass
 * requests to LevelManager; the window itself changes when the controller's OnPause event comes
 * back to OnPauseChanged. A pause started anywhere else therefore shows the same screen and fires
 * the same scene events.
 */
#include "game/ui/PauseMenu.h"

#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "game/match/LevelManager.h"
#include "game/ui/ScreenKit.h"
#include "game/ui/SettingsMenu.h"

namespace game::ui {

using namespace engine;

void PauseMenu::Register(World& world) {
    world.Types()
        .Register<PauseMenu>("PauseMenu")
        .Field("_onPause", &PauseMenu::_onPause)
        .Field("_onPaused", &PauseMenu::_onPaused)
        .Field("_onUnpaused", &PauseMenu::_onUnpaused)
        .Method("Pause", &PauseMenu::Pause)
        .Method("MainMenu", &PauseMenu::MainMenu)
        .Method("Restart", &PauseMenu::Restart);
}

void PauseMenu::Build() {
    Canvas* canvas = MakeScreenCanvas(GetGameObject(), "Pause Canvas", 50);
    GameObject* container = MakeLayer(canvas->GetGameObject(), "Pause", Color{0.f, 0.f, 0.f, 0.6f});
    _container = Ref<GameObject>(container);
    GameObject& p = CreatePanel(GetWorld(), *container, "Panel", Centered(0.f, 0.f, 480.f, 470.f))->GetGameObject();
    MakeText(p, "Caption", "<b>Paused</b>", At(Vector2{0.5f, 0.f}, 0.f, 16.f, 400.f, 56.f), 40.f, true);
    MakeButton(p, "Resume", "Resume", At(Vector2{0.5f, 0.f}, 0.f, 90.f, 320.f, 70.f), [this] { Pause(false); });
    MakeButton(p, "Settings", "Settings", At(Vector2{0.5f, 0.f}, 0.f, 175.f, 320.f, 70.f), [this] {
        if (SettingsMenu* s = SettingsMenu::Instance(GetWorld())) s->Show(true);
    });
    Button* restart =
        MakeButton(p, "Restart", "Restart", At(Vector2{0.5f, 0.f}, 0.f, 260.f, 320.f, 70.f), [this] { Restart(); });
    // Kept in the list so that Start can show or hide it by game mode together with any other
    // buttons listed there.
    _campaingOnlyButtons.push_back(Ref<GameObject>(&restart->GetGameObject()));
    MakeButton(p, "Main Menu", "Main menu", At(Vector2{0.5f, 0.f}, 0.f, 345.f, 320.f, 70.f), [this] { MainMenu(); });
}

// Listeners of _onPause get an initial false before the subscription is made, which puts them in
// the running state; _onUnpaused is not fired, as nothing was resumed. Without a level the menu
// stays hidden and unconnected.
void PauseMenu::Start() {
    if (!_container) Build();
    _onPause.Invoke(false);
    if (GameObject* c = _container.Get()) c->SetActive(false);
    LevelManager* level = LevelManager::Instance(GetWorld());
    if (!level) return;
    level_ = Ref<LevelManager>(level);
    sub_ = level->OnPause.Add([this](bool paused) { OnPauseChanged(paused); });
    const bool campaign = level->GameMode() == gameMode::Campaing;
    for (auto& b : _campaingOnlyButtons)
        if (b) b->SetActive(campaign);
}

// The window is switched first, so scene listeners that ask Showing already see the new state.
void PauseMenu::OnPauseChanged(bool paused) {
    if (GameObject* c = _container.Get()) c->SetActive(paused);
    _onPause.Invoke(paused);
    if (paused)
        _onPaused.Invoke();
    else
        _onUnpaused.Invoke();
}

// Leaves the window alone on purpose: hiding it here could put the screen out of step with the
// controller's real state.
void PauseMenu::Pause(bool pause) {
    if (LevelManager* level = level_.Get()) level->Pause(pause);
}

void PauseMenu::MainMenu() {
    if (LevelManager* level = level_.Get()) level->MainMenu();
}

void PauseMenu::Restart() {
    if (LevelManager* level = level_.Get()) level->RestartGame();
}

bool PauseMenu::Showing() const {
    GameObject* c = _container.Get();
    return c && c->ActiveSelf();
}

void PauseMenu::OnDestroy() {
    if (LevelManager* level = level_.Get()) level->OnPause.Remove(sub_);
}

}  // namespace game::ui
