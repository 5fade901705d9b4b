/*
 * Builds the campaign's win and lose panels in code and opens the one the end of game asks for.
 * Awake looks up the EndGame on the same object, builds both panels hidden under one canvas and
 * subscribes to its win and lose events. Build lays a panel out row by row and wires its buttons
 * straight to EndGame methods. The EndGame must therefore already be on the object when this
 * component wakes; without it both panel references stay empty and the show methods do nothing.
 */
#include "game/match/EndPanel.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/UiElements.h"
#include "engine/ui/UiFactory.h"
#include "game/match/EndGame.h"

namespace game {

void EndPanel::Register(engine::World& world) {
    world.Types().Register<EndPanel>("EndPanel").Method("ShowWin", &EndPanel::ShowWin).Method("ShowLose", &EndPanel::ShowLose);
}

void EndPanel::Awake() {
    end_ = GetGameObject().GetComponent<EndGame>();
    if (!end_) {
        GetWorld().Logger().Warning("The end panel has no end of game beside it; it never opens");
        return;
    }
    engine::World& world = GetWorld();
    engine::Canvas* canvas = engine::CreateCanvas(world, "End Panels", 50);
    canvas_ = &canvas->GetGameObject();
    win_ = Build(true);
    lose_ = Build(false);
    end_->_onWinEvent.AddListener([this] { ShowWin(); });
    end_->OnLoseEvent.AddListener([this] { ShowLose(); });
}

engine::GameObject* EndPanel::Build(bool win) {
    using engine::UiPlace;
    using engine::Vector2;
    engine::World& world = GetWorld();
    engine::Image* panel =
        engine::CreatePanel(world, *canvas_, win ? "Win Panel" : "Lose Panel",
                            UiPlace{Vector2{0.5f}, Vector2{0.f}, Vector2{460.f, win ? 400.f : 330.f}},
                            win ? engine::Color{0.07f, 0.2f, 0.13f, 0.94f} : engine::Color{0.25f, 0.06f, 0.07f, 0.94f});
    engine::GameObject& p = panel->GetGameObject();
    engine::CreateText(world, p, "Title", win ? "<b>Tasks done!</b>" : "<b>Caught!</b>",
                       UiPlace{Vector2{0.5f, 0.f}, Vector2{0.f, 24.f}, Vector2{420.f, 56.f}}, 40.f);
    float y = 90.f;
    if (win) {
        engine::Text* reward = engine::CreateText(world, p, "Reward", "+ 0",
                                                  UiPlace{Vector2{0.5f, 0.f}, Vector2{0.f, y}, Vector2{420.f, 40.f}}, 30.f);
        engine::Text* next = engine::CreateText(world, p, "Next Level", "LVL 1",
                                                UiPlace{Vector2{0.5f, 0.f}, Vector2{0.f, y + 40.f}, Vector2{420.f, 32.f}}, 24.f);
        // Texts the scene has already assigned are kept; only empty slots get the ones built here.
        if (!end_->_rewardText) end_->_rewardText = reward;
        if (!end_->_nextLevelText) end_->_nextLevelText = next;
        y += 86.f;
    } else {
        engine::CreateText(world, p, "Hint", "Hide in a locker or a vent when you hear it coming",
                           UiPlace{Vector2{0.5f, 0.f}, Vector2{0.f, y}, Vector2{420.f, 56.f}}, 20.f);
        y += 70.f;
    }
    // y carries the running offset. On the win panel the texts move it from 90 to 176, so the
    // buttons land at 176, 230 and 284; on the lose panel they land at 160 and 214.
    auto button = [&](const char* name, const char* label, void (EndGame::*fn)()) {
        engine::Button* b = engine::CreateButton(world, p, name, label,
                                                 UiPlace{Vector2{0.5f, 0.f}, Vector2{0.f, y}, Vector2{300.f, 46.f}});
        // The click handler outlives Build, so it holds its own copies of the reference and the
        // method pointer, and checks at click time that the end of game still exists.
        b->onClick.AddListener([ref = end_, fn] {
            if (ref) (ref.Get()->*fn)();
        });
        y += 54.f;
    };
    if (win) {
        button("Next Level Button", "Next level", &EndGame::NextLevel);
        button("Double Reward Button", "Double reward", &EndGame::DoubleReward);
    } else {
        button("Restart Button", "Try again", &EndGame::Restart);
    }
    button("Main Menu Button", "Main menu", &EndGame::MainMenu);
    p.SetActive(false);
    return &p;
}

// Reward() is read at the moment of opening, so EndGame has to set it before it fires the win
// event.
void EndPanel::ShowWin() {
    if (!win_) return;
    // Twice nothing is nothing: the video is offered only on a reward.
    if (engine::Transform* twice = win_->GetTransform().Find("Double Reward Button"))
        twice->GetGameObject().SetActive(end_ && end_->Reward() > 0);
    win_->SetActive(true);
}

void EndPanel::ShowLose() {
    if (lose_) lose_->SetActive(true);
}

}  // namespace game
