// The rich-text subset our texts understand: <size=N>...</size>, <color=#rrggbbaa>...</color> (also
// #rrggbb and a few colour names), <b>...</b> and <i>...</i>. Tags nest; a tag that is malformed,
// unknown or closes nothing stays in the text as typed, so a stray "<" never eats a message.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct TextRun {
    std::string text;
    float size = 0.f;  // 0: the text's own size
    bool hasColor = false;
    Color color{1.f};
    bool bold = false;
    bool italic = false;
};

// Splits marked-up text into runs of one style each (adjacent runs always differ in style).
std::vector<TextRun> ParseRichText(std::string_view markup);
// The text without its markup, as the player reads it.
std::string StripRichText(std::string_view markup);

}  // namespace engine
