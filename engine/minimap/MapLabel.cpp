/*
 * Turns a map item into a line of text by hanging a Text on its clear icon, and matches its
 * visibility to the map's size before the base class makes the icon.
 */
#include "engine/minimap/MapLabel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/UiFactory.h"

namespace engine {

void MapLabel::Awake() {
    // The icon itself is a clear square: the words are the mark.
    _icon = "Square";
    _color = Color{0.f, 0.f, 0.f, 0.f};
    _iconSize = 8.f;
}

void MapLabel::OnIconItemCreated(GameObject& iconItem) {
    // The text is centred on the icon in a box of its own; a font size of 20 gives 220 by 32
    // canvas units.
    Text* text = CreateText(GetWorld(), iconItem, "Label", _text,
                            UiPlace{Vector2{0.5f}, Vector2{0.f}, Vector2{220.f, _fontSize * 1.6f}}, _fontSize);
    text->_color = _textColor;
    text->_bold = true;
    text->_alignment = static_cast<int>(TextAnchor::MiddleCenter);
    text->_raycastTarget = false;
    label_.Reset(text);
}

void MapLabel::LateUpdate() {
    // While this flag is set the map's size decides, so an outside Show or Hide lasts only until
    // the next late update.
    if (_fullScreenOnly) {
        MiniMap* map = Map() ? Map() : MiniMap::Of(GetWorld());
        const bool shown = map && map->IsFullScreen();
        if (shown != IsShown()) SetVisible(shown);
    }
    MapItem::LateUpdate();
}

void RegisterMapLabel(World& world) {
    world.Types()
        .Register<MapLabel>("MapLabel")
        .Field("_text", &MapLabel::_text)
        .Field("_fontSize", &MapLabel::_fontSize)
        .Field("_fullScreenOnly", &MapLabel::_fullScreenOnly);
}

}  // namespace engine
