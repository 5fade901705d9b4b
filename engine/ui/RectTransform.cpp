/*
 * Works out UI rectangles by climbing the hierarchy: Rect asks for the parent's rectangle, which
 * asks for its own parent's, until a Canvas or the root ends the climb. Nothing is cached, so a
 * changed anchor or parent counts at the next call, and each call costs the whole climb. A Canvas
 * takes its size from the last SetScreen. Canvases and groups enter the world's UiElements lists
 * while enabled, and GroupsAllowInteraction relies on the list of groups.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/UiElements.h"

namespace engine {

namespace {

UiRect ParentRect(const GameObject& object) {
    const Transform* parent = object.GetTransform().Parent();
    // An object without a parent is laid out as if on a canvas of the default reference size.
    if (!parent) return UiRect{Vector2{0.f}, Vector2{1280.f, 720.f}};
    return RectOf(parent->GetGameObject());
}

}  // namespace

UiRect RectOf(const GameObject& object) {
    // The canvas is asked first, so anchors on the same object have no effect on its rectangle.
    if (auto* canvas = object.GetComponent<Canvas>()) return UiRect{Vector2{0.f}, canvas->Size()};
    if (auto* rt = object.GetComponent<RectTransform>()) return rt->Rect();
    return ParentRect(object);
}

// With margins 10, 20, 30, 40 in a 200 by 100 parent, the position is (-10, -10) and the size
// delta (-40, -60); RectWithin then gives (10, 20) to (170, 60).
void RectTransform::Stretch(float left, float top, float right, float bottom) {
    _anchorMin = Vector2{0.f};
    _anchorMax = Vector2{1.f};
    _pivot = Vector2{0.5f};
    _anchoredPosition = Vector2{(left - right) * 0.5f, (top - bottom) * 0.5f};
    _sizeDelta = Vector2{-(left + right), -(top + bottom)};
}

void RectTransform::Place(Vector2 anchor, Vector2 position, Vector2 size) {
    _anchorMin = _anchorMax = anchor;
    // The pivot equals the anchor, so the position is measured between matching points. Anchor (1,
    // 1), position (-10, -10) and size (50, 20) in a 200 by 100 parent give (140, 70) to (190,
    // 90).
    _pivot = anchor;
    _anchoredPosition = position;
    _sizeDelta = size;
}

UiRect RectTransform::Rect() const {
    const GameObject& self = GetGameObject();
    if (auto* canvas = self.GetComponent<Canvas>()) return UiRect{Vector2{0.f}, canvas->Size()};
    return RectWithin(ParentRect(self));
}

UiRect RectTransform::RectWithin(const UiRect& parent) const {
    Vector2 ps = parent.Size();
    Vector2 aMin = parent.min + ps * _anchorMin;
    Vector2 aMax = parent.min + ps * _anchorMax;
    // The size is the span between the anchors plus the delta: with equal anchors the delta is the
    // whole size, with spread anchors it is what is added to the parent's share.
    Vector2 size = (aMax - aMin) + _sizeDelta;
    Vector2 pivotPoint = aMin + (aMax - aMin) * _pivot + _anchoredPosition;
    UiRect r;
    r.min = pivotPoint - size * _pivot;
    r.max = r.min + size;
    return r;
}

Canvas* RectTransform::GetCanvas() const {
    return GetComponentInParent<Canvas>();
}

float Canvas::ScaleFactor(int screenWidth, int screenHeight) const {
    // Sides are kept at 1 or more, since the logarithms below need ratios above zero.
    float w = std::max(1.f, _referenceResolution.x), h = std::max(1.f, _referenceResolution.y);
    float sw = float(std::max(1, screenWidth)) / w, sh = float(std::max(1, screenHeight)) / h;
    // Blend in log space so a half-way match treats doubling width and height alike.
    float t = Clamp01(_matchWidthOrHeight);
    // A screen twice as wide and half as high as the reference, matched half-way, gives a scale of
    // 1, where a plain average would give 1.25.
    return std::exp(std::log(sw) * (1.f - t) + std::log(sh) * t);
}

void Canvas::FitScreen(int screenWidth, int screenHeight) {
    if (screenWidth <= 0 || screenHeight <= 0 || _referenceResolution.x <= 0.f || _referenceResolution.y <= 0.f) return;
    const float sw = float(screenWidth) / _referenceResolution.x, sh = float(screenHeight) / _referenceResolution.y;
    // Only the match is set here; the scale and size follow at the next SetScreen. A 720 by 1280
    // screen on a 1280 by 720 reference has ratios 0.56 and 1.78, so the width decides.
    _matchWidthOrHeight = sw < sh ? 0.f : 1.f;
}

void Canvas::SetScreen(int screenWidth, int screenHeight) {
    scale_ = ScaleFactor(screenWidth, screenHeight);
    // Uses the scale just set. A 1920 by 1080 screen matched by height to 720 has scale 1.5 and a
    // size of 1280 by 720 units.
    size_ = Vector2{float(std::max(1, screenWidth)), float(std::max(1, screenHeight))} / scale_;
}

void Canvas::OnEnable() {
    UiElements::Add(UiElements::Of(GetWorld()).canvases, this);
}
void Canvas::OnDisable() {
    UiElements::Remove(UiElements::Of(GetWorld()).canvases, this);
}

float GroupAlpha(const GameObject& object) {
    float a = 1.f;
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent())
        if (auto* g = t->GetGameObject().GetComponent<CanvasGroup>(); g && g->Enabled()) a *= g->_alpha;
    return a;
}

void CanvasGroup::OnEnable() {
    UiElements::Add(UiElements::Of(GetWorld()).groups, this);
}
void CanvasGroup::OnDisable() {
    UiElements::Remove(UiElements::Of(GetWorld()).groups, this);
}

bool GroupsAllowInteraction(const GameObject& object) {
    if (object.ActiveInHierarchy()) {
        // Every parent is active, so the enabled groups up from the object are running ones:
        // only the few running groups that lock anything need their place checked (each control
        // asks several times a frame, and looking through every parent's components is dear).
        for (const Ref<CanvasGroup>& ref : UiElements::Of(object.GetWorld()).groups) {
            const CanvasGroup* g = ref.Get();
            // Groups that lock nothing are passed over before the climb through the parents, which
            // is the costly part.
            if (!g || (g->_interactable && g->_blocksRaycasts) || !g->Enabled()) continue;
            const GameObject& holder = g->GetGameObject();
            if (holder.GetComponent<CanvasGroup>() != g) continue;  // an object's first group speaks for it
            for (const Transform* t = &object.GetTransform(); t; t = t->Parent())
                if (&t->GetGameObject() == &holder) return false;
        }
        return true;
    }
    // With an inactive object or parent, a group on the way up may be enabled yet absent from the
    // running list, so the hierarchy itself is walked.
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent())
        if (auto* g = t->GetGameObject().GetComponent<CanvasGroup>(); g && g->Enabled())
            if (!g->_interactable || !g->_blocksRaycasts) return false;
    return true;
}

}  // namespace engine
