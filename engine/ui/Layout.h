// Automatic layout: vertical and horizontal groups that stack their active children with padding
// and spacing, the per-child LayoutElement that asks for a size, and the rebuild calls the menus
// use after showing a panel (mark a layout for rebuilding, or rebuild it now).
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class RectTransform;

// Size wishes of one child of a layout group (negative: none, use its own size).
class LayoutElement : public Component {
public:
    float _preferredWidth = -1.f;
    float _preferredHeight = -1.f;
    bool _ignoreLayout = false;
};

class LayoutGroup : public Component {
public:
    Vector4 _padding{0.f};  // left, right, top, bottom
    float _spacing = 8.f;
    bool _childControlWidth = true;   // vertical groups: children take the inner width
    bool _childControlHeight = true;  // horizontal groups: children take the inner height
    int _childAlignment = 0;          // 0 start, 1 centre, 2 end (along the stacking axis)

    // Places the children now.
    void Rebuild();
    // Asks for a rebuild before the next UI frame.
    void MarkDirty() { dirty_ = true; }
    bool IsDirty() const { return dirty_; }
    std::int64_t RebuildCount() const { return rebuilds_; }
    // True when the set of active children changed since the last rebuild.
    bool ChildrenChanged() const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    virtual bool Vertical() const = 0;

private:
    std::uint64_t Signature() const;
    bool dirty_ = true;
    std::uint64_t signature_ = 0;
    std::int64_t rebuilds_ = 0;
};

class VerticalLayoutGroup : public LayoutGroup {
protected:
    bool Vertical() const override { return true; }
};

class HorizontalLayoutGroup : public LayoutGroup {
protected:
    bool Vertical() const override { return false; }
};

struct LayoutRebuilder {
    // Marks the layout groups on the element and above it for a rebuild before the next UI frame.
    static void MarkLayoutForRebuild(RectTransform& rect);
    // Rebuilds the groups on the element and everything under it now, outer groups first.
    static void ForceRebuildLayoutImmediate(RectTransform& rect);
};

}  // namespace engine
