/*
 * Start builds the widgets, reads winners and scores once, pays the coins and subscribes to the
 * network events; the scores are not refreshed afterwards. Update then runs two separate clocks:
 * rematchDelay_, a local timer that Start sets on the host alone, and the countdown behind
 * counting_, which OnRematch starts and which is measured in server time. The amount paid travels
 * in _reward from PayReward to the video callback, so PayReward has to come first. OnDestroy
 * undoes what Start changed outside the panel: the subscriptions and the hidden touch controls.
 */
#include "game/ui/MultiplayerEndPanel.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/World.h"
#include "engine/input/TouchControls.h"
#include "engine/input/TouchKit.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "game/match/CampaignProviders.h"
#include "game/match/LevelManager.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/PlayerStats.h"
#include "game/settings/MainSettings.h"
#include "game/ui/MatchScreenRules.h"
#include "game/ui/ScreenKit.h"

namespace game::ui {

using namespace engine;

void MultiplayerEndPanel::Register(World& world) {
    world.Types()
        .Register<MultiplayerEndPanel>("MultiplayerEndPanel")
        .Field("_crewmatesTitle", &MultiplayerEndPanel::_crewmatesTitle)
        .Field("_impostorsTitle", &MultiplayerEndPanel::_impostorsTitle)
        .Field("_waitingHostMessage", &MultiplayerEndPanel::_waitingHostMessage)
        .Field("_allowRematchDelay", &MultiplayerEndPanel::_allowRematchDelay)
        .Field("_onDoubleReward", &MultiplayerEndPanel::_onDoubleReward)
        .Method("TriggerDoubleReward", &MultiplayerEndPanel::TriggerDoubleReward)
        .Method("Rematch", &MultiplayerEndPanel::Rematch)
        .Method("Leave", &MultiplayerEndPanel::Leave);
}

namespace {
// A missing player, or one without stats, counts as 0, so the ranking and Reward can pass a
// pointer in without testing it first.
int ScoreOf(const NetworkedPlayerBase* p) {
    return p && p->Stats() ? p->Stats()->GetScore() : 0;
}
std::string NameOf(const NetworkedPlayerBase* p) {
    return p ? p->DisplayName() : std::string{};
}
}  // namespace

void MultiplayerEndPanel::Build() {
    Canvas* canvas = MakeScreenCanvas(GetGameObject(), "End Canvas", 40);
    GameObject* root = MakeLayer(canvas->GetGameObject(), "End Panel", Color{0.02f, 0.03f, 0.07f, 0.88f});
    _winnersText = Ref<Text>(MakeText(*root, "Winners", "", At(Vector2{0.5f, 0.f}, 0.f, 30.f, 900.f, 90.f), 72.f, true));
    GameObject& podium = CreatePanel(GetWorld(), *root, "Podium", Centered(-200.f, 0.f, 560.f, 330.f))->GetGameObject();
    MakeText(podium, "Caption", "<b>Best of the winners</b>", At(Vector2{0.5f, 0.f}, 0.f, 14.f, 500.f, 40.f), 26.f, true);
    _podiumText = Ref<Text>(MakeText(podium, "Ranks", "", At(Vector2{0.5f, 0.f}, 0.f, 64.f, 500.f, 250.f), 28.f));
    GameObject& mvp = CreatePanel(GetWorld(), *root, "Best Players", Centered(330.f, 0.f, 420.f, 330.f))->GetGameObject();
    MakeText(mvp, "Crew Caption", "Best crewmate", At(Vector2{0.5f, 0.f}, 0.f, 20.f, 380.f, 36.f), 24.f, true);
    _mvpCrewmateScore = Ref<Text>(MakeText(mvp, "Crew Score", "0", At(Vector2{0.5f, 0.f}, 0.f, 60.f, 380.f, 60.f), 30.f));
    MakeText(mvp, "Impostor Caption", "Best impostor", At(Vector2{0.5f, 0.f}, 0.f, 160.f, 380.f, 36.f), 24.f, true);
    _mvpImpostorScore =
        Ref<Text>(MakeText(mvp, "Impostor Score", "0", At(Vector2{0.5f, 0.f}, 0.f, 200.f, 380.f, 60.f), 30.f));
    _rewardText = Ref<Text>(MakeText(*root, "Reward", "", At(Vector2{0.f, 1.f}, 60.f, -40.f, 300.f, 70.f), 44.f, true));
    _doubleRewardButton = Ref<Button>(MakeButton(*root, "Double Reward", "x2 (video)",
                                                 At(Vector2{0.f, 1.f}, 60.f, -120.f, 300.f, 64.f),
                                                 [this] { TriggerDoubleReward(); }));
    _rematchCounter = Ref<Text>(MakeText(*root, "Counter", "", At(Vector2{0.5f, 1.f}, 0.f, -130.f, 500.f, 50.f), 30.f));
    _rematchButton = Ref<Button>(
        MakeButton(*root, "Rematch", "Rematch", At(Vector2{0.5f, 1.f}, 0.f, -40.f, 280.f, 80.f), [this] { Rematch(); }));
    MakeButton(*root, "Leave", "Main menu", At(Vector2{1.f, 1.f}, -60.f, -40.f, 260.f, 70.f), [this] { Leave(); });
}

void MultiplayerEndPanel::Start() {
    World& world = GetWorld();
    // An assigned _winnersText means the widgets are already wired, so Build is skipped instead of
    // laying a second canvas over them.
    if (!_winnersText) Build();
    NetworkManager* network = NetworkManager::Instance(world);
    LevelManager* level = LevelManager::Instance(world);
    // This comes before the early return below, so the touch controls go away even without a
    // network or level. The rig is remembered so that OnDestroy brings back the same one.
    if (engine::TouchControlRig* rig = engine::TouchKit::Of(world).ActiveRig()) {
        hiddenRig_ = Ref<Component>(rig);
        rig->Show(false);
    }
    // Without match data the panel pays nothing and subscribes to nothing. network_ then stays
    // empty, which also keeps the countdown in Update and the removals in OnDestroy idle.
    if (!network || !level) return;
    network_ = Ref<NetworkManager>(network);
    // Hidden for both roles at first: the host gets it back from Update, a client from OnRematch
    // or OnHostMigrated.
    if (Button* b = _rematchButton.Get()) b->GetGameObject().SetActive(false);
    if (network->IsHost()) {
        if (Text* c = _rematchCounter.Get()) c->GetGameObject().SetActive(false);
        rematchDelay_ = _allowRematchDelay;
    } else {
        if (Text* c = _rematchCounter.Get()) c->SetText(_waitingHostMessage);
        rematchSub_ = network->OnHostRequestRematch.Add([this](double t) { OnRematch(t); });
    }
    const bool crewWon = level->Winners() == playerType::Crewmate;
    if (Text* t = _winnersText.Get()) t->SetText(crewWon ? _crewmatesTitle : _impostorsTitle);

    std::vector<NetworkedPlayerBase*> crew = network->GetCrewmates(false);
    std::vector<NetworkedPlayerBase*> impostors = network->GetImpostors();
    const std::vector<NetworkedPlayerBase*>& winners = crewWon ? crew : impostors;
    // scores keeps the order of winners, so one index from PodiumOrder fits both. With A, B and C
    // at 2, 5 and 3 points the indexes are 1, 2, 0 and the lines start with "1. B", "2. C", "3.
    // A".
    std::vector<int> scores;
    for (NetworkedPlayerBase* p : winners) scores.push_back(ScoreOf(p));
    std::string ranks;
    int place = 1;
    for (int i : PodiumOrder(scores, _podiumSpots))
        ranks += fmt::format("{}. {}{}   {}\n", place++, NameOf(winners[i]), winners[i]->Dead() ? " (ghost)" : "", scores[i]);
    if (Text* t = _podiumText.Get()) t->SetText(ranks);
    // The strict comparison keeps the earlier player on a tie, and the null test lets the first
    // one in even with a score of 0. An empty side gives null, which is shown as a plain "0".
    auto best = [](const std::vector<NetworkedPlayerBase*>& side) -> NetworkedPlayerBase* {
        NetworkedPlayerBase* top = nullptr;
        for (NetworkedPlayerBase* p : side)
            if (!top || ScoreOf(p) > ScoreOf(top)) top = p;
        return top;
    };
    NetworkedPlayerBase* bestCrew = best(crew);
    NetworkedPlayerBase* bestImpostor = best(impostors);
    if (Text* t = _mvpCrewmateScore.Get())
        t->SetText(bestCrew ? NameOf(bestCrew) + "  " + std::to_string(ScoreOf(bestCrew)) : "0");
    if (Text* t = _mvpImpostorScore.Get())
        t->SetText(bestImpostor ? NameOf(bestImpostor) + "  " + std::to_string(ScoreOf(bestImpostor)) : "0");
    Reward();
    hostSub_ = network->OnHostMigration.Add([this] { OnHostMigrated(); });
}

// Without settings a point is worth 100 coins and the cap is 500: a score of 3 pays 300, a score
// of 7 pays 500 and not 700. A missing local player scores 0.
void MultiplayerEndPanel::Reward() {
    World& world = GetWorld();
    NetworkManager* network = network_.Get();
    const MainSettings* s = MainSettings::Instance(world);
    NetworkedPlayerBase* me = network ? network->LocalPlayer() : nullptr;
    PayReward(MatchReward(ScoreOf(me), s ? s->GoldRewardPerMultiplayerScore() : 100, s ? s->MaxMultiplayerReward() : 500));
}

// The amount is stored and shown even when no coin provider is registered. A second call replaces
// _reward but adds to the coins again.
void MultiplayerEndPanel::PayReward(int reward) {
    _reward = reward;
    if (Text* t = _rewardText.Get()) t->SetText("+ " + std::to_string(_reward));
    if (ICoins* coins = GetWorld().Provider<ICoins>(kCoinsName)) coins->AddCoins(_reward);
}

void MultiplayerEndPanel::TriggerDoubleReward() {
    auto* ads = GetWorld().Provider<IEndGameAds>(kEndGameAdsName);
    if (!ads) return;
    // The video can end after the panel is gone, so the callback holds a Ref and asks it again
    // instead of capturing this.
    ads->RewardedVideo([ref = Ref<MultiplayerEndPanel>(this)](IEndGameAds::VideoResult result) {
        if (MultiplayerEndPanel* panel = ref.Get()) panel->OnDoubleRewardVideo(result);
    });
}

void MultiplayerEndPanel::OnDoubleRewardVideo(IEndGameAds::VideoResult result) {
    // Only a video watched to the end pays: a skipped one also ends in the ads' success state.
    if (result != IEndGameAds::VideoResult::Finished) return;
    GetWorld().Logger().Info("Double rewarding");
    // PayReward has already paid once, so the same amount is added here before _reward doubles:
    // 300 paid, 300 added, 600 shown. Doubling first would bring the total to 900.
    if (ICoins* coins = GetWorld().Provider<ICoins>(kCoinsName)) coins->AddCoins(_reward);
    _reward *= 2;
    if (Text* t = _rewardText.Get()) t->SetText("+ " + std::to_string(_reward));
    if (Button* b = _doubleRewardButton.Get()) b->GetGameObject().SetActive(false);
    _onDoubleReward.Invoke();
}

void MultiplayerEndPanel::Update() {
    // Unscaled time lets the wait run on while the game's time scale is zero. Once the timer drops
    // to zero or below, this block is no longer entered, so the button is switched on once.
    if (rematchDelay_ > 0.f) {
        rematchDelay_ -= GetWorld().Time().UnscaledDeltaTime();
        if (rematchDelay_ <= 0.f)
            if (Button* b = _rematchButton.Get()) b->GetGameObject().SetActive(true);
    }
    NetworkManager* network = network_.Get();
    if (!counting_ || !network) return;
    const MainSettings* s = MainSettings::Instance(GetWorld());
    const double limit = s ? s->RematchTimeLimit() : 10.0;
    // Counting from the request's server timestamp keeps a client that heard of it late in step.
    // With a limit of 10 a request made at 100.0 runs out at 110.0, even if it arrived at 101.5.
    const int left = RematchSecondsLeft(network->ServerTime(), _rematchRequestTime, limit);
    if (Text* c = _rematchCounter.Get()) c->SetText(std::to_string(left));
    if (network->ServerTime() - _rematchRequestTime < limit) return;
    // Cleared before acting, so the choice is carried out once and not again on each following
    // frame. Without settings the player follows into the rematch.
    counting_ = false;
    if (s && s->ActionAfterTimeLimit() == MainSettings::joinGameOption::Leave)
        Leave();
    else
        Rematch();
}

// The role is asked for at the moment of the call, because a host migration can turn a client into
// the host while the panel is up.
void MultiplayerEndPanel::Rematch() {
    World& world = GetWorld();
    NetworkManager* network = NetworkManager::Instance(world);
    if (network && network->IsHost())
        network->HostRematch();
    else if (LevelManager* level = LevelManager::Instance(world))
        level->AcceptRematch();
}

void MultiplayerEndPanel::Leave() {
    if (LevelManager* level = LevelManager::Instance(GetWorld())) level->MainMenu();
}

// The button appears together with the countdown, so a client can accept before the time is up.
// The full limit set here is a first value that Update replaces as it counts.
void MultiplayerEndPanel::OnRematch(double timestamp) {
    _rematchRequestTime = timestamp;
    counting_ = true;
    if (Button* b = _rematchButton.Get()) b->GetGameObject().SetActive(true);
    if (Text* c = _rematchCounter.Get()) {
        c->GetGameObject().SetActive(true);
        const MainSettings* s = MainSettings::Instance(GetWorld());
        c->SetText(fmt::format("{}", s ? s->RematchTimeLimit() : 10.0));
    }
}

// The host this peer was waiting for has changed, so the waiting text is blanked and the button
// shows without the opening delay. It shows whether or not this peer became the host; Rematch
// sorts that out on the click.
void MultiplayerEndPanel::OnHostMigrated() {
    if (Button* b = _rematchButton.Get()) b->GetGameObject().SetActive(true);
    if (Text* c = _rematchCounter.Get()) c->SetText("");
}

void MultiplayerEndPanel::OnDestroy() {
    // The rig is stored as a plain Component and has to be cast back; the result is null if none
    // was hidden or it is gone. While the application quits, it is left as it is.
    if (auto* rig = dynamic_cast<engine::TouchControlRig*>(hiddenRig_.Get()); rig && !GetWorld().IsQuitting())
        rig->Show(true);
    // The stored manager is the one Start subscribed to. An id still at 0 means that subscription
    // was not made, as with rematchSub_ on the host.
    if (NetworkManager* network = network_.Get()) {
        if (rematchSub_) network->OnHostRequestRematch.Remove(rematchSub_);
        if (hostSub_) network->OnHostMigration.Remove(hostSub_);
    }
}

}  // namespace game::ui
