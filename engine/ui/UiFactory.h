// Builds UI objects in code the way scenes lay them out: a canvas, panels, texts and the controls
// with their labels, each placed by anchor, position and size in canvas units. The demo's widget
// panel is built from these too.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class World;
class GameObject;
class Canvas;
class Text;
class Image;
class Button;
class Toggle;
class Slider;
class Dropdown;
class InputField;
class Scrollbar;
class ScrollRect;
class VolumeBar;

struct UiPlace {
    Vector2 anchor{0.5f};  // point of the parent (0,0 top left) and pivot of the element
    Vector2 position{0.f};
    Vector2 size{200.f, 60.f};
};

Canvas* CreateCanvas(World& world, const std::string& name, int sortOrder = 0);
// A rounded panel (an Image); `parent` is any UI object. Opaque by default: a screen's panel
// often sits over another screen, whose texts must not show through its own.
Image* CreatePanel(World& world, GameObject& parent, const std::string& name, const UiPlace& place,
                   const Color& color = Color{0.09f, 0.11f, 0.19f, 1.f});
Text* CreateText(World& world, GameObject& parent, const std::string& name, const std::string& text,
                 const UiPlace& place, float fontSize = 24.f);
// A rounded button with a centred label (child "Label").
Button* CreateButton(World& world, GameObject& parent, const std::string& name, const std::string& label,
                     const UiPlace& place);
Toggle* CreateToggle(World& world, GameObject& parent, const std::string& name, const std::string& label,
                     const UiPlace& place, bool on = false);
Slider* CreateSlider(World& world, GameObject& parent, const std::string& name, const UiPlace& place,
                     float min, float max, float value, bool wholeNumbers = false);
Dropdown* CreateDropdown(World& world, GameObject& parent, const std::string& name, const UiPlace& place,
                         const std::vector<std::string>& options);
InputField* CreateInputField(World& world, GameObject& parent, const std::string& name, const UiPlace& place,
                             const std::string& placeholder);

Scrollbar* CreateScrollbar(World& world, GameObject& parent, const std::string& name, const UiPlace& place,
                           bool vertical = true);
// A scroll view with a vertical scrollbar on its right and a "Content" child, laid out top to
// bottom, to put rows under (ScrollRect::_content).
ScrollRect* CreateScrollView(World& world, GameObject& parent, const std::string& name, const UiPlace& place,
                             float rowSpacing = 8.f);
// A slider with a thin scrollbar under it, moving together (the settings menu's volume bars).
VolumeBar* CreateVolumeBar(World& world, GameObject& parent, const std::string& name, const UiPlace& place,
                           float value);


}  // namespace engine
