// Internal to engine/ui: the drawing and hit-testing of each widget kind inside the UI system's
// ImGui frame, and the built-in icons. Canvas units become screen pixels through the canvas scale.
// Without `paint` (nothing will show the picture) the widgets still hit-test and change their
// state, but add nothing to the draw lists.
#pragma once

#include <cstdint>
#include <string_view>
#include <typeinfo>
#include <unordered_map>

#include <imgui.h>

#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class UiSystem;
class Text;
class Image;
class Button;
class Toggle;
class Slider;
class Dropdown;
class InputField;
class EventTrigger;
class Scrollbar;
class ScrollRect;
class TouchKit;
class Component;

namespace uidraw {

// What the canvas walk does with a component of some type, worked out with dynamic_cast once per
// type and kept by the world's UI system (a walk visits thousands of components a frame).
struct ComponentRole {
    enum class Widget : std::uint8_t { None, Image, Text, Button, Toggle, Slider, Dropdown, InputField, EventTrigger, Scrollbar };
    Widget widget = Widget::None;
    bool graphic = false;     // fades (Graphic)
    bool navigable = false;   // offered to pad and keyboard navigation (a Selectable, not a scrollbar)
    bool canvas = false;
    bool group = false;       // CanvasGroup
    bool rectTransform = false;
    bool scrollRect = false;
};

class ComponentRoles {
public:
    const ComponentRole& Of(const Component& component);

private:
    // By the component's dynamic type; a type seen twice under two type_info objects (one per
    // shared library) just has two entries with the same role.
    std::unordered_map<const std::type_info*, ComponentRole> roles_;
};

// The game's look: deep blue panels, warm accent, white text.
inline constexpr ImU32 kPanel = IM_COL32(22, 28, 48, 235);
inline constexpr ImU32 kTrack = IM_COL32(12, 16, 30, 255);
inline constexpr ImU32 kAccent = IM_COL32(255, 176, 46, 255);
inline constexpr ImU32 kAccentDark = IM_COL32(200, 120, 20, 255);
inline constexpr ImU32 kTextColor = IM_COL32(245, 246, 250, 255);
inline constexpr ImU32 kMuted = IM_COL32(150, 160, 185, 255);

struct Ctx {
    UiSystem& ui;
    ImDrawList* draw;
    float scale;               // screen pixels per canvas unit
    float alpha;               // canvas groups' alpha here
    bool pointerOver = false;  // set when a raycast target under the pointer was drawn
    int drawn = 0;
    float textScale = 1.f;  // the player's text size setting, over every text's own size
    int order = 0;          // sort order of the root canvas being drawn
    bool paint = true;      // build the picture (false: hit-testing and widget state only)
};

inline ImVec2 ToScreen(const Ctx& c, Vector2 p) {
    return ImVec2(p.x * c.scale, p.y * c.scale);
}
ImU32 ToColor(const Color& color, float alpha);

// Hit-tests a rectangle as one control: true on a click (press and release inside). The topmost
// of overlapping controls wins.
bool Hit(const void* id, ImVec2 min, ImVec2 max, bool* hovered, bool* held);

void DrawText(Ctx& c, Text& text, const UiRect& rect);
// The height, in canvas units, that a text takes drawn `width` canvas units wide on a canvas of
// `scale` pixels per unit, at the player's text size: the lines DrawText would draw, wrapped as
// it would wrap them.
float TextHeight(const UiSystem& ui, const Text& text, float width, float scale);
// The widest line and the height of a text drawn in a box of `width` x `height` canvas units, as
// drawn: at the player's text size, or smaller where that would spill out of the box.
Vector2 TextExtent(const UiSystem& ui, const Text& text, float width, float height, float scale);
// Draws marked-up text in a rectangle: `align` as TextAnchor, sizes in pixels.
void DrawRichText(Ctx& c, std::string_view markup, bool rich, ImVec2 min, ImVec2 max, float pixelSize,
                  int align, ImU32 color, bool wrap, bool bold);
void DrawImage(Ctx& c, Image& image, const UiRect& rect);
void DoButton(Ctx& c, Button& button, const UiRect& rect);
void DoToggle(Ctx& c, Toggle& toggle, const UiRect& rect);
void DoSlider(Ctx& c, Slider& slider, const UiRect& rect);
void DoDropdown(Ctx& c, Dropdown& dropdown, const UiRect& rect);
void DoInputField(Ctx& c, InputField& field, const UiRect& rect);
void DoEventTrigger(Ctx& c, EventTrigger& trigger, const UiRect& rect);
void DoScrollbar(Ctx& c, Scrollbar& bar, const UiRect& rect);
// A scroll view takes the wheel over it and clips its children (drawing and hit-testing) to itself.
void BeginScrollView(Ctx& c, ScrollRect& view, const UiRect& rect);
void EndScrollView();

// A built-in picture centred in a square of half-size `r` pixels.
void DrawIcon(ImDrawList* d, std::string_view name, ImVec2 center, float r, ImU32 color);
bool IsIcon(std::string_view name);
// The mark shapes ("Disc", "Square", "Triangle", "Diamond", "Star", "Cross", "Plus", "Hexagon",
// "Ring", "TriangleDown", "HalfDisc", "Heart"), also valid as image sprites; false for another name.
bool DrawShape(ImDrawList* d, std::string_view name, ImVec2 center, float r, ImU32 color);
bool IsShape(std::string_view name);
// The on-screen stick and action buttons of the touch kit.
void DrawTouchControls(UiSystem& ui, ImDrawList* d, TouchKit& kit);

// Where a round touch button puts its icon and its label, in pixels from the button's centre
// (down is positive).
struct TouchButtonLayout {
    float labelSize = 0.f;  // the label's font size
    float labelTop = 0.f;   // the label's top edge
    float iconCenter = 0.f;
    float iconHalf = 0.f;   // the icon's half size
};
// A button of `radius` whose label is `widthPerPixel` wide per pixel of font size (0: the icon
// alone, centred, and `labelSize` the size to measure the label in). The label follows the player's text scale and moves up over a shrinking icon as it grows; it
// is made smaller than that only where it would otherwise leave the ring.
TouchButtonLayout LayOutTouchButton(float radius, float textScale, float widthPerPixel);

}  // namespace uidraw
}  // namespace engine
