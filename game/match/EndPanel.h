// The plain win and lose panels of the campaign: built in code under their own canvas, hidden
// until the end of game opens one, with the buttons that lead on (next level, double reward,
// restart, main menu). It gives the end of game its reward and next-level texts.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace game {

class EndGame;

class EndPanel : public engine::Component {
public:
    static void Register(engine::World& world);

    void Awake() override;
    void ShowWin();
    void ShowLose();
    engine::GameObject* WinPanel() const { return win_.Get(); }
    engine::GameObject* LosePanel() const { return lose_.Get(); }

private:
    engine::GameObject* Build(bool win);
    engine::Ref<EndGame> end_;
    engine::Ref<engine::GameObject> canvas_;
    engine::Ref<engine::GameObject> win_;
    engine::Ref<engine::GameObject> lose_;
};

}  // namespace game
