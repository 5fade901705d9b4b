// The ads manager over a scripted ads service (the test decides what the service reports) and
// over the house adverts: the free-coins reward, the finish results, repeated reports, the
// skippable reset, a show with nothing ready, reports from another thread, the double reward.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "EconomyTestWorld.h"
#include "engine/services/HouseAds.h"
#include "engine/ui/Controls.h"
#include "game/economy/AdsManager.h"
#include "game/ui/MultiplayerEndPanel.h"
#include "engine/ui/Graphics.h"

namespace {

using game::AdsManager;
using economytest::EconomyWorld;
using State = AdsManager::state;
using Reward = AdsManager::reward;

// An ads service that reports only what the test tells it to.
struct ScriptedAds final : engine::IAdsService {
    // The pointer stays null until the manager registers itself, and Show and MakeReady use it
    // without a check, so a test may call them only once the manager has gone active.
    void SetListener(engine::IAdsListener* l) override { listener = l; }
    void Initialize(const std::string& id, bool test) override {
        gameId = id;
        testMode = test;
    }
    // True when at least one placement is ready, whichever it is; the overload below asks about
    // one placement by name.
    bool IsReady() const override { return !ready.empty(); }
    bool IsReady(const std::string& placement) const override { return ready.count(placement) > 0; }
    void Show(const std::string& placement) override {
        shown.push_back(placement);
        // One MakeReady serves one show: the mark is gone before the start is reported, so a test
        // needs another MakeReady for each further advert.
        ready.erase(placement);
        listener->OnAdStarted(placement);
    }
    void MakeReady(const std::string& placement) {
        // The mark is set before the report, so a listener that asks IsReady from inside OnAdReady
        // already gets true.
        ready.insert(placement);
        listener->OnAdReady(placement);
    }
    engine::IAdsListener* listener = nullptr;
    std::string gameId;
    bool testMode = false;
    std::set<std::string> ready;
    std::vector<std::string> shown;
};

// A world with one ads manager and one free-coins button. With a provider other than "scripted"
// the pointer `scripted` stays null, so such tests must not call Finish.
struct Ads : EconomyWorld {
    explicit Ads(const char* provider = "scripted") : EconomyWorld("ads") {
        Start({0, 250});
        // Registered before the manager exists, so the name can be resolved when it goes active.
        // The factory keeps a plain pointer for the test and hands ownership of the service to its
        // caller.
        engine::AdsProviders::Of(world).Add("scripted", [this](engine::World&) {
            auto service = std::make_unique<ScriptedAds>();
            scripted = service.get();
            return service;
        });
        engine::GameObject* obj = world.CreateObject("AdsManager");
        // Kept inactive while the component is added, so that the provider name and the change
        // recorder are in place before the manager starts; otherwise it would start without them.
        obj->SetActive(false);
        ads = obj->AddComponent<AdsManager>();
        ads->_provider = provider;
        ads->OnStateChange.Add([this](State s, Reward r) { changes.emplace_back(s, r); });
        obj->SetActive(true);
        button = world.CreateObject("Free Coins")->AddComponent<engine::Button>();
        button->GetGameObject().AddComponent<game::FreeMoneyAdsButton>();
    }
    // Reports straight to the listener, on the calling thread and without checking that the
    // placement was shown. That lets tests send late, repeated or mismatched finishes.
    void Finish(const char* placement, engine::AdResult result) { scripted->listener->OnAdFinished(placement, result); }

    AdsManager* ads = nullptr;
    ScriptedAds* scripted = nullptr;
    engine::Button* button = nullptr;
    // Every state change in the order it was raised, with the reward passed along; comparing the
    // whole list also catches extra changes.
    std::vector<std::pair<State, Reward>> changes;
};

TEST(AdsManagerTest, TheFreeCoinsVideoPaysOnlyWhenWatchedToTheEnd) {
    struct Case {
        engine::AdResult result;
        int coins;
    };
    for (const Case c : {Case{engine::AdResult::Finished, 100}, Case{engine::AdResult::Skipped, 0},
                         Case{engine::AdResult::Failed, 0}}) {
        SCOPED_TRACE(engine::AdResultName(c.result));
        Ads a;
        ASSERT_NE(a.scripted, nullptr);
        EXPECT_EQ(a.scripted->gameId, "0000000");
        a.scripted->MakeReady("rewardedVideo");
        a.button->Click();
        // The single click led to exactly one show, of the rewarded placement.
        ASSERT_EQ(a.scripted->shown, std::vector<std::string>{"rewardedVideo"});
        a.Finish("rewardedVideo", c.result);
        EXPECT_EQ(a.money->Value(), c.coins);
        // Every finish ends in success, the pending reward handed along.
        EXPECT_EQ(a.changes, (std::vector<std::pair<State, Reward>>{{State::Watching, Reward::Money},
                                                                    {State::Success, Reward::Money}}));
        EXPECT_EQ(a.ads->Reward(), Reward::Money);  // kept until the next advert
    }
}

TEST(AdsManagerTest, RepeatedReportsRaiseOneChange) {
    Ads a;
    // Two placements become ready while the state is Ready already, so neither report counts as a
    // change.
    a.scripted->MakeReady("video");
    a.scripted->MakeReady("rewardedVideo");
    EXPECT_TRUE(a.changes.empty()) << "the manager starts Ready";
    a.scripted->listener->OnAdError("no fill");
    a.scripted->listener->OnAdError("no fill");
    a.scripted->MakeReady("video");
    a.scripted->MakeReady("rewardedVideo");
    // Four reports make two changes: the first error moves Ready to Failed, the second finds
    // Failed already set; the first ready report moves back to Ready, the second changes nothing.
    EXPECT_EQ(a.changes,
              (std::vector<std::pair<State, Reward>>{{State::Failed, Reward::None}, {State::Ready, Reward::None}}));
    // Setting the current state directly is ignored in the same way, so the count stays at 2.
    a.ads->ChangeState(State::Ready);
    EXPECT_EQ(a.changes.size(), 2u);
}

TEST(AdsManagerTest, TheSkippableVideoDropsThePendingReward) {
    Ads a;
    a.scripted->MakeReady("rewardedVideo");
    a.ads->ShowRewardAds(Reward::Money);
    a.Finish("rewardedVideo", engine::AdResult::Finished);
    EXPECT_EQ(a.money->Value(), 100);
    a.scripted->MakeReady("video");
    // The Money reward of the finished advert is still held at this point; starting the skippable
    // one clears it, so the finish below leaves the total at 100.
    a.ads->SkipableAd();
    EXPECT_EQ(a.ads->Reward(), Reward::None);
    a.Finish("video", engine::AdResult::Finished);
    EXPECT_EQ(a.money->Value(), 100);
    // A late finish of the skippable placement pays nothing even with a reward pending.
    a.scripted->MakeReady("rewardedVideo");
    a.ads->ShowRewardAds(Reward::Money);
    a.Finish("video", engine::AdResult::Finished);
    EXPECT_EQ(a.money->Value(), 100);
}

TEST(AdsManagerTest, WithNothingReadyTheButtonsDoNothing) {
    Ads a;
    a.button->Click();
    a.ads->SkipableAd();
    int done = 0;
    // With nothing ready the callback is dropped, not called with a failure, so an asker can't
    // count on hearing back.
    a.ads->RewardedVideo([&](game::IEndGameAds::VideoResult) { ++done; });
    EXPECT_TRUE(a.scripted->shown.empty());
    EXPECT_TRUE(a.changes.empty());
    EXPECT_EQ(a.ads->Reward(), Reward::None);
    EXPECT_EQ(done, 0);
}

TEST(AdsManagerTest, TheDoubleRewardIsHandedTheFinishResultOnce) {
    using V = game::IEndGameAds::VideoResult;
    Ads a;
    std::vector<V> results;
    game::IEndGameAds* ads = a.world.Provider<game::IEndGameAds>(game::kEndGameAdsName);
    ASSERT_EQ(ads, a.ads);
    for (engine::AdResult r : {engine::AdResult::Skipped, engine::AdResult::Finished}) {
        a.scripted->MakeReady("rewardedVideo");
        // The callback serves one finish only, so each round has to hand over a new one.
        ads->RewardedVideo([&](V v) { results.push_back(v); });
        a.Finish("rewardedVideo", r);
        a.Finish("rewardedVideo", r);  // a second report finds nobody waiting
    }
    // Four finishes were reported, two per round, yet only the first of each round reached the
    // callback.
    EXPECT_EQ(results, (std::vector<V>{V::Skipped, V::Finished}));
    EXPECT_EQ(a.money->Value(), 0) << "the double reward is the asker's to pay";
}

TEST(AdsManagerTest, ReportsFromAnotherThreadWaitForTheNextFrame) {
    Ads a;
    a.scripted->MakeReady("rewardedVideo");
    a.ads->ShowRewardAds(Reward::Money);
    // The thread is joined before the checks, so the unchanged money and state show that the
    // report is held for the frame, not that it is still on its way.
    std::thread([&] { a.Finish("rewardedVideo", engine::AdResult::Finished); }).join();
    EXPECT_EQ(a.money->Value(), 0);
    EXPECT_EQ(a.ads->State(), State::Watching);
    a.Frame();
    EXPECT_EQ(a.money->Value(), 100);
    EXPECT_EQ(a.ads->State(), State::Success);
}

TEST(AdsManagerTest, ALaterCopyLeavesTheFirstInCharge) {
    Ads a;
    auto* second = a.world.CreateObject("AdsManager again")->AddComponent<AdsManager>();
    // A Ref turns empty once its object is destroyed, so it can be tested after the frame; the raw
    // pointer could not.
    engine::Ref<AdsManager> copy(second);
    a.Frame();
    EXPECT_FALSE(copy);
    EXPECT_EQ(AdsManager::Instance(a.world), a.ads);
}

TEST(AdsManagerTest, HouseAdvertsPlayThroughTheManager) {
    Ads a("house");
    auto* house = dynamic_cast<engine::HouseAdsService*>(a.ads->Service());
    ASSERT_NE(house, nullptr);
    a.button->Click();
    EXPECT_FALSE(house->Showing()) << "not loaded yet";
    a.Run(0.6f);
    a.button->Click();
    EXPECT_TRUE(house->Showing());
    EXPECT_EQ(a.ads->State(), State::Watching);
    // Long enough for the video to play to its end and for the next one to load, which is why the
    // state below is Ready and no longer Success.
    a.Run(7.f);
    EXPECT_FALSE(house->Showing());
    EXPECT_EQ(a.money->Value(), 100);
    EXPECT_EQ(a.ads->State(), State::Ready) << "the next advert has loaded";
    // The skippable one after a match: skipped, it pays nothing.
    a.ads->SkipableAd();
    ASSERT_EQ(house->ShowingPlacement(), "video");
    a.Run(2.1f);
    EXPECT_TRUE(house->Skip());
    // A skipped advert ends in Success too; only the unchanged 100 coins tell it from a paid one.
    EXPECT_EQ(a.ads->State(), State::Success);
    EXPECT_EQ(a.money->Value(), 100);
}

TEST(AdsManagerTest, AnUnknownProviderShowsNothing) {
    Ads a("no-such-network");
    // A name nobody registered leaves the manager without a service, and both ways of asking for
    // an advert must cope with that null.
    EXPECT_EQ(a.ads->Service(), nullptr);
    a.button->Click();
    a.ads->SkipableAd();
    EXPECT_TRUE(a.changes.empty());
}

}  // namespace

namespace {

// The online end panel offers the double reward only on a reward: twice nothing is nothing.
TEST(AdsManagerTest, TheOnlineEndPanelOffersTheDoubleOnlyOnAReward) {
    for (int paid : {0, 300}) {
        SCOPED_TRACE(paid);
        Ads a;
        auto* panel = a.world.CreateObject("End")->AddComponent<game::ui::MultiplayerEndPanel>();
        a.Frame();
        panel->PayReward(paid);
        // Paid 0 the button is hidden, paid 300 it is shown.
        EXPECT_EQ(panel->_doubleRewardButton->GetGameObject().ActiveSelf(), paid > 0);
    }
}

// The online end panel's double reward: paid again only for a video watched to the end.
TEST(AdsManagerTest, TheOnlineEndPanelDoublesOnlyForAVideoWatchedToTheEnd) {
    struct Case {
        engine::AdResult result;
        // The total after both payments: 300 for the match, plus another 300 only when the video
        // finished, giving 600.
        int coins;
        int doubled;
    };
    for (const Case c : {Case{engine::AdResult::Finished, 600, 1}, Case{engine::AdResult::Skipped, 300, 0},
                         Case{engine::AdResult::Failed, 300, 0}}) {
        SCOPED_TRACE(engine::AdResultName(c.result));
        Ads a;
        auto* panel = a.world.CreateObject("End")->AddComponent<game::ui::MultiplayerEndPanel>();
        int doubled = 0;
        panel->_onDoubleReward.AddListener([&] { ++doubled; });
        a.Frame();
        panel->PayReward(300);
        // The match reward is paid at once, before any video is asked for, so a skipped or failed
        // video can't take it away.
        EXPECT_EQ(a.money->Value(), 300);
        a.scripted->MakeReady("rewardedVideo");
        panel->TriggerDoubleReward();
        a.Finish("rewardedVideo", c.result);
        EXPECT_EQ(a.ads->State(), State::Success);
        EXPECT_EQ(a.money->Value(), c.coins);
        // The panel's own total and its text follow the doubled sum, so 600 appears as one amount,
        // "+ 600", not as two payments.
        EXPECT_EQ(panel->RewardPaid(), c.coins);
        EXPECT_EQ(doubled, c.doubled);
        EXPECT_EQ(panel->_rewardText->GetText(), "+ " + std::to_string(c.coins));
    }
}

}  // namespace
