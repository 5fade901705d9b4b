/*
 * Turns the first win or loss of a scene into the end of play. The decision comes from the
 * campaign deck, from a monster's catch or from a call to the registered OnWin and OnLose, and
 * later ones are ignored. FinishGame then stops players, monsters and the open task and fills in
 * the panel's texts, the matching scene event fires, and EndGameEvents starts the advert, reports
 * the level and clears the screen controls away. The panel's buttons lead on through LevelManager.
 * Start subscribes to the sources and OnDestroy undoes that and gives the controls back.
 */
#include "game/match/EndGame.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/TouchControls.h"
#include "engine/locomotion/CharacterInputHandler.h"
#include "engine/locomotion/CharacterLocomotion.h"
#include "engine/ui/Desktop.h"
#include "engine/ui/Graphics.h"
#include "game/match/LevelManager.h"
#include "game/network/RoomSession.h"
#include "game/network/NetworkedPlayerBase.h"

namespace game {

void EndGame::Register(engine::World& world) {
    // The strings are the registered names and need not match the members: "OnWinEvent" is bound
    // to _onWinEvent. Renaming a member is harmless, while changing a string breaks whatever
    // refers to it by name.
    world.Types()
        .Register<EndGame>("EndGame")
        .Field("PlayerTag", &EndGame::PlayerTag)
        .Field("_rewardText", &EndGame::_rewardText)
        .Field("_nextLevelText", &EndGame::_nextLevelText)
        .Field("_onGameEnd", &EndGame::_onGameEnd)
        .Field("OnLoseEvent", &EndGame::OnLoseEvent)
        .Field("OnWinEvent", &EndGame::_onWinEvent)
        .Field("_onMultiplayerEnd", &EndGame::_onMultiplayerEnd)
        .Field("_onDoubleReward", &EndGame::_onDoubleReward)
        .Field("_adDelay", &EndGame::_adDelay)
        .Method("OnWin", &EndGame::OnWin)
        .Method("OnLose", &EndGame::OnLose)
        .Method("Restart", &EndGame::Restart)
        .Method("NextLevel", &EndGame::NextLevel)
        .Method("MainMenu", &EndGame::MainMenu)
        .Method("DoubleReward", &EndGame::DoubleReward)
        .Method("ShowCursor", &EndGame::ShowCursor);
}

namespace {
// Without a level manager this is false, so a win or loss then takes the multiplayer branch.
bool InCampaign(engine::World& world) {
    LevelManager* level = LevelManager::Instance(world);
    return level && level->GameMode() == gameMode::Campaing;
}
}  // namespace

void EndGame::Awake() {
    GetWorld().Registry().Set<IEndGame>(this);
}

void EndGame::Start() {
    engine::World& world = GetWorld();
    if (LevelManager* level = LevelManager::Instance(world))
        spawnSubscription_ = level->OnPlayerSpawned.Add([this](engine::GameObject& p) { OnPlayerSpawn(p); });
    // The campaign's monsters are made on the match controller's first frame and the deck may
    // register on its own; both are looked for once everything has had its first frame.
    StartRoutine([](EndGame* self) -> engine::Routine {
        // The lambda takes the object as a parameter, which is copied into the coroutine's frame.
        // A captured pointer would live in the temporary lambda and be gone once this wait is
        // over.
        co_await engine::NextFrame{};
        engine::World& w = self->GetWorld();
        if (!InCampaign(w)) co_return;
        // Monsters are known here only by an interface, so all components are searched and cast.
        // Each one is kept together with its subscription id, which OnDestroy needs to remove the
        // handler.
        for (engine::Component* c : w.FindObjectsOfType<engine::Component>()) {
            auto* monster = dynamic_cast<ICampaignMonster*>(c);
            if (!monster) continue;
            self->AILocomotions.emplace_back(c);
            self->monsterSubscriptions_.emplace_back(c, monster->OnKillPlayer().Add([self] { self->OnLose(); }));
        }
        if ((self->deck_ = w.Provider<ICampaignDeck>(kCampaignDeckName)))
            self->deckSubscription_ = self->deck_->OnAllTasksDone().Add([self] { self->OnWin(); });
    }(this));
    ShowCursor(false);
}

// The handlers hold a bare pointer to this object, so they are removed here; one left behind would
// call into a destroyed EndGame. Monsters already gone are skipped by the cast.
void EndGame::OnDestroy() {
    engine::World& world = GetWorld();
    world.Registry().Clear<IEndGame>(this);
    // Controls that are being destroyed themselves, or a world that is quitting, must not be
    // switched on again.
    if (engine::GameObject* controls = hiddenControls_.Get();
        controls && !controls->IsDestroying() && !world.IsQuitting())
        controls->SetActive(true);
    if (LevelManager* level = LevelManager::Instance(world)) level->OnPlayerSpawned.Remove(spawnSubscription_);
    for (auto& [monster, id] : monsterSubscriptions_)
        if (auto* m = dynamic_cast<ICampaignMonster*>(monster.Get())) m->OnKillPlayer().Remove(id);
    // The deck of this scene may already be gone; only a registered one is still alive.
    if (deck_ && world.Registry().Get<ICampaignDeck>() == deck_) deck_->OnAllTasksDone().Remove(deckSubscription_);
}

// The spawned object passed in is not used: the player is looked up by tag, and if none has the
// tag the earlier references stay.
void EndGame::OnPlayerSpawn(engine::GameObject&) {
    engine::GameObject* player = GetWorld().FindWithTag(PlayerTag);
    if (!player) return;
    PlayerLocomotion = player->GetComponent<engine::CharacterLocomotion>();
    PlayerCharacter = player->GetComponent<engine::CharacterInputHandler>();
}

void EndGame::OnWin() {
    if (decided_) return;
    // Set before anything else runs, so that a win or loss raised while FinishGame is stopping
    // things returns at once. If the last task and a catch fall in the same frame, the first to
    // arrive stands.
    decided_ = true;
    FinishGame();
    if (!InCampaign(GetWorld())) {
        _onMultiplayerEnd.Invoke();
    } else {
        _onWinEvent.Invoke();
        // The callback set from code fires after the scene's own win event, and only for a
        // campaign win.
        winCallback_.Invoke();
    }
    EndGameEvents();
}

void EndGame::OnLose() {
    if (decided_) return;
    decided_ = true;
    FinishGame();
    if (!InCampaign(GetWorld()))
        _onMultiplayerEnd.Invoke();
    else
        OnLoseEvent.Invoke();
    EndGameEvents();
}

// Shared by both outcomes and run before their events, so listeners find play stopped and the
// texts filled in. Each part is optional: a missing manager, text or provider skips its step or
// counts as 0.
void EndGame::FinishGame() {
    engine::World& world = GetWorld();
    LevelManager* level = LevelManager::Instance(world);
    if (level) level->SetGameOver();
    const bool campaign = level && level->GameMode() == gameMode::Campaing;
    RoomSession* network = RoomSession::Of(world);
    if (level && level->GameMode() == gameMode::Multiplayer && network)
        for (NetworkedPlayerBase* player : network->PlayerInstances()) player->Disable();

    // Clears the movement already given and then switches off the handler; with the handler left
    // on, new input could move the character again.
    if (engine::CharacterLocomotion* loco = PlayerLocomotion.Get()) loco->ZeroMovementInput();
    if (engine::CharacterInputHandler* handler = PlayerCharacter.Get()) handler->SetEnabled(false);

    if (campaign)
        for (auto& monster : AILocomotions)  // a monster destroyed before the end is skipped
            if (auto* m = dynamic_cast<ICampaignMonster*>(monster.Get())) m->StopMonster();

    if (auto* closer = world.Provider<ITaskCloser>(kTasksManagerName))
        closer->CloseTask(false, level ? level->LocalPlayerId() : 0);

    // With a current level of 4 the reward is asked for level 5 and the other text reads "LVL 5";
    // with no level manager both use 1. The amount is only displayed here, no coins are added.
    const int current = level ? level->CurrentLevel() : 0;
    if (engine::Text* reward = _rewardText.Get()) {
        ILevelRules* rules = world.Provider<ILevelRules>(kLevelRulesName);
        reward_ = rules ? rules->RewardForLevel(current + 1) : 0;
        reward->SetText("+ " + std::to_string(reward_));
    }
    if (engine::Text* next = _nextLevelText.Get()) next->SetText("LVL " + std::to_string(current + 1));
    ShowCursor(true);
}

// The provider is looked up after the wait, so no pointer to it is held across the delay.
engine::Routine EndGame::AdRoutine() {
    co_await engine::Seconds{_adDelay};
    if (auto* ads = GetWorld().Provider<IEndGameAds>(kEndGameAdsName)) ads->SkipableAd();
}

void EndGame::EndGameEvents() {
    engine::World& world = GetWorld();
    StartRoutine(AdRoutine());
    LevelManager* level = LevelManager::Instance(world);
    if (level && level->GameMode() == gameMode::Campaing)
        if (auto* analytics = world.Provider<ILevelAnalytics>(kLevelAnalyticsName))
            analytics->LevelEvent("Game Over", level->CurrentLevel());
    ShowCursor(true);
    // The provider is an interface, so it is cast to a component to reach the object that carries
    // it. The whole object is destroyed, not only the component.
    if (auto* minimap = dynamic_cast<engine::Component*>(world.Provider<IMinimap>(kMinimapName)))
        world.Destroy(&minimap->GetGameObject());
    // The on-screen controls (with the gamepad's mapping) step aside for the end panel. They
    // stay on from scene to scene, so they are put away, not destroyed: leaving the scene by any
    // of the panel's ways (try again, next level, main menu) gives them back (OnDestroy).
    if (auto* gamepad = world.FindObjectOfType<engine::GamepadManager>()) {
        // Remembered before it is switched off, because OnDestroy has no other way to find the
        // object it must switch back on.
        hiddenControls_ = &gamepad->GetGameObject();
        gamepad->GetGameObject().SetActive(false);
    }
    // Comes last, after the win or loss event, when the cursor is shown and the minimap and
    // controls are already dealt with.
    _onGameEnd.Invoke();
}

void EndGame::Restart() {
    if (LevelManager* level = LevelManager::Instance(GetWorld())) level->RestartGame();
    ShowCursor(false);
}

void EndGame::NextLevel() {
    if (LevelManager* level = LevelManager::Instance(GetWorld())) level->NextLevel();
    ShowCursor(false);
}

// Unlike Restart and NextLevel, which go back into play and hide the cursor, the menu needs it
// visible.
void EndGame::MainMenu() {
    if (LevelManager* level = LevelManager::Instance(GetWorld())) level->MainMenu();
    ShowCursor(true);
}

void EndGame::DoubleReward() {
    auto* ads = GetWorld().Provider<IEndGameAds>(kEndGameAdsName);
    if (!ads) return;
    // The video can finish after the scene has been left, so the callback holds a Ref and does
    // nothing once this object is gone.
    ads->RewardedVideo([ref = engine::Ref<EndGame>(this)](IEndGameAds::VideoResult result) {
        if (!ref) return;
        // Watched to the end pays again; a skipped video pays nothing but is still reported.
        if (result == IEndGameAds::VideoResult::Finished)
            if (LevelManager* level = LevelManager::Instance(ref->GetWorld())) level->DoubleReward();
        // Must follow the level manager's DoubleReward, since the text is rewritten from
        // CurrentReward and would otherwise show the amount before doubling.
        ref->AdsManagerEvent(result);
    });
}

void EndGame::AdsManagerEvent(IEndGameAds::VideoResult result) {
    // A failed video leaves the text as it was and fires no event.
    if (result == IEndGameAds::VideoResult::Failed) return;
    GetWorld().Logger().Info("Double rewarding");
    LevelManager* level = LevelManager::Instance(GetWorld());
    if (engine::Text* reward = _rewardText.Get()) reward->SetText("+ " + std::to_string(level ? level->CurrentReward() : 0));
    _onDoubleReward.Invoke();
}

void EndGame::ShowCursor(bool show) {
    engine::Cursor::Of(GetWorld()).Show(show);
}

}  // namespace game
