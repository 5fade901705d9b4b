/*
 * Builds the store layer in code and keeps it current while it shows. Build makes the widgets, the
 * preview and the two shops, and stores them in Ref fields that later calls look up and check for
 * null. Its order matters: the preview comes before the shops that borrow it, and both shop panels
 * stay inactive until they are filled. From then on Update handles the coins, the notice timer and
 * the turning body, while LateUpdate lays out the item grids and hands the preview camera's image
 * to the picture.
 */
#include "game/ui/store/StoreScreen.h"

#include <cmath>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "game/economy/AdsManager.h"
#include "game/economy/ShopItems.h"
#include "game/economy/ShopSettings.h"
#include "game/economy/Shops.h"
#include "game/player/CharacterAvatar.h"
#include "game/player/CharacterSkinner.h"
#include "game/ui/ScreenKit.h"
#include "game/ui/store/StoreItems.h"

namespace game::ui {

using namespace engine;

namespace {

constexpr Color kBackdrop{0.03f, 0.04f, 0.09f, 1.f};
constexpr Vector3 kPreviewSpot{0.f, -400.f, 0.f};  // far below the station, out of every other view
// Seconds a notice stays up, counted down by Update in unscaled time.
constexpr float kMessageSeconds = 2.5f;

// Lays the active children of `list` out in rows of `columns` cells (the hidden template is
// skipped), left to right, top to bottom.
void ArrangeGrid(GameObject& list, Vector2 cell, int columns) {
    // Counts active children only, so hidden ones leave no gap. With 3 columns of 240 by 132
    // cells, the fifth visible item has i = 4 and lands in column 1, row 1, at (240, 132).
    // `columns` must be above zero, since it divides.
    int i = 0;
    for (Transform* child : list.GetTransform().Children()) {
        GameObject& item = child->GetGameObject();
        if (!item.ActiveSelf()) continue;
        // An item without a RectTransform is not moved but still uses up a cell, because the count
        // advances for it too.
        if (auto* rect = item.GetComponent<RectTransform>())
            rect->Place(Vector2{0.f}, Vector2{float(i % columns) * cell.x, float(i / columns) * cell.y},
                        rect->SizeDelta());
        ++i;
    }
}

// The list must carry the ToggleGroup: Build fetches it back from the list and the item factories
// dereference it unchecked.
GameObject* MakeList(GameObject& panel, const char* name, const UiPlace& place) {
    GameObject* list = panel.GetWorld().CreateObject(name, &panel.GetTransform());
    list->SetLayer(panel.Layer());
    list->AddComponent<RectTransform>()->Place(place.anchor, place.position, place.size);
    list->AddComponent<ToggleGroup>();
    return list;
}

}  // namespace

// The tab buttons, the factories and the purchase listeners capture raw pointers to the screen,
// the shops and the groups, so these callbacks must not be run after those components are gone.
StoreScreen* StoreScreen::Build(GameObject& layer, std::function<void()> back) {
    World& world = layer.GetWorld();
    auto* screen = layer.AddComponent<StoreScreen>();
    MakeText(layer, "Caption", "<b>Store</b>", At(Vector2{0.5f, 0.f}, 0.f, 16.f, 600.f, 70.f), 56.f, true);
    Text* coins = MakeText(layer, "Coins", "", At(Vector2{1.f, 0.f}, -40.f, 26.f, 320.f, 50.f), 32.f, true);
    coins->_alignment = int(TextAnchor::MiddleRight);
    screen->coins_ = Ref<Text>(coins);
    Text* level = MakeText(layer, "Level", "", At(Vector2{0.f, 0.f}, 40.f, 26.f, 300.f, 50.f), 28.f);
    level->_alignment = int(TextAnchor::MiddleLeft);
    // The level label gets no field on the screen: ShowPlayerLevel holds it, and nothing here
    // writes it again.
    layer.AddComponent<ShowPlayerLevel>()->LevelText = Ref<Text>(level);

    // The preview on the left, with the free-coins video under it.
    GameObject& previewPanel =
        CreatePanel(world, layer, "Preview Panel", At(Vector2{0.f, 0.f}, 40.f, 100.f, 400.f, 520.f))->GetGameObject();
    // Sets preview_, which both shops copy further down. Run after them, it would leave their
    // copies empty.
    screen->BuildPreview(previewPanel);
    Button* free = MakeButton(previewPanel, "Free Coins", "Free coins (video)",
                              At(Vector2{0.5f, 1.f}, 0.f, -16.f, 360.f, 64.f), nullptr);
    free->GetGameObject().AddComponent<FreeMoneyAdsButton>();

    // The shops on the right, one tab each.
    GameObject& shops =
        CreatePanel(world, layer, "Shops", At(Vector2{1.f, 0.f}, -40.f, 100.f, 760.f, 520.f))->GetGameObject();
    screen->hatsTab_ = Ref<Image>(MakeButton(shops, "Hats Tab", "Hats", At(Vector2{0.f, 0.f}, 20.f, 14.f, 200.f, 56.f),
                                             [screen] { screen->ShowTab(Tab::Hats); })
                                      ->GetComponent<Image>());
    screen->colorsTab_ = Ref<Image>(MakeButton(shops, "Colours Tab", "Colours", At(Vector2{0.f, 0.f}, 236.f, 14.f, 200.f, 56.f),
                                               [screen] { screen->ShowTab(Tab::Colors); })
                                        ->GetComponent<Image>());

    // Each panel starts inactive so its shop wakes with its template and preview in place.
    GameObject* hatsPanel = MakeLayer(shops, "Hats Panel");
    hatsPanel->SetActive(false);
    GameObject* hatList = MakeList(*hatsPanel, "Hat List", At(Vector2{0.f, 0.f}, 20.f, 86.f, 720.f, 400.f));
    auto* hats = hatsPanel->AddComponent<HatsShop>();
    auto* hatGroup = hatList->GetComponent<ToggleGroup>();
    // The factory has to be set before the template, because the next line calls it to make the
    // first card under the list.
    hats->itemFactory = [hatGroup](GameObject& parent) { return MakeHatCard(parent, *hatGroup); };
    hats->_itemTemplate = Ref<ShopItem>(hats->itemFactory(*hatList));
    hats->_preview = screen->preview_;
    Button* buy = MakeButton(*hatsPanel, "Buy", "Buy", At(Vector2{1.f, 0.f}, -20.f, 14.f, 220.f, 56.f),
                             [hats] { hats->PurchaseSelected(); });
    hats->_purchaseButton = Ref<GameObject>(&buy->GetGameObject());
    hats->_onPurchaseFailed.AddListener([screen] { screen->ShowMessage("<color=#ff6060ff>Not enough coins</color>"); });
    hats->_onPurchase.AddListener([screen] { screen->ShowMessage("<color=#7dff8aff>Bought!</color>"); });
    screen->hats_ = Ref<HatsShop>(hats);
    screen->hatsPanel_ = Ref<GameObject>(hatsPanel);

    // The same wiring as the hats panel but without a buy button or purchase notices.
    GameObject* colorsPanel = MakeLayer(shops, "Colours Panel");
    colorsPanel->SetActive(false);
    GameObject* colorList = MakeList(*colorsPanel, "Colour List", At(Vector2{0.f, 0.f}, 40.f, 110.f, 680.f, 360.f));
    auto* colors = colorsPanel->AddComponent<ColorsShop>();
    auto* colorGroup = colorList->GetComponent<ToggleGroup>();
    colors->itemFactory = [colorGroup](GameObject& parent) { return MakeColorSwatch(parent, *colorGroup); };
    colors->_itemTemplate = Ref<ShopItem>(colors->itemFactory(*colorList));
    colors->_preview = screen->preview_;
    screen->colors_ = Ref<ColorsShop>(colors);
    screen->colorsPanel_ = Ref<GameObject>(colorsPanel);

    Text* message = MakeText(layer, "Message", "", At(Vector2{1.f, 1.f}, -40.f, -40.f, 500.f, 50.f), 30.f, true);
    message->_alignment = int(TextAnchor::MiddleRight);
    screen->message_ = Ref<Text>(message);
    // `back` is moved into the button here, so it must not be used after this line.
    MakeButton(layer, "Back", "Back", At(Vector2{0.f, 1.f}, 40.f, -24.f, 220.f, 64.f), std::move(back));

    // Both shops build their items once; the hats tab is the one shown first.
    colorsPanel->SetActive(true);
    hatsPanel->SetActive(true);
    // Both panels are active at this point; this hides the colours again and gives the tab buttons
    // their first colours.
    screen->ShowTab(Tab::Hats);
    return screen;
}

// The two halves meet in target_: the camera draws the body into it and LateUpdate puts it on the
// picture. If no body can be created, the turntable and camera are still made and preview_ stays
// empty, which OnEnable allows for.
void StoreScreen::BuildPreview(GameObject& panel) {
    World& world = GetWorld();
    // Starts with alpha 0 because there is no texture yet; LateUpdate makes it opaque once the
    // target has a handle.
    Image* picture = CreatePanel(world, panel, "Character", At(Vector2{0.5f, 0.f}, 0.f, 20.f, 380.f, 400.f),
                                 Color{1.f, 1.f, 1.f, 0.f});
    picture->_sprite = "Rect";
    picture->uv = Vector4{0.f, 1.f, 1.f, 0.f};  // the target's rows run bottom up
    picture_ = Ref<Image>(picture);

    // The body turns slowly on a turntable under the store layer, so hiding the store hides it.
    GameObject* turntable = world.CreateObject("Store Preview", &GetTransform());
    turntable->GetTransform().SetPosition(kPreviewSpot);
    turntable_ = Ref<GameObject>(turntable);
    if (CharacterAvatar* body = CharacterAvatar::Create(world, "CrewmateBody", kPreviewSpot, Quaternion{1, 0, 0, 0})) {
        body->GetTransform().SetParent(&turntable->GetTransform());
        // The whole body goes on the preview layer, the one the camera's mask lets through; a part
        // left on another layer would be missing from the picture.
        body->GetGameObject().SetLayerRecursively(kPreviewLayer);
        body_ = Ref<GameObject>(&body->GetGameObject());
        if (auto* skinner = body->GetComponent<PlayerSkinner>()) {
            skinner->SetAddCameraEvents(false);  // the preview has no first-person view
            preview_ = Ref<PlayerSkinner>(skinner);
        }
    }
    // The camera hangs on the turntable beside the body, not under it, so turning the body in
    // Update leaves the view still.
    GameObject* camObj = world.CreateObject("Store Preview Camera", &turntable->GetTransform());
    camObj->GetTransform().SetPosition(kPreviewSpot + Vector3{0.f, 1.3f, -3.4f});
    camObj->GetTransform().SetEulerAngles(Vector3{8.f, 0.f, 0.f});
    auto* cam = camObj->AddComponent<Camera>();
    // A single bit, 1 << 20, so this camera draws the preview layer and no other.
    cam->_cullingMask = 1u << kPreviewLayer;
    cam->_fieldOfView = 38.f;
    cam->_fog = false;
    cam->_depth = -10.f;
    cam->_backgroundColor = Color{0.09f, 0.11f, 0.19f, 1.f};
    // The same 380 by 400 as the picture, so the image is not stretched; change the two sizes
    // together.
    target_ = std::make_shared<RenderTexture>(380, 400, 16, "StorePreview");
    cam->targetTexture = target_;
    camera_ = Ref<Camera>(cam);
}

// An enable that arrives before BuildPreview has set preview_ is passed over.
void StoreScreen::OnEnable() {
    if (PlayerSkinner* preview = preview_.Get()) preview->Refresh();
}

void StoreScreen::OnDisable() {
    // A notice belongs to the visit it answered: the next opening starts without it.
    messageLeft_ = 0.f;
    // The text has to be cleared here as well as the timer, since Update wipes it only when a
    // running countdown reaches zero.
    if (Text* m = message_.Get()) m->SetText("");
}

// Switching only changes which panel is active and how the tabs are coloured, so the hidden shop
// keeps its items. Choosing the current tab again sets the same state.
void StoreScreen::ShowTab(Tab tab) {
    tab_ = tab;
    if (GameObject* p = hatsPanel_.Get()) p->SetActive(tab == Tab::Hats);
    if (GameObject* p = colorsPanel_.Get()) p->SetActive(tab == Tab::Colors);
    // The open tab in the buttons' orange, the other one dimmed.
    const Color on{1.f, 0.69f, 0.18f, 1.f}, off{0.45f, 0.42f, 0.5f, 1.f};
    if (Image* t = hatsTab_.Get()) t->_color = tab == Tab::Hats ? on : off;
    if (Image* t = colorsTab_.Get()) t->_color = tab == Tab::Colors ? on : off;
}

// A new notice replaces the one showing and restarts the full 2.5 seconds.
void StoreScreen::ShowMessage(const std::string& text) {
    if (Text* m = message_.Get()) m->SetText(text);
    messageLeft_ = kMessageSeconds;
}

// The body's yaw swings 35 degrees either side of 180, from 145 to 215, and one full swing takes
// about 7.9 seconds (2π / 0.8).
void StoreScreen::Update() {
    World& world = GetWorld();
    // Unscaled time keeps the notice timer running at its normal rate when the game's time scale
    // changes.
    const float dt = world.Time().UnscaledDeltaTime();
    // The balance is read again every frame, so a purchase or a reward shows without any signal.
    // With no ShopSettings the label keeps its last text.
    if (ShopSettings* shop = ShopSettings::Instance(world))
        if (Text* c = coins_.Get()) c->SetText("<color=#ffb02eff>Coins</color> " + std::to_string(shop->LoadPlayerMoney()));
    // The subtraction sits inside the test, so the text is wiped once, on the frame that reaches
    // or crosses zero. At 0.016 s a frame, 2.5 s runs out on the 157th.
    if (messageLeft_ > 0.f && (messageLeft_ -= dt) <= 0.f)
        if (Text* m = message_.Get()) m->SetText("");
    // The body turns a little to each side, facing the camera, so the hat shows from all round.
    if (GameObject* body = body_.Get())
        body->GetTransform().SetEulerAngles(Vector3{0.f, 180.f + 35.f * std::sin(float(world.Time().UnscaledTime()) * 0.8f), 0.f});
}

// Laying the grids out every frame places cards that were added, shown or hidden since the last
// one. The lists are found by the names Build gave them, so renaming one there silently stops its
// layout.
void StoreScreen::LateUpdate() {
    // Three columns of 240 fill the hat list's width of 720, and three rows of 132 take 396 of its
    // 400.
    if (GameObject* p = hatsPanel_.Get())
        if (Transform* list = p->GetTransform().Find("Hat List")) ArrangeGrid(list->GetGameObject(), Vector2{240.f, 132.f}, 3);
    // Six columns of 113 take 678 of the colour list's 680, and three rows of 120 fill its 360.
    if (GameObject* p = colorsPanel_.Get())
        if (Transform* list = p->GetTransform().Find("Colour List")) ArrangeGrid(list->GetGameObject(), Vector2{113.f, 120.f}, 6);
    if (Image* picture = picture_.Get()) {
        // The handle is read afresh each frame; while it is 0 the picture stays transparent
        // instead of showing an untextured white panel.
        picture->texture = target_ ? target_->NativeHandle() : 0;
        picture->_color.a = picture->texture ? 1.f : 0.f;
    }
}

}  // namespace game::ui
