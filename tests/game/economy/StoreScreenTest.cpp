// The store screen as the main menu builds it: opened over an existing save it shows the saved
// look on the preview and the saved choices, and a buy without the coins says so, until the
// store is left.
#include <gtest/gtest.h>

#include "EconomyTestWorld.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "game/economy/ShopItems.h"
#include "game/economy/Shops.h"
#include "game/ui/store/StoreScreen.h"

namespace {

TEST(StoreScreenTest, OpeningTheStoreShowsTheSavedLookAndTheChoices) {
    economytest::EconomyWorld w("store-screen");
    w.Start({0, 250, 0});
    w.color->Saveable().Value = 3;
    w.hat->Saveable().Value = 3;
    w.money->Saveable().Value = 100;
    engine::GameObject* layer = w.world.CreateObject("Store");
    layer->AddComponent<engine::RectTransform>()->Stretch();
    auto* screen = game::ui::StoreScreen::Build(*layer, [] {});
    layer->SetActive(false);  // the menu opens on its title
    w.Run(0.1f);
    layer->SetActive(true);
    w.Frame();

    game::PlayerSkinner* preview = screen->Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->Color(), 3);
    EXPECT_EQ(preview->Hat(), 3);
    ASSERT_EQ(screen->Hats()->Items().size(), 4u);
    EXPECT_TRUE(screen->Hats()->Items()[3]->GetToggle()->IsOn());
    screen->ShowTab(game::ui::StoreScreen::Tab::Colors);
    w.Frame();
    ASSERT_EQ(screen->Colors()->Items().size(), 12u);
    EXPECT_TRUE(screen->Colors()->Items()[3]->GetToggle()->IsOn());

    screen->ShowTab(game::ui::StoreScreen::Tab::Hats);
    w.Frame();
    EXPECT_TRUE(screen->Hats()->Items()[2]->GetToggle()->Click());  // the locked one: tried on
    EXPECT_EQ(preview->Hat(), 2);
    ASSERT_TRUE(screen->Hats()->_purchaseButton->ActiveSelf());
    EXPECT_TRUE(screen->Hats()->_purchaseButton->GetComponent<engine::Button>()->Click());
    EXPECT_EQ(screen->Message()->PlainText(), "Not enough coins");
    EXPECT_EQ(w.money->Value(), 100);
    EXPECT_EQ(w.hat->Value(), 3);

    // Left at once and opened again: the notice went with the visit it answered.
    layer->SetActive(false);
    w.Frame();
    layer->SetActive(true);
    w.Frame();
    EXPECT_EQ(screen->Message()->PlainText(), "");
}

}  // namespace
