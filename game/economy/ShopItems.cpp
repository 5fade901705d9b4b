/*
 * Connects the toggles of a shop panel to the shop that owns the choice. Setup gives an item its
 * id and runs OnSetup, which paints it; later a toggle turned on reaches Select, which calls
 * OnSelect, and that passes the id to the colour or hat shop found through the world. Hat ids are
 * one higher than catalogue indices, because id 0 stands for wearing no hat.
 */
#include "game/economy/ShopItems.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "game/economy/ShopSettings.h"
#include "game/economy/Shops.h"
#include "game/settings/MainSettings.h"

namespace game {

void ShopItem::Register(engine::World& world) {
    world.Types()
        .Register<ShopItem>("ShopItem")
        .Field("_icon", &ShopItem::_icon)
        .Method("Select", &ShopItem::Select);
}

void ColorShopItem::Register(engine::World& world) {
    world.Types().Register<ColorShopItem, ShopItem>("ColorShopItem");
}

void HatShopItem::Register(engine::World& world) {
    world.Types()
        .Register<HatShopItem, ShopItem>("HatShopItem")
        .Field("_lockedIndicator", &HatShopItem::_lockedIndicator)
        .Field("_priceText", &HatShopItem::_priceText)
        .Field("_nameText", &HatShopItem::_nameText)
        .Method("Purchase", &HatShopItem::Purchase);
}

void ShopItem::Setup(int id, bool selected) {
    // Stored before OnSetup runs, because the overrides read _id and not their argument.
    _id = id;
    _toggle = engine::Ref<engine::Toggle>(GetComponent<engine::Toggle>());
    // Restoring the saved choice at set-up is not the player choosing it again: no save, no
    // preview change.
    if (engine::Toggle* toggle = _toggle.Get()) toggle->SetIsOnWithoutNotify(selected);
    OnSetup(id);
}

void ShopItem::Select(bool selected) {
    // The id is -1 until Setup has run, so a toggle event before that selects nothing.
    if (selected && _id >= 0) OnSelect();
}

void ColorShopItem::OnSetup(int id) {
    const MainSettings* settings = MainSettings::Instance(GetWorld());
    engine::Image* icon = _icon.Get();
    if (!icon || !settings) return;
    const auto& colors = settings->PlayerColors();
    // An id outside the colour list leaves the icon's colour as it is.
    if (_id >= 0 && _id < static_cast<int>(colors.size())) icon->SetColor(colors[static_cast<std::size_t>(_id)]);
}

void ColorShopItem::OnSelect() {
    if (ColorsShop* shop = ColorsShop::Instance(GetWorld())) shop->SelectItem(_id);
}

void HatShopItem::OnSetup(int id) { Refresh(); }

// Also brings _unlocked up to date, which OnSelect passes to the shop, so it has to run again
// after ownership changes.
void HatShopItem::Refresh() {
    engine::World& world = GetWorld();
    ShopSettings* shop = ShopSettings::Instance(world);
    engine::Image* icon = _icon.Get();
    engine::GameObject* lock = _lockedIndicator.Get();
    engine::Text* name = _nameText.Get();
    if (_id <= 0) {
        // The no-hat item: nothing to show, always owned.
        if (icon) icon->GetGameObject().SetActive(false);
        if (lock) lock->SetActive(false);
        if (name) name->SetText("None");
        _unlocked = true;
        return;
    }
    // Item 3 shows the hat at index 2. An index past the end of the catalogue leaves the sprite
    // and the texts unchanged.
    const int index = _id - 1;
    const bool known = shop && index < static_cast<int>(shop->Hats().size());
    if (icon) {
        icon->GetGameObject().SetActive(true);
        if (known) icon->SetSprite(shop->Hats()[static_cast<std::size_t>(index)].Icon());
    }
    if (name && known) name->SetText(shop->Hats()[static_cast<std::size_t>(index)].Name());
    // IsHatUnlocked checks the range itself, so an unknown hat, like a missing shop asset, counts
    // as locked.
    _unlocked = shop && shop->IsHatUnlocked(index);
    if (lock) lock->SetActive(!_unlocked);
    if (!_unlocked && known)
        if (engine::Text* price = _priceText.Get())
            price->SetText(std::to_string(shop->Hats()[static_cast<std::size_t>(index)].Price()));
}

void HatShopItem::OnSelect() {
    if (HatsShop* shop = HatsShop::Instance(GetWorld())) shop->SelectItem(_id, _unlocked);
}

void HatShopItem::Purchase() {
    // The shop is given the catalogue index here, whereas SelectItem above gets the item id.
    if (HatsShop* shop = HatsShop::Instance(GetWorld())) shop->Purchase(_id - 1);
}

}  // namespace game
