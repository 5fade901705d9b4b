/*
 * Runs the screen that follows an online match. Start builds the widgets if none were wired, sets
 * up a stage with its own camera, poses copies of the ranked players on it and names them, then
 * pays the coins once. Update runs two separate timers: the host's short wait for the rematch
 * button and the other players' countdown after the host's request. LateUpdate carries the stage
 * camera's target into the panel's picture. OnDestroy takes back what outlives the panel: the
 * event subscriptions and the hidden touch controls.
 */
#include "game/ui/MultiplayerEndPanel.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/World.h"
#include "engine/input/TouchControls.h"
#include "engine/input/TouchKit.h"
#include "engine/ui/Controls.h"
#include "engine/render/Camera.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/MenuWidgets.h"
#include "engine/ui/RectTransform.h"
#include "game/match/CampaignProviders.h"
#include "game/match/LevelManager.h"
#include "game/network/RoomSession.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/PlayerStats.h"
#include "game/player/CharacterAvatar.h"
#include "game/player/CharacterSkinner.h"
#include "game/player/NetworkedPlayer.h"
#include "game/settings/MainSettings.h"
#include "game/ui/MatchScreenRules.h"
#include "game/ui/ScreenKit.h"

namespace game::ui {

using namespace engine;

// _podiumSpots is not in this table, so data loaded by field name cannot change it; it counts only
// when no stage is up.
void MultiplayerEndPanel::Register(World& world) {
    world.Types()
        .Register<MultiplayerEndPanel>("MultiplayerEndPanel")
        .Field("_crewmatesTitle", &MultiplayerEndPanel::_crewmatesTitle)
        .Field("_impostorsTitle", &MultiplayerEndPanel::_impostorsTitle)
        .Field("_waitingHostMessage", &MultiplayerEndPanel::_waitingHostMessage)
        .Field("_allowRematchDelay", &MultiplayerEndPanel::_allowRematchDelay)
        .Field("_podiumTemplate", &MultiplayerEndPanel::_podiumTemplate)
        .Field("_playerSpots", &MultiplayerEndPanel::_playerSpots)
        .Field("_mvpCrewmatePosition", &MultiplayerEndPanel::_mvpCrewmatePosition)
        .Field("_mvpImpostorPosition", &MultiplayerEndPanel::_mvpImpostorPosition)
        .Field("_onDoubleReward", &MultiplayerEndPanel::_onDoubleReward)
        .Method("TriggerDoubleReward", &MultiplayerEndPanel::TriggerDoubleReward)
        .Method("Rematch", &MultiplayerEndPanel::Rematch)
        .Method("Leave", &MultiplayerEndPanel::Leave);
}

namespace {
// A missing player and one without stats both count as 0, so callers may pass a null local player
// and rank a side without checking first.
int ScoreOf(const NetworkedPlayerBase* p) {
    return p && p->Stats() ? p->Stats()->GetScore() : 0;
}
std::string NameOf(const NetworkedPlayerBase* p) {
    return p ? p->DisplayName() : std::string{};
}
}  // namespace

namespace {
// Far below the station (and the store's preview), out of every other camera's reach.
constexpr Vector3 kStageSpot{0.f, -600.f, 0.f};
// These are also the units PlaceLabel works in. The picture stretches the whole camera target over
// this 3:1 rectangle, so a target of another shape would look distorted.
constexpr float kPictureWidth = 1020.f, kPictureHeight = 340.f;
}  // namespace

// Start calls this only while _winnersText is empty, so a panel wired beforehand keeps its own
// widgets. The texts on "Labels" are placed in the picture's units, from its top left corner.
void MultiplayerEndPanel::Build() {
    Canvas* canvas = MakeScreenCanvas(GetGameObject(), "End Canvas", 40);
    GameObject* root = MakeLayer(canvas->GetGameObject(), "End Panel", Color{0.02f, 0.03f, 0.07f, 0.88f});
    // The dimming backdrop stays under whatever else comes onto this canvas (a scene's additions).
    root->AddComponent<AutoChildOrder>();
    _winnersText = Ref<Text>(MakeText(*root, "Winners", "", At(Vector2{0.5f, 0.f}, 0.f, 24.f, 900.f, 90.f), 72.f, true));
    // The stage as its camera sees it: the winners' podium on the left, the two best players on
    // the right, each named under its place.
    Image* picture = CreatePanel(GetWorld(), *root, "Podium", Centered(0.f, -5.f, kPictureWidth, kPictureHeight),
                                 Color{1.f, 1.f, 1.f, 0.f});
    picture->_sprite = "Rect";
    picture->uv = Vector4{0.f, 1.f, 1.f, 0.f};  // the target's rows run bottom up
    // Kept out of pointer hits, so the picture cannot swallow a press meant for a control.
    picture->_raycastTarget = false;
    picture_ = Ref<Image>(picture);
    GameObject& podium = picture->GetGameObject();
    labels_ = Ref<GameObject>(MakeLayer(podium, "Labels"));
    Text* ranks = MakeText(podium, "Ranks", "", At(Vector2{0.f, 0.f}, 16.f, 10.f, 640.f, 34.f), 20.f);
    ranks->_alignment = int(TextAnchor::MiddleLeft);
    _podiumText = Ref<Text>(ranks);
    // Where the two best players are named until the stage's camera says where they stand.
    Text* crewCaption = MakeText(*labels_, "Crew Caption", "Best crewmate", At(Vector2{0.f}, 560.f, 240.f, 240.f, 30.f), 20.f, true);
    Text* impostorCaption =
        MakeText(*labels_, "Impostor Caption", "Best impostor", At(Vector2{0.f}, 800.f, 240.f, 240.f, 30.f), 20.f, true);
    crewCaption_ = Ref<Text>(crewCaption);
    impostorCaption_ = Ref<Text>(impostorCaption);
    // Each score is a child of its caption, so PlaceLabel moves only the caption and the score
    // goes along 30 units below.
    _mvpCrewmateScore = Ref<Text>(MakeText(crewCaption->GetGameObject(), "Crew Score", "0", At(Vector2{0.5f, 1.f}, 0.f, 30.f, 240.f, 30.f), 22.f));
    _mvpImpostorScore =
        Ref<Text>(MakeText(impostorCaption->GetGameObject(), "Impostor Score", "0", At(Vector2{0.5f, 1.f}, 0.f, 30.f, 240.f, 30.f), 22.f));
    _rewardText = Ref<Text>(MakeText(*root, "Reward", "", At(Vector2{0.f, 1.f}, 60.f, -40.f, 300.f, 70.f), 44.f, true));
    _doubleRewardButton = Ref<Button>(MakeButton(*root, "Double Reward", "x2 (video)",
                                                 At(Vector2{0.f, 1.f}, 60.f, -120.f, 300.f, 64.f),
                                                 [this] { TriggerDoubleReward(); }));
    _rematchCounter = Ref<Text>(MakeText(*root, "Counter", "", At(Vector2{0.5f, 1.f}, 0.f, -130.f, 500.f, 50.f), 30.f));
    _rematchButton = Ref<Button>(MakeIconButton(*root, "Rematch", "Rematch", "Star",
                                                At(Vector2{0.5f, 1.f}, 0.f, -40.f, 280.f, 80.f), [this] { Rematch(); }));
    MakeButton(*root, "Leave", "Main menu", At(Vector2{1.f, 1.f}, -60.f, -40.f, 260.f, 70.f), [this] { Leave(); });
}

// Makes the stage once and fills only the places that were not wired already. When there is no
// template it leaves stage_ empty, and that is how Start knows to write the ranking as one line of
// text instead.
void MultiplayerEndPanel::BuildStage() {
    World& world = GetWorld();
    if (stage_ || _podiumTemplate.empty()) return;
    // The stage hangs under the panel's own transform, and the posed bodies later hang under the
    // stage, so all of it belongs to the panel's hierarchy.
    GameObject* stage = world.Templates().Has(_podiumTemplate)
                            ? world.Instantiate(_podiumTemplate, kStageSpot, Quaternion{1, 0, 0, 0}, &GetTransform())
                            : nullptr;
    if (!stage) {
        world.Logger().Warning("End panel: no podium template '" + _podiumTemplate + "'; the winners are only named");
        return;
    }
    stage_ = Ref<GameObject>(stage);
    Transform& root = stage->GetTransform();
    // Counts up until a number is missing, so the spots need names without gaps: with "Spot 1",
    // "Spot 2" and "Spot 4" only two places are found.
    if (_playerSpots.empty())
        for (int i = 1; Transform* spot = root.Find("Spots/Spot " + std::to_string(i)); ++i) _playerSpots.emplace_back(spot);
    if (!_mvpCrewmatePosition) _mvpCrewmatePosition = Ref<Transform>(root.Find("Best Crewmate"));
    if (!_mvpImpostorPosition) _mvpImpostorPosition = Ref<Transform>(root.Find("Best Impostor"));
    // A template without a camera still gets its bodies, but PlaceLabel then leaves the labels
    // where they were made and LateUpdate keeps the picture transparent.
    stageCamera_ = Ref<Camera>(stage->GetComponentInChildren<Camera>(true));
}

// Needs the stage to be up, since the body is hung under it. Returns null when the player is not a
// NetworkedPlayer or yields no avatar; callers then keep the name and score and simply have no
// body to store.
CharacterAvatar* MultiplayerEndPanel::Pose(NetworkedPlayerBase& player, Transform& spot, bool ghostLook) {
    auto* full = dynamic_cast<NetworkedPlayer*>(&player);
    CharacterAvatar* avatar = full ? full->InstantiateAvatar() : nullptr;
    if (!avatar) return nullptr;
    Transform& body = avatar->GetTransform();
    // The parent comes first and the world pose after it. The other way round, the pose would be
    // taken as relative to the stage and the body would land away from its spot.
    body.SetParent(&stage_->GetTransform(), false);
    body.SetPositionAndRotation(spot.Position() + engine::Up() * full->AvatarVerticalOffset(), spot.Rotation());
    // Goes through the whole body, children included: a part left on another layer would be missed
    // by the stage camera.
    avatar->GetGameObject().SetLayerRecursively(kPodiumLayer);
    avatar->GetGameObject().SetName(player.DisplayName() + " On The Podium");
    if (auto* skinner = avatar->GetComponent<PlayerSkinner>()) {
        skinner->SetAddCameraEvents(false);  // nobody looks through its eyes
        if (ghostLook && player.Dead()) {
            const MainSettings* settings = MainSettings::Instance(GetWorld());
            // Without settings or without the material the dead player keeps the normal look.
            if (MaterialPtr ghost = settings ? MaterialLibrary::Of(GetWorld()).Find(settings->PreviewGhostMaterial()) : nullptr)
                skinner->SetMaterial(ghost);
        }
    }
    return avatar;
}

// Turns a spot on the stage into picture units. For a 2040 x 680 camera and a foot seen at (510,
// 136): x = 510 / 2040 * 1020 = 255, y = (1 - 136 / 680) * 340 = 272. A label 220 wide then starts
// at x = 145 and y = 278. The y is flipped because the screen counts up from the bottom and the
// label down from the top.
void MultiplayerEndPanel::PlaceLabel(Text& label, const Transform& spot) {
    Camera* camera = stageCamera_.Get();
    auto* rect = label.GetComponent<RectTransform>();
    // Returning here leaves the label where it was and also keeps a camera without a size from
    // causing a division by zero.
    if (!camera || !rect || camera->PixelWidth() <= 0 || camera->PixelHeight() <= 0) return;
    // At the front foot of the spot's block, on the stage floor, so the name reads on the floor.
    const Vector3 foot{spot.Position().x, stage_ ? stage_->GetTransform().Position().y : spot.Position().y,
                       spot.Position().z - 0.7f};
    const Vector3 at = camera->WorldToScreenPoint(foot);
    const float x = at.x / float(camera->PixelWidth()) * kPictureWidth;
    const float y = (1.f - at.y / float(camera->PixelHeight())) * kPictureHeight;
    rect->Place(Vector2{0.f}, Vector2{x - rect->SizeDelta().x * 0.5f, y + 6.f}, rect->SizeDelta());
}

// The touch controls are put away before the check for a session and level, so they are hidden
// even when the rest cannot run. network_ is set only after that check; while it is empty, Update
// does no countdown and OnDestroy has no events to leave.
void MultiplayerEndPanel::Start() {
    World& world = GetWorld();
    if (!_winnersText) Build();
    RoomSession* network = RoomSession::Of(world);
    LevelManager* level = LevelManager::Instance(world);
    if (engine::TouchControlRig* rig = engine::TouchKit::Of(world).ActiveRig()) {
        // Only a rig that was active is remembered, so OnDestroy brings back just what was hidden
        // here.
        hiddenRig_ = Ref<Component>(rig);
        rig->Show(false);
    }
    if (!network || !level) return;
    network_ = RoomSessionRef(network);
    // Hidden for everyone at first. The host gets it from the timer in Update, the others from
    // OnRematch or OnHostMigrated.
    if (Button* b = _rematchButton.Get()) b->GetGameObject().SetActive(false);
    if (network->IsHost()) {
        if (Text* c = _rematchCounter.Get()) c->GetGameObject().SetActive(false);
        // Has to be above 0, because Update shows the button at the moment the timer runs out.
        rematchDelay_ = _allowRematchDelay;
    } else {
        if (Text* c = _rematchCounter.Get()) c->SetText(_waitingHostMessage);
        rematchSub_ = network->OnHostRequestRematch.Add([this](double t) { OnRematch(t); });
    }
    // Anything other than a crewmate win is shown as an impostor win.
    const bool crewWon = level->Winners() == playerType::Crewmate;
    if (Text* t = _winnersText.Get()) t->SetText(crewWon ? _crewmatesTitle : _impostorsTitle);

    std::vector<NetworkedPlayerBase*> crew = network->GetCrewmates(false);
    std::vector<NetworkedPlayerBase*> impostors = network->GetImpostors();
    BuildStage();
    const std::vector<NetworkedPlayerBase*>& winners = crewWon ? crew : impostors;
    std::vector<int> scores;
    // Kept in step with winners: PodiumOrder returns indexes, and the same i must pick the player
    // and the score.
    for (NetworkedPlayerBase* p : winners) scores.push_back(ScoreOf(p));
    // With the stage up the number of places is the number of spots found, otherwise _podiumSpots.
    const int spots = stage_ ? static_cast<int>(_playerSpots.size()) : _podiumSpots;
    std::string ranks;
    int place = 1;
    // For scores {40, 90, 60} and the order 1, 2, 0 the places go to the players with 90, 60 and
    // 40. The label is made even if Pose gives no body, so a winner is named either way.
    for (int i : PodiumOrder(scores, spots)) {
        NetworkedPlayerBase& winner = *winners[i];
        const std::string line = fmt::format("{}. {}{}   {}", place, NameOf(&winner), winner.Dead() ? " (ghost)" : "", scores[i]);
        ranks += (ranks.empty() ? "" : "      ") + line;
        // The check against spots keeps place - 1 inside _playerSpots.
        Transform* spot = stage_ && place <= spots ? _playerSpots[place - 1].Get() : nullptr;
        if (spot && labels_) {
            if (CharacterAvatar* avatar = Pose(winner, *spot, true)) _playerAvatars[winner.Id()] = Ref<CharacterAvatar>(avatar);
            Text* label = MakeText(*labels_, "Place " + std::to_string(place),
                                   fmt::format("{}. {}{}\n{}", place, NameOf(&winner), winner.Dead() ? " (ghost)" : "", scores[i]),
                                   At(Vector2{0.f}, 0.f, 0.f, 220.f, 56.f), 22.f, place == 1);
            PlaceLabel(*label, *spot);
        }
        ++place;
    }
    if (Text* t = _podiumText.Get()) {
        t->SetText(ranks);
        // With the stage up, each name stands under its place instead.
        t->GetGameObject().SetActive(!stage_);
    }
    // Both sides' best: the first of each side ranked by score.
    auto best = [](const std::vector<NetworkedPlayerBase*>& side) -> NetworkedPlayerBase* {
        // The strict comparison keeps the earlier player on a tie: of 50, 80, 80 the second one
        // wins. An empty side gives null, shown as "0" below.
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
    // The best player may be on the podium as well, so this is a second body, kept outside
    // _playerAvatars. The caption is placed even when the side has nobody.
    if (Transform* spot = _mvpCrewmatePosition.Get()) {
        if (bestCrew)
            if (CharacterAvatar* a = Pose(*bestCrew, *spot, true)) _mvpCrewmateAvatar = Ref<CharacterAvatar>(a);
        if (Text* caption = crewCaption_.Get()) PlaceLabel(*caption, *spot);
    }
    if (Transform* spot = _mvpImpostorPosition.Get()) {
        // Passes false for the ghost look, so a dead impostor stands here as when alive.
        if (bestImpostor)
            if (CharacterAvatar* a = Pose(*bestImpostor, *spot, false)) _mvpImpostorAvatar = Ref<CharacterAvatar>(a);
        if (Text* caption = impostorCaption_.Get()) PlaceLabel(*caption, *spot);
    }
    Reward();
    hostSub_ = network->OnHostMigration.Add([this] { OnHostMigrated(); });
}

// Without settings a point is worth 100 and the cap is 500: a score of 3 pays 300, a score of 8
// pays 500. Without a local player the score is 0 and so is the reward.
void MultiplayerEndPanel::Reward() {
    World& world = GetWorld();
    RoomSession* network = network_.Get();
    const MainSettings* s = MainSettings::Instance(world);
    NetworkedPlayerBase* me = network ? network->LocalPlayer() : nullptr;
    PayReward(MatchReward(ScoreOf(me), s ? s->GoldRewardPerMultiplayerScore() : 100, s ? s->MaxMultiplayerReward() : 500));
}

// Each call adds coins again while _reward is merely replaced, so it must run once per match.
void MultiplayerEndPanel::PayReward(int reward) {
    _reward = reward;
    if (Text* t = _rewardText.Get()) t->SetText("+ " + std::to_string(_reward));
    if (ICoins* coins = GetWorld().Provider<ICoins>(kCoinsName)) coins->AddCoins(_reward);
    // Twice nothing is nothing: the video is offered only on a reward.
    if (Button* b = _doubleRewardButton.Get()) b->GetGameObject().SetActive(_reward > 0);
}

void MultiplayerEndPanel::TriggerDoubleReward() {
    auto* ads = GetWorld().Provider<IEndGameAds>(kEndGameAdsName);
    if (!ads) return;
    // The video can end after the panel is gone, so the callback holds a Ref and drops the result
    // when it is empty.
    ads->RewardedVideo([ref = Ref<MultiplayerEndPanel>(this)](IEndGameAds::VideoResult result) {
        if (MultiplayerEndPanel* panel = ref.Get()) panel->OnDoubleRewardVideo(result);
    });
}

void MultiplayerEndPanel::OnDoubleRewardVideo(IEndGameAds::VideoResult result) {
    // Only a video watched to the end pays: a skipped one also ends in the ads' success state.
    if (result != IEndGameAds::VideoResult::Finished) return;
    GetWorld().Logger().Info("Double rewarding");
    // Pays before doubling. After a reward of 300 this adds another 300 and the text becomes "+
    // 600"; doubling first would add 600 and bring the total to 900.
    if (ICoins* coins = GetWorld().Provider<ICoins>(kCoinsName)) coins->AddCoins(_reward);
    _reward *= 2;
    if (Text* t = _rewardText.Get()) t->SetText("+ " + std::to_string(_reward));
    // Hidden so that the button cannot start a second paid video for the same match.
    if (Button* b = _doubleRewardButton.Get()) b->GetGameObject().SetActive(false);
    _onDoubleReward.Invoke();
}

void MultiplayerEndPanel::LateUpdate() {
    if (Image* picture = picture_.Get()) {
        Camera* camera = stageCamera_.Get();
        // Read anew every frame, so a target that appears or changes after Start is picked up.
        picture->texture = camera && camera->targetTexture ? camera->targetTexture->NativeHandle() : 0;
        // Until the stage is drawn the labels stand on the panel's own backdrop.
        picture->_color.a = picture->texture ? 1.f : 0.f;
    }
}

void MultiplayerEndPanel::Update() {
    if (rematchDelay_ > 0.f) {
        // Unscaled time, so a slowed or stopped game clock does not hold the host's button back.
        rematchDelay_ -= GetWorld().Time().UnscaledDeltaTime();
        if (rematchDelay_ <= 0.f)
            if (Button* b = _rematchButton.Get()) b->GetGameObject().SetActive(true);
    }
    RoomSession* network = network_.Get();
    if (!counting_ || !network) return;
    const MainSettings* s = MainSettings::Instance(GetWorld());
    const double limit = s ? s->RematchTimeLimit() : 10.0;
    const int left = RematchSecondsLeft(network->ServerTime(), _rematchRequestTime, limit);
    if (Text* c = _rematchCounter.Get()) c->SetText(std::to_string(left));
    // Measured on the server's clock from the time sent with the request, so a late message leaves
    // less time rather than a full countdown. With a request at 100 and a limit of 10, 104 still
    // waits and 110 acts.
    if (network->ServerTime() - _rematchRequestTime < limit) return;
    // Cleared before acting, so the choice below is made once and not on each following frame.
    counting_ = false;
    if (s && s->ActionAfterTimeLimit() == MainSettings::joinGameOption::Leave)
        Leave();
    else
        Rematch();
}

// Asks who is host at the moment of the call, not at Start: a player who has become host since
// then starts the rematch instead of accepting one.
void MultiplayerEndPanel::Rematch() {
    World& world = GetWorld();
    RoomSession* network = RoomSession::Of(world);
    if (network && network->IsHost())
        network->HostRematch();
    else if (LevelManager* level = LevelManager::Instance(world))
        level->AcceptRematch();
}

void MultiplayerEndPanel::Leave() {
    if (LevelManager* level = LevelManager::Instance(GetWorld())) level->MainMenu();
}

// Shows the button at once, so the player can follow the host before the time is up. The text is
// the full limit only until the next Update writes the seconds left.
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

// The host that the text was waiting for is gone, so the wait ends and the button appears without
// a request. A countdown already running goes on.
void MultiplayerEndPanel::OnHostMigrated() {
    if (Button* b = _rematchButton.Get()) b->GetGameObject().SetActive(true);
    if (Text* c = _rematchCounter.Get()) c->SetText("");
}

void MultiplayerEndPanel::OnDestroy() {
    // The rig may have gone before the panel, in which case the cast gives null. While the
    // application quits it is left alone.
    if (auto* rig = dynamic_cast<engine::TouchControlRig*>(hiddenRig_.Get()); rig && !GetWorld().IsQuitting())
        rig->Show(true);
    if (RoomSession* network = network_.Get()) {
        // The callbacks hold a bare pointer to this panel and must not stay behind in the session.
        // An id of 0 means never subscribed, as rematchSub_ is on the host.
        if (rematchSub_) network->OnHostRequestRematch.Remove(rematchSub_);
        if (hostSub_) network->OnHostMigration.Remove(hostSub_);
    }
}

}  // namespace game::ui
