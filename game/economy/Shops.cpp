/*
 * Builds the colour and hat panels when they start, and turns a chosen item into a saved choice, a
 * redressed preview and, for hats, a purchase with coins. BaseShop makes the items and refreshes
 * the preview, while ColorsShop and HatsShop fill their lists in Setup and save a choice before
 * that refresh reads it. Both panels enter themselves in the per-world ShopPanels on Awake and
 * withdraw when destroyed. Hat item ids run one above the index into Hats(), since id 0 has no
 * entry there. ShowPlayerLevel stands apart and writes its label once.
 */
#include "game/economy/Shops.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "game/economy/AnalyticsReporter.h"
#include "game/economy/ShopItems.h"
#include "game/economy/ShopSettings.h"
#include "game/match/CampaignProviders.h"
#include "game/match/LevelManager.h"
#include "game/player/CharacterSkinner.h"
#include "game/settings/MainSettings.h"

namespace game {

namespace {

// The registry holds one panel of each kind per world (a shop's static instance).
struct ShopPanels {
    engine::Ref<ColorsShop> colors;
    engine::Ref<HatsShop> hats;
    // Creates the entry on first use, so Instance() returns null in a world where no panel has
    // woken.
    static ShopPanels& Of(engine::World& world) {
        if (auto* p = world.Registry().Get<ShopPanels>()) return *p;
        return world.Registry().Emplace<ShopPanels>();
    }
};

}  // namespace

// ---- BaseShop ----

void BaseShop::Register(engine::World& world) {
    world.Types()
        .Register<BaseShop>("BaseShop")
        .Field("_itemTemplate", &BaseShop::_itemTemplate)
        .Field("_preview", &BaseShop::_preview);
}

void BaseShop::Awake() {
    // A preview assigned beforehand is kept. The search may find nothing, so every use of _preview
    // tests it for null.
    if (!_preview) _preview = engine::Ref<PlayerSkinner>(GetWorld().FindObjectOfType<PlayerSkinner>(true));
}

void BaseShop::Start() { Setup(); }

// The id is not used here: Refresh() without an argument dresses the preview from the saved
// choice, so callers must save first.
void BaseShop::SelectItem(int id) {
    if (PlayerSkinner* preview = _preview.Get()) preview->Refresh();
}

ShopSettings* BaseShop::Shop() const { return ShopSettings::Instance(GetWorld()); }

// The template only supplies the parent; itemFactory makes the item. A null result means that the
// template, its parent or the factory is missing, or that the factory itself returned null, which
// is not logged here.
ShopItem* BaseShop::MakeItem() {
    ShopItem* tmpl = _itemTemplate.Get();
    if (!tmpl) {
        GetWorld().Logger().Error(GetGameObject().Name() + ": the shop has no item template");
        return nullptr;
    }
    engine::Transform* parent = tmpl->GetTransform().Parent();
    if (!itemFactory || !parent) {
        GetWorld().Logger().Error(GetGameObject().Name() + ": the shop cannot copy its item template");
        return nullptr;
    }
    return itemFactory(parent->GetGameObject());
}

// ---- ColorsShop ----

void ColorsShop::Register(engine::World& world) {
    world.Types().Register<ColorsShop, BaseShop>("ColorsShop").Method("SelectItem", &ColorsShop::SelectItem);
}

ColorsShop* ColorsShop::Instance(engine::World& world) { return ShopPanels::Of(world).colors.Get(); }

void ColorsShop::Awake() {
    BaseShop::Awake();
    ShopPanels::Of(GetWorld()).colors = engine::Ref<ColorsShop>(this);
}

void ColorsShop::OnDestroy() {
    auto& panels = ShopPanels::Of(GetWorld());
    // A panel that a newer one has replaced must leave the newer one's entry in place.
    if (panels.colors.Get() == this) panels.colors.Reset();
}

// Item ids are indexes into PlayerColors(): four colours give ids 0 to 3. Without settings no item
// is made. Items are appended, so Setup counts on running once.
void ColorsShop::Setup() {
    ShopSettings* shop = Shop();
    const MainSettings* settings = MainSettings::Instance(GetWorld());
    const int saved = shop ? shop->LoadPlayerColor() : 0;
    ShopItem* tmpl = _itemTemplate.Get();
    // Active only while the copies are made, so the template does not stand among the choices
    // afterwards.
    if (tmpl) tmpl->GetGameObject().SetActive(true);
    const int count = settings ? static_cast<int>(settings->PlayerColors().size()) : 0;
    for (int i = 0; i < count; ++i)
        if (ShopItem* item = MakeItem()) {
            item->Setup(i, i == saved);
            items_.emplace_back(item);
        }
    if (tmpl) tmpl->GetGameObject().SetActive(false);
}

void ColorsShop::SelectItem(int id) {
    // Saved first, because the refresh in the base call reads the saved colour.
    if (ShopSettings* shop = Shop()) shop->SavePlayerColor(id);
    BaseShop::SelectItem(id);
}

// ---- HatsShop ----

void HatsShop::Register(engine::World& world) {
    world.Types()
        .Register<HatsShop, BaseShop>("HatsShop")
        .Field("_purchaseButton", &HatsShop::_purchaseButton)
        .Field("_onPurchase", &HatsShop::_onPurchase)
        .Field("_onPurchaseFailed", &HatsShop::_onPurchaseFailed)
        .Method("PurchaseSelected", &HatsShop::PurchaseSelected)
        .Method("Purchase", &HatsShop::Purchase);
}

HatsShop* HatsShop::Instance(engine::World& world) { return ShopPanels::Of(world).hats.Get(); }

void HatsShop::Awake() {
    BaseShop::Awake();
    ShopPanels::Of(GetWorld()).hats = engine::Ref<HatsShop>(this);
    ShowPurchaseButton(false);
}

// A reopened panel offers no purchase until a locked hat is selected again.
void HatsShop::OnDisable() { ShowPurchaseButton(false); }

void HatsShop::OnDestroy() {
    auto& panels = ShopPanels::Of(GetWorld());
    if (panels.hats.Get() == this) panels.hats.Reset();
}

void HatsShop::ShowPurchaseButton(bool show) {
    if (engine::GameObject* button = _purchaseButton.Get()) button->SetActive(show);
}

void HatsShop::Setup() {
    ShopSettings* shop = Shop();
    const int saved = shop ? shop->LoadPlayerHat() : 0;
    ShopItem* tmpl = _itemTemplate.Get();
    if (tmpl) tmpl->GetGameObject().SetActive(true);
    const int hats = shop ? static_cast<int>(shop->Hats().size()) : 0;
    // With 3 hats the ids run from 0 to 3, and id n above 0 stands for Hats()[n - 1]. The loop
    // stops at the first failure instead of skipping it, so an item's position in _items equals
    // its id, which Purchase relies on.
    for (int id = 0; id <= hats; ++id) {
        // The cast of a null item is null too, so a failed copy and an item of the wrong kind both
        // end the loop.
        auto* item = dynamic_cast<HatShopItem*>(MakeItem());
        if (!item) {
            GetWorld().Logger().Error(GetGameObject().Name() + ": the hat shop's items must be hat items");
            break;
        }
        item->Setup(id, id == saved);
        _items.emplace_back(item);
    }
    if (tmpl) tmpl->GetGameObject().SetActive(false);
    ShowPurchaseButton(false);
}

void HatsShop::SelectItem(int id, bool unlocked) {
    // Recorded for locked hats as well, since PurchaseSelected buys whatever was selected last.
    _selectedItem = id;
    ShowPurchaseButton(!unlocked);
    if (unlocked) {
        if (ShopSettings* shop = Shop()) shop->SavePlayerHat(id);
        BaseShop::SelectItem(id);
    } else if (PlayerSkinner* preview = _preview.Get()) {
        // Tried on, not bought: the saved hat stays as it is.
        preview->Refresh(id);
    }
}

void HatsShop::PurchaseSelected() {
    // Turns an item id into a hat index: id 3 buys hat 2, and id 0 buys nothing.
    if (_selectedItem > 0) Purchase(_selectedItem - 1);
}

void HatsShop::Purchase(int index) {
    engine::World& world = GetWorld();
    ShopSettings* shop = Shop();
    if (!shop || index < 0 || index >= static_cast<int>(shop->Hats().size())) {
        world.Logger().Error("There is no hat " + std::to_string(index) + " to buy");
        return;
    }
    const int money = shop->LoadPlayerMoney();
    const auto& hat = shop->Hats()[static_cast<std::size_t>(index)];
    // Coins equal to the price are enough: 300 coins buy a hat for 300 and leave 0.
    if (money < hat.Price()) {
        _onPurchaseFailed.Invoke();
        return;
    }
    {
        // Coins, ownership and the equipped hat reach the disk in one write, at once: a quit or a
        // crash in between would otherwise keep the payment without the hat.
        ShopSettings::SaveBatch batch(*shop);
        shop->SavePlayerMoney(money - hat.Price());
        shop->UnlockHat(index);
        for (auto& item : _items)
            if (HatShopItem* i = item.Get()) i->Refresh();
        // Listeners run with the coins taken and the hat unlocked, but before it is equipped.
        _onPurchase.Invoke();
        // Passing true takes the owned branch, which saves the hat, redresses the preview and
        // hides the button.
        SelectItem(index + 1, true);
        // The item's toggle follows the equipped hat.
        if (index + 1 < static_cast<int>(_items.size()))
            if (HatShopItem* bought = _items[static_cast<std::size_t>(index + 1)].Get())
                if (engine::Toggle* toggle = bought->GetToggle()) toggle->SetIsOnWithoutNotify(true);
    }
    // Reached only by a completed purchase, after the batch's scope has ended.
    if (AnalyticsReporter* analytics = AnalyticsReporter::Instance(world)) analytics->PurchaseHat(hat.Name());
}

// ---- ShowPlayerLevel ----

void ShowPlayerLevel::Register(engine::World& world) {
    world.Types()
        .Register<ShowPlayerLevel>("ShowPlayerLevel")
        .Field("LevelText", &ShowPlayerLevel::LevelText)
        .Field("_format", &ShowPlayerLevel::_format);
}

// A running match decides the level. Without one the saved progress does, raised to at least 1,
// and with neither the label shows 1.
void ShowPlayerLevel::Start() {
    engine::World& world = GetWorld();
    int level = 1;
    if (LevelManager* match = LevelManager::Instance(world))
        level = match->CurrentLevel();
    else if (auto* progress = world.Provider<ICampaignProgress>(kCampaignProgressName))
        level = std::max(1, progress->SavedPlayerLevel());
    // The format is a field, not a compile-time constant, hence fmt::runtime. Level 7 turns
    // "Level:{0}" into "Level:7".
    if (engine::Text* text = LevelText.Get()) text->SetText(fmt::format(fmt::runtime(_format), level));
}

}  // namespace game
