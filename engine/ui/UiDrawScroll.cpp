// Drawing and dragging of the scrollbar, and the scroll view's clip and wheel.
#include <algorithm>

#include <imgui.h>

#include "engine/ui/ScrollWidgets.h"
#include "engine/ui/UiDraw.h"

namespace engine::uidraw {

// The bar takes its new value before the handle is drawn, so the picture shows this frame's drag.
void DoScrollbar(Ctx& c, Scrollbar& bar, const UiRect& rect) {
    ImVec2 min = ToScreen(c, rect.min), max = ToScreen(c, rect.max);
    bool hovered = false, held = false;
    Hit(&bar, min, max, &hovered, &held);
    bool can = bar.IsInteractable();
    bar.SetPointerState(can && hovered, can && held);
    const bool vertical = bar.Vertical();
    const float length = vertical ? max.y - min.y : max.x - min.x;
    // At least 24 canvas units long, or the whole track where that is shorter. At scale 2 on a
    // track of 300 pixels, a Size() of 0.1 gives 30 pixels, which is raised to 48.
    const float handle = std::max(length * bar.Size(), std::min(length, 24.f * c.scale));
    // Kept at 1 or more because the drag divides by it, and a handle as long as the track leaves
    // no travel.
    const float travel = std::max(1.f, length - handle);
    if (can && held) {
        // The handle's middle follows the pointer.
        ImVec2 m = ImGui::GetIO().MousePos;
        float along = vertical ? m.y - min.y : m.x - min.x;
        // With a track of 300 and a handle of 48, a pointer at 150 gives (150 - 24) / 252 = 0.5.
        // Within half a handle of either end the result falls outside 0 to 1.
        bar.SetValue((along - handle * 0.5f) / travel);
    }
    if (!c.paint) return;
    float start = travel * bar.Value();
    float thick = vertical ? max.x - min.x : max.y - min.y;
    float r = thick * 0.5f;
    ImU32 trackColor = ImGui::ColorConvertFloat4ToU32(ImVec4(12 / 255.f, 16 / 255.f, 30 / 255.f, c.alpha));
    c.draw->AddRectFilled(min, max, trackColor, r);
    ImVec2 a = vertical ? ImVec2(min.x, min.y + start) : ImVec2(min.x + start, min.y);
    ImVec2 b = vertical ? ImVec2(max.x, a.y + handle) : ImVec2(a.x + handle, max.y);
    ImVec4 accent = ImGui::ColorConvertU32ToFloat4(held ? kAccentDark : kAccent);
    accent.w *= can ? c.alpha : c.alpha * 0.5f;
    c.draw->AddRectFilled(a, b, ImGui::ColorConvertFloat4ToU32(accent), r);
}

void BeginScrollView(Ctx& c, ScrollRect& view, const UiRect& rect) {
    ImVec2 min = ToScreen(c, rect.min), max = ToScreen(c, rect.max);
    ImVec2 m = ImGui::GetIO().MousePos;
    bool over = m.x >= min.x && m.y >= min.y && m.x <= max.x && m.y <= max.y;
    float wheel = ImGui::GetIO().MouseWheel;
    if (over && wheel != 0.f) view.ScrollBy(-wheel * view._scrollSensitivity);
    // The last argument intersects this clip with the one in force, so a nested view stays inside
    // its parent's. Each call needs one EndScrollView.
    ImGui::PushClipRect(min, max, true);
}

void EndScrollView() { ImGui::PopClipRect(); }

}  // namespace engine::uidraw
