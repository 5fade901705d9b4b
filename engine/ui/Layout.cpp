/*
 * Stacks the active children of a layout group along one axis and writes the result into their
 * RectTransforms. Rebuild first settles the group's own rectangle, then has Items measure the
 * children, then places them one after another. Measuring recurses through ContentLength into
 * nested groups of the same axis that fit their content. A signature of the children, taken at
 * each rebuild, lets ChildrenChanged tell later whether the placement is stale. LayoutRebuilder
 * marks groups upwards or rebuilds them downwards.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiDraw.h"
#include "engine/ui/UiElements.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

// Asks only for the child's own active flag, so a group under an inactive parent can still be
// measured. A disabled LayoutElement cannot take its object out of the layout.
bool TakesPart(const GameObject& child) {
    if (!child.ActiveSelf()) return false;
    auto* le = child.GetComponent<LayoutElement>();
    return !(le && le->Enabled() && le->_ignoreLayout);
}

// Parents go before children because a child group reads its own rectangle, which the parent's
// Rebuild may just have resized.
void RebuildTree(GameObject& obj) {
    if (!obj.ActiveInHierarchy()) return;
    if (auto* g = obj.GetComponent<LayoutGroup>(); g && g->Enabled()) g->Rebuild();
    for (Transform* c : obj.GetTransform().Children())
        RebuildTree(c->GetGameObject());
}

// The text a child is sized by, if it asks to be.
const Text* FittedText(const GameObject& child) {
    auto* le = child.GetComponent<LayoutElement>();
    if (!le || !le->Enabled() || !le->_fitText) return nullptr;
    return child.GetComponent<Text>();
}

// Screen pixels per canvas unit where the object is drawn: its root canvas's, for this frame's
// screen (0 without a canvas).
float DrawScale(const GameObject& obj, const UiSystem& ui) {
    const Canvas* root = nullptr;
    // The walk does not stop at the first canvas: the topmost one overwrites the nested ones.
    for (const Transform* t = &obj.GetTransform(); t; t = t->Parent())
        if (const auto* canvas = t->GetGameObject().GetComponent<Canvas>()) root = canvas;
    return root ? root->ScaleFactor(ui.ScreenWidth(), ui.ScreenHeight()) : 0.f;
}

// The multiplication after each xor makes the order count, so swapping two children changes the
// signature.
std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    return (h ^ v) * 1099511628211ull;
}

std::uint64_t Bits(float f) {
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

}  // namespace

// Covers which children take part, their order and the texts that size them. Preferred sizes,
// padding and spacing are not hashed, so a change to those alone needs MarkDirty.
std::uint64_t LayoutGroup::Signature() const {
    std::uint64_t h = 1469598103934665603ull;
    bool texts = false;
    for (Transform* c : GetTransform().Children()) {
        if (!TakesPart(c->GetGameObject())) continue;
        h = Mix(h, reinterpret_cast<std::uintptr_t>(c));
        if (const Text* text = FittedText(c->GetGameObject())) {
            h = Mix(h, std::hash<std::string>{}(text->_text));
            texts = true;
        }
    }
    // The scales are mixed in only where a length depends on them; other groups need no rebuild
    // when the screen or text size changes.
    if (texts || _crossFollowsText > 0.f)
        if (const auto* ui = GetWorld().Registry().Get<UiSystem>())
            h = Mix(Mix(h, Bits(ui->TextScale())), Bits(DrawScale(GetGameObject(), *ui)));
    return h;
}

// Each step may override the one before: the child's own size, its preferred size, the group's
// inner size across the axis, then growth for text and nested groups. The width has to be settled
// before the text is measured, since wrapping depends on it. The optional length receives children
// plus gaps, without padding: three children of 40 with spacing 8 give 136.
std::vector<LayoutGroup::Item> LayoutGroup::Items(Vector2 own, float* length) const {
    const bool vertical = Vertical();
    const int axis = vertical ? 1 : 0;
    const UiSystem* ui = GetWorld().Registry().Get<UiSystem>();
    const float scale = ui ? DrawScale(GetGameObject(), *ui) : 0.f;
    Vector2 inner{own.x - _padding.x - _padding.y, own.y - _padding.z - _padding.w};
    std::vector<Item> items;
    float total = 0.f;
    for (Transform* c : GetTransform().Children()) {
        GameObject& child = c->GetGameObject();
        if (!TakesPart(child)) continue;
        auto* rt = child.GetComponent<RectTransform>();
        Vector2 size = rt ? rt->_sizeDelta : RectTransform{}._sizeDelta;
        if (auto* le = child.GetComponent<LayoutElement>(); le && le->Enabled()) {
            if (le->_preferredWidth >= 0.f) size.x = le->_preferredWidth;
            if (le->_preferredHeight >= 0.f) size.y = le->_preferredHeight;
        }
        if (vertical && _childControlWidth) size.x = inner.x;
        if (!vertical && _childControlHeight) size.y = inner.y;
        if (const Text* text = vertical ? FittedText(child) : nullptr; text && ui && scale > 0.f)
            size.y = std::max(size.y, uidraw::TextHeight(*ui, *text, size.x, scale));
        if (auto* g = child.GetComponent<LayoutGroup>();
            g && g->Enabled() && child.ActiveInHierarchy() && g->_fitContent && g->Vertical() == vertical)
            size[axis] = std::max(size[axis], g->ContentLength(size));
        // The rectangle may be null when an outer group measures this one before its own Rebuild;
        // ContentLength uses only the sizes.
        items.push_back(Item{rt, size});
        total += size[axis];
    }
    // The check for empty matters because size() - 1 is unsigned and would wrap round to a huge
    // number.
    if (!items.empty()) total += _spacing * float(items.size() - 1);
    if (length) *length = total;
    return items;
}

float LayoutGroup::ContentLength(Vector2 size) const {
    float children = 0.f;
    Items(size, &children);
    return children + (Vertical() ? _padding.z + _padding.w : _padding.x + _padding.y);
}

float LayoutGroup::FittedLength(Vector2 size) const {
    float least = 0.f;
    // A negative preferred length means no wish, and the max turns it into a least length of 0.
    if (auto* le = GetComponent<LayoutElement>(); le && le->Enabled())
        least = std::max(0.f, Vertical() ? le->_preferredHeight : le->_preferredWidth);
    return std::max(least, ContentLength(size));
}

void LayoutGroup::OnEnable() {
    dirty_ = true;
    UiElements::Add(UiElements::Of(GetWorld()).layouts, this);
}

void LayoutGroup::OnDisable() {
    UiElements::Remove(UiElements::Of(GetWorld()).layouts, this);
}

bool LayoutGroup::ChildrenChanged() const {
    return Signature() != signature_;
}

void LayoutGroup::Rebuild() {
    // Cleared before the work starts, so a mark made during the rebuild survives it.
    dirty_ = false;
    signature_ = Signature();
    ++rebuilds_;
    const bool vertical = Vertical();
    const int axis = vertical ? 1 : 0;
    // Placement below dereferences every item's rectangle, so missing ones are added before Items
    // runs.
    for (Transform* c : GetTransform().Children())
        if (TakesPart(c->GetGameObject()) && !c->GetGameObject().GetComponent<RectTransform>())
            c->GetGameObject().AddComponent<RectTransform>();
    UiRect own = RectOf(GetGameObject());
    const int cross = 1 - axis;
    // Only with equal anchors is _sizeDelta the actual length rather than an offset from the
    // parent's. This runs before the fit along the axis because a new width changes how tall
    // wrapped texts are.
    if (auto* self = GetComponent<RectTransform>(); self && _crossFollowsText > 0.f && self->_anchorMin[cross] == self->_anchorMax[cross]) {
        const auto* le = GetComponent<LayoutElement>();
        const float base = le ? (vertical ? le->_preferredWidth : le->_preferredHeight) : -1.f;
        const auto* ui = GetWorld().Registry().Get<UiSystem>();
        if (base > 0.f && ui) {
            // With a base of 400, a text scale of 1.5 and a share of 0.5 this gives 400 x 1.25 =
            // 500. Text scales below 1 leave the base unchanged.
            const float length = base * (1.f + std::max(0.f, ui->TextScale() - 1.f) * _crossFollowsText);
            if (std::abs(length - self->_sizeDelta[cross]) > 0.01f) {
                self->_sizeDelta[cross] = length;
                own = RectOf(GetGameObject());
            }
        }
    }
    if (auto* self = GetComponent<RectTransform>(); self && _fitContent && self->_anchorMin[axis] == self->_anchorMax[axis]) {
        // Measured with the rectangle as updated above; own is read again after the change so that
        // alignment and placement use the new length.
        const float length = FittedLength(own.Size());
        if (std::abs(length - self->_sizeDelta[axis]) > 0.01f) {
            self->_sizeDelta[axis] = length;
            own = RectOf(GetGameObject());
            // A group around this one that fits its content grows with it.
            if (Transform* parent = GetTransform().Parent())
                if (auto* outer = parent->GetGameObject().GetComponent<LayoutGroup>()) outer->MarkDirty();
        }
    }
    Vector2 inner{own.Size().x - _padding.x - _padding.y, own.Size().y - _padding.z - _padding.w};
    float total = 0.f;
    const std::vector<Item> items = Items(own.Size(), &total);
    float room = (vertical ? inner.y : inner.x) - total;
    // Spare room of 100 starts the stack at 50 when centred and at 100 when aligned to the end.
    // Negative room is held at 0, so children that do not fit run past the end, not before the
    // start.
    float cursor = _childAlignment == 1   ? std::max(0.f, room * 0.5f)
                   : _childAlignment == 2 ? std::max(0.f, room)
                                          : 0.f;
    for (const Item& item : items) {
        RectTransform* rt = item.rect;
        const Vector2 size = item.size;
        // With anchors and pivot at the top left, _anchoredPosition is simply the offset of the
        // child's corner. Anchors, pivot, position and size set by hand on a child are lost here.
        rt->_anchorMin = rt->_anchorMax = Vector2{0.f};
        rt->_pivot = Vector2{0.f};
        rt->_sizeDelta = size;
        if (vertical) {
            float x = _padding.x + (_childControlWidth ? 0.f : std::max(0.f, (inner.x - size.x) * 0.5f));
            rt->_anchoredPosition = Vector2{x, _padding.z + cursor};
            cursor += size.y + _spacing;
        } else {
            float y = _padding.z + (_childControlHeight ? 0.f : std::max(0.f, (inner.y - size.y) * 0.5f));
            rt->_anchoredPosition = Vector2{_padding.x + cursor, y};
            cursor += size.x + _spacing;
        }
    }
}

// Goes all the way to the root, since a change in size deep down can move the children of any
// group above.
void LayoutRebuilder::MarkLayoutForRebuild(RectTransform& rect) {
    for (Transform* t = &rect.GetTransform(); t; t = t->Parent())
        if (auto* g = t->GetGameObject().GetComponent<LayoutGroup>()) g->MarkDirty();
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& rect) {
    RebuildTree(rect.GetGameObject());
}

}  // namespace engine
