// The walk over a world's canvases that the UI system runs once a frame: canvases in sort order,
// each object's widgets in component order, children after their parent (so later siblings are
// drawn on top and win the pointer).
#include <algorithm>

#include <imgui.h>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/TouchKit.h"
#include "engine/ui/Controls.h"
#include "engine/ui/ScrollWidgets.h"
#include "engine/ui/UiDraw.h"
#include "engine/ui/UiElements.h"
#include "engine/ui/UiNavigation.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

void Walk(uidraw::Ctx& c, GameObject& obj, float alpha, float unscaledDt, float dt) {
    if (!obj.ActiveInHierarchy() || obj.IsDestroying()) return;
    if (auto* canvas = obj.GetComponent<Canvas>(); canvas && !canvas->Enabled()) return;
    if (auto* g = obj.GetComponent<CanvasGroup>(); g && g->Enabled()) alpha *= g->_alpha;
    UiRect rect = RectOf(obj);
    c.alpha = alpha;
    ImGui::PushID(&obj);
    for (auto& comp : obj.Components()) {
        Component* cp = comp.get();
        if (!cp->IsActiveAndEnabled()) continue;
        if (auto* gr = dynamic_cast<Graphic*>(cp)) gr->TickFade(unscaledDt, dt);
        if (auto* img = dynamic_cast<Image*>(cp))
            uidraw::DrawImage(c, *img, rect);
        else if (auto* txt = dynamic_cast<Text*>(cp))
            uidraw::DrawText(c, *txt, rect);
        else if (auto* b = dynamic_cast<Button*>(cp))
            uidraw::DoButton(c, *b, rect);
        else if (auto* t = dynamic_cast<Toggle*>(cp))
            uidraw::DoToggle(c, *t, rect);
        else if (auto* s = dynamic_cast<Slider*>(cp))
            uidraw::DoSlider(c, *s, rect);
        else if (auto* d = dynamic_cast<Dropdown*>(cp))
            uidraw::DoDropdown(c, *d, rect);
        else if (auto* f = dynamic_cast<InputField*>(cp))
            uidraw::DoInputField(c, *f, rect);
        else if (auto* e = dynamic_cast<EventTrigger*>(cp))
            uidraw::DoEventTrigger(c, *e, rect);
        else if (auto* sb = dynamic_cast<Scrollbar*>(cp))
            uidraw::DoScrollbar(c, *sb, rect);
        else
            continue;
        ++c.drawn;
        // A volume bar's scrollbar moves with its slider: the slider alone takes the focus.
        if (auto* sel = dynamic_cast<Selectable*>(cp); sel && !dynamic_cast<Scrollbar*>(cp))
            UiNavigation::Of(c.ui.GetWorld()).Offer(*sel, UiRect{rect.min * c.scale, rect.max * c.scale}, c.order);
    }
    ImGui::PopID();
    // Children may be added or removed by the callbacks above: walk a copy.
    std::vector<Ref<GameObject>> children;
    for (Transform* t : obj.GetTransform().Children())
        children.emplace_back(&t->GetGameObject());
    ScrollRect* view = obj.GetComponent<ScrollRect>();
    if (view && !view->IsActiveAndEnabled()) view = nullptr;
    if (view) uidraw::BeginScrollView(c, *view, rect);
    for (auto& child : children)
        if (child) Walk(c, *child, alpha, unscaledDt, dt);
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
    std::stable_sort(roots.begin(), roots.end(),
                     [](Canvas* a, Canvas* b) { return a->_sortOrder < b->_sortOrder; });

    ImGui::SetNextWindowPos(ImVec2(0.f, 0.f));
    ImGui::SetNextWindowSize(ImVec2(float(screenWidth_), float(screenHeight_)));
    const ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
        ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav;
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
        canvas->SetScreen(screenWidth_, screenHeight_);
        c.scale = canvas->Scale();
        c.order = canvas->_sortOrder;
        // Nested canvases share their root's scale.
        std::vector<Canvas*> nested;
        canvas->GetGameObject().GetComponentsInChildren<Canvas>(nested);
        for (Canvas* n : nested)
            n->SetScreen(screenWidth_, screenHeight_);
        Walk(c, canvas->GetGameObject(), 1.f, unscaled, scaled);
    }
    ImGui::End();
    widgetsDrawn_ = c.drawn;
    pointerOverUi_ = c.pointerOver || ImGui::IsAnyItemHovered() || ImGui::IsAnyItemActive() ||
                     ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
}

}  // namespace engine
