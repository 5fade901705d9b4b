// The end of a game in every play scene: it stops the local player and the monsters, closes an
// open task station, shows the reward and the next level number, fires the scene's end events
// (which open the win, lose or online end panel), offers the skippable advert, reports the game
// over and gives the pointer back. In the campaign it listens for the decision itself: the
// deck's last task wins, a monster's catch loses.
#pragma once

#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneEvent.h"
#include "game/match/CampaignProviders.h"
#include "game/match/MatchSeams.h"

namespace engine {
class CharacterInputHandler;
class CharacterLocomotion;
class GameObject;
class Text;
class World;
}  // namespace engine

namespace game {

class EndGame : public engine::Component, public IEndGame {
public:
    static void Register(engine::World& world);

    // ---- decisions ----
    void OnWin() override;
    void OnLose() override;
    void FinishGame();
    void EndGameEvents();

    // ---- buttons ----
    void Restart();
    void NextLevel();
    void MainMenu();
    void DoubleReward();

    void ShowCursor(bool show) override;
    engine::Callback<>& OnWinEvent() override { return winCallback_; }
    void OnPlayerSpawn(engine::GameObject& player);
    void AdsManagerEvent(IEndGameAds::VideoResult result);
    bool Decided() const { return decided_; }
    // The coins the next level pays, as the end panel shows them (0 before the end).
    int Reward() const { return reward_; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Scene values.
    std::string PlayerTag = "Player";
    engine::Ref<engine::Text> _rewardText;
    engine::Ref<engine::Text> _nextLevelText;
    engine::SceneEvent<> _onGameEnd;
    engine::SceneEvent<> OnLoseEvent;
    engine::SceneEvent<> _onWinEvent;  // "OnWinEvent" in scenes; code listens through OnWinEvent()
    engine::SceneEvent<> _onMultiplayerEnd;
    engine::SceneEvent<> _onDoubleReward;
    float _adDelay = 2.f;

    // The local character's parts, kept from the player-spawned announcement.
    engine::Ref<engine::CharacterInputHandler> PlayerCharacter;
    engine::Ref<engine::CharacterLocomotion> PlayerLocomotion;
    std::vector<engine::Ref<engine::Component>> AILocomotions;  // the campaign's monsters

private:
    engine::Routine AdRoutine();
    engine::Callback<> winCallback_;
    engine::SubscriptionId spawnSubscription_ = 0;
    engine::SubscriptionId deckSubscription_ = 0;
    ICampaignDeck* deck_ = nullptr;
    std::vector<std::pair<engine::Ref<engine::Component>, engine::SubscriptionId>> monsterSubscriptions_;
    bool decided_ = false;
    int reward_ = 0;
    // The on-screen controls put away for the end panel, shown again when the scene goes.
    engine::Ref<engine::GameObject> hiddenControls_;
};

}  // namespace game
