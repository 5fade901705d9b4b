/*
 * Turns marked-up text into styled runs in one pass from left to right. ParseRichText gathers
 * characters into a pending run, and at each '<' asks ReadTag whether a tag applies. ReadTag
 * changes the style and keeps a stack of open tags, each with the style to return to. A refused
 * tag falls through as ordinary characters, which is also how StripRichText comes to keep it.
 */
#include "engine/ui/RichText.h"

#include <cctype>
#include <charconv>

namespace engine {

namespace {

struct Style {
    float size = 0.f;
    bool hasColor = false;
    Color color{1.f};
    bool bold = false;
    bool italic = false;
    bool operator==(const Style& o) const {
        // Colours are compared only when one is set, so a leftover value in an uncoloured style
        // does not split a run.
        return size == o.size && hasColor == o.hasColor && (!hasColor || color == o.color) &&
               bold == o.bold && italic == o.italic;
    }
};

enum class Tag { Size, Color, Bold, Italic };

// Keeps the whole style from before the tag, so closing it brings back an outer size or colour
// rather than the default.
struct Open {
    Tag tag;
    Style before;
};

bool NamedColor(std::string_view name, Color& out) {
    struct N {
        const char* name;
        Color c;
    };
    static constexpr N kNames[] = {
        {"red", {1.f, 0.f, 0.f, 1.f}},       {"green", {0.f, 0.5f, 0.f, 1.f}},
        {"blue", {0.f, 0.f, 1.f, 1.f}},      {"white", {1.f, 1.f, 1.f, 1.f}},
        {"black", {0.f, 0.f, 0.f, 1.f}},     {"yellow", {1.f, 0.92f, 0.016f, 1.f}},
        {"orange", {1.f, 0.647f, 0.f, 1.f}}, {"grey", {0.5f, 0.5f, 0.5f, 1.f}},
        {"gray", {0.5f, 0.5f, 0.5f, 1.f}},   {"cyan", {0.f, 1.f, 1.f, 1.f}},
    };
    // The match is exact and case-sensitive; a name not in the table makes the whole tag plain
    // text.
    for (const auto& n : kNames)
        if (name == n.name) {
            out = n.c;
            return true;
        }
    return false;
}

// Reads the tag starting at markup[i] == '<'; returns its length, or 0 when it is not a tag we
// apply (then the '<' is plain text).
size_t ReadTag(std::string_view markup, size_t i, Style& style, std::vector<Open>& open) {
    // Every refusal below returns before style or open is touched, so the caller can carry on as
    // if no tag had been tried.
    size_t close = markup.find('>', i);
    if (close == std::string_view::npos) return 0;
    std::string_view body = markup.substr(i + 1, close - i - 1);
    size_t length = close - i + 1;
    if (!body.empty() && body[0] == '/') {
        std::string_view name = body.substr(1);
        Tag tag;
        if (name == "size")
            tag = Tag::Size;
        else if (name == "color")
            tag = Tag::Color;
        else if (name == "b")
            tag = Tag::Bold;
        else if (name == "i")
            tag = Tag::Italic;
        else
            return 0;
        // Only the innermost open tag can be closed: in "<b><i>x</b>" the "</b>" stays as text,
        // and both styles go on.
        if (open.empty() || open.back().tag != tag) return 0;
        style = open.back().before;
        open.pop_back();
        return length;
    }
    if (body == "b" || body == "i") {
        open.push_back({body == "b" ? Tag::Bold : Tag::Italic, style});
        (body == "b" ? style.bold : style.italic) = true;
        return length;
    }
    if (body.rfind("size=", 0) == 0) {
        std::string_view v = body.substr(5);
        float size = 0.f;
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), size);
        // The number must fill the whole value, so "24px" is refused. Writing the test as !(size >
        // 0) also refuses NaN, and the upper limit refuses infinity.
        if (ec != std::errc() || end != v.data() + v.size() || !(size > 0.f) || size > 1000.f) return 0;
        open.push_back({Tag::Size, style});
        style.size = size;
        return length;
    }
    if (body.rfind("color=", 0) == 0) {
        std::string v(body.substr(6));
        // Matching quotes are dropped; the length check keeps a lone quote from counting as both
        // the opening and the closing one.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        Color c;
        if (!(v.size() > 0 && v[0] == '#' ? ParseHexColor(v.c_str(), c) : NamedColor(v, c))) return 0;
        open.push_back({Tag::Color, style});
        style.hasColor = true;
        style.color = c;
        return length;
    }
    return 0;
}

}  // namespace

// Tags left open at the end are no error: their style simply lasts to the last character.
std::vector<TextRun> ParseRichText(std::string_view markup) {
    std::vector<TextRun> runs;
    Style style;
    std::vector<Open> open;
    std::string pending;
    Style pendingStyle;
    auto flush = [&] {
        if (pending.empty()) return;
        if (!runs.empty()) {
            TextRun& last = runs.back();
            Style lastStyle{last.size, last.hasColor, last.color, last.bold, last.italic};
            // A style can change and change back with no text between. In "a<b></b>c" the "a" is
            // flushed at "<b>", and "c" then joins it, giving the single run "ac" and keeping
            // neighbouring runs different.
            if (lastStyle == pendingStyle) {
                last.text += pending;
                pending.clear();
                return;
            }
        }
        runs.push_back(TextRun{pending, pendingStyle.size, pendingStyle.hasColor, pendingStyle.color,
                               pendingStyle.bold, pendingStyle.italic});
        pending.clear();
    };
    for (size_t i = 0; i < markup.size();) {
        if (markup[i] == '<') {
            Style next = style;
            size_t n = ReadTag(markup, i, next, open);
            if (n > 0) {
                // A tag that repeats the current style, such as a "<b>" inside bold, goes on the
                // stack but does not break the run.
                if (!(next == style)) {
                    flush();
                    style = next;
                }
                i += n;
                continue;
            }
        }
        if (pending.empty())
            pendingStyle = style;
        else if (!(pendingStyle == style)) {
            flush();
            pendingStyle = style;
        }
        pending += markup[i];
        ++i;
    }
    flush();
    return runs;
}

std::string StripRichText(std::string_view markup) {
    std::string out;
    for (const TextRun& r : ParseRichText(markup))
        out += r.text;
    return out;
}

}  // namespace engine
