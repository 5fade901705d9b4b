// A panel with one of each widget (a title, a button that counts its clicks, a toggle, a volume
// slider with its value, a region drop-down with rich-text pings and a room-name field with
// paste), for the toolkit's own tests to lay out, draw and click.
#pragma once

namespace engine {
class Canvas;
class World;

Canvas* BuildSampleWidgetPanel(World& world);

}  // namespace engine
