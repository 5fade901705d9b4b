// The card a match opens with: for a few seconds the whole screen says which side the local
// player is on and what that side must do, in the side's colour, and shows an impostor the other
// impostors (their colours and names). Only in an online match's play scene, never in the lobby.
// It is a child of the match HUD; its texts and time are scene values (the HUD template's).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
class Text;
class World;
}  // namespace engine

namespace game {
class LevelManager;
}

namespace game::ui {

class RoleReveal : public engine::Component {
public:
    static void Register(engine::World& world);

    bool Shown() const { return card_.Get() != nullptr; }
    bool Impostor() const { return impostor_; }
    const std::string& Title() const { return title_; }
    const std::string& Objective() const { return objective_; }
    // The other impostors' names on the card, for an impostor (empty for the crew).
    const std::vector<std::string>& Fellows() const { return fellows_; }
    // Whether the card was shown in this match at all.
    bool Revealed() const { return revealed_; }

    // Scene values.
    float _seconds = 2.5f;  // of real time: a card shown while paused still goes
    std::string _crewmateTitle = "CREWMATE";
    std::string _impostorTitle = "IMPOSTOR";
    std::string _crewmateObjective = "Finish your tasks. Find out who the impostors are.";
    std::string _impostorObjective = "Kill the crew. Don't get caught.";
    std::string _fellowsCaption = "Your fellow impostors";
    engine::Color _crewmateColor{0.36f, 0.78f, 1.f, 1.f};
    engine::Color _impostorColor{0.95f, 0.22f, 0.2f, 1.f};

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Show(engine::GameObject& player);
    void RefreshFellows();
    engine::Routine Expire();
    engine::Ref<LevelManager> level_;
    engine::SubscriptionId spawnSub_ = 0;
    engine::Ref<engine::GameObject> card_;
    engine::Ref<engine::GameObject> fellowsRow_;
    engine::Ref<engine::GameObject> player_;
    std::vector<std::string> fellows_;
    std::string title_, objective_;
    bool impostor_ = false;
    bool revealed_ = false;
};

}  // namespace game::ui
