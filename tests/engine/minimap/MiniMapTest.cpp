/*
 * Checks the minimap by running whole frames of a small world and then reading what the map shows.
 * One group of tests follows the icons: items get them during a frame, and their place, size,
 * colour and visibility are read back from the UI. The other group installs the null renderer,
 * counts the draws of the map's camera and compares the part of the picture on show with the
 * metres it should cover. Changes to items or the map are followed by a frame before their effect
 * on the icons or picture is read.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/minimap/MiniMap.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

WorldOptions Quiet() {
    WorldOptions o;
    o.name = "map";
    o.logLevel = LogLevel::Off;
    return o;
}

// A game-style item: its icon gets a click trigger once the kit has made it.
class ClickableItem : public MapItem {
public:
    int created = 0;
    int clicks = 0;

protected:
    // The listener captures this item, so the item has to be alive whenever its icon is clicked.
    // Counting the calls lets a test tell one icon creation from a repeat in a later frame.
    void OnIconItemCreated(GameObject& icon) override {
        ++created;
        icon.AddComponent<EventTrigger>()->AddListener(PointerEventType::PointerClick, [this] { ++clicks; });
    }
};

// The types are registered before a component is added, and the map is given the player as its
// target, so icon positions are measured from the player, who starts at the origin.
class MiniMapTest : public ::testing::Test {
protected:
    MiniMapTest() : world(Quiet()) {
        RegisterMinimapTypes(world);
        player = world.CreateObject("Player");
        map = world.CreateObject("Map")->AddComponent<MiniMap>();
        map->SetTarget(&player->GetTransform());
    }
    MapItem* Item(const char* name, Vector3 at) {
        GameObject* obj = world.CreateObject(name);
        obj->GetTransform().SetPosition(at);
        return obj->AddComponent<MapItem>();
    }
    // Gives the icon's centre as a fraction of the icon area, so the middle is (0.5, 0.5) whatever
    // the size of the frame. The y fraction shrinks towards north.
    Vector2 IconCenterOnMap(MapItem& item) {
        UiRect area = map->IconContainer()->GetComponent<RectTransform>()->Rect();
        UiRect r = item.IconItem()->GetComponent<RectTransform>()->Rect();
        return (r.Center() - area.min) / area.Size();
    }
    void Step() { world.Frame(1.f / 30.f); }
    World world;
    GameObject* player;
    MiniMap* map;
};

TEST_F(MiniMapTest, IconsFollowTheirObjectsAroundTheTarget) {
    MapItem* item = Item("Crewmate", Vector3{8.f, 0.f, 4.f});
    // Adding the component does not make the icon; the next frame does.
    EXPECT_EQ(item->IconItem(), nullptr);
    Step();
    ASSERT_NE(item->IconItem(), nullptr);
    EXPECT_EQ(MiniMap::Of(world), map);
    Vector2 at = IconCenterOnMap(*item);
    // The small map is 32 m across, so 8 m east is a quarter of its width: 0.5 + 0.25 = 0.75. For
    // 4 m north the height fraction is 0.5 - 0.125 = 0.375.
    EXPECT_NEAR(at.x, 0.5f + 8.f / 32.f, 1e-3);
    EXPECT_NEAR(at.y, 0.5f - 4.f / 32.f, 1e-3);  // north is up
    // The player is moved onto the item's spot, so the offset between them is zero and the icon
    // must come back to the middle although both are away from the origin.
    player->GetTransform().SetPosition(Vector3{8.f, 0.f, 4.f});
    item->GetTransform().SetPosition(Vector3{8.f, 0.f, 4.f});
    Step();
    at = IconCenterOnMap(*item);
    EXPECT_NEAR(at.x, 0.5f, 1e-3);
    EXPECT_NEAR(at.y, 0.5f, 1e-3);
}

TEST_F(MiniMapTest, ItemsShowHideScaleAndTintTheirIcon) {
    MapItem* item = Item("Task", Vector3{1.f, 0.f, 1.f});
    Step();
    GameObject* icon = item->IconItem();
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->ActiveSelf());
    item->Hide();
    Step();
    EXPECT_FALSE(item->IsShown());
    EXPECT_FALSE(icon->ActiveSelf());
    item->Show();
    Step();
    EXPECT_TRUE(icon->ActiveSelf());
    item->SetScale(0.75f);
    item->SetColor(Color{1.f, 0.f, 0.f, 1.f});
    Step();
    // The icon's unscaled side is 22 units, so a scale of 0.75 gives 16.5.
    EXPECT_FLOAT_EQ(icon->GetComponent<RectTransform>()->SizeDelta().x, 22.f * 0.75f);
    EXPECT_EQ(item->IconImage()->GetColor(), (Color{1.f, 0.f, 0.f, 1.f}));
    // Switching the object off has to hide its icon too, even though the item itself was last told
    // to show.
    item->GetGameObject().SetActive(false);
    Step();
    EXPECT_FALSE(icon->ActiveSelf());
    world.Destroy(&item->GetGameObject());
    Step();
    Step();
    // The frame is looked for both under the map object and under a canvas of its own, so a
    // leftover icon is found in either place.
    EXPECT_EQ(world.Find("Map/MiniMap Frame/MiniMap Icons/Task Icon"), nullptr);
    EXPECT_EQ(world.Find("MiniMap Canvas/MiniMap Frame/MiniMap Icons/Task Icon"), nullptr);
}

TEST_F(MiniMapTest, FullScreenShowsTheWholeLevel) {
    map->_levelCenter = Vector2{0.f, 0.f};
    map->_levelSize = Vector2{80.f, 80.f};
    MapItem* far = Item("Far", Vector3{30.f, 0.f, 0.f});  // beyond the small map's 16 m
    std::vector<bool> changes;
    // The listener writes to a local vector by reference, so the order of the size changes can be
    // compared at the end.
    map->onSizeChanged.Add([&](bool full) { changes.push_back(full); });
    Step();
    EXPECT_FALSE(far->IconItem()->ActiveSelf());
    map->ToggleSize();
    Step();
    EXPECT_TRUE(map->IsFullScreen());
    EXPECT_TRUE(far->IconItem()->ActiveSelf());
    UiRect frame = map->Frame()->GetComponent<RectTransform>()->Rect();
    // The full frame keeps 40 units clear at the screen's edges: it starts at x = 40 and ends at y
    // = 680 on a screen 720 high.
    EXPECT_FLOAT_EQ(frame.min.x, 40.f);
    EXPECT_FLOAT_EQ(frame.max.y, 720.f - 40.f);
    EXPECT_GE(map->ViewSize().y, 80.f);
    // The map is already full here. If this call raised an event, the list below would read true,
    // true, false.
    map->SetFullScreen(true);  // no change, no event
    map->ToggleSize();
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    // Back on the small map the item would sit at 0.5 + 30 / 32, about 1.44, which is outside.
    // Clamping holds it at the right edge, 1.0, and keeps it visible.
    far->_clampToEdge = true;
    Step();
    EXPECT_TRUE(far->IconItem()->ActiveSelf());
    EXPECT_NEAR(IconCenterOnMap(*far).x, 1.f, 1e-3);
}

TEST_F(MiniMapTest, GameItemsHearOfTheirIconOnceAndTakeClicks) {
    GameObject* obj = world.CreateObject("Sabotage");
    auto* item = obj->AddComponent<ClickableItem>();
    Step();
    // A second frame would raise the count to 2 if the icon were made again or the hook were
    // called each frame.
    Step();
    EXPECT_EQ(item->created, 1);
    auto* trigger = item->IconItem()->GetComponent<EventTrigger>();
    ASSERT_NE(trigger, nullptr);
    // The click is given to the trigger directly, so this covers the listener's wiring and not the
    // search for what lies under the pointer.
    trigger->OnPointerClick();
    EXPECT_EQ(item->clicks, 1);
}

TEST_F(MiniMapTest, ItemsWaitForAMapThatComesLater) {
    // A second world is used because the fixture's world already has a map. The item has to get
    // through a frame with no map and then pick one up when it appears.
    World other(Quiet());
    RegisterMinimapTypes(other);
    auto* item = other.CreateObject("Early")->AddComponent<MapItem>();
    other.Frame(0.1f);
    EXPECT_EQ(item->IconItem(), nullptr);
    other.CreateObject("Map")->AddComponent<MiniMap>();
    other.Frame(0.1f);
    EXPECT_NE(item->IconItem(), nullptr);
}

// The map with the null renderer installed, counting every draw of its camera however it comes
// (the renderer's own turn or a request).
class MiniMapPictureTest : public ::testing::Test {
protected:
    MiniMapPictureTest() : world(Quiet()) {
        // The renderer goes in before the map is made. The map's camera is there as soon as the
        // component is added, so the draw counter is attached before the first frame and misses
        // nothing.
        InstallRenderer(world, RendererOptions{true, 1280, 720});
        RegisterMinimapTypes(world);
        player = world.CreateObject("Player");
        map = world.CreateObject("Map")->AddComponent<MiniMap>();
        map->SetTarget(&player->GetTransform());
        map->MapCamera()->onPostRender.Add([this](Camera&) { ++draws; });
    }
    void Frames(int n, float dt = 1.f / 60.f) {
        for (int i = 0; i < n; ++i)
            world.Frame(dt);
    }
    // The shown part of the picture as fractions: x and z are its left and right edges, y and w
    // its top and bottom, with y the larger.
    Vector4 Uv() const { return map->Picture()->uv; }
    World world;
    World::Scope scope{world};
    GameObject* player;
    MiniMap* map;
    int draws = 0;
};

TEST_F(MiniMapPictureTest, ThePictureIsRedrawnAtItsOwnRateNotEveryFrame) {
    struct Case {
        float interval, dt;
        int frames, expected;
    };
    // 60 and 30 frames a second for one second: ten pictures either way; 0 draws every frame.
    for (Case c : {Case{0.1f, 1.f / 60.f, 60, 10}, Case{0.1f, 1.f / 30.f, 30, 10}, Case{0.5f, 1.f / 60.f, 60, 2},
                   Case{0.f, 1.f / 60.f, 20, 20}}) {
        map->_pictureInterval = c.interval;
        // The cases share one map, so time left over from the previous case would shift the count.
        // Asking for a redraw and running one frame starts each case from a new picture, and that
        // draw is then dropped from the count.
        map->RedrawPicture();
        Frames(1, c.dt);  // starts the count on a fresh picture
        draws = 0;
        Frames(c.frames, c.dt);
        // At 60 frames a second an interval of 0.1 s is 6 frames, so 60 frames give 10 pictures;
        // an interval of 0.5 s is 30 frames and gives 2.
        EXPECT_EQ(draws, c.expected) << "interval " << c.interval << " at " << 1.f / c.dt << " fps";
    }
}

TEST_F(MiniMapPictureTest, BetweenRedrawsThePictureSlidesWithTheTarget) {
    Frames(1);
    draws = 0;
    Vector4 before = Uv();
    // 2 cm a frame east: the picture (32 m across plus 4 m each side) moves under the frame.
    player->GetTransform().SetPosition(Vector3{0.02f, 0.f, 0.f});
    Frames(1);
    EXPECT_EQ(draws, 0);
    // The picture covers 32 + 2 * 4 = 40 m, so a move of 0.02 m shifts both edges by 0.0005 of its
    // width, with no new draw.
    EXPECT_NEAR(Uv().x - before.x, 0.02f / 40.f, 1e-5);
    EXPECT_NEAR(Uv().z - before.z, 0.02f / 40.f, 1e-5);
    EXPECT_NEAR(Uv().z - Uv().x, 32.f / 40.f, 1e-5) << "the frame shows the view, not the margin";
    // A jump beyond the margin cannot wait for the next redraw.
    player->GetTransform().SetPosition(Vector3{10.f, 0.f, -3.f});
    Frames(1);
    EXPECT_EQ(draws, 1);
    // The redraw centres the camera on the target again, so the view is back in the middle with 4
    // m of margin on each side: the left edge is at 4 / 40 = 0.1 and the top at 36 / 40 = 0.9.
    EXPECT_FLOAT_EQ(map->MapCamera()->GetTransform().Position().x, 10.f);
    EXPECT_NEAR(Uv().x, 4.f / 40.f, 1e-5);
    EXPECT_NEAR(Uv().y, 36.f / 40.f, 1e-5) << "north of the view is the top of the picture";
}

TEST_F(MiniMapPictureTest, SwitchingToFullScreenRedrawsAtOnceOverTheWholeLevel) {
    // With 10 s between timed redraws, none falls due in these few frames, so a draw counted here
    // comes from the switch of size.
    map->_pictureInterval = 10.f;
    Frames(2);
    draws = 0;
    map->ToggleSize();
    Frames(1);
    EXPECT_EQ(draws, 1);
    Vector2 s = map->ViewSize();
    // The picture is square and spans the longer side of the view; an orthographic size is half
    // the height. The shorter side then uses just its share of the picture, which the two checks
    // below compare.
    EXPECT_FLOAT_EQ(map->MapCamera()->_orthographicSize, std::max(s.x, s.y) * 0.5f);
    EXPECT_NEAR(Uv().z - Uv().x, s.x / std::max(s.x, s.y), 1e-5);
    EXPECT_NEAR(Uv().y - Uv().w, s.y / std::max(s.x, s.y), 1e-5);
    player->GetTransform().SetPosition(Vector3{20.f, 0.f, 0.f});  // the full map stands still
    Frames(5);
    EXPECT_EQ(draws, 1);
    map->ToggleSize();
    Frames(1);
    EXPECT_EQ(draws, 2);
    map->GetGameObject().SetActive(false);
    Frames(5);
    EXPECT_EQ(draws, 2) << "a hidden map draws nothing";
}

// Characters are icons on the map: the picture draws the level around them and never their
// bodies, whatever the rules say about showing them (an invisible crewmate, a ghost).
TEST(MiniMapLayers, ThePictureLeavesTheCharactersLayersOut) {
    World world(Quiet());
    World::Scope scope(world);
    // The layers get their names before the map is created, so the names are in place by the time
    // it sets up its camera.
    world.Layers().SetName(16, "Characters");
    world.Layers().SetName(4, "Invisible");
    InstallRenderer(world, RendererOptions{true, 1280, 720});
    RegisterMinimapTypes(world);
    auto thing = [&](const char* name, int layer) {
        GameObject* obj = world.CreateObject(name);
        obj->SetLayer(layer);
        return obj->AddComponent<MeshRenderer>();
    };
    MeshRenderer* wall = thing("Wall", 0);
    MeshRenderer* body = thing("Body", 16);
    MeshRenderer* invisible = thing("Invisible Body", 4);
    auto* map = world.CreateObject("Map")->AddComponent<MiniMap>();
    std::vector<const Renderer*> drawn;
    map->MapCamera()->onPostRender.Add([&](Camera&) {
        // The list is emptied first, so a frame without an entry for this camera leaves it empty
        // instead of keeping an older result.
        drawn.clear();
        for (const CameraFrameStats& st : world.Registry().Get<RenderSystem>()->LastFrameStats())
            if (st.camera == "MiniMap Camera") drawn = st.drawn;
    });
    world.Frame(1.f / 60.f);
    // The wall has to be found, or an empty list would let the two checks for absent bodies pass
    // without proving anything.
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), wall), drawn.end());
    EXPECT_EQ(std::find(drawn.begin(), drawn.end(), body), drawn.end());
    EXPECT_EQ(std::find(drawn.begin(), drawn.end(), invisible), drawn.end());
}

TEST_F(MiniMapPictureTest, TheFullScreenPictureIsDrawnAtTheFramesSizeOnTheScreen) {
    Frames(1);
    EXPECT_EQ(map->MapCamera()->targetTexture->Width(), 512);
    map->ToggleSize();
    Frames(1);
    // 1280x720 less the 40-unit margins: the picture's side is the frame's longer side.
    EXPECT_EQ(map->MapCamera()->targetTexture->Width(), 1200);
    map->_maxFullScreenPictureSize = 1024;
    Frames(1);
    EXPECT_EQ(map->MapCamera()->targetTexture->Width(), 1024) << "capped";
    map->ToggleSize();
    Frames(1);
    EXPECT_EQ(map->MapCamera()->targetTexture->Width(), 512);
    // The texture has changed size several times by now, so the picture on show must hold the
    // handle of the camera's current target, not that of an earlier one.
    EXPECT_EQ(map->Picture()->texture, map->MapCamera()->targetTexture->NativeHandle());
}

}  // namespace
}  // namespace engine
