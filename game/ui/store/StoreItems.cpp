/*
 * Builds the store's two kinds of item, hat cards and colour swatches, as objects under a given
 * parent. Both start from MakeCard, which makes a toggle in the caller's group with a frame and a
 * body. Each maker then adds its shop item component, points the item at its widgets and passes
 * the toggle's changes on to the item's Select. Name and price texts start empty.
 */
#include "game/ui/store/StoreItems.h"

#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "game/economy/ShopItems.h"
#include "game/ui/ScreenKit.h"

namespace game::ui {

using namespace engine;

namespace {

constexpr Color kCard{0.12f, 0.14f, 0.24f, 1.f};
constexpr Color kSelected{1.f, 0.69f, 0.18f, 1.f};

// The card's body: a rounded toggle whose on-graphic is an orange frame behind the content.
Toggle* MakeCard(GameObject& parent, ToggleGroup& group, const char* name, const Vector2& size, float corner) {
    World& world = parent.GetWorld();
    GameObject* obj = world.CreateObject(name, &parent.GetTransform());
    obj->SetLayer(parent.Layer());
    obj->AddComponent<RectTransform>()->Place(Vector2{0.f}, Vector2{0.f}, size);
    // The frame is 10 units larger than the body both ways and sits behind it, so a 5-unit rim
    // shows: a 220 x 120 card gets a 230 x 130 frame.
    Image* frame = CreatePanel(world, *obj, "Selected", UiPlace{Vector2{0.5f}, Vector2{0.f}, size + Vector2{10.f}}, kSelected);
    frame->_cornerRadius = corner + 4.f;
    Image* body = CreatePanel(world, *obj, "Body", UiPlace{Vector2{0.5f}, Vector2{0.f}, size}, kCard);
    body->_cornerRadius = corner;
    auto* toggle = obj->AddComponent<Toggle>();
    toggle->_graphic = Ref<Graphic>(frame);
    toggle->SetGroup(&group);
    return toggle;
}

}  // namespace

ShopItem* MakeHatCard(GameObject& parent, ToggleGroup& group) {
    World& world = parent.GetWorld();
    const Vector2 size{220.f, 120.f};
    Toggle* toggle = MakeCard(parent, group, "Hat Item", size, 16.f);
    GameObject& card = toggle->GetGameObject();
    auto* item = card.AddComponent<HatShopItem>();
    Image* icon = CreatePanel(world, card, "Icon", At(Vector2{0.5f, 0.f}, 0.f, 8.f, 72.f, 72.f), Color{1.f, 0.82f, 0.45f, 1.f});
    item->_icon = Ref<Image>(icon);
    item->_nameText = Ref<Text>(MakeText(card, "Name", "", At(Vector2{0.5f, 1.f}, 0.f, -6.f, 210.f, 36.f), 24.f, true));
    // The lock covers the card: dimmed, with the price in coins.
    GameObject* lock = MakeLayer(card, "Locked", Color{0.f, 0.f, 0.f, 0.55f});
    // The lock layer lies over the whole card. Without this it would take the clicks meant for the
    // toggle, and a locked hat could not be picked to try on.
    lock->GetComponent<Image>()->_raycastTarget = false;
    MakeText(*lock, "Lock", "<color=#ffb02eff>LOCKED</color>", At(Vector2{0.f, 0.f}, 10.f, 6.f, 120.f, 28.f), 18.f, true)
        ->_alignment = int(TextAnchor::MiddleLeft);
    item->_lockedIndicator = Ref<GameObject>(lock);
    Text* price = MakeText(*lock, "Price", "", At(Vector2{1.f, 0.f}, -10.f, 6.f, 100.f, 28.f), 22.f, true);
    price->_alignment = int(TextAnchor::MiddleRight);
    item->_priceText = Ref<Text>(price);
    // The raw pointer relies on the item and the toggle sitting on the same object.
    toggle->onValueChanged.AddListener([item](bool on) { item->Select(on); });
    return item;
}

ShopItem* MakeColorSwatch(GameObject& parent, ToggleGroup& group) {
    World& world = parent.GetWorld();
    const Vector2 size{96.f, 96.f};
    // A corner radius of 48 is half of the 96-unit side, which turns the square body into a disc.
    Toggle* toggle = MakeCard(parent, group, "Colour Item", size, 48.f);
    GameObject& card = toggle->GetGameObject();
    auto* item = card.AddComponent<ColorShopItem>();
    Image* swatch = CreatePanel(world, card, "Icon", UiPlace{Vector2{0.5f}, Vector2{0.f}, size - Vector2{16.f}});
    swatch->_sprite = "Circle";
    item->_icon = Ref<Image>(swatch);
    toggle->onValueChanged.AddListener([item](bool on) { item->Select(on); });
    return item;
}

}  // namespace game::ui
