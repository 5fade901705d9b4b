/*
 * Draws the UI elements through ImGui and feeds pointer and keyboard input back to the controls. A
 * control's function turns its canvas rectangle into pixels, asks Hit about the pointer, reports
 * the hover and press state, paints, and then acts on a click. With c.paint off the painting is
 * skipped but input still runs. Text goes through one layout routine for both measuring and
 * drawing, so the two agree on line breaks. ImGui knows controls by their addresses, so a control
 * must stay in place in memory while it is in use.
 */
#include "engine/ui/UiDraw.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RichText.h"
#include "engine/ui/UiSystem.h"

namespace engine::uidraw {

ImU32 ToColor(const Color& color, float alpha) {
    // Clamped before the element's alpha is multiplied in, so a colour alpha above 1 cannot
    // outweigh a fade: 2 at half fade gives 0.5, not 1.
    Color c = glm::clamp(color, Color{0.f}, Color{1.f});
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a * Clamp01(alpha)));
}

namespace {

ImU32 WithAlpha(ImU32 col, float alpha) {
    ImVec4 v = ImGui::ColorConvertU32ToFloat4(col);
    v.w *= Clamp01(alpha);
    return ImGui::ColorConvertFloat4ToU32(v);
}

// Tints a packed colour channel by channel. Red, green and blue are not clamped here, as ImGui's
// conversion limits them to the byte range.
ImU32 Multiply(ImU32 col, const Color& tint, float alpha) {
    ImVec4 v = ImGui::ColorConvertU32ToFloat4(col);
    return ImGui::ColorConvertFloat4ToU32(
        ImVec4(v.x * tint.r, v.y * tint.g, v.z * tint.b, Clamp01(v.w * tint.a * alpha)));
}

// A plain position test, edges included: it knows nothing of windows, clipping or what lies on
// top, unlike Hit.
bool PointerIn(ImVec2 min, ImVec2 max) {
    ImVec2 m = ImGui::GetIO().MousePos;
    return m.x >= min.x && m.y >= min.y && m.x <= max.x && m.y <= max.y;
}

}  // namespace

// Returns true in the frame a click completes on the rectangle. Both output pointers may be null.
bool Hit(const void* id, ImVec2 min, ImVec2 max, bool* hovered, bool* held) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // A collapsed rectangle is widened to one pixel, so it still has an area to test.
    if (max.x - min.x < 1.f) max.x = min.x + 1.f;
    if (max.y - min.y < 1.f) max.y = min.y + 1.f;
    ImRect bb(min, max);
    // Made from the address and the window's ID stack. ImGui tracks a press by this number between
    // frames, so a changed address in the middle of a press would lose it.
    ImGuiID gid = window->GetID(id);
    bool h = false, d = false;
    bool pressed = false;
    // ItemAdd turns down an item that is clipped away; all three results then stay false.
    if (ImGui::ItemAdd(bb, gid)) {
        pressed = ImGui::ButtonBehavior(bb, gid, &h, &d, ImGuiButtonFlags_AllowItemOverlap);
        // Together with the flag above, lets an item submitted later over this one take the
        // pointer, so a control on top wins.
        ImGui::SetItemAllowOverlap();
    }
    if (hovered) *hovered = h;
    if (held) *held = d;
    return pressed;
}

// ---- Text ----

namespace {

// One word in one style, with its trailing space. The size is in pixels with all scales applied;
// the width is filled in when the lines are built.
struct Piece {
    std::string text;
    float size;
    ImU32 color;
    bool bold;
    bool newline;  // a line break before this piece
    float width = 0.f;
};

}  // namespace

namespace {

struct Line {
    // Indexes rather than pointers, so the lines stay valid when the whole LaidOutText is moved.
    size_t first, last;  // pieces [first, last)
    float width = 0.f, height = 0.f;
};

struct LaidOutText {
    std::vector<Piece> pieces;
    std::vector<Line> lines;
    float total = 0.f;  // the lines' height, in pixels
};

// Cuts marked-up text into words and lines the way it is drawn: `pixelSize` is the text's own size
// and `runScale` what a run's own size is multiplied by, both with the player's text size in.
LaidOutText LayOutRichText(const UiSystem& ui, std::string_view markup, bool rich, float maxWidth, float pixelSize,
                           float runScale, ImU32 color, bool wrap, bool bold) {
    LaidOutText out;
    std::vector<TextRun> runs;
    if (rich)
        runs = ParseRichText(markup);
    else
        runs.push_back(TextRun{std::string(markup)});
    // Cut the runs into words (each keeps its trailing space) and explicit line breaks.
    std::vector<Piece>& pieces = out.pieces;
    // Lives outside the loop over runs, so a line break that ends one run still breaks before the
    // first word of the next.
    bool breakNext = false;
    for (const TextRun& r : runs) {
        float size = r.size > 0.f ? r.size * runScale : pixelSize;
        // A tagged colour takes on the alpha of the text's own colour, so marked words fade
        // together with the rest.
        ImU32 col = r.hasColor ? ToColor(r.color, ImGui::ColorConvertU32ToFloat4(color).w) : color;
        bool b = bold || r.bold;
        size_t i = 0;
        // The end position itself is allowed: after a final line break i equals the size, and the
        // remaining line is simply empty.
        while (i <= r.text.size()) {
            size_t nl = r.text.find('\n', i);
            std::string_view line =
                std::string_view(r.text).substr(i, nl == std::string::npos ? std::string::npos : nl - i);
            size_t j = 0;
            while (j < line.size()) {
                size_t sp = line.find(' ', j);
                // "go on" becomes "go " and "on". In a double space the second space becomes a
                // piece of its own, so the spacing is kept.
                size_t end = sp == std::string_view::npos ? line.size() : sp + 1;
                pieces.push_back(Piece{std::string(line.substr(j, end - j)), size, col, b, breakNext});
                breakNext = false;
                j = end;
            }
            if (nl == std::string::npos) break;
            breakNext = true;
            i = nl + 1;
        }
    }
    std::vector<Line>& lines = out.lines;
    Line cur{0, 0};
    for (size_t i = 0; i < pieces.size(); ++i) {
        Piece& p = pieces[i];
        ImFont* font = ui.FontFor(p.size, p.bold);
        p.width = font->CalcTextSizeA(p.size, FLT_MAX, 0.f, p.text.c_str(), p.text.c_str() + p.text.size()).x;
        // A line must already hold a piece before it can overflow, so a word wider than the box
        // stays whole on its own line. The half pixel absorbs rounding: with a width of 100 and 60
        // taken, a word of 40.4 stays and one of 41 moves down.
        bool overflow = wrap && cur.last > cur.first && cur.width + p.width > maxWidth + 0.5f;
        if (p.newline || overflow) {
            lines.push_back(cur);
            cur = Line{i, i};
        }
        cur.last = i + 1;
        cur.width += p.width;
        // The tallest piece sets the line: sizes 20 and 30 together give 36 pixels.
        cur.height = std::max(cur.height, p.size * 1.2f);
    }
    // Text made only of line breaks has no pieces, yet breakNext still gives it one line.
    if (cur.last > cur.first || breakNext) lines.push_back(cur);
    for (auto& l : lines) {
        // A line without pieces, such as the one before a leading line break, takes the height of
        // the text's own size.
        if (l.height == 0.f) l.height = pixelSize * 1.2f;
        out.total += l.height;
    }
    return out;
}

}  // namespace

// The height the text wants at the player's full text size, without the shrinking that
// LayOutFitted does. Words are measured in real pixels and the sum is turned back into canvas
// units: font size 20 at scale 2 and text size 1.5 makes 60-pixel words, a 72-pixel line and a
// result of 36.
float TextHeight(const UiSystem& ui, const Text& text, float width, float scale) {
    if (text._text.empty() || scale <= 0.f) return 0.f;
    const float textScale = ui.TextScale();
    const LaidOutText laid = LayOutRichText(ui, text._text, text._richText, width * scale,
                                            text._fontSize * scale * textScale, scale * textScale, IM_COL32_WHITE,
                                            text._wrap, text._bold);
    return laid.total / scale;
}

namespace {

// The widest line as seen: a line's last word keeps its trailing space, which is never drawn.
float Widest(const UiSystem& ui, const LaidOutText& laid) {
    float widest = 0.f;
    for (const Line& l : laid.lines) {
        float w = l.width;
        if (l.last > l.first) {
            const Piece& end = laid.pieces[l.last - 1];
            // Measured in the last piece's own font and size, as styles can differ within a line.
            // A line of 103 pixels ending in a 5-pixel space counts as 98.
            if (!end.text.empty() && end.text.back() == ' ')
                w -= ui.FontFor(end.size, end.bold)->CalcTextSizeA(end.size, FLT_MAX, 0.f, " ").x;
        }
        widest = std::max(widest, w);
    }
    return widest;
}

// The text laid out in a box of `box` pixels at the player's text size, or, where that would
// spill out of the box, at the largest smaller size that keeps it inside (never below the text's
// own size: a box too small even for that keeps the player's size, as before). `pixelSize` and
// `runScale` are without the player's text size.
LaidOutText LayOutFitted(const UiSystem& ui, std::string_view markup, bool rich, ImVec2 box, float pixelSize,
                         float runScale, float textScale, ImU32 color, bool wrap, bool bold) {
    // Scales the text's own size and the tagged sizes by the same factor, so their proportions
    // hold while shrinking.
    auto at = [&](float s) {
        return LayOutRichText(ui, markup, rich, box.x, pixelSize * s, runScale * s, color, wrap, bold);
    };
    auto fits = [&](const LaidOutText& laid) {
        // The width is checked as well as the height, because unwrapped text and single long words
        // can stick out sideways.
        return laid.total <= box.y + 0.5f && Widest(ui, laid) <= box.x + 0.5f;
    };
    LaidOutText full = at(textScale);
    if (textScale <= 1.f || fits(full)) return full;
    LaidOutText best = at(1.f);
    if (!fits(best)) return full;
    // Halves the range six times: lo is a size that fits, hi one that did not, and best is the
    // layout at lo. With a text size of 2 and a limit of 1.3 it tries 1.5, 1.25, 1.375, 1.3125,
    // 1.28125 and 1.296875, and returns the last.
    float lo = 1.f, hi = textScale;
    for (int i = 0; i < 6; ++i) {
        const float mid = (lo + hi) * 0.5f;
        LaidOutText laid = at(mid);
        if (fits(laid)) {
            lo = mid;
            best = std::move(laid);
        } else {
            hi = mid;
        }
    }
    return best;
}

}  // namespace

// Runs the same fitting as DrawRichText, so it gives the extent as drawn in a box of this width
// and height, shrinking included. Returns zero for empty text or a scale that is not positive.
Vector2 TextExtent(const UiSystem& ui, const Text& text, float width, float height, float scale) {
    if (text._text.empty() || scale <= 0.f) return Vector2{0.f};
    const LaidOutText laid = LayOutFitted(ui, text._text, text._richText, ImVec2(width * scale, height * scale),
                                          text._fontSize * scale, scale, ui.TextScale(), IM_COL32_WHITE,
                                          text._wrap, text._bold);
    return Vector2{Widest(ui, laid) / scale, laid.total / scale};
}

void DrawRichText(Ctx& c, std::string_view markup, bool rich, ImVec2 min, ImVec2 max, float pixelSize,
                  int align, ImU32 color, bool wrap, bool bold) {
    if (!c.paint) return;
    // Callers pass pixelSize without the player's text size; LayOutFitted applies c.textScale
    // itself, and multiplying it in beforehand would count it twice.
    const LaidOutText laid = LayOutFitted(c.ui, markup, rich, ImVec2(max.x - min.x, max.y - min.y), pixelSize,
                                          c.scale, c.textScale, color, wrap, bold);
    const std::vector<Piece>& pieces = laid.pieces;
    const std::vector<Line>& lines = laid.lines;
    const float total = laid.total;
    // The alignment counts through a grid of three by three, row by row from the top left: 5 is
    // column 2, row 1, so right and middle.
    int h = align % 3, v = align / 3;
    float y = v == 0 ? min.y : v == 1 ? (min.y + max.y - total) * 0.5f : max.y - total;
    for (const Line& l : lines) {
        float x = h == 0 ? min.x : h == 1 ? (min.x + max.x - l.width) * 0.5f : max.x - l.width;
        for (size_t i = l.first; i < l.last; ++i) {
            const Piece& p = pieces[i];
            ImFont* font = c.ui.FontFor(p.size, p.bold);
            // Baseline-align pieces of different sizes on the line's bottom.
            float dy = l.height - p.size * 1.2f;
            // Glyphs are placed on whole pixels to stay sharp, while x keeps its fraction so the
            // rounding does not add up along the line.
            c.draw->AddText(font, p.size, ImVec2(std::floor(x), std::floor(y + dy)), p.color, p.text.c_str(),
                            p.text.c_str() + p.text.size());
            x += p.width;
        }
        y += l.height;
    }
}

void DrawText(Ctx& c, Text& text, const UiRect& rect) {
    if (!c.paint || text._text.empty()) return;
    ImVec2 min = ToScreen(c, rect.min), max = ToScreen(c, rect.max);
    DrawRichText(c, text._text, text._richText, min, max, text._fontSize * c.scale, text._alignment,
                 ToColor(text.DrawColor(), c.alpha), text._wrap, text._bold);
}

// ---- Image ----

void DrawImage(Ctx& c, Image& image, const UiRect& rect) {
    ImVec2 min = ToScreen(c, rect.min), max = ToScreen(c, rect.max);
    ImU32 col = ToColor(image.DrawColor(), c.alpha);
    // A fully transparent image stops here, before the pointer test, so it neither draws nor
    // counts as under the pointer.
    if ((col >> IM_COL32_A_SHIFT) == 0) return;
    // Tested before the paint and fill checks: a pass without painting still reports the pointer,
    // and an empty filled image still counts with its whole rectangle.
    if (image._raycastTarget && PointerIn(min, max)) c.pointerOver = true;
    if (!c.paint) return;
    float fill = image.Type() == ImageType::Filled ? Clamp01(image.FillAmount()) : 1.f;
    if (fill <= 0.f) return;
    auto method = static_cast<FillMethod>(image._fillMethod);
    ImVec2 center((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    float radius = std::min(max.x - min.x, max.y - min.y) * 0.5f;
    const std::string& sprite = image.Sprite();

    if (fill < 1.f && method == FillMethod::Radial360) {
        // A pie from twelve o'clock, the way round readiness dials fill.
        float a0 = -IM_PI * 0.5f;
        // The screen's y axis points down, so growing angles run clockwise: a clockwise fill of
        // 0.25 sweeps from twelve to three o'clock.
        float a1 = a0 + (image._fillClockwise ? 1.f : -1.f) * fill * 2.f * IM_PI;
        c.draw->PathLineTo(center);
        // Counter-clockwise the end lies below the start, so the two are sorted to sweep upwards
        // either way.
        c.draw->PathArcTo(center, radius, std::min(a0, a1), std::max(a0, a1), 48);
        c.draw->PathFillConvex(col);
        return;
    }
    bool clipped = fill < 1.f;
    // Partial fills are clipped rather than resized, so the picture is cut off, not squashed. A
    // vertical fill of 0.25 between y 100 and 200 shows 175 to 200.
    if (clipped) {
        ImVec2 cmin = min, cmax = max;
        if (method == FillMethod::Vertical)
            cmin.y = max.y - (max.y - min.y) * fill;  // fills bottom-up
        else
            cmax.x = min.x + (max.x - min.x) * fill;
        // The last argument intersects with the clip already set, so an image cannot show outside
        // an enclosing clipped area. The pop at the end must stay paired with this.
        c.draw->PushClipRect(cmin, cmax, true);
    }
    // A texture takes precedence over the sprite name.
    if (image.texture != 0) {
        c.draw->AddImage(reinterpret_cast<ImTextureID>(image.texture), min, max,
                         ImVec2(image.uv.x, image.uv.y), ImVec2(image.uv.z, image.uv.w), col);
    } else if (sprite.empty() || sprite == "Rect") {
        c.draw->AddRectFilled(min, max, col);
    } else if (sprite == "Rounded") {
        // The corner radius is capped at half the shorter side, where the corners meet.
        c.draw->AddRectFilled(min, max, col, std::min(image._cornerRadius * c.scale, radius));
    } else if (sprite == "Circle") {
        c.draw->AddCircleFilled(center, radius, col, 48);
    } else {
        DrawIcon(c.draw, sprite, center, radius, col);
    }
    if (clipped) c.draw->PopClipRect();
}

// ---- Controls ----

void DoButton(Ctx& c, Button& button, const UiRect& rect) {
    ImVec2 min = ToScreen(c, rect.min), max = ToScreen(c, rect.max);
    bool hovered = false, held = false;
    // Asked even when the button is disabled, so it still claims the pointer; the state and the
    // click are masked by can below.
    bool clicked = Hit(&button, min, max, &hovered, &held);
    bool can = button.IsInteractable();
    button.SetPointerState(can && hovered, can && held);
    if (c.paint && !button.TargetGraphic()) {  // a bare button still looks like one
        ImU32 bg = held ? kAccentDark : hovered ? kAccent : WithAlpha(kAccent, 0.9f);
        c.draw->AddRectFilled(min, max, WithAlpha(can ? bg : kMuted, c.alpha), 14.f * c.scale);
    }
    // Comes after the painting, so what the handlers change shows from the next drawing on.
    if (clicked && can) button.Click();
}

void DoToggle(Ctx& c, Toggle& toggle, const UiRect& rect) {
    ImVec2 min = ToScreen(c, rect.min), max = ToScreen(c, rect.max);
    bool hovered = false, held = false;
    // The whole rectangle is tested, so a click beside the box switches the toggle too.
    bool clicked = Hit(&toggle, min, max, &hovered, &held);
    bool can = toggle.IsInteractable();
    toggle.SetPointerState(can && hovered, can && held);
    if (c.paint && !toggle._graphic) {
        // The box is as high as the rectangle but at most 40 units: at scale 1.5 a 90-pixel row
        // gets a 60-pixel box, placed at the left and centred vertically.
        float side = std::min(max.y - min.y, 40.f * c.scale);
        ImVec2 bmin(min.x, (min.y + max.y - side) * 0.5f), bmax(bmin.x + side, bmin.y + side);
        Color tint = toggle.TargetGraphic()                             ? Color{1.f}
                     : toggle.CurrentState() == SelectionState::Pressed ? toggle._pressedColor
                                                                        : Color{1.f};
        c.draw->AddRectFilled(bmin, bmax, Multiply(kTrack, tint, c.alpha), 8.f * c.scale);
        c.draw->AddRect(bmin, bmax, WithAlpha(hovered ? kAccent : kMuted, c.alpha), 8.f * c.scale, 0,
                        2.f * c.scale);
        if (toggle.IsOn())
            DrawIcon(c.draw, "Check", ImVec2((bmin.x + bmax.x) * 0.5f, (bmin.y + bmax.y) * 0.5f),
                     side * 0.38f, WithAlpha(kAccent, can ? c.alpha : c.alpha * 0.5f));
    }
    if (clicked && can) toggle.Click();
}

void DoSlider(Ctx& c, Slider& slider, const UiRect& rect) {
    ImVec2 min = ToScreen(c, rect.min), max = ToScreen(c, rect.max);
    auto dir = static_cast<SliderDirection>(slider._direction);
    bool vertical = dir == SliderDirection::BottomToTop || dir == SliderDirection::TopToBottom;
    bool hovered = false, held = false;
    Hit(&slider, min, max, &hovered, &held);
    bool can = slider.IsInteractable();
    slider.SetPointerState(can && hovered, can && held);
    if (can && held) {
        ImVec2 m = ImGui::GetIO().MousePos;
        // Holding anywhere sets the value from the pointer's position, so a press on the track
        // jumps there. The divisor is at least one pixel, which covers a collapsed rectangle.
        float t = vertical ? (m.y - min.y) / std::max(1.f, max.y - min.y)
                           : (m.x - min.x) / std::max(1.f, max.x - min.x);
        // Positions grow rightwards and downwards, so the two opposite directions are mirrored: 50
        // pixels below the top of a 200-pixel bottom-to-top slider is 0.25, which becomes 0.75.
        if (dir == SliderDirection::RightToLeft || dir == SliderDirection::BottomToTop) t = 1.f - t;
        slider.SetNormalizedValue(t);
    }
    if (!c.paint) return;
    // Read back after the drag above, so the knob shows this frame's value; the mirroring then
    // turns the value into a screen position again.
    float t = slider.NormalizedValue();
    if (dir == SliderDirection::RightToLeft || dir == SliderDirection::BottomToTop) t = 1.f - t;
    float thick = (vertical ? max.x - min.x : max.y - min.y);
    float track = std::max(6.f * c.scale, thick * 0.3f);
    // The knob's travel is inset by half the thickness, so it stays inside at both ends: in a 300
    // by 40 rectangle it runs from 20 to 280.
    float knob = thick * 0.5f;
    Color tint = slider.TargetGraphic() ? Color{1.f} : slider.Colors().normalColor;
    if (vertical) {
        float cx = (min.x + max.x) * 0.5f;
        float y = min.y + knob + (max.y - min.y - 2.f * knob) * t;
        c.draw->AddRectFilled(ImVec2(cx - track * 0.5f, min.y + knob),
                              ImVec2(cx + track * 0.5f, max.y - knob), Multiply(kTrack, tint, c.alpha),
                              track * 0.5f);
        c.draw->AddCircleFilled(ImVec2(cx, y), knob * 0.9f, WithAlpha(held ? kAccentDark : kAccent, c.alpha),
                                32);
    } else {
        float cy = (min.y + max.y) * 0.5f;
        float x0 = min.x + knob, x1 = max.x - knob;
        float x = x0 + (x1 - x0) * t;
        c.draw->AddRectFilled(ImVec2(x0, cy - track * 0.5f), ImVec2(x1, cy + track * 0.5f),
                              Multiply(kTrack, tint, c.alpha), track * 0.5f);
        bool fromLeft = dir == SliderDirection::LeftToRight;
        // The filled part lies between the end where the value starts and the knob: left of it for
        // left-to-right, right of it otherwise.
        c.draw->AddRectFilled(ImVec2(fromLeft ? x0 : x, cy - track * 0.5f),
                              ImVec2(fromLeft ? x : x1, cy + track * 0.5f),
                              WithAlpha(kAccent, can ? c.alpha : c.alpha * 0.5f), track * 0.5f);
        c.draw->AddCircleFilled(ImVec2(x, cy), knob * 0.9f, WithAlpha(kTextColor, c.alpha), 32);
        c.draw->AddCircle(ImVec2(x, cy), knob * 0.9f, WithAlpha(held ? kAccentDark : kAccent, c.alpha), 32,
                          3.f * c.scale);
    }
}

void DoDropdown(Ctx& c, Dropdown& dropdown, const UiRect& rect) {
    ImVec2 min = ToScreen(c, rect.min), max = ToScreen(c, rect.max);
    bool hovered = false, held = false;
    bool clicked = Hit(&dropdown, min, max, &hovered, &held);
    bool can = dropdown.IsInteractable();
    dropdown.SetPointerState(can && hovered, can && held);
    float rounding = 12.f * c.scale;
    if (c.paint && !dropdown.TargetGraphic())
        c.draw->AddRectFilled(min, max, WithAlpha(hovered ? IM_COL32(34, 42, 70, 245) : kPanel, c.alpha),
                              rounding);
    float pad = 14.f * c.scale;
    float arrow = (max.y - min.y) * 0.18f;
    ImVec2 ac(max.x - pad - arrow, (min.y + max.y) * 0.5f);
    if (c.paint)
        c.draw->AddTriangleFilled(ImVec2(ac.x - arrow, ac.y - arrow * 0.5f),
                                  ImVec2(ac.x + arrow, ac.y - arrow * 0.5f), ImVec2(ac.x, ac.y + arrow * 0.6f),
                                  WithAlpha(kAccent, c.alpha));
    DrawRichText(c, dropdown.CaptionText(), true, ImVec2(min.x + pad, min.y),
                 ImVec2(ac.x - arrow - pad, max.y), dropdown._fontSize * c.scale, int(TextAnchor::MiddleLeft),
                 WithAlpha(kTextColor, can ? c.alpha : c.alpha * 0.5f), false, false);
    // Handled before IsExpanded is read below, so its effect already counts in this frame.
    if (clicked && can) dropdown.Click();

    char popupId[48];
    // The address in the name gives each dropdown a popup of its own.
    std::snprintf(popupId, sizeof popupId, "##dropdown-%p", static_cast<void*>(&dropdown));
    // The dropdown's own state leads and ImGui's popup follows it, also when code expands the
    // list.
    if (dropdown.IsExpanded() && !ImGui::IsPopupOpen(popupId)) ImGui::OpenPopup(popupId);
    if (!dropdown.IsExpanded()) return;
    float row = std::max(max.y - min.y, 44.f * c.scale);
    ImGui::SetNextWindowPos(ImVec2(min.x, max.y + 4.f * c.scale));
    // The list is as tall as its rows but at most 60% of the display: ten 66-pixel rows at scale
    // 1.5 ask for 672 pixels and get 648 on a 1080-pixel display.
    ImGui::SetNextWindowSize(
        ImVec2(max.x - min.x, std::min(row * float(dropdown.Options().size()) + 8.f * c.scale,
                                       ImGui::GetIO().DisplaySize.y * 0.6f)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.f, 4.f * c.scale));
    bool open = ImGui::BeginPopup(popupId, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    // Popped before the early return, so the style stack is balanced whether or not the popup
    // opened.
    ImGui::PopStyleVar();
    if (!open) {
        dropdown.Hide();  // closed by a click outside
        return;
    }
    // The rows must go into the popup's own draw list to appear above the menu; c.draw is put back
    // at the end for the elements that follow.
    ImDrawList* saved = c.draw;
    c.draw = ImGui::GetWindowDrawList();
    ImVec2 origin = ImGui::GetCursorScreenPos();
    int choose = -1;
    for (size_t i = 0; i < dropdown.Options().size(); ++i) {
        ImVec2 rmin(origin.x, origin.y + row * float(i)), rmax(origin.x + (max.x - min.x), rmin.y + row);
        bool h = false, d = false;
        // The choice is only noted here and applied after the loop, so nothing Select sets off can
        // change the options while they are walked.
        if (Hit(&dropdown.Options()[i], rmin, rmax, &h, &d)) choose = int(i);
        if (c.paint && (int(i) == dropdown.Value() || h))
            c.draw->AddRectFilled(
                rmin, rmax,
                WithAlpha(int(i) == dropdown.Value() ? kAccentDark : IM_COL32(60, 70, 110, 255), c.alpha));
        DrawRichText(c, dropdown.Options()[i], true, ImVec2(rmin.x + pad, rmin.y),
                     ImVec2(rmax.x - pad, rmax.y), dropdown._fontSize * c.scale, int(TextAnchor::MiddleLeft),
                     WithAlpha(kTextColor, c.alpha), false, false);
    }
    // The rows were placed by hand without moving ImGui's cursor; this reserves their full height,
    // so a capped list can scroll.
    ImGui::Dummy(ImVec2(max.x - min.x, row * float(dropdown.Options().size())));
    if (choose >= 0) {
        dropdown.Select(choose);
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
    c.draw = saved;
}

void DoInputField(Ctx& c, InputField& field, const UiRect& rect) {
    ImVec2 min = ToScreen(c, rect.min), max = ToScreen(c, rect.max);
    bool can = field.IsInteractable();
    float rounding = 12.f * c.scale;
    if (c.paint) {
        if (!field.TargetGraphic()) c.draw->AddRectFilled(min, max, WithAlpha(kTrack, c.alpha), rounding);
        c.draw->AddRect(min, max, WithAlpha(field.IsFocused() ? kAccent : kMuted, c.alpha), rounding, 0,
                        2.f * c.scale);
    }
    // The text size is multiplied in here because ImGui draws the typed text itself, not
    // DrawRichText.
    float px = field._fontSize * c.scale * c.textScale;
    ImFont* font = c.ui.FontFor(px, false);
    float pad = 14.f * c.scale;
    float height = max.y - min.y;
    ImGui::PushFont(font);
    float fontPx = font->FontSize;
    // The padding centres the line using the size of the font actually pushed: height 60 and font
    // 24 give 18 above and below. It never goes negative in a low field.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(pad, std::max(0.f, (height - fontPx) * 0.5f)));
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(WithAlpha(kTextColor, c.alpha)));
    ImGui::SetCursorScreenPos(min);
    ImGui::SetNextItemWidth(max.x - min.x);
    // Keeps "##text" distinct for each field. The focus check below has to stay inside this scope,
    // or its ID would not match the one InputText gets.
    ImGui::PushID(&field);
    // A field focused by code (ActivateInputField) takes the keyboard.
    if (field.IsFocused() && ImGui::GetActiveID() != ImGui::GetID("##text")) ImGui::SetKeyboardFocusHere();
    // ImGui edits a copy; the field changes only through SetText below, and only when it is
    // interactable and not read-only.
    std::string buffer = field.GetText();
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue;
    if (field._readOnly || !can) flags |= ImGuiInputTextFlags_ReadOnly;
    bool entered = ImGui::InputText("##text", &buffer, flags);
    // Both queries refer to the item submitted last, so they have to follow InputText directly.
    bool active = ImGui::IsItemActive();
    bool deactivated = ImGui::IsItemDeactivated();
    ImGui::PopID();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    ImGui::PopFont();
    if (active && !field.IsFocused()) field.ActivateInputField();
    // Written back before Submit, so the submitted text includes this frame's typing.
    if (buffer != field.GetText() && can && !field._readOnly) field.SetText(buffer);
    // Enter also ends the editing, so it is tested first; otherwise the field would only be
    // deactivated and nothing submitted.
    if (entered)
        field.Submit();
    else if (deactivated && field.IsFocused())
        field.DeactivateInputField();
    // Drawn without markup, so tags in a placeholder show as typed, and only while the field is
    // empty and not being edited.
    if (field.GetText().empty() && !active && !field._placeholder.empty())
        DrawRichText(c, field._placeholder, false, ImVec2(min.x + pad, min.y), ImVec2(max.x - pad, max.y),
                     field._fontSize * c.scale,
                     int(TextAnchor::MiddleLeft), WithAlpha(kMuted, c.alpha), false, false);
}

// Paints nothing and has no interactable check: hover and click are passed on as Hit reports them,
// the hover first.
void DoEventTrigger(Ctx& c, EventTrigger& trigger, const UiRect& rect) {
    ImVec2 min = ToScreen(c, rect.min), max = ToScreen(c, rect.max);
    bool hovered = false, held = false;
    bool clicked = Hit(&trigger, min, max, &hovered, &held);
    trigger.SetHovered(hovered);
    if (clicked) trigger.OnPointerClick();
}

}  // namespace engine::uidraw
