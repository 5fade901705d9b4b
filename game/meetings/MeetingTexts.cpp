/*
 * Looks a player's colour index up in two lists read from a template, with fixed words for an
 * index outside them, and builds the sentences of the count by joining strings.
 */
#include "game/meetings/MeetingTexts.h"

#include "engine/core/Json.h"
#include "engine/core/World.h"

namespace game {

PlayerMarks PlayerMarks::Of(engine::World& world) {
    PlayerMarks marks;
    const engine::Json* tag = world.Templates().Find("PlayerTag");
    if (!tag || !tag->contains("components")) return marks;
    for (const engine::Json& c : (*tag)["components"]) {
        // Other components are skipped; a list the component lacks reads as empty, so lookups fall
        // back.
        if (c.value("type", "") != "PlayerTag") continue;
        marks.colourNames = c.value("_colorNames", std::vector<std::string>{});
        marks.shapes = c.value("_marks", std::vector<std::string>{});
    }
    return marks;
}

std::string PlayerMarks::ColourName(int colour) const {
    // Negative is ruled out before the cast, since -1 as size_t would be huge.
    if (colour >= 0 && static_cast<std::size_t>(colour) < colourNames.size()) return colourNames[colour];
    return "Player";
}

std::string PlayerMarks::Shape(int colour) const {
    if (colour >= 0 && static_cast<std::size_t>(colour) < shapes.size()) return shapes[colour];
    return "Disc";
}

std::string EjectLine(const std::string& colour) {
    return colour.empty() ? "No one was ejected." : colour + " was ejected.";
}

std::string ConfirmLine(const std::string& colour, bool impostor) {
    return colour + (impostor ? " was an impostor." : " was not an impostor.");
}

}  // namespace game
