// Automatic layout: vertical and horizontal groups that stack their active children with padding
// and spacing, the per-child LayoutElement that asks for a size, and the rebuild calls the menus
// use after showing a panel (mark a layout for rebuilding, or rebuild it now). A child can ask to
// be as tall as its text is at the player's text size, and a group can grow to what its children
// take, so a list of texts grows with the text size instead of drawing its lines over each other.
#pragma once

#include <cstdint>
#include <vector>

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
    // In a vertical group: at least as tall as the object's own Text takes, wrapped at the width
    // the group gives it and drawn at the player's text size (its preferred height stays the least).
    bool _fitText = false;
};

class LayoutGroup : public Component {
public:
    Vector4 _padding{0.f};  // left, right, top, bottom
    float _spacing = 8.f;
    bool _childControlWidth = true;   // vertical groups: children take the inner width
    bool _childControlHeight = true;  // horizontal groups: children take the inner height
    int _childAlignment = 0;          // 0 start, 1 centre, 2 end (along the stacking axis)
    // The group's own length along its axis follows what its children take, padding included,
    // and never falls below its LayoutElement's preferred length; an outer group of the same axis
    // counts it at that length. For a group not stretched along its axis (or placed by a group).
    bool _fitContent = false;
    // Across its axis the group widens (a vertical group) or heightens with the player's text size:
    // its LayoutElement's preferred length times 1 + (text size - 1) x this share, so large text
    // wraps less instead of running a list off the screen. 0 keeps the length as placed.
    float _crossFollowsText = 0.f;

    // Places the children now.
    void Rebuild();
    // Asks for a rebuild before the next UI frame.
    void MarkDirty() { dirty_ = true; }
    bool IsDirty() const { return dirty_; }
    std::int64_t RebuildCount() const { return rebuilds_; }
    // True when the set of active children changed since the last rebuild, or the text of a child
    // sized by its text, or the text size or the screen's scale it is measured at.
    bool ChildrenChanged() const;
    // The length along the axis this group takes with its children laid out in a rectangle of
    // `size`: padding, spacing and the children (its preferred length aside).
    float ContentLength(Vector2 size) const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    virtual bool Vertical() const = 0;

private:
    struct Item {
        RectTransform* rect;
        Vector2 size;
    };
    std::vector<Item> Items(Vector2 size, float* length) const;
    float FittedLength(Vector2 size) const;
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
