/*
 * Plays the game's own adverts as a timed state machine with a panel built in code. Initialize
 * starts a load timer for each placement and creates a player object whose Update feeds Tick; Tick
 * counts the timers down, reports placements ready and advances the advert on screen. Show uses up
 * a ready placement and reveals the panel, and Finish, reached from Tick or Skip, hides it,
 * restarts that placement's load and reports the result. An empty showing_ means that nothing is
 * playing, and the listener is told of a change only after the state behind it is set.
 */
#include "engine/services/HouseAds.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"

namespace engine {

namespace {

constexpr int kUiLayer = 5;
// Above every menu and HUD canvas: an advert covers the whole game.
constexpr int kAdvertSortOrder = 1000;
// The card's resting size, which BuildPanel lays out and UpdatePanel scales around.
constexpr Vector2 kCardSize{760.f, 430.f};

UiPlace Place(Vector2 anchor, float x, float y, float w, float h) {
    return UiPlace{anchor, Vector2{x, y}, Vector2{w, h}};
}

// The five little crewmates that bounce across the card, in the game's first colours.
const Color kCrewColors[] = {Color{0.84f, 0.12f, 0.12f, 1.f}, Color{0.11f, 0.25f, 0.84f, 1.f},
                             Color{0.07f, 0.5f, 0.18f, 1.f}, Color{0.94f, 0.43f, 0.74f, 1.f},
                             Color{0.94f, 0.49f, 0.05f, 1.f}};

}  // namespace

void HouseAdvertPlayer::Update() {
    if (service_) service_->Tick(GetWorld().Time().UnscaledDeltaTime());
}

// The player can be destroyed before the service, so it makes the service drop its reference;
// EnsurePlayer then builds a new player when one is next needed.
void HouseAdvertPlayer::OnDestroy() {
    if (service_) service_->PlayerGone();
    service_ = nullptr;
}

HouseAdsService::HouseAdsService(World& world, Options options) : world_(world), options_(options) {
    // Only length and skippable are given; ready and loadLeft keep their defaults, so neither
    // placement loads until Initialize.
    placements_[kVideo] = Placement{options_.videoSeconds, true};
    placements_[kRewardedVideo] = Placement{options_.rewardedSeconds, false};
}

HouseAdsService::~HouseAdsService() {
    if (HouseAdvertPlayer* player = player_.Get()) {
        // Cut the link first, so that the player's OnDestroy does not call back into a service
        // that is being destroyed. The canvas is a child of the player's object and goes with it,
        // along with the skip button's handler that holds this service.
        player->service_ = nullptr;
        world_.Destroy(&player->GetGameObject());
    }
}

// Does nothing while the player is alive, so Initialize and Show can both call it freely. The
// panel is built here too, because it hangs under the player's object.
void HouseAdsService::EnsurePlayer() {
    if (player_) return;
    GameObject* obj = world_.CreateObject("House Adverts");
    world_.DontDestroyOnLoad(obj);
    auto* player = obj->AddComponent<HouseAdvertPlayer>();
    player->service_ = this;
    player_ = Ref<HouseAdvertPlayer>(player);
    BuildPanel();
}

void HouseAdsService::Initialize(const std::string& gameId, bool testMode) {
    initialized_ = true;
    testMode_ = testMode;
    EnsurePlayer();
    // Placements that are ready or already loading are left alone, so a repeated call does not
    // restart their timers. Even a load time of 0 becomes ready in the next Tick, not in here.
    for (auto& [name, p] : placements_)
        if (!p.ready && p.loadLeft < 0.f) p.loadLeft = options_.loadSeconds;
    world_.Logger().Info("House adverts for game " + gameId + (testMode ? " (test mode)" : "") + " are loading");
}

bool HouseAdsService::IsReady() const {
    // Only one advert plays at a time, so nothing counts as ready during a showing, even a
    // placement that has loaded.
    if (!showing_.empty()) return false;
    for (const auto& [name, p] : placements_)
        if (p.ready) return true;
    return false;
}

bool HouseAdsService::IsReady(const std::string& placement) const {
    auto it = placements_.find(placement);
    return showing_.empty() && it != placements_.end() && it->second.ready;
}

// Takes the first reason that forbids the showing, logs it and reports it as an error, leaving all
// state as it was. Otherwise the placement is used up and the panel is prepared before it is
// revealed.
void HouseAdsService::Show(const std::string& placement) {
    auto it = placements_.find(placement);
    std::string problem;
    if (!initialized_)
        problem = "The house adverts were not initialised";
    else if (it == placements_.end())
        problem = "There is no house advert placement '" + placement + "'";
    else if (!showing_.empty())
        problem = "The advert '" + showing_ + "' is still playing";
    else if (!it->second.ready)
        problem = "The advert '" + placement + "' is not ready";
    if (!problem.empty()) {
        world_.Logger().Warning(problem);
        if (listener_) listener_->OnAdError(problem);
        return;
    }
    EnsurePlayer();
    // Covers a canvas that was destroyed while its player lived on, a case in which EnsurePlayer
    // returns early.
    if (!canvas_) BuildPanel();
    // One load pays for one showing; the placement is ready again only after a new load timer runs
    // out.
    it->second.ready = false;
    showing_ = placement;
    elapsed_ = 0.f;
    if (GameObject* skip = skip_ ? &skip_->GetGameObject() : nullptr) skip->SetActive(it->second.skippable);
    if (Text* label = testLabel_.Get()) label->GetGameObject().SetActive(testMode_);
    // Filled in before the canvas is switched on, so the first visible frame does not show the
    // last advert's countdown and progress.
    UpdatePanel();
    if (GameObject* canvas = canvas_.Get()) canvas->SetActive(true);
    if (listener_) listener_->OnAdStarted(placement);
}

// With nothing showing the lookup fails and the answer is 0.
float HouseAdsService::SecondsLeft() const {
    auto it = placements_.find(showing_);
    return it == placements_.end() ? 0.f : std::max(0.f, it->second.length - elapsed_);
}

bool HouseAdsService::CanSkip() const {
    auto it = placements_.find(showing_);
    return it != placements_.end() && it->second.skippable && elapsed_ >= options_.skipAfterSeconds;
}

// Checks CanSkip itself, so a call that comes too early, during the rewarded advert or with
// nothing showing is refused without any change.
bool HouseAdsService::Skip() {
    if (!CanSkip()) return false;
    Finish(AdResult::Skipped);
    return true;
}

void HouseAdsService::Tick(float seconds) {
    for (auto& [name, p] : placements_) {
        // A negative loadLeft marks a placement that is not loading.
        if (p.loadLeft < 0.f) continue;
        p.loadLeft -= seconds;
        if (p.loadLeft > 0.f) continue;
        // Back to the idle mark; a timer left at exactly 0 would report ready again in the next
        // Tick. With 0.5 s to load and frames of 0.2 s, the third frame gets here.
        p.loadLeft = -1.f;
        p.ready = true;
        if (listener_) listener_->OnAdReady(name);
    }
    // Tested after the loading loop, so if the listener calls Show straight from OnAdReady, that
    // advert already receives this frame's time.
    if (showing_.empty()) return;
    elapsed_ += seconds;
    if (SecondsLeft() <= 0.f) {
        Finish(AdResult::Finished);
        return;
    }
    UpdatePanel();
}

void HouseAdsService::Finish(AdResult result) {
    // Copied because showing_ is cleared next, while the name is still needed for the timer, the
    // log and the listener.
    const std::string placement = showing_;
    showing_.clear();
    if (GameObject* canvas = canvas_.Get()) canvas->SetActive(false);
    // The next advert of the placement loads as soon as this one is over.
    placements_[placement].loadLeft = options_.loadSeconds;
    world_.Logger().Info("House advert '" + placement + "' ended: " + AdResultName(result));
    // Last, with showing_ already empty, so the listener may show another ready placement from
    // inside this call.
    if (listener_) listener_->OnAdFinished(placement, result);
}

// Builds the whole panel under the player's object and keeps references to the parts that Show and
// UpdatePanel change later. Without a player there is nothing to hang it on and it returns.
void HouseAdsService::BuildPanel() {
    HouseAdvertPlayer* player = player_.Get();
    if (!player) return;
    GameObject& owner = player->GetGameObject();
    GameObject* canvasObj = world_.CreateObject("House Advert Canvas", &owner.GetTransform());
    canvasObj->SetLayer(kUiLayer);
    canvasObj->AddComponent<RectTransform>();
    Canvas* canvas = canvasObj->AddComponent<Canvas>();
    canvas->_sortOrder = kAdvertSortOrder;
    canvas->_matchWidthOrHeight = 0.5f;
    canvas_ = Ref<GameObject>(canvasObj);

    // The backdrop takes every tap, so nothing of the game under the advert can be pressed.
    GameObject* backdrop = world_.CreateObject("Backdrop", &canvasObj->GetTransform());
    backdrop->SetLayer(kUiLayer);
    backdrop->AddComponent<RectTransform>()->Stretch();
    Image* dim = backdrop->AddComponent<Image>();
    dim->_color = Color{0.01f, 0.01f, 0.04f, 0.97f};

    Image* card = CreatePanel(world_, *backdrop, "Card", Place(Vector2{0.5f}, 0.f, -30.f, kCardSize.x, kCardSize.y));
    cardImage_ = Ref<Image>(card);
    card_ = Ref<RectTransform>(card->GetGameObject().GetComponent<RectTransform>());
    GameObject& cardObj = card->GetGameObject();
    Text* title = CreateText(world_, cardObj, "Title", "<b>CREWFALL</b>", Place(Vector2{0.5f, 0.f}, 0.f, 30.f, 700.f, 90.f), 80.f);
    title->_bold = true;
    CreateText(world_, cardObj, "Tagline", "Fix the station. Find the impostor.",
               Place(Vector2{0.5f, 0.f}, 0.f, 120.f, 700.f, 44.f), 32.f);
    CreateText(world_, cardObj, "Call", "<color=#ffb02eff>Play online with your crew!</color>",
               Place(Vector2{0.5f, 1.f}, 0.f, -30.f, 700.f, 44.f), 30.f);
    GameObject* crew = world_.CreateObject("Crew", &cardObj.GetTransform());
    crew->SetLayer(kUiLayer);
    crew->AddComponent<RectTransform>()->Place(Vector2{0.5f}, Vector2{0.f, 40.f}, Vector2{600.f, 120.f});
    crew_ = Ref<GameObject>(crew);
    // The count must match kCrewColors. The bodies stand at x = -240, -120, 0, 120 and 240, the
    // same formula UpdatePanel uses when it moves them.
    for (int i = 0; i < 5; ++i) {
        Image* body = CreatePanel(world_, *crew, "Crewmate " + std::to_string(i + 1),
                                  Place(Vector2{0.5f}, -240.f + 120.f * float(i), 0.f, 70.f, 90.f), kCrewColors[i]);
        body->_cornerRadius = 30.f;
    }

    Text* ad = CreateText(world_, *backdrop, "Advert Label", "Advert", Place(Vector2{0.f, 0.f}, 24.f, 20.f, 200.f, 40.f), 24.f);
    ad->_alignment = int(TextAnchor::MiddleLeft);
    Text* test = CreateText(world_, *backdrop, "Test Label", "<color=#ff5050ff>TEST ADVERT</color>",
                            Place(Vector2{0.5f, 0.f}, 0.f, 20.f, 400.f, 40.f), 26.f);
    testLabel_ = Ref<Text>(test);
    countdown_ = Ref<Text>(CreateText(world_, *backdrop, "Countdown", "", Place(Vector2{0.5f, 1.f}, 0.f, -110.f, 700.f, 50.f), 34.f));
    Image* track = CreatePanel(world_, *backdrop, "Progress Track", Place(Vector2{0.5f, 1.f}, 0.f, -60.f, 700.f, 16.f),
                               Color{0.2f, 0.22f, 0.3f, 1.f});
    // As wide as its track, so a fill amount of 1 covers it exactly.
    Image* fill = CreatePanel(world_, track->GetGameObject(), "Progress", Place(Vector2{0.5f}, 0.f, 0.f, 700.f, 16.f),
                              Color{1.f, 0.69f, 0.18f, 1.f});
    fill->_type = int(ImageType::Filled);
    fill->_fillMethod = int(FillMethod::Horizontal);
    progress_ = Ref<Image>(fill);
    Button* skip = CreateButton(world_, *backdrop, "Skip", "Skip", Place(Vector2{1.f, 0.f}, -30.f, 24.f, 200.f, 64.f));
    skip->onClick.AddListener([this] { Skip(); });
    skip_ = Ref<Button>(skip);
    // Stays hidden until Show switches it on.
    canvasObj->SetActive(false);
}

// Works out every moving part from elapsed_ alone, so nothing drifts from frame to frame. Each
// reference is tested first, since any part of the panel may have been destroyed.
void HouseAdsService::UpdatePanel() {
    auto it = placements_.find(showing_);
    if (it == placements_.end()) return;
    const Placement& p = it->second;
    const float t = elapsed_;
    // The card breathes and shifts its hue; the crew hops one after the other.
    if (RectTransform* card = card_.Get()) {
        // Scales the fixed kCardSize by 0.97 to 1.03, rather than the current size, which would
        // compound.
        const float s = 1.f + 0.03f * std::sin(t * 3.f);
        card->SetSizeDelta(kCardSize * s);
    }
    if (Image* img = cardImage_.Get()) {
        // k swings between 0 and 1, taking red from 0.09 to 0.17 while blue falls from 0.25 to
        // 0.17.
        const float k = 0.5f + 0.5f * std::sin(t * 1.3f);
        img->_color = Color{0.09f + 0.08f * k, 0.11f, 0.25f - 0.08f * k, 0.96f};
    }
    if (GameObject* crew = crew_.Get()) {
        int i = 0;
        for (Transform* child : crew->GetTransform().Children()) {
            if (auto* rect = child->GetGameObject().GetComponent<RectTransform>()) {
                // The negative half of the sine is cut to 0, so each body rests between hops. A
                // lag of 0.9 at speed 6 starts each one 0.15 s after its neighbour.
                const float hop = std::max(0.f, std::sin(t * 6.f - float(i) * 0.9f));
                rect->SetAnchoredPosition(Vector2{-240.f + 120.f * float(i), -40.f * hop});
            }
            ++i;
        }
    }
    // Rounded up, so a 5 s advert opens on 5 and 0.3 s left still reads 1.
    const int left = static_cast<int>(std::ceil(SecondsLeft()));
    if (Text* c = countdown_.Get())
        c->SetText(p.skippable ? "Advert ends in " + std::to_string(left) : "Reward in " + std::to_string(left));
    // A length of 0 would divide by zero, so the bar is shown full instead.
    if (Image* fill = progress_.Get()) fill->SetFillAmount(p.length > 0.f ? elapsed_ / p.length : 1.f);
    if (Button* skip = skip_.Get()) {
        const bool can = CanSkip();
        skip->SetInteractable(can);
        // The button's text is found by its child's name; without a child called "Label" the
        // wording simply stays as it is.
        if (Transform* label = skip->GetTransform().Find("Label"))
            if (Text* text = label->GetGameObject().GetComponent<Text>()) {
                const int wait = static_cast<int>(std::ceil(options_.skipAfterSeconds - elapsed_));
                // At 0.5 s of a 2 s wait this reads "Skip in 2". The floor of 1 matters for the
                // rewarded advert, where can stays false after the wait has run out and the
                // difference turns negative.
                text->SetText(can ? "Skip" : "Skip in " + std::to_string(std::max(1, wait)));
            }
    }
}

}  // namespace engine
