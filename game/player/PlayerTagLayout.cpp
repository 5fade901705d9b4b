/*
 * Settles where one frame's tags go, working from near to far so that a nearer tag has first claim
 * on its spot. ArrangeTags edits the places in situ, clearing `shown` for those that find no room,
 * and tests them against the rectangles HudPanels gathers from the canvases' object trees. Both
 * sides must be in screen pixels with y down.
 */
#include "game/player/PlayerTagLayout.h"

#include <algorithm>
#include <numeric>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/ui/Graphics.h"

namespace game {

namespace {

// Pixels two boxes must share both ways to count as covering each other: tags that only touch
// still read.
constexpr float kOverlapSlack = 3.f;
// A picture covering more of the screen than this is a backdrop or a card, not a panel.
constexpr float kBackdropShare = 0.3f;
// A picture fainter than this hides nothing.
constexpr float kVisibleAlpha = 0.2f;

// Boxes that lie apart give a negative width or height, so they fail the test as well.
bool Cover(const engine::UiRect& a, const engine::UiRect& b) {
    const float w = std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x);
    const float h = std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y);
    return w > kOverlapSlack && h > kOverlapSlack;
}

float Area(const engine::UiRect& r) {
    const engine::Vector2 s = r.Size();
    // Clamped per side, as two negative sides would multiply to a positive area.
    return std::max(s.x, 0.f) * std::max(s.y, 0.f);
}

// An inactive object ends the walk for its whole subtree, but a picture that is too faint or too
// large still has its children visited. On an 800 x 600 screen the limit is 144000 square pixels:
// a 400 x 300 panel counts, a full backdrop does not.
void CollectPanels(const engine::GameObject& object, float scale, float screenArea,
                   std::vector<engine::UiRect>& out) {
    if (!object.ActiveSelf()) return;
    if (const auto* image = object.GetComponent<engine::Image>();
        image && image->Enabled() && image->DrawColor().a * engine::GroupAlpha(object) >= kVisibleAlpha) {
        const engine::UiRect r = engine::RectOf(object);
        const engine::UiRect px{r.min * scale, r.max * scale};
        if (Area(px) > 0.f && Area(px) <= screenArea * kBackdropShare) out.push_back(px);
    }
    for (const engine::Transform* child : object.GetTransform().Children())
        CollectPanels(child->GetGameObject(), scale, screenArea, out);
}

}  // namespace

void ArrangeTags(std::vector<TagPlace>& tags, const std::vector<engine::UiRect>& panels, const TagRules& rules) {
    std::vector<std::size_t> order(tags.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Indices are sorted rather than the tags, since the caller matches places by position. Equal
    // distances keep their input order, so such tags do not swap places.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return tags[a].distance < tags[b].distance; });
    std::vector<engine::UiRect> placed;
    for (std::size_t i : order) {
        TagPlace& tag = tags[i];
        if (!tag.shown) continue;
        // A tag as wide as the screen is left alone, because std::clamp needs its low bound no
        // higher than its high one.
        if (rules.screen.Size().x > tag.box.Size().x) {
            const float in = std::clamp(tag.box.min.x, rules.screen.min.x, rules.screen.max.x - tag.box.Size().x);
            tag.box.max.x += in - tag.box.min.x;
            tag.box.min.x = in;
        }
        // Lifted over whichever placed tag it covers, until it covers none or the stack is full.
        for (int lifts = 0;; ++lifts) {
            const auto hit = std::find_if(placed.begin(), placed.end(),
                                          [&](const engine::UiRect& p) { return Cover(p, tag.box); });
            if (hit == placed.end()) break;
            if (lifts == rules.maxStack) {
                tag.shown = false;
                break;
            }
            // Smaller y is higher. A box from 230 to 310 over one starting at 220, with gap 2,
            // rises 92 to span 138 to 218.
            const float up = tag.box.max.y - (hit->min.y - rules.gap);
            tag.box.min.y -= up;
            tag.box.max.y -= up;
        }
        // Tested after lifting, which may have carried the tag under a panel. A dropped tag is not
        // placed, so it pushes no farther one.
        if (tag.shown && std::any_of(panels.begin(), panels.end(),
                                     [&](const engine::UiRect& p) { return Cover(p, tag.box); }))
            tag.shown = false;
        if (!tag.shown) continue;
        placed.push_back(tag.box);
        // The floor avoids dividing by zero when fadeTo is not beyond fadeFrom. With the defaults,
        // 18.5 metres gives t 0.5 and alpha 0.775.
        const float span = std::max(rules.fadeTo - rules.fadeFrom, 1e-3f);
        const float t = std::clamp((tag.distance - rules.fadeFrom) / span, 0.f, 1.f);
        tag.alpha = 1.f + (rules.minAlpha - 1.f) * t;
    }
}

std::vector<engine::UiRect> HudPanels(engine::World& world, int fromSortOrder) {
    std::vector<engine::UiRect> panels;
    for (const engine::Canvas* canvas : world.FindObjectsOfType<engine::Canvas>()) {
        // The tags' own canvases must sort below this, or their pictures would count as panels and
        // hide them.
        if (canvas->_sortOrder < fromSortOrder) continue;
        const float scale = canvas->Scale() > 0.f ? canvas->Scale() : 1.f;
        const engine::Vector2 screen = canvas->Size() * scale;
        CollectPanels(canvas->GetGameObject(), scale, screen.x * screen.y, panels);
    }
    return panels;
}

}  // namespace game
