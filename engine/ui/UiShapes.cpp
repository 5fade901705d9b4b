// The mark shapes: twelve plain figures that tell players apart without their colour (disc,
// square, triangle, diamond, star, cross, plus, hexagon, ring, a triangle pointing down, a half
// disc and a heart), filled in the given colour with a dark rim so light colours still read.
#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

#include "engine/ui/UiDraw.h"

namespace engine::uidraw {

namespace {

// IsShape answers from this list, while DrawShape compares names in its own chain; a new shape has
// to be added to both.
constexpr std::string_view kShapes[] = {"Disc",   "Square",       "Triangle", "Diamond",  "Star",  "Cross",
                                        "Plus",   "Hexagon",      "Ring",     "TriangleDown", "HalfDisc", "Heart"};

// Maps shape coordinates, with r as the unit and y growing downwards, to the screen: centre (50,
// 50), r 20 and the point (-0.75, 0.75) give (35, 65).
ImVec2 At(ImVec2 c, float r, float x, float y) { return ImVec2(c.x + x * r, c.y + y * r); }

// A regular polygon of n corners, the first one straight up (or down when `flip`).
void Polygon(ImDrawList* d, ImVec2 c, float r, int n, float start, ImU32 fill, ImU32 rim, float w) {
    // Room for eight corners, so n must not exceed 8; the callers pass 3, 4 and 6.
    ImVec2 pts[8];
    for (int i = 0; i < n; ++i) {
        // With y downwards, growing angles run clockwise on screen, the order ImGui's anti-aliased
        // fill expects.
        const float a = start + float(i) * 2.f * IM_PI / float(n);
        pts[i] = ImVec2(c.x + std::cos(a) * r, c.y + std::sin(a) * r);
    }
    d->AddConvexPolyFilled(pts, n, fill);
    d->AddPolyline(pts, n, rim, ImDrawFlags_Closed, w);
}

}  // namespace

bool IsShape(std::string_view name) {
    for (std::string_view s : kShapes)
        if (s == name) return true;
    return false;
}

// Names must match exactly; an unknown one draws nothing and returns false.
bool DrawShape(ImDrawList* d, std::string_view name, ImVec2 c, float r, ImU32 col) {
    // The rim fades with the fill: alpha 255 gives 220, and 128 gives 110.
    const ImU32 rim = IM_COL32(10, 12, 20, (col >> IM_COL32_A_SHIFT) * 220 / 255);
    const float w = std::max(1.5f, r * 0.12f);
    const float up = -IM_PI * 0.5f;
    if (name == "Disc") {
        d->AddCircleFilled(c, r * 0.85f, col, 32);
        d->AddCircle(c, r * 0.85f, rim, 32, w);
    } else if (name == "Square") {
        d->AddRectFilled(At(c, r, -0.75f, -0.75f), At(c, r, 0.75f, 0.75f), col);
        d->AddRect(At(c, r, -0.75f, -0.75f), At(c, r, 0.75f, 0.75f), rim, 0.f, 0, w);
    } else if (name == "Triangle") {
        // The corners reach r above the middle but only r / 2 below it, so a shift by 0.15 r makes
        // the figure look centred.
        Polygon(d, ImVec2(c.x, c.y + r * 0.15f), r, 3, up, col, rim, w);
    } else if (name == "TriangleDown") {
        Polygon(d, ImVec2(c.x, c.y - r * 0.15f), r, 3, -up, col, rim, w);
    } else if (name == "Diamond") {
        Polygon(d, c, r, 4, up, col, rim, w);
    } else if (name == "Hexagon") {
        // Starting at angle 0 puts corners at the left and right, with flat edges at the top and
        // bottom.
        Polygon(d, c, r * 0.9f, 6, 0.f, col, rim, w);
    } else if (name == "Star") {
        ImVec2 pts[10];
        for (int i = 0; i < 10; ++i) {
            const float a = up + float(i) * IM_PI / 5.f;
            // Odd points lie on the inner circle, so the five tips alternate with five notches,
            // starting with a tip at the top.
            const float k = i % 2 ? 0.42f : 1.f;
            pts[i] = At(c, r, std::cos(a) * k, std::sin(a) * k);
        }
        // Not convex: fill it as a centre fan of triangles.
        for (int i = 0; i < 10; ++i)
            d->AddTriangleFilled(c, pts[i], pts[(i + 1) % 10], col);
        d->AddPolyline(pts, 10, rim, ImDrawFlags_Closed, w);
    } else if (name == "Cross" || name == "Plus") {
        const float t = 0.28f;  // half the bar's thickness
        // The outline runs clockwise from the top bar's left corner. The bars below pick their
        // corners by index, so this order must stay.
        ImVec2 pts[12] = {At(c, r, -t, -0.9f), At(c, r, t, -0.9f), At(c, r, t, -t),   At(c, r, 0.9f, -t),
                          At(c, r, 0.9f, t),   At(c, r, t, t),     At(c, r, t, 0.9f), At(c, r, -t, 0.9f),
                          At(c, r, -t, t),     At(c, r, -0.9f, t), At(c, r, -0.9f, -t), At(c, r, -t, -t)};
        if (name == "Cross")  // the plus turned by 45 degrees
            for (ImVec2& p : pts) {
                const float x = p.x - c.x, y = p.y - c.y;
                // Turning by 45 degrees takes an offset of (0, -10) to about (7.07, -7.07). It
                // happens before the bars are picked, so the same indices serve both shapes.
                p = ImVec2(c.x + (x - y) * 0.7071f, c.y + (x + y) * 0.7071f);
            }
        ImVec2 bar1[4] = {pts[0], pts[1], pts[6], pts[7]}, bar2[4] = {pts[3], pts[4], pts[9], pts[10]};
        d->AddConvexPolyFilled(bar1, 4, col);
        d->AddConvexPolyFilled(bar2, 4, col);
        d->AddPolyline(pts, 12, rim, ImDrawFlags_Closed, w);
    } else if (name == "Ring") {
        // The dark band lies beneath a narrower coloured one: at r 20 they are 10 and 6 pixels
        // wide, which leaves 2 pixels of rim on each side.
        d->AddCircle(c, r * 0.62f, rim, 32, r * 0.5f);
        d->AddCircle(c, r * 0.62f, col, 32, r * 0.3f);
    } else if (name == "HalfDisc") {
        d->PathArcTo(ImVec2(c.x, c.y + r * 0.3f), r * 0.9f, IM_PI, 2.f * IM_PI, 24);
        d->PathFillConvex(col);
        // PathFillConvex empties the path, so the arc is built again for the rim.
        d->PathArcTo(ImVec2(c.x, c.y + r * 0.3f), r * 0.9f, IM_PI, 2.f * IM_PI, 24);
        d->PathStroke(rim, ImDrawFlags_Closed, w);
    } else if (name == "Heart") {
        const float k = 0.42f;
        d->AddCircleFilled(At(c, r, -k, -0.3f), r * 0.46f, col, 24);
        d->AddCircleFilled(At(c, r, k, -0.3f), r * 0.46f, col, 24);
        d->AddTriangleFilled(At(c, r, -0.86f, -0.14f), At(c, r, 0.86f, -0.14f), At(c, r, 0.f, 0.9f), col);
        // One path around both lobes and the tip gives a single rim, without lines where the three
        // filled parts meet.
        d->PathArcTo(At(c, r, -k, -0.3f), r * 0.46f, IM_PI * 0.8f, IM_PI * 2.f, 16);
        d->PathArcTo(At(c, r, k, -0.3f), r * 0.46f, IM_PI, IM_PI * 2.2f, 16);
        d->PathLineTo(At(c, r, 0.f, 0.9f));
        d->PathStroke(rim, ImDrawFlags_Closed, w);
    } else {
        return false;
    }
    return true;
}

}  // namespace engine::uidraw
