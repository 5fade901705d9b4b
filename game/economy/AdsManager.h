// The one scene object that talks to the ads service: it shows the skippable video after a match
// and the rewarded video of the reward buttons, follows the advert's state, pays the free-coins
// reward when a rewarded video was watched to the end, hands the finish result to whoever asked
// for a double reward, and tells listeners of every state change. It survives scene loads; a
// later copy destroys itself. The provider and the game ids are scene settings.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/services/AdsService.h"
#include "game/match/CampaignProviders.h"

namespace engine {
class Button;
class World;
}  // namespace engine

namespace game {

class AdsManager : public engine::Component, public IEndGameAds, public engine::IAdsListener {
public:
    enum class state { Ready = 0, NotReady = 1, Watching = 2, Success = 3, Failed = 4 };
    enum class reward { DoubleReward = 0, Money = 1, None = 2 };

    static void Register(engine::World& world);
    static AdsManager* Instance(engine::World& world);

    const std::string& CurrentGameId() const { return _gameIdAndroid; }
    state State() const { return _state; }
    reward Reward() const { return _reward; }
    engine::IAdsService* Service() const { return service_.get(); }

    // The skippable video, with no reward, when the service has any advert ready.
    void SkipableAd() override;
    // The rewarded video for `rewardType`, when that placement is ready; otherwise nothing.
    void ShowRewardAds(reward rewardType);
    void ShowRewardAdsIndex(std::int32_t rewardType) { ShowRewardAds(static_cast<reward>(rewardType)); }
    // The double reward: the rewarded video, and `onDone` with how it ended once it has.
    void RewardedVideo(std::function<void(VideoResult)> onDone) override;
    void ChangeState(state newState);

    // Raised on every change of state, with the reward of the advert last shown.
    engine::Callback<state, reward> OnStateChange;

    // The service's reports; from another thread they wait for this object's next frame.
    void OnAdReady(const std::string& placement) override;
    void OnAdError(const std::string& message) override;
    void OnAdStarted(const std::string& placement) override;
    void OnAdFinished(const std::string& placement, engine::AdResult result) override;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    std::string _gameIdAndroid = "0000000";
    std::string _gameIdIOS = "0000000";
    std::int32_t _goldRewardAmount = 100;
    bool _debug = false;
    std::string _provider = "house";  // the ads provider, by name (engine::AdsProviders)

private:
    bool OnMainThread() const { return std::this_thread::get_id() == mainThread_; }
    // Runs the report now on the main thread, or queues it for the next frame.
    void Report(std::function<void()> report);
    void SetState(state newState);
    void ShowRewarded(reward rewardType, std::function<void(VideoResult)> onDone);
    void Grant(const std::string& placement, engine::AdResult result);

    state _state = state::Ready;
    reward _reward = reward::None;
    std::string _videoAd = "video";
    std::string _videoAdReward = "rewardedVideo";

    std::unique_ptr<engine::IAdsService> service_;
    std::function<void(VideoResult)> pendingDone_;
    bool duplicate_ = false;
    std::thread::id mainThread_;
    std::mutex queueMutex_;
    std::vector<std::function<void()>> queued_;
};

// The free-coins button: a click asks for the rewarded video with the money reward.
class FreeMoneyAdsButton : public engine::Component {
public:
    static void Register(engine::World& world);
    void Awake() override;
    void WatchAds();

    engine::Ref<engine::Button> _button;
};

}  // namespace game
