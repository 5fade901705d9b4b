/*
 * Builds the widgets of code-made screens and keeps their canvas fitted to the window. A screen
 * starts with MakeScreenCanvas, groups its children with MakeLayer and hangs texts and buttons
 * below, placed by the offsets that Centered and At pack into a UiPlace. New objects become
 * children of the owner or parent passed in, and the returned pointers let the caller adjust them
 * further.
 */
#include "game/ui/ScreenKit.h"

#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/MenuWidgets.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace game::ui {

using namespace engine;

// Fits again each frame because the window can change size while the screen is up. Without a
// canvas on the same object or a UiSystem in the registry it does nothing and tries again next
// frame.
void FitCanvas::LateUpdate() {
    auto* canvas = GetComponent<Canvas>();
    auto* ui = GetWorld().Registry().Get<UiSystem>();
    if (!canvas || !ui) return;
    canvas->_referenceResolution = Vector2{kDesignWidth, kDesignHeight};
    canvas->FitScreen(ui->ScreenWidth(), ui->ScreenHeight());
}

Canvas* MakeScreenCanvas(GameObject& owner, const std::string& name, int sortOrder) {
    World& world = owner.GetWorld();
    GameObject* obj = world.CreateObject(name, &owner.GetTransform());
    obj->SetLayer(5);
    obj->AddComponent<RectTransform>();
    auto* canvas = obj->AddComponent<Canvas>();
    canvas->_sortOrder = sortOrder;
    // Comes after the Canvas: FitCanvas looks for one on its own object from Awake on, and returns
    // without fitting when there is none.
    obj->AddComponent<FitCanvas>();
    return canvas;
}

GameObject* MakeLayer(GameObject& parent, const std::string& name, const Color& tint) {
    World& world = parent.GetWorld();
    GameObject* obj = world.CreateObject(name, &parent.GetTransform());
    obj->SetLayer(parent.Layer());
    obj->AddComponent<RectTransform>()->Stretch();
    // A tint with zero alpha, the default, adds no Image, so a plain grouping layer draws nothing
    // itself.
    if (tint.a > 0.f) {
        auto* img = obj->AddComponent<Image>();
        img->_color = tint;
        // Not a control: under the UI's hit-testing the first of two overlapping controls takes a
        // tap that lands at a fresh spot, and a backdrop would swallow it from the buttons on top.
        img->_raycastTarget = true;
    }
    return obj;
}

UiPlace Centered(float x, float y, float w, float h) {
    return UiPlace{Vector2{0.5f}, Vector2{x, y}, Vector2{w, h}};
}

UiPlace At(Vector2 anchor, float x, float y, float w, float h) {
    return UiPlace{anchor, Vector2{x, y}, Vector2{w, h}};
}

Button* MakeButton(GameObject& parent, const std::string& name, const std::string& label, const UiPlace& place,
                   std::function<void()> onClick) {
    Button* b = CreateButton(parent.GetWorld(), parent, name, label, place);
    // An empty function is not added, since calling an empty std::function throws.
    if (onClick) b->onClick.AddListener(std::move(onClick));
    return b;
}

Text* MakeText(GameObject& parent, const std::string& name, const std::string& text, const UiPlace& place,
               float size, bool bold) {
    Text* t = CreateText(parent.GetWorld(), parent, name, text, place, size);
    t->_bold = bold;
    t->_alignment = int(TextAnchor::MiddleCenter);
    return t;
}

Button* MakeIconButton(GameObject& parent, const std::string& name, const std::string& label, const std::string& icon,
                       const UiPlace& place, std::function<void()> onClick) {
    World& world = parent.GetWorld();
    Image* face = CreatePanel(world, parent, name, place, Color{1.f, 0.69f, 0.18f, 1.f});
    face->_cornerRadius = 16.f;
    GameObject& obj = face->GetGameObject();
    auto* button = obj.AddComponent<MultiImageButton>();
    button->_highlightedColor = Color{1.1f, 1.08f, 1.f, 1.f};
    // The icon is a square of half the button's height. On a 300 by 64 button it is 32 wide and
    // covers 18 to 50 from the left; the label is 300 - 32 - 36 = 232 wide and moved 16 right of
    // centre, so it runs from 50 to 282.
    const float side = place.size.y * 0.5f;
    Image* mark = CreatePanel(world, obj, "Icon", At(Vector2{0.f, 0.5f}, 18.f, 0.f, side, side),
                              Color{0.1f, 0.08f, 0.12f, 1.f});
    mark->_sprite = icon;
    mark->_raycastTarget = false;
    Text* text = MakeText(obj, "Label", label, At(Vector2{0.5f}, side * 0.5f, 0.f, place.size.x - side - 36.f, place.size.y), 26.f, true);
    text->_color = Color{0.1f, 0.08f, 0.12f, 1.f};
    text->_raycastTarget = false;
    // The label is not on this list, so only the face and the icon are tinted together.
    obj.AddComponent<MultiImageTargetGraphics>()->_targetGraphics = {Ref<Graphic>(face), Ref<Graphic>(mark)};
    if (onClick) button->onClick.AddListener(std::move(onClick));
    return button;
}

Text* ButtonLabel(Button& button) {
    Transform* child = button.GetTransform().Find("Label");
    return child ? child->GetGameObject().GetComponent<Text>() : nullptr;
}

}  // namespace game::ui
