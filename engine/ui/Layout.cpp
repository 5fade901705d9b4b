#include "engine/ui/Layout.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiElements.h"

namespace engine {

namespace {

bool TakesPart(const GameObject& child) {
    if (!child.ActiveSelf()) return false;
    auto* le = child.GetComponent<LayoutElement>();
    return !(le && le->Enabled() && le->_ignoreLayout);
}

void RebuildTree(GameObject& obj) {
    if (!obj.ActiveInHierarchy()) return;
    if (auto* g = obj.GetComponent<LayoutGroup>(); g && g->Enabled()) g->Rebuild();
    for (Transform* c : obj.GetTransform().Children())
        RebuildTree(c->GetGameObject());
}

}  // namespace

std::uint64_t LayoutGroup::Signature() const {
    std::uint64_t h = 1469598103934665603ull;
    for (Transform* c : GetTransform().Children()) {
        if (!TakesPart(c->GetGameObject())) continue;
        h = (h ^ reinterpret_cast<std::uintptr_t>(c)) * 1099511628211ull;
    }
    return h;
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
    dirty_ = false;
    signature_ = Signature();
    ++rebuilds_;
    UiRect own = RectOf(GetGameObject());
    Vector2 inner{own.Size().x - _padding.x - _padding.y, own.Size().y - _padding.z - _padding.w};
    std::vector<RectTransform*> items;
    std::vector<Vector2> sizes;
    float total = 0.f;
    for (Transform* c : GetTransform().Children()) {
        GameObject& child = c->GetGameObject();
        if (!TakesPart(child)) continue;
        auto* rt = child.GetComponent<RectTransform>();
        if (!rt) rt = child.AddComponent<RectTransform>();
        Vector2 size = rt->_sizeDelta;
        if (auto* le = child.GetComponent<LayoutElement>(); le && le->Enabled()) {
            if (le->_preferredWidth >= 0.f) size.x = le->_preferredWidth;
            if (le->_preferredHeight >= 0.f) size.y = le->_preferredHeight;
        }
        if (Vertical() && _childControlWidth) size.x = inner.x;
        if (!Vertical() && _childControlHeight) size.y = inner.y;
        items.push_back(rt);
        sizes.push_back(size);
        total += Vertical() ? size.y : size.x;
    }
    if (!items.empty()) total += _spacing * float(items.size() - 1);
    float room = (Vertical() ? inner.y : inner.x) - total;
    float cursor = _childAlignment == 1   ? std::max(0.f, room * 0.5f)
                   : _childAlignment == 2 ? std::max(0.f, room)
                                          : 0.f;
    for (size_t i = 0; i < items.size(); ++i) {
        RectTransform* rt = items[i];
        rt->_anchorMin = rt->_anchorMax = Vector2{0.f};
        rt->_pivot = Vector2{0.f};
        rt->_sizeDelta = sizes[i];
        if (Vertical()) {
            float x = _padding.x + (_childControlWidth ? 0.f : std::max(0.f, (inner.x - sizes[i].x) * 0.5f));
            rt->_anchoredPosition = Vector2{x, _padding.z + cursor};
            cursor += sizes[i].y + _spacing;
        } else {
            float y = _padding.z + (_childControlHeight ? 0.f : std::max(0.f, (inner.y - sizes[i].y) * 0.5f));
            rt->_anchoredPosition = Vector2{_padding.x + cursor, y};
            cursor += sizes[i].x + _spacing;
        }
    }
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform& rect) {
    for (Transform* t = &rect.GetTransform(); t; t = t->Parent())
        if (auto* g = t->GetGameObject().GetComponent<LayoutGroup>()) g->MarkDirty();
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& rect) {
    RebuildTree(rect.GetGameObject());
}

}  // namespace engine
