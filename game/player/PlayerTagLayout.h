// Where the name tags of one frame go, all together: a crowd of players must still read as names,
// and a tag must never slip under the HUD. The nearest player's tag keeps its place; a farther one
// that would cover it is lifted above it (stacked), and one that still finds no room, or that
// would sit under a HUD panel, is left out. Tags fade a little with distance, so the near ones
// stand out.
#pragma once

#include <vector>

#include "engine/ui/RectTransform.h"

namespace engine {
class World;
}

namespace game {

struct TagPlace {
    engine::UiRect box;   // screen pixels, y down: where the tag wants to be, then where it goes
    float distance = 0.f;  // metres from the camera
    bool shown = true;     // wanted on screen, then placed on screen
    float alpha = 1.f;
};

struct TagRules {
    int maxStack = 2;            // tags lifted over one another before the farther ones go
    float gap = 2.f;             // pixels between stacked tags
    float fadeFrom = 12.f;       // metres: full strength up to here
    float fadeTo = 25.f;         // metres: faded down to minAlpha here
    float minAlpha = 0.55f;
    engine::UiRect screen;       // pixels; a tag at its side is slid inside (none when empty)
};

// Places the wanted tags (nearest first) and fades them; `panels` are screen-pixel rectangles.
// A tag over a player at the screen's side is slid sideways to show whole.
void ArrangeTags(std::vector<TagPlace>& tags, const std::vector<engine::UiRect>& panels, const TagRules& rules);

// The HUD's panels in screen pixels: the visible pictures on the canvases drawn from
// `fromSortOrder` up (the HUD and the screens over it), save whole-screen backdrops and cards.
std::vector<engine::UiRect> HudPanels(engine::World& world, int fromSortOrder);

}  // namespace game
