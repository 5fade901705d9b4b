// Name tags placed together: a crowd's tags stack instead of covering each other, the farthest go
// when the stack is full, a tag never sits under a HUD panel, far tags are fainter; and which
// pictures count as the HUD's panels.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "game/player/PlayerTagLayout.h"

namespace game {
namespace {

// A 300 x 74 tag whose bottom middle is over the head at (x, y).
TagPlace TagAt(float x, float y, float distance) {
    // Screen y grows downward, so max.y is the bottom edge. TagAt(700, 400, 5) spans x 550 to 850
    // and y 326 to 400, and starts out shown at full alpha.
    return TagPlace{engine::UiRect{{x - 150.f, y - 74.f}, {x + 150.f, y}}, distance, true, 1.f};
}

// True only when the boxes overlap by more than 3 units on both axes, so touching edges or a
// slight overlap do not count as covering.
bool Cover(const engine::UiRect& a, const engine::UiRect& b) {
    return std::min(a.max.x, b.max.x) > std::max(a.min.x, b.min.x) + 3.f &&
           std::min(a.max.y, b.max.y) > std::max(a.min.y, b.min.y) + 3.f;
}

TEST(TagLayout, ACrowdStacksNearestLowestAndDropsWhatTheStackCannotHold) {
    const engine::UiRect taskList{{20.f, 110.f}, {400.f, 400.f}};
    struct Case {
        const char* what;
        std::vector<TagPlace> tags;
        std::vector<bool> shown;
        std::vector<float> bottoms;  // where each shown tag's bottom ends (y)
    };
    // A lifted tag clears the one below by its height of 74 plus a gap of 2, so a stack from 400
    // goes on to 324 and 248. A fourth would need 172, a lift of 228, which the default rules
    // refuse. In the last case the farther tag starts just below the task list, but its lift to
    // 404 makes it span y 330 to 404 and run into the list, so it is dropped.
    const Case cases[] = {
        {"apart, both stay", {TagAt(700, 400, 5), TagAt(1050, 400, 6)}, {true, true}, {400, 400}},
        {"the farther goes over the nearer, whatever the order given",
         {TagAt(720, 410, 9), TagAt(700, 400, 4)}, {true, true}, {400 - 74 - 2, 400}},
        {"three in one spot stack up",
         {TagAt(700, 400, 3), TagAt(700, 400, 5), TagAt(700, 400, 7)}, {true, true, true},
         {400, 324, 248}},
        {"a fourth finds no room",
         {TagAt(700, 400, 3), TagAt(700, 400, 5), TagAt(700, 400, 7), TagAt(700, 400, 9)},
         {true, true, true, false}, {400, 324, 248, 0}},
        {"under the task list: left out", {TagAt(300, 300, 5)}, {false}, {0}},
        {"lifted under the task list: left out, the nearer stays",
         {TagAt(560, 480, 3), TagAt(500, 480, 6)}, {true, false}, {480, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // ArrangeTags edits the tags in place, so each case works on a copy. Results are read by
        // the same index, so the order given must survive the arranging.
        std::vector<TagPlace> tags = c.tags;
        ArrangeTags(tags, {taskList}, TagRules{});
        for (std::size_t i = 0; i < tags.size(); ++i) {
            EXPECT_EQ(tags[i].shown, c.shown[i]) << i;
            // A dropped tag's box is not checked, so the 0 in its bottoms entry is never compared.
            if (!tags[i].shown) continue;
            EXPECT_FLOAT_EQ(tags[i].box.max.y, c.bottoms[i]) << i;
            EXPECT_FLOAT_EQ(tags[i].box.Size().y, 74.f) << "a lift keeps the tag's size";
            EXPECT_FALSE(Cover(tags[i].box, taskList)) << i;
            for (std::size_t j = 0; j < i; ++j)
                if (tags[j].shown) { EXPECT_FALSE(Cover(tags[i].box, tags[j].box)) << i << " over " << j; }
        }
    }
}

TEST(TagLayout, ATagAtTheScreensSideSlidesInsideToShowWhole) {
    TagRules rules;
    rules.screen = engine::UiRect{{0.f, 0.f}, {1280.f, 720.f}};
    // The first tag reaches x = 1390 and slides left by 110; the second starts at -120 and slides
    // right by 120; the third spans 490 to 790 and fits.
    std::vector<TagPlace> tags{TagAt(1240, 500, 5), TagAt(30, 500, 6), TagAt(640, 500, 20)};
    ArrangeTags(tags, {}, rules);
    EXPECT_FLOAT_EQ(tags[0].box.max.x, 1280.f);
    EXPECT_FLOAT_EQ(tags[1].box.min.x, 0.f);
    EXPECT_FLOAT_EQ(tags[2].box.min.x, 490.f) << "one inside stays where it is";
    // The full width shows that the tags were moved, not clipped.
    for (const TagPlace& t : tags) EXPECT_FLOAT_EQ(t.box.Size().x, 300.f);
}

TEST(TagLayout, FarTagsAreFainterDownToTheFloor) {
    // The tags stand 400 apart and are 300 wide, so no stacking interferes with the fading.
    std::vector<TagPlace> tags{TagAt(100, 700, 4), TagAt(500, 700, 18.5f), TagAt(900, 700, 30)};
    TagRules rules;  // full to 12 m, 0.55 at 25 m
    ArrangeTags(tags, {}, rules);
    EXPECT_FLOAT_EQ(tags[0].alpha, 1.f);
    // 18.5 lies halfway between 12 and 25, so the alpha is halfway between 1 and 0.55.
    EXPECT_NEAR(tags[1].alpha, 0.775f, 1e-4f);
    EXPECT_FLOAT_EQ(tags[2].alpha, rules.minAlpha);
}

TEST(TagLayout, TheHudsPanelsAreItsVisiblePicturesSaveBackdrops) {
    engine::World world;
    engine::World::Scope scope{world};
    auto panel = [&](engine::Canvas& canvas, const char* name, engine::UiPlace place, float alpha) {
        return engine::CreatePanel(world, canvas.GetGameObject(), name, place, engine::Color{0.1f, 0.1f, 0.2f, alpha});
    };
    engine::Canvas* hud = engine::CreateCanvas(world, "HUD", 5);
    engine::Canvas* marks = engine::CreateCanvas(world, "Marks", 4);
    // The place reads as anchor, offset and size: 20 + 380 and 110 + 290 give the far corner (400,
    // 400) expected below.
    panel(*hud, "TaskList", {{0.f, 0.f}, {20.f, 110.f}, {380.f, 290.f}}, 0.9f);
    panel(*hud, "Faint", {{1.f, 1.f}, {0.f, 0.f}, {100.f, 100.f}}, 0.1f);
    // Opaque but as large as the whole screen, so it counts as a backdrop and not as a panel.
    engine::Image* card = panel(*hud, "Card", {{0.5f, 0.5f}, {0.f, 0.f}, {1280.f, 720.f}}, 1.f);
    panel(*marks, "Marker", {{0.5f, 0.5f}, {0.f, 0.f}, {60.f, 60.f}}, 1.f);
    // A panel on the card still counts; a hidden one does not.
    engine::CreatePanel(world, card->GetGameObject(), "OnCard", {{0.5f, 0.f}, {0.f, 10.f}, {400.f, 90.f}});
    panel(*hud, "Closed", {{1.f, 0.f}, {0.f, 0.f}, {200.f, 200.f}}, 1.f)->GetGameObject().SetActive(false);

    const std::vector<engine::UiRect> panels = HudPanels(world, 5);
    // Of the six pictures only TaskList and OnCard remain: Faint is too transparent, Card is a
    // backdrop, Marker sits on the canvas made with 4 instead of 5, and Closed is inactive.
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[0].min, (engine::Vector2{20.f, 110.f}));
    EXPECT_EQ(panels[0].max, (engine::Vector2{400.f, 400.f}));
    // OnCard is centred on the 1280 wide card: 640 less half of its 400 gives 440.
    EXPECT_EQ(panels[1].min, (engine::Vector2{440.f, 10.f}));
}

}  // namespace
}  // namespace game
