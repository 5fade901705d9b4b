// The built-in icons (drawn from shapes, so they stay sharp at any screen size) and the touch
// kit's on-screen stick and buttons.
#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

#include "engine/input/TouchKit.h"
#include "engine/ui/UiDraw.h"
#include "engine/ui/UiSystem.h"

namespace engine::uidraw {

namespace {

// Turns a name into a picture made of ImGui draw-list primitives, and lays out and draws the touch
// sticks and buttons with the same routine. Names are matched exactly: first the branches here,
// then the shapes known to DrawShape, and last a plain filled square. For a labelled button the
// control flow is two-pass: a first layout without a width picks a font, the label is measured in
// it, and a second layout gives the final places for icon and text. The name list and the branches
// of the drawing routine are separate, so a new icon has to be added to both.
constexpr std::string_view kIcons[] = {"Use",   "Hide",   "Ability", "Invisible", "Kill",     "Map",
                                       "Pause", "Player", "Task",    "Sabotage",  "Close",    "Check",
                                       "TopHat", "Cap",   "Crown",   "Beanie",    "Horns",    "PartyHat",
                                       "Halo",  "Antenna"};

// Maps icon space to screen pixels: the centre is (0, 0), one unit is the radius, and y grows
// downwards. With centre (100, 100) and radius 50, the point (0.5, -0.5) lands on (125, 75).
ImVec2 P(ImVec2 c, float r, float x, float y) {
    return ImVec2(c.x + x * r, c.y + y * r);
}

}  // namespace

bool IsIcon(std::string_view name) {
    return std::find(std::begin(kIcons), std::end(kIcons), name) != std::end(kIcons) || IsShape(name);
}

// An if-chain in which the first matching name wins, so a name handled here hides a shape of the
// same name. The icon is drawn around c at a size proportional to r, apart from the minimum stroke
// width.
void DrawIcon(ImDrawList* d, std::string_view name, ImVec2 c, float r, ImU32 col) {
    // The floor keeps small icons from fading into hairlines: a radius of 10 would give 1.4 and is
    // raised to 1.5, while a radius of 50 gives 7.
    float w = std::max(1.5f, r * 0.14f);  // stroke width
    if (name == "Use") {                  // a hand-sized gear: ring with teeth and a hub
        for (int i = 0; i < 8; ++i) {
            float a = float(i) * IM_PI / 4.f;
            // Teeth start at 0.45, inside the ring drawn at 0.5, so the ring's stroke covers their
            // inner ends.
            d->AddLine(P(c, r, std::cos(a) * 0.45f, std::sin(a) * 0.45f),
                       P(c, r, std::cos(a) * 0.8f, std::sin(a) * 0.8f), col, w * 1.6f);
        }
        d->AddCircle(c, r * 0.5f, col, 32, w * 1.2f);
        d->AddCircleFilled(c, r * 0.18f, col, 16);
    } else if (name == "Hide") {  // a locker with slats
        d->AddRect(P(c, r, -0.45f, -0.75f), P(c, r, 0.45f, 0.75f), col, r * 0.08f, 0, w);
        for (int i = 0; i < 3; ++i) {
            float y = -0.5f + float(i) * 0.2f;
            d->AddLine(P(c, r, -0.25f, y), P(c, r, 0.25f, y), col, w * 0.8f);
        }
        d->AddCircleFilled(P(c, r, 0.25f, 0.2f), r * 0.07f, col);
    } else if (name == "Ability" || name == "Invisible") {  // an eye
        // Each lid is an arc of radius 1.2 whose centre lies 0.9 to the other side, so it bulges
        // only 0.3 from the middle. The 0.72 radians to each side bring both arcs to about x =
        // ±0.79, y = 0, where they meet as the corners of the eye.
        d->PathArcTo(P(c, r, 0.f, 0.9f), r * 1.2f, -IM_PI * 0.5f - 0.72f, -IM_PI * 0.5f + 0.72f, 20);
        d->PathStroke(col, 0, w);
        d->PathArcTo(P(c, r, 0.f, -0.9f), r * 1.2f, IM_PI * 0.5f - 0.72f, IM_PI * 0.5f + 0.72f, 20);
        d->PathStroke(col, 0, w);
        d->AddCircleFilled(c, r * 0.22f, col, 20);
        if (name == "Invisible") d->AddLine(P(c, r, -0.7f, 0.6f), P(c, r, 0.7f, -0.6f), col, w);
    } else if (name == "Kill") {  // a blade and its grip
        d->AddTriangleFilled(P(c, r, -0.15f, -0.85f), P(c, r, 0.2f, 0.15f), P(c, r, -0.2f, 0.15f), col);
        d->AddRectFilled(P(c, r, -0.4f, 0.15f), P(c, r, 0.4f, 0.27f), col, r * 0.05f);
        d->AddRectFilled(P(c, r, -0.1f, 0.27f), P(c, r, 0.1f, 0.8f), col, r * 0.05f);
    } else if (name == "Map") {  // a folded map
        ImVec2 pts[] = {P(c, r, -0.75f, -0.55f), P(c, r, -0.25f, -0.7f), P(c, r, 0.25f, -0.55f),
                        P(c, r, 0.75f, -0.7f),   P(c, r, 0.75f, 0.55f),  P(c, r, 0.25f, 0.7f),
                        P(c, r, -0.25f, 0.55f),  P(c, r, -0.75f, 0.7f)};
        d->AddPolyline(pts, 8, col, ImDrawFlags_Closed, w);
        // The outline runs along the top and back along the bottom, so points 1 and 6, and 2 and
        // 5, are the ends of the two folds.
        d->AddLine(pts[1], pts[6], col, w * 0.8f);
        d->AddLine(pts[2], pts[5], col, w * 0.8f);
    } else if (name == "Pause") {
        d->AddRectFilled(P(c, r, -0.45f, -0.6f), P(c, r, -0.12f, 0.6f), col, r * 0.08f);
        d->AddRectFilled(P(c, r, 0.12f, -0.6f), P(c, r, 0.45f, 0.6f), col, r * 0.08f);
    } else if (name == "Player") {  // a crew member seen from above: body and visor
        d->AddCircleFilled(c, r * 0.8f, col, 24);
        // The visor has its own fixed tint and takes only the alpha from col, so it fades together
        // with the body.
        ImVec4 v = ImGui::ColorConvertU32ToFloat4(col);
        d->AddRectFilled(P(c, r, -0.2f, -0.55f), P(c, r, 0.6f, -0.15f),
                         IM_COL32(170, 225, 255, int(v.w * 255.f)), r * 0.2f);
    } else if (name == "Task") {  // an exclamation mark in a disc
        d->AddCircleFilled(c, r * 0.85f, col, 24);
        ImU32 ink = IM_COL32(20, 20, 30, (col >> IM_COL32_A_SHIFT) & 0xFF);
        d->AddRectFilled(P(c, r, -0.11f, -0.55f), P(c, r, 0.11f, 0.15f), ink, r * 0.08f);
        d->AddCircleFilled(P(c, r, 0.f, 0.42f), r * 0.12f, ink);
    } else if (name == "Sabotage") {  // a lightning bolt
        ImVec2 pts[] = {P(c, r, 0.15f, -0.85f), P(c, r, -0.45f, 0.1f),  P(c, r, -0.02f, 0.1f),
                        P(c, r, -0.15f, 0.85f), P(c, r, 0.45f, -0.15f), P(c, r, 0.02f, -0.15f)};
        // The whole outline is concave, which a convex fill cannot take in one go, so the bolt is
        // put together from three pieces that reuse the outline's points.
        d->AddConvexPolyFilled(pts, 3, col);
        ImVec2 low[] = {pts[2], pts[3], pts[4], pts[5]};
        d->AddConvexPolyFilled(low, 4, col);
        ImVec2 mid[] = {pts[1], pts[2], pts[5], pts[0]};
        d->AddConvexPolyFilled(mid, 4, col);
    } else if (name == "Close") {
        d->AddLine(P(c, r, -0.55f, -0.55f), P(c, r, 0.55f, 0.55f), col, w * 1.4f);
        d->AddLine(P(c, r, 0.55f, -0.55f), P(c, r, -0.55f, 0.55f), col, w * 1.4f);
    } else if (name == "Check") {
        ImVec2 pts[] = {P(c, r, -0.65f, 0.f), P(c, r, -0.2f, 0.5f), P(c, r, 0.7f, -0.55f)};
        d->AddPolyline(pts, 3, col, 0, w * 1.6f);
    } else if (name == "TopHat") {  // the store's hats, seen from the front
        d->AddRectFilled(P(c, r, -0.45f, -0.8f), P(c, r, 0.45f, 0.45f), col, r * 0.06f);
        d->AddRectFilled(P(c, r, -0.85f, 0.45f), P(c, r, 0.85f, 0.65f), col, r * 0.1f);
    } else if (name == "Cap") {
        // With y pointing down, the angles from pi to two pi run over the top, giving the upper
        // half of a disc.
        d->PathArcTo(P(c, r, 0.f, 0.3f), r * 0.65f, IM_PI, 2.f * IM_PI, 24);
        d->PathFillConvex(col);
        d->AddRectFilled(P(c, r, 0.f, 0.22f), P(c, r, 0.95f, 0.42f), col, r * 0.1f);
    } else if (name == "Crown") {
        d->AddRectFilled(P(c, r, -0.8f, 0.05f), P(c, r, 0.8f, 0.6f), col, r * 0.05f);
        for (float x : {-0.8f, 0.f, 0.8f}) {
            ImVec2 spike[] = {P(c, r, x - 0.3f, 0.1f), P(c, r, x, -0.7f), P(c, r, x + 0.3f, 0.1f)};
            // The outer spikes lose their outer half so that they end flush with the band: the
            // left one would start at -1.1 and is pulled in to -0.8.
            if (x < 0.f) spike[0] = P(c, r, x, 0.1f);
            if (x > 0.f) spike[2] = P(c, r, x, 0.1f);
            d->AddConvexPolyFilled(spike, 3, col);
        }
    } else if (name == "Beanie") {
        d->PathArcTo(P(c, r, 0.f, 0.35f), r * 0.75f, IM_PI, 2.f * IM_PI, 24);
        d->PathFillConvex(col);
        d->AddRectFilled(P(c, r, -0.8f, 0.3f), P(c, r, 0.8f, 0.6f), col, r * 0.12f);
        d->AddCircleFilled(P(c, r, 0.f, -0.55f), r * 0.2f, col, 16);
    } else if (name == "Horns") {
        ImVec2 left[] = {P(c, r, -0.75f, 0.6f), P(c, r, -0.7f, -0.75f), P(c, r, -0.25f, 0.6f)};
        ImVec2 right[] = {P(c, r, 0.25f, 0.6f), P(c, r, 0.7f, -0.75f), P(c, r, 0.75f, 0.6f)};
        d->AddConvexPolyFilled(left, 3, col);
        d->AddConvexPolyFilled(right, 3, col);
    } else if (name == "PartyHat") {
        ImVec2 cone[] = {P(c, r, 0.f, -0.7f), P(c, r, 0.55f, 0.65f), P(c, r, -0.55f, 0.65f)};
        d->AddConvexPolyFilled(cone, 3, col);
        d->AddCircleFilled(P(c, r, 0.f, -0.75f), r * 0.16f, col, 12);
    } else if (name == "Halo") {
        ImVec2 ring[32];
        for (int i = 0; i < 32; ++i) {
            const float a = float(i) * 2.f * IM_PI / 32.f;
            ring[i] = P(c, r, 0.8f * std::cos(a), 0.32f * std::sin(a));
        }
        // The ring holds no repeated end point; the closed flag joins the last point to the first.
        d->AddPolyline(ring, 32, col, ImDrawFlags_Closed, w * 1.4f);
    } else if (name == "Antenna") {
        d->AddLine(P(c, r, 0.f, 0.7f), P(c, r, 0.f, -0.35f), col, w);
        d->AddCircleFilled(P(c, r, 0.f, -0.55f), r * 0.22f, col, 16);
        d->AddRectFilled(P(c, r, -0.35f, 0.55f), P(c, r, 0.35f, 0.75f), col, r * 0.08f);
    } else if (!DrawShape(d, name, c, r, col)) {
        d->AddRectFilled(P(c, r, -1.f, -1.f), P(c, r, 1.f, 1.f), col);
    }
}

// Works in pixels relative to the button's centre. widthPerPixel is the label's width divided by
// its font size; zero or less means no label or one not yet measured, and then only the label size
// and a half-radius icon are set.
TouchButtonLayout LayOutTouchButton(float radius, float textScale, float widthPerPixel) {
    TouchButtonLayout out;
    const float r = radius;
    float px = std::max(12.f, r * 0.26f) * textScale;
    out.labelSize = px;  // without a width: the size to pick the font to measure the label in
    if (widthPerPixel <= 0.f) {
        out.iconHalf = r * 0.5f;
        return out;
    }
    const float inner = r * 0.9f;  // inside the ring's stroke, with a little air
    // The largest label the ring holds is centred on it: its corners touch the inner circle.
    px = std::min(px, 2.f * inner / std::sqrt(1.f + widthPerPixel * widthPerPixel));
    // Radius 60, text scale 1 and a ratio of 2.5 give size 15.6 and half width 19.5. The lower
    // edge may then go down to about 50.4, so the usual top of 27 stands.
    const float halfWidth = 0.5f * widthPerPixel * px;
    // How far from the centre the label's lower edge may go and stay clear of the ring.
    const float lowest = std::sqrt(std::max(0.f, inner * inner - halfWidth * halfWidth));
    out.labelSize = px;
    out.labelTop = std::min(r * 0.45f, lowest - px);
    // The icon keeps to the room above the label: full size at the usual text size.
    const float iconTop = -r * 0.62f, iconBottom = out.labelTop - r * 0.07f;
    // In that example the room from -37.2 to 22.8 gives exactly the full half size of 30, centred
    // at -7.2. At text scale 3 and a ratio of 2.1 the label is capped near 46.4 and leaves only
    // about 4.9, under the limit of 6, so the icon is dropped.
    out.iconHalf = std::clamp(0.5f * (iconBottom - iconTop), 0.f, r * 0.5f);
    if (out.iconHalf < r * 0.1f) out.iconHalf = 0.f;  // too small to read: the label says it
    out.iconCenter = iconBottom - out.iconHalf;
    return out;
}

// Sticks go into the draw list before buttons, so a button that overlaps a stick is painted on
// top. Entries whose reference is null or that are not active and enabled are skipped.
void DrawTouchControls(UiSystem& ui, ImDrawList* d, TouchKit& kit) {
    for (auto& ref : kit.Sticks()) {
        TouchStick* s = ref.Get();
        if (!s || !s->IsActiveAndEnabled()) continue;
        ImVec2 c(s->ScreenCenter().x, s->ScreenCenter().y);
        float r = s->ScreenRadius();
        d->AddCircleFilled(c, r, ToColor(Color{0.05f, 0.07f, 0.14f, 0.45f} * s->_color, 1.f), 48);
        d->AddCircle(c, r, ToColor(Color{1.f, 1.f, 1.f, 0.55f} * s->_color, 1.f), 48,
                     std::max(2.f, r * 0.04f));
        ImVec2 k(s->KnobPosition().x, s->KnobPosition().y);
        d->AddCircleFilled(k, r * 0.42f,
                           ToColor(Color{1.f, 1.f, 1.f, s->Captured() ? 0.9f : 0.7f} * s->_color, 1.f), 32);
    }
    for (auto& ref : kit.Buttons()) {
        TouchButton* b = ref.Get();
        if (!b || !b->IsActiveAndEnabled()) continue;
        ImVec2 c(b->ScreenCenter().x, b->ScreenCenter().y);
        float r = b->ScreenRadius();
        float a = b->_interactable ? 1.f : b->_disabledAlpha;
        Color fill = b->Held() ? Color{1.f, 0.69f, 0.18f, 0.85f} : Color{0.05f, 0.07f, 0.14f, 0.55f};
        d->AddCircleFilled(c, r, ToColor(fill * b->_color, a), 48);
        d->AddCircle(c, r, ToColor(Color{1.f, 1.f, 1.f, 0.7f} * b->_color, a), 48, std::max(2.f, r * 0.05f));
        float widthPerPixel = 0.f;
        ImFont* font = nullptr;
        if (!b->_label.empty()) {
            // This first layout only supplies a font size for measuring; its icon placement is
            // ignored.
            font = ui.FontFor(LayOutTouchButton(r, ui.TextScale(), 0.f).labelSize, true);
            // Measuring at 100 pixels and dividing by 100 gives a ratio the layout can scale to
            // any size. The huge width limit keeps the label from wrapping.
            widthPerPixel = font->CalcTextSizeA(100.f, 1e9f, 0.f, b->_label.c_str()).x / 100.f;
        }
        const TouchButtonLayout at = LayOutTouchButton(r, ui.TextScale(), widthPerPixel);
        if (at.iconHalf > 0.f)
            DrawIcon(d, b->NeutralSprite(), ImVec2(c.x, c.y + at.iconCenter), at.iconHalf, ToColor(Color{1.f} * b->_color, a));
        // A non-null font also marks that there is a label to draw.
        if (font) {
            // The layout may have shrunk the label, so the font is picked again for the final size
            // and the text measured again in it, which keeps the centring right if the font
            // changed.
            font = ui.FontFor(at.labelSize, true);
            ImVec2 size = font->CalcTextSizeA(at.labelSize, 1e9f, 0.f, b->_label.c_str());
            d->AddText(font, at.labelSize, ImVec2(c.x - size.x * 0.5f, c.y + at.labelTop),
                       ToColor(Color{1.f} * b->_color, a), b->_label.c_str());
        }
    }
}

}  // namespace engine::uidraw
