// The store's two panels and the level label. A shop builds one item per colour or hat from its
// item template on its first frame and dresses the preview character with the choice: every
// colour is free and equipped when chosen; hats are bought with coins, equipped once owned, and a
// locked hat can be tried on the preview without being saved.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneEvent.h"

namespace engine {
class GameObject;
class Text;
class World;
}  // namespace engine

namespace game {

class PlayerSkinner;
class ShopItem;
class HatShopItem;
class ShopSettings;

class BaseShop : public engine::Component {
public:
    // Makes one new item under `parent` like the template (scenes built in code give it; the
    // item's toggle must already call ShopItem::Select).
    using ItemFactory = std::function<ShopItem*(engine::GameObject& parent)>;

    static void Register(engine::World& world);

    void Awake() override;
    void Start() override;
    virtual void Setup() {}
    // Re-dresses the preview from the saved colour and hat.
    virtual void SelectItem(int id);

    PlayerSkinner* Preview() const { return _preview.Get(); }

    engine::Ref<ShopItem> _itemTemplate;
    engine::Ref<PlayerSkinner> _preview;
    ItemFactory itemFactory;

protected:
    // Shows the template, or logs why no copy can be made.
    ShopItem* MakeItem();
    ShopSettings* Shop() const;
};

class ColorsShop : public BaseShop {
public:
    static void Register(engine::World& world);
    static ColorsShop* Instance(engine::World& world);

    void Awake() override;
    void OnDestroy() override;
    void Setup() override;
    void SelectItem(int id) override;

    const std::vector<engine::Ref<ShopItem>>& Items() const { return items_; }

private:
    std::vector<engine::Ref<ShopItem>> items_;
};

class HatsShop : public BaseShop {
public:
    static void Register(engine::World& world);
    static HatsShop* Instance(engine::World& world);

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Setup() override;
    void SelectItem(int id, bool unlocked);
    // The purchase button: buys the selected hat when it is one.
    void PurchaseSelected();
    // Buys hat `index` (0 … H-1) when the coins reach its price, then equips it.
    void Purchase(int index);

    const std::vector<engine::Ref<HatShopItem>>& Items() const { return _items; }
    int SelectedItem() const { return _selectedItem; }

    engine::Ref<engine::GameObject> _purchaseButton;
    engine::SceneEvent<> _onPurchase;
    engine::SceneEvent<> _onPurchaseFailed;
    std::vector<engine::Ref<HatShopItem>> _items;
    std::int32_t _selectedItem = 0;

private:
    void ShowPurchaseButton(bool show);
};

// Shows the campaign level in its text ("Level:{0}").
class ShowPlayerLevel : public engine::Component {
public:
    static void Register(engine::World& world);
    void Start() override;

    engine::Ref<engine::Text> LevelText;
    std::string _format = "Level:{0}";
};

}  // namespace game
