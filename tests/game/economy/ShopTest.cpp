// The store's rules on a real menu machine: first-run ownership, buying at and below the price,
// trying a locked hat on, what a purchase leaves on the disk, catalogue growth, the colours.
#include <gtest/gtest.h>

#include "EconomyTestWorld.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "game/economy/AnalyticsReporter.h"
#include "game/economy/ShopItems.h"
#include "game/economy/Shops.h"
#include "game/saving/SavingInternal.h"
#include "game/settings/MainSettings.h"

namespace {

using economytest::EconomyWorld;
using game::ColorsShop;
using game::HatShopItem;
using game::HatsShop;

// The analytics a test reads back.
struct RecordedEvents final : engine::IAnalyticsService {
    bool CustomEvent(const std::string& name, const engine::AnalyticsParameters& parameters) override {
        events.push_back({name, parameters});
        return true;
    }
    std::vector<std::pair<std::string, engine::AnalyticsParameters>> events;
};

// A shop panel as the store screen builds one: a hidden template item under a list, items with
// a toggle that selects them and, for hats, a lock with the price.
template <class Shop, class Item>
Shop* MakePanel(engine::World& world, const char* name) {
    engine::GameObject* panel = world.CreateObject(name);
    panel->SetActive(false);
    engine::GameObject* list = world.CreateObject("List", &panel->GetTransform());
    auto make = [&world](engine::GameObject& parent) -> game::ShopItem* {
        engine::GameObject* obj = world.CreateObject("Item", &parent.GetTransform());
        auto* toggle = obj->AddComponent<engine::Toggle>();
        auto* item = obj->AddComponent<Item>();
        item->_icon = engine::Ref<engine::Image>(world.CreateObject("Icon", &obj->GetTransform())->AddComponent<engine::Image>());
        if constexpr (std::is_same_v<Item, HatShopItem>) {
            engine::GameObject* lock = world.CreateObject("Lock", &obj->GetTransform());
            item->_lockedIndicator = engine::Ref<engine::GameObject>(lock);
            item->_priceText = engine::Ref<engine::Text>(lock->AddComponent<engine::Text>());
        }
        toggle->onValueChanged.AddListener([item](bool on) { item->Select(on); });
        return item;
    };
    auto* shop = panel->AddComponent<Shop>();
    shop->_itemTemplate = engine::Ref<game::ShopItem>(make(*list));
    shop->itemFactory = make;
    if constexpr (std::is_same_v<Shop, HatsShop>)
        shop->_purchaseButton = engine::Ref<engine::GameObject>(world.CreateObject("Purchase", &panel->GetTransform()));
    return shop;
}

struct Store : EconomyWorld {
    explicit Store(const std::vector<int>& prices, int coins = 0) : EconomyWorld("store") {
        Start(prices);
        money->Saveable().Value = coins;
        Preview();
        hats = MakePanel<HatsShop, HatShopItem>(world, "Hats");
        colors = MakePanel<ColorsShop, game::ColorShopItem>(world, "Colors");
        auto* reporter = world.CreateObject("Analytics")->AddComponent<game::AnalyticsReporter>();
        auto recorded = std::make_unique<RecordedEvents>();
        events = recorded.get();
        reporter->SetService(std::move(recorded));
        hats->_onPurchase.AddListener([this] { ++bought; });
        hats->_onPurchaseFailed.AddListener([this] { ++failed; });
        hats->GetGameObject().SetActive(true);
        colors->GetGameObject().SetActive(true);
        Frame();  // the panels build their items on their first frame
    }
    HatShopItem& Item(int id) { return *hats->Items().at(static_cast<std::size_t>(id)).Get(); }
    bool ButtonShown() { return hats->_purchaseButton->ActiveSelf(); }
    bool Locked(int id) { return Item(id)._lockedIndicator->ActiveSelf(); }

    HatsShop* hats = nullptr;
    ColorsShop* colors = nullptr;
    RecordedEvents* events = nullptr;
    int bought = 0, failed = 0;
};

TEST(ShopTest, AFirstRunOwnsTheFreeHatsAndSelectsNoHat) {
    Store s({0, 250, 400});
    ASSERT_EQ(s.hats->Items().size(), 4u);  // no hat, then one item per hat
    EXPECT_TRUE(s.Item(0).GetToggle()->IsOn());
    EXPECT_FALSE(s.Item(1).GetToggle()->IsOn());
    EXPECT_TRUE(s.Item(1).Unlocked());
    EXPECT_FALSE(s.Locked(1));
    EXPECT_FALSE(s.Item(2).Unlocked());
    EXPECT_TRUE(s.Locked(2));
    EXPECT_EQ(s.Item(2)._priceText->GetText(), "250");
    // The asset's own default array (ten false flags) is not what a first run gets.
    EXPECT_EQ(s.unlocked->Value(), (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(s.ButtonShown());
}

TEST(ShopTest, BuyingNeedsTheWholePrice) {
    struct Case {
        int coins;
        bool buys;
        int coinsAfter;
    };
    for (const Case c : {Case{250, true, 0}, Case{249, false, 249}, Case{1000, true, 750}}) {
        SCOPED_TRACE(c.coins);
        Store s({0, 250}, c.coins);
        s.Item(2).GetToggle()->SetIsOn(true);  // the locked hat
        EXPECT_TRUE(s.ButtonShown());
        s.hats->PurchaseSelected();
        EXPECT_EQ(s.money->Value(), c.coinsAfter);
        EXPECT_EQ(s.bought, c.buys ? 1 : 0);
        EXPECT_EQ(s.failed, c.buys ? 0 : 1);
        EXPECT_EQ(s.shop->IsHatUnlocked(1), c.buys);
        // Bought: equipped at once, lock and button gone, reported by name.
        EXPECT_EQ(s.hat->Value(), c.buys ? 2 : 0);
        EXPECT_EQ(s.Locked(2), !c.buys);
        EXPECT_EQ(s.ButtonShown(), !c.buys);
        EXPECT_EQ(s.preview->Hat(), 2);  // tried on, or worn
        ASSERT_EQ(s.events->events.size(), c.buys ? 1u : 0u);
        if (c.buys) {
            EXPECT_EQ(s.events->events[0].first, "Purchase Hat");
            EXPECT_EQ(s.events->events[0].second,
                      (engine::AnalyticsParameters{{"Purchased Hat", std::string("Hat 1")}}));
        }
    }
}

TEST(ShopTest, APurchaseIsOnTheDiskWholeTheMomentItIsMade) {
    Store s({0, 250}, 300);
    s.Run(0.2f);  // inside the save cooldown of the set-up writes
    s.hats->Purchase(1);
    Kelvane::Saving::SaveTable onDisk;
    ASSERT_TRUE(Kelvane::Saving::SavingInternal::DeserializeSaveFile(s.manager->AbsoluteSavePath(), onDisk));
    std::int32_t coins = -1, hat = -1;
    std::vector<bool> owned;
    ASSERT_TRUE(Kelvane::Saving::SaveableInt("PlayerMoney", 0).Deserialize(*onDisk.Find("PlayerMoney"), coins));
    ASSERT_TRUE(Kelvane::Saving::SaveableInt("PlayerHat", 0).Deserialize(*onDisk.Find("PlayerHat"), hat));
    ASSERT_TRUE(Kelvane::Saving::SaveableBoolArray("UnlockedHats", {}).Deserialize(*onDisk.Find("UnlockedHats"), owned));
    EXPECT_EQ(coins, 50);
    EXPECT_EQ(hat, 2);
    EXPECT_EQ(owned, (std::vector<bool>{true, true}));
}

TEST(ShopTest, ALockedHatIsTriedOnButNotSaved) {
    Store s({0, 250});
    s.colors->SelectItem(5);
    s.Item(2).GetToggle()->SetIsOn(true);
    EXPECT_EQ(s.preview->Hat(), 2);
    EXPECT_EQ(s.preview->Color(), 5);
    EXPECT_EQ(s.hat->Value(), 0);
    EXPECT_TRUE(s.ButtonShown());
    EXPECT_EQ(s.hats->SelectedItem(), 2);

    s.Item(1).GetToggle()->SetIsOn(true);  // the free hat
    EXPECT_FALSE(s.ButtonShown());
    EXPECT_EQ(s.hat->Value(), 1);
    EXPECT_EQ(s.preview->Hat(), 1);
    // The purchase button does nothing for an owned selection or no hat.
    s.money->Saveable().Value = 999;
    s.Item(0).GetToggle()->SetIsOn(true);
    s.hats->PurchaseSelected();
    EXPECT_EQ(s.money->Value(), 999);
}

TEST(ShopTest, TheColourShopHasAButtonPerColourAndEquipsTheChoiceAtOnce) {
    Store s({0, 250});
    s.Item(1).GetToggle()->SetIsOn(true);
    ASSERT_EQ(s.colors->Items().size(), game::MainSettings::Instance(s.world)->PlayerColors().size());
    EXPECT_TRUE(s.colors->Items()[0]->GetToggle()->IsOn());
    EXPECT_EQ(s.colors->Items()[3]->_icon->GetColor(), game::MainSettings::Instance(s.world)->PlayerColors()[3]);
    s.colors->Items()[3]->GetToggle()->SetIsOn(true);
    EXPECT_EQ(s.color->Value(), 3);
    EXPECT_EQ(s.preview->Color(), 3);
    EXPECT_EQ(s.preview->Hat(), 1);
}

// The owned-hat flags of an older save against the catalogue of a newer game.
TEST(ShopTest, ANewCatalogueKeepsOwnedHatsAndPricesTheNewOnes) {
    struct Case {
        const char* name;
        std::vector<bool> stored;  // empty: the save has no entry
        std::vector<bool> expected;
    };
    const std::vector<int> prices{0, 250, 300, 0, 500};
    const Case cases[] = {
        {"no entry", {}, {true, false, false, true, false}},
        {"same length, kept as stored", {false, true, false, false, true}, {false, true, false, false, true}},
        {"three hats before", {true, false, true}, {true, false, true, true, false}},
        {"more hats before", {true, true, true, true, true, true, true}, {true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // An older game's save: with or without the flags.
            EconomyWorld old("growth");
            std::vector<std::shared_ptr<Kelvane::Saving::SaveableAsset>> values{old.money, old.hat, old.color};
            if (!c.stored.empty()) values.push_back(old.unlocked);
            engine::GameObject* obj = old.world.CreateObject("SaveManager");
            obj->SetActive(false);
            auto* manager = obj->AddComponent<Kelvane::Saving::SaveManager>();
            manager->SetCustomSaveables(values);
            obj->SetActive(true);
            old.unlocked->Saveable().Value = c.stored;
            ASSERT_TRUE(manager->Save(true));
        }
        EconomyWorld next("growth", false);
        next.Start(prices);
        EXPECT_EQ(next.shop->LoadUnlockedHats(), c.expected);
    }
}

}  // namespace
