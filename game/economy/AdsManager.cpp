/*
 * Shows skippable and rewarded videos through an ad service picked by provider name, and turns the
 * service's reports into state changes and rewards. A request stores its reward and callback
 * before the show, and the finish report reads them back. Reports from other threads wait in a
 * locked queue until Update, so listeners and payments run on the main thread. The button at the
 * end requests a video that pays money.
 */
#include "game/economy/AdsManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "game/economy/ShopSettings.h"

namespace game {

namespace {

// Failed leaves the switch and shares the last return with any value outside the named cases.
IEndGameAds::VideoResult VideoResultOf(engine::AdResult result) {
    switch (result) {
        case engine::AdResult::Finished: return IEndGameAds::VideoResult::Finished;
        case engine::AdResult::Skipped: return IEndGameAds::VideoResult::Skipped;
        case engine::AdResult::Failed: break;
    }
    return IEndGameAds::VideoResult::Failed;
}

}  // namespace

void AdsManager::Register(engine::World& world) {
    world.Types()
        .Register<AdsManager>("AdsManager")
        .Field("_gameIdAndroid", &AdsManager::_gameIdAndroid)
        .Field("_gameIdIOS", &AdsManager::_gameIdIOS)
        .Field("_goldRewardAmount", &AdsManager::_goldRewardAmount)
        .Field("_debug", &AdsManager::_debug)
        .Field("_provider", &AdsManager::_provider)
        .Method("SkipableAd", &AdsManager::SkipableAd)
        .Method("ShowRewardAds", &AdsManager::ShowRewardAdsIndex);
}

AdsManager* AdsManager::Instance(engine::World& world) { return world.Registry().Get<AdsManager>(); }

void AdsManager::Awake() {
    engine::World& world = GetWorld();
    // Recorded before the service exists, because Report has to tell the threads apart from the
    // first callback on.
    mainThread_ = std::this_thread::get_id();
    if (AdsManager* other = Instance(world); other && other != this) {
        // Tells OnDestroy to leave the registry entries and the service to the first instance.
        duplicate_ = true;
        world.Destroy(&GetGameObject());
        return;
    }
    world.Registry().Set<AdsManager>(this);
    world.Registry().Set<IEndGameAds>(this);
    // Detached from its parent first, so that it does not go away with a parent belonging to the
    // scene.
    GetTransform().SetParent(nullptr);
    world.DontDestroyOnLoad(&GetGameObject());
    service_ = engine::AdsProviders::Of(world).Make(world, _provider);
    // Without a service the object stays registered, and requests for a video return without
    // effect.
    if (!service_) return;
    // Set before Initialize, so a ready or error report made during start-up has a receiver.
    service_->SetListener(this);
    service_->Initialize(_gameIdAndroid, _debug);
}

void AdsManager::OnDestroy() {
    if (duplicate_) return;
    engine::World& world = GetWorld();
    world.Registry().Clear<AdsManager>(this);
    world.Registry().Clear<IEndGameAds>(this);
    // The listener is taken away before the service is destroyed, so its shutdown cannot report
    // into an object that is going away.
    if (service_) service_->SetListener(nullptr);
    service_.reset();
}

void AdsManager::Update() {
    std::vector<std::function<void()>> reports;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        // The swap keeps the lock short and the reports run outside it. A report may therefore
        // queue another without blocking on the mutex; that one runs at the next Update.
        reports.swap(queued_);
    }
    for (auto& report : reports) report();
}

// On the main thread a report runs at once, even inside Show; from elsewhere it is copied into the
// queue. What it captures must therefore outlive the service's call.
void AdsManager::Report(std::function<void()> report) {
    if (OnMainThread()) {
        report();
        return;
    }
    std::lock_guard<std::mutex> lock(queueMutex_);
    queued_.push_back(std::move(report));
}

void AdsManager::SkipableAd() {
    if (!service_ || !service_->IsReady()) return;
    // Clears what an earlier rewarded request left behind, so this video carries neither a reward
    // nor a callback.
    _reward = reward::None;
    pendingDone_ = nullptr;
    service_->Show(_videoAd);
}

void AdsManager::ShowRewardAds(reward rewardType) { ShowRewarded(rewardType, nullptr); }

void AdsManager::RewardedVideo(std::function<void(VideoResult)> onDone) {
    ShowRewarded(reward::DoubleReward, std::move(onDone));
}

void AdsManager::ShowRewarded(reward rewardType, std::function<void(VideoResult)> onDone) {
    if (!service_ || !service_->IsReady(_videoAdReward)) return;
    _reward = rewardType;
    // In place before the show: a service may report the end while it is still in Show.
    pendingDone_ = std::move(onDone);
    service_->Show(_videoAdReward);
}

void AdsManager::ChangeState(state newState) { SetState(newState); }

void AdsManager::SetState(state newState) {
    // Repeated reports of the same state, such as two placements becoming ready, notify listeners
    // once.
    if (newState == _state) return;
    _state = newState;
    OnStateChange.Invoke(_state, _reward);
}

void AdsManager::OnAdReady(const std::string& placement) {
    Report([this] { SetState(state::Ready); });
}

void AdsManager::OnAdError(const std::string& message) {
    // The message is captured by value, since the reference may be gone when the queue is run.
    Report([this, message] {
        GetWorld().Logger().Warning("Ads: " + message);
        SetState(state::Failed);
    });
}

void AdsManager::OnAdStarted(const std::string& placement) {
    Report([this] { SetState(state::Watching); });
}

void AdsManager::OnAdFinished(const std::string& placement, engine::AdResult result) {
    Report([this, placement, result] {
        // Paid before the state changes, so listeners reading the balance on Success find the new
        // amount.
        Grant(placement, result);
        // Every finish ends in success, whatever the result: listeners that pay must look at
        // the result they were handed, not at the state.
        SetState(state::Success);
    });
}

void AdsManager::Grant(const std::string& placement, engine::AdResult result) {
    if (placement != _videoAdReward) return;
    // Whoever asked for the double reward pays it, and only for a video watched to the end.
    if (auto done = std::move(pendingDone_)) {
        // A moved-from function has no guaranteed state, so it is emptied explicitly. Doing this
        // before the call lets the callback request another video without its new callback being
        // wiped.
        pendingDone_ = nullptr;
        done(VideoResultOf(result));
    }
    if (result != engine::AdResult::Finished) return;
    // Only Money is paid here; the double reward is left to the callback above. With 100 saved and
    // a reward of 50, the new balance is 150.
    if (_reward == reward::Money) {
        if (ShopSettings* shop = ShopSettings::Instance(GetWorld()))
            shop->SavePlayerMoney(shop->LoadPlayerMoney() + _goldRewardAmount);
    }
}

// ---- FreeMoneyAdsButton ----

void FreeMoneyAdsButton::Register(engine::World& world) {
    world.Types().Register<FreeMoneyAdsButton>("FreeMoneyAdsButton").Method("WatchAds", &FreeMoneyAdsButton::WatchAds);
}

void FreeMoneyAdsButton::Awake() {
    _button = engine::Ref<engine::Button>(GetComponent<engine::Button>());
    if (engine::Button* button = _button.Get()) button->onClick.AddListener([this] { WatchAds(); });
}

void FreeMoneyAdsButton::WatchAds() {
    // This request has no callback, so the payment comes from Grant once the video has been
    // watched to the end.
    if (AdsManager* ads = AdsManager::Instance(GetWorld())) ads->ShowRewardAds(AdsManager::reward::Money);
}

}  // namespace game
