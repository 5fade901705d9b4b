// Where a UI element sits: a rectangle anchored inside its parent's rectangle, in canvas units
// (the canvas is its reference resolution scaled to fit the screen; x right, y down, origin at the
// top left). The Canvas is the root of a UI tree; a CanvasGroup fades and locks a whole subtree.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

struct UiRect {
    Vector2 min{0.f};
    Vector2 max{0.f};
    Vector2 Size() const { return max - min; }
    Vector2 Center() const { return (min + max) * 0.5f; }
    bool Contains(Vector2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y; }
};

class Canvas;

class RectTransform : public Component {
public:
    Vector2 _anchorMin{0.5f};
    Vector2 _anchorMax{0.5f};
    Vector2 _pivot{0.5f};
    Vector2 _anchoredPosition{0.f};
    Vector2 _sizeDelta{100.f, 100.f};

    Vector2 AnchoredPosition() const { return _anchoredPosition; }
    void SetAnchoredPosition(Vector2 p) { _anchoredPosition = p; }
    Vector2 SizeDelta() const { return _sizeDelta; }
    void SetSizeDelta(Vector2 s) { _sizeDelta = s; }
    // Fills the parent with the given margins (left, top, right, bottom).
    void Stretch(float left = 0.f, float top = 0.f, float right = 0.f, float bottom = 0.f);
    // Anchors to one point of the parent (0,0 top left; 1,1 bottom right) with that pivot.
    void Place(Vector2 anchor, Vector2 position, Vector2 size);

    // The rectangle in canvas units, worked out through the parents.
    UiRect Rect() const;
    // The rectangle inside a parent's rectangle (the object's own canvas aside).
    UiRect RectWithin(const UiRect& parent) const;
    // The nearest canvas up the hierarchy (this object's own included).
    Canvas* GetCanvas() const;
};

// The rectangle of an object: its RectTransform's, or its parent's when it has none.
UiRect RectOf(const GameObject& object);

class Canvas : public Component {
public:
    Vector2 _referenceResolution{1280.f, 720.f};
    float _matchWidthOrHeight = 1.f;  // 0 scales with the width, 1 with the height
    int _sortOrder = 0;               // higher draws on top

    // Screen pixels per canvas unit for a screen of this size.
    float ScaleFactor(int screenWidth, int screenHeight) const;
    // Scales with whichever of the screen's sides keeps the whole reference rectangle on it:
    // the width on a screen narrower than the reference's shape (an upright one), else the height.
    void FitScreen(int screenWidth, int screenHeight);
    // The canvas rectangle in canvas units, as of the last UI frame (the reference size before).
    Vector2 Size() const { return size_; }
    float Scale() const { return scale_; }
    void SetScreen(int screenWidth, int screenHeight);

    void OnEnable() override;
    void OnDisable() override;

private:
    Vector2 size_{1280.f, 720.f};
    float scale_ = 1.f;
};

// Fades and locks everything under it: its alpha multiplies the children's, and a group that is
// not interactable makes every control under it ignore the pointer.
class CanvasGroup : public Component {
public:
    float _alpha = 1.f;
    bool _interactable = true;
    bool _blocksRaycasts = true;

    float Alpha() const { return _alpha; }
    void SetAlpha(float a) { _alpha = Clamp01(a); }
    bool Interactable() const { return _interactable; }
    void SetInteractable(bool on) { _interactable = on; }

    void OnEnable() override;
    void OnDisable() override;
};

// Product of the alphas of the enabled groups from the object up.
float GroupAlpha(const GameObject& object);
// False when an enabled group from the object up is not interactable or blocks nothing.
bool GroupsAllowInteraction(const GameObject& object);

}  // namespace engine
