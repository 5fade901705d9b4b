// The walk over a world's canvases that the UI system runs once a frame: canvases in sort order,
// each object's widgets in component order, children after their parent (so later siblings are
// drawn on top and win the pointer).
#include <algorithm>

#include <imgui.h>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/TouchKit.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollWidgets.h"
#include "engine/ui/UiDraw.h"
#include "engine/ui/UiElements.h"
#include "engine/ui/UiNavigation.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace uidraw {

// The first component of a concrete type pays for the chain of dynamic_casts; later ones of that
// type cost one lookup. The key is the dynamic type, so a role may depend on the class alone,
// never on what one instance holds.
const ComponentRole& ComponentRoles::Of(const Component& component) {
    const std::type_info* type = &typeid(component);
    if (auto it = roles_.find(type); it != roles_.end()) return it->second;
    Component* c = const_cast<Component*>(&component);
    using W = ComponentRole::Widget;
    ComponentRole r;
    // In the order the walk tries them: the first kind that fits is the widget.
    r.widget = dynamic_cast<Image*>(c)          ? W::Image
               : dynamic_cast<Text*>(c)         ? W::Text
               : dynamic_cast<Button*>(c)       ? W::Button
               : dynamic_cast<Toggle*>(c)       ? W::Toggle
               : dynamic_cast<Slider*>(c)       ? W::Slider
               : dynamic_cast<Dropdown*>(c)     ? W::Dropdown
               : dynamic_cast<InputField*>(c)   ? W::InputField
               : dynamic_cast<EventTrigger*>(c) ? W::EventTrigger
               : dynamic_cast<Scrollbar*>(c)    ? W::Scrollbar
                                                : W::None;
    // These flags stand apart from the widget kind: a plain ScrollRect has the widget None and is
    // still marked as a view.
    r.graphic = dynamic_cast<Graphic*>(c) != nullptr;
    // A volume bar's scrollbar moves with its slider: the slider alone takes the focus.
    r.navigable = dynamic_cast<Selectable*>(c) && !dynamic_cast<Scrollbar*>(c);
    r.canvas = dynamic_cast<Canvas*>(c) != nullptr;
    r.group = dynamic_cast<CanvasGroup*>(c) != nullptr;
    r.rectTransform = dynamic_cast<RectTransform*>(c) != nullptr;
    r.scrollRect = dynamic_cast<ScrollRect*>(c) != nullptr;
    return roles_.emplace(type, r).first->second;
}

}  // namespace uidraw

namespace {

// `parentRect` is the parent's rectangle (RectOf of the parent), so each object's is worked out
// once per frame from it rather than up through every parent again.
void Walk(uidraw::Ctx& c, GameObject& obj, const UiRect& parentRect, float alpha, float unscaledDt, float dt) {
    if (!obj.ActiveInHierarchy() || obj.IsDestroying()) return;
    uidraw::ComponentRoles& roles = c.ui.Roles();
    // The first of each kind, as GetComponent would find it.
    Canvas* canvas = nullptr;
    CanvasGroup* group = nullptr;
    RectTransform* layout = nullptr;
    ScrollRect* view = nullptr;
    // A pass of its own before drawing: the canvas, group or layout may come after a widget in
    // component order, yet the first widget already needs the final rectangle and alpha.
    for (auto& comp : obj.Components()) {
        Component* cp = comp.get();
        if (cp->IsDestroying()) continue;
        const uidraw::ComponentRole& role = roles.Of(*cp);
        if (role.canvas && !canvas) canvas = static_cast<Canvas*>(cp);
        if (role.group && !group) group = static_cast<CanvasGroup*>(cp);
        if (role.rectTransform && !layout) layout = static_cast<RectTransform*>(cp);
        if (role.scrollRect && !view) view = static_cast<ScrollRect*>(cp);
    }
    if (canvas) {
        // Nested canvases share their root's scale.
        canvas->SetScreen(c.ui.ScreenWidth(), c.ui.ScreenHeight());
        // A disabled canvas hides everything beneath it, nested canvases included.
        if (!canvas->Enabled()) return;
    }
    // Group alphas multiply on the way down: 0.5 inside 0.5 gives 0.25 to the inner group's
    // objects. A disabled group changes nothing.
    if (group && group->Enabled()) alpha *= group->_alpha;
    // A canvas starts afresh at the origin with its own size, whatever its parent's rectangle; an
    // object with neither canvas nor layout passes its parent's on unchanged.
    const UiRect rect = canvas ? UiRect{Vector2{0.f}, canvas->Size()} : layout ? layout->RectWithin(parentRect) : parentRect;
    // The context is shared by the whole walk and children overwrite this, so it must be set
    // before this object's widgets and not relied on after the children.
    c.alpha = alpha;
    ImGui::PushID(&obj);
    using W = uidraw::ComponentRole::Widget;
    for (auto& comp : obj.Components()) {
        Component* cp = comp.get();
        if (!cp->IsActiveAndEnabled()) continue;
        const uidraw::ComponentRole& role = roles.Of(*cp);
        if (role.graphic) static_cast<Graphic*>(cp)->TickFade(unscaledDt, dt);
        switch (role.widget) {
        case W::Image: uidraw::DrawImage(c, *static_cast<Image*>(cp), rect); break;
        case W::Text: uidraw::DrawText(c, *static_cast<Text*>(cp), rect); break;
        case W::Button: uidraw::DoButton(c, *static_cast<Button*>(cp), rect); break;
        case W::Toggle: uidraw::DoToggle(c, *static_cast<Toggle*>(cp), rect); break;
        case W::Slider: uidraw::DoSlider(c, *static_cast<Slider*>(cp), rect); break;
        case W::Dropdown: uidraw::DoDropdown(c, *static_cast<Dropdown*>(cp), rect); break;
        case W::InputField: uidraw::DoInputField(c, *static_cast<InputField*>(cp), rect); break;
        case W::EventTrigger: uidraw::DoEventTrigger(c, *static_cast<EventTrigger*>(cp), rect); break;
        case W::Scrollbar: uidraw::DoScrollbar(c, *static_cast<Scrollbar*>(cp), rect); break;
        // This continues the component loop, not just the switch, so a component without a widget
        // is neither counted nor offered for focus.
        case W::None: continue;
        }
        ++c.drawn;
        // Navigation gets the rectangle in pixels: at scale 2, a corner at (100, 50) canvas units
        // is offered as (200, 100).
        if (role.navigable)
            UiNavigation::Of(c.ui.GetWorld())
                .Offer(*static_cast<Selectable*>(cp), UiRect{rect.min * c.scale, rect.max * c.scale}, c.order);
    }
    ImGui::PopID();
    // Children may be added or removed by the callbacks above: walk a copy.
    std::vector<Ref<GameObject>> children;
    for (Transform* t : obj.GetTransform().Children())
        children.emplace_back(&t->GetGameObject());
    // Checked only now because a callback above may have switched the view off. The one pointer
    // then decides both the begin and the end call, so the two stay paired.
    if (view && !view->IsActiveAndEnabled()) view = nullptr;
    if (view) uidraw::BeginScrollView(c, *view, rect);
    for (auto& child : children)
        if (child) Walk(c, *child, rect, alpha, unscaledDt, dt);
    if (view) uidraw::EndScrollView();
}

}  // namespace

void UiSystem::DrawCanvases() {
    std::vector<Canvas*> roots;
    for (auto& ref : UiElements::Of(world_).canvases) {
        Canvas* canvas = ref.Get();
        if (!canvas || canvas->GetGameObject().IsDestroying()) continue;
        const Transform* parent = canvas->GetTransform().Parent();
        if (parent && parent->GetGameObject().GetComponentInParent<Canvas>())
            continue;  // drawn with its root
        roots.push_back(canvas);
    }
    // Stable, so canvases of equal order keep their order in the list: orders 1, 0, 1 for A, B, C
    // give B, A, C.
    std::stable_sort(roots.begin(), roots.end(),
                     [](Canvas* a, Canvas* b) { return a->_sortOrder < b->_sortOrder; });

    ImGui::SetNextWindowPos(ImVec2(0.f, 0.f));
    ImGui::SetNextWindowSize(ImVec2(float(screenWidth_), float(screenHeight_)));
    const ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
        ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav;
    // The zero padding is needed only by this Begin; popping it at once keeps it from windows
    // opened inside, such as a dropdown's list.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.f, 0.f));
    ImGui::Begin("##crewfall-ui", nullptr, flags);
    ImGui::PopStyleVar();

    float unscaled = world_.Time().UnscaledDeltaTime(), scaled = world_.Time().DeltaTime();
    uidraw::Ctx c{*this, ImGui::GetWindowDrawList(), 1.f, 1.f};
    c.textScale = textScale_;
    c.paint = paint_;
    UiNavigation::Of(world_).BeginFrame();
    if (options_.drawTouchControls && paint_)
        uidraw::DrawTouchControls(*this, ImGui::GetBackgroundDrawList(), TouchKit::Of(world_));
    for (Canvas* canvas : roots) {
        // Comes first so that the scale and size read after it are those for this frame's screen.
        canvas->SetScreen(screenWidth_, screenHeight_);
        c.scale = canvas->Scale();
        c.order = canvas->_sortOrder;
        Walk(c, canvas->GetGameObject(), UiRect{Vector2{0.f}, canvas->Size()}, 1.f, unscaled, scaled);
    }
    ImGui::End();
    widgetsDrawn_ = c.drawn;
    // A raycast image is not an ImGui item and reports through the context; controls show up as
    // hovered or active items. An active item counts even once a drag has left it, and an open
    // popup counts wherever the pointer is.
    pointerOverUi_ = c.pointerOver || ImGui::IsAnyItemHovered() || ImGui::IsAnyItemActive() ||
                     ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
}

}  // namespace engine
