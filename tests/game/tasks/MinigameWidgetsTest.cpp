// The widgets minigames are built from, played through the tasks manager's pointer the way a
// finger plays them: a course drag held at both ends of its chord, a free drag held inside its
// area and home before its release is heard, the dial's stop report, the lever's clamp and
// routines, and the picker's tag filter through a second camera's picture.
#include <gtest/gtest.h>

#include "game/tasks/minigames/CameraWidgets.h"
#include "game/tasks/minigames/DialWidgets.h"
#include "game/tasks/minigames/DragWidgets.h"
#include "tests/game/tasks/MinigameRig.h"

namespace game {
namespace {

using testing::Control;

// A station that stays open while the widgets are tried (a plain station never finishes alone).
engine::Json Holder(std::vector<engine::Json> list) {
    // Taken by value and moved from, so the caller's list is used up. Each widget ends up at
    // "Stations/Holder/<name>", the path the tests look up and write into their fields.
    engine::Json children = engine::Json::array();
    for (auto& c : list) children.push_back(std::move(c));
    return {{"name", "Holder"},
            {"components", {{{"type", "BaseTask"}, {"_name", "Holder"}, {"_id", 1}, {"_cameraPoint", "View"}}}},
            {"children", children}};
}

class MinigameWidgetsTest : public testing::MinigameRig {
protected:
    // Opening follows loading directly because the pointer helpers aim through the task camera,
    // which is inactive in the rig's scene at load.
    void LoadOpen(std::vector<engine::Json> children) {
        Load({Holder(std::move(children))});
        Open(*Station<BaseTask>("Holder"));
    }
};

// The pointer is projected onto the line from the path's start to its end, and the result is held
// to 0..1.
TEST_F(MinigameWidgetsTest, ACourseDragStopsAtOneBeyondTheEndAndAtZeroBeforeTheStart) {
    LoadOpen({{{"name", "Course"},
               {"position", {0, 0, 1}},
               {"components", {{{"type", "UIPath"}, {"_start", {-0.3, 0, 0}}, {"_end", {0.3, 0, 0}}}}}},
              Control("Marker", {0, 0, 1},
                      {{{"type", "PathDragable"}, {"_path", "Stations/Holder/Course"}, {"_onDragEventMultiplier", 2},
                        {"_onDragEventOffset", 0.5}, {"_autoSnap", true}}})});
    auto* marker = Object("Stations/Holder/Marker")->GetComponent<PathDragable>();
    std::vector<float> dragged, released;
    marker->_onDrag.AddListener([&](float v) { dragged.push_back(v); });
    marker->_onRelease.AddListener([&](float v) { released.push_back(v); });
    const engine::Vector3 start{-0.3f, 0.f, 1.f}, end{0.3f, 0.f, 1.f};
    EXPECT_LT(glm::length(marker->GetTransform().Position() - start), 1e-4f) << "snapped to 0 on its first frame";

    struct Case {
        engine::Vector3 pointer;
        float value;
        engine::Vector3 at;
    };
    // The press has to land on the marker's trigger box, which is at the start only because the
    // marker snapped there.
    Press(start);
    // With a chord of 0.6 from x = -0.3, a pointer at 0.6 projects to 0.9 / 0.6 = 1.5 and is held
    // to 1, one at -0.7 falls below 0, and one at 0.15 gives 0.45 / 0.6 = 0.75. The pointer's
    // height has no effect.
    for (Case c : {Case{{0.6f, 0.1f, 1.f}, 1.f, end}, Case{{-0.7f, -0.1f, 1.f}, 0.f, start},
                   Case{{0.15f, 0.2f, 1.f}, 0.75f, {0.15f, 0.f, 1.f}}}) {
        SCOPED_TRACE(c.value);
        dragged.clear();
        DragTo(c.pointer);
        EXPECT_NEAR(marker->Value(), c.value, 1e-3f);
        EXPECT_LT(glm::length(marker->GetTransform().Position() - c.at), 1e-3f);
        ASSERT_EQ(dragged.size(), 1u);
        // The offset is added before the multiplier: 0.75 is reported as 2 * (0.75 + 0.5) = 2.5.
        EXPECT_NEAR(dragged[0], 2.f * (c.value + 0.5f), 1e-3f) << "reported with offset and multiplier";
    }
    Release();
    ASSERT_EQ(released.size(), 1u);
    EXPECT_NEAR(released[0], 0.75f, 1e-3f) << "the release reports the raw value";
}

// The piece hangs under a panel at z = 1, so its area and home are in the panel's space while the
// pointer is aimed in world space.
TEST_F(MinigameWidgetsTest, AFreeDragStaysInItsAreaAndIsHomeBeforeItsReleaseIsHeard) {
    LoadOpen({{{"name", "Panel"},
               {"position", {0, 0, 1}},
               {"children",
                {Control("Piece", {0.05f, 0.f, 0.f}, {{{"type", "MouseDragable"}, {"_clampArea", {0.4, 0.2}}}})}}}});
    engine::GameObject* piece = Object("Stations/Holder/Panel/Piece");
    auto* drag = piece->GetComponent<MouseDragable>();
    int started = 0;
    // A value far from any real position, so the check after the release fails if the end event is
    // never heard.
    engine::Vector3 atRelease{99.f};
    drag->_onDragStart.AddListener([&] { ++started; });
    // Reads the position inside the event, because checking after Release could not tell whether
    // the piece went home before or after its listeners ran.
    drag->_onDragEnd.AddListener([&] { atRelease = piece->GetTransform().LocalPosition(); });

    Press({0.05f, 0.f, 1.f});
    EXPECT_EQ(started, 1);
    // Aimed at a point 1.2 m away, the pointer is read at the piece's own depth of 1 m.
    DragTo({0.12f, -0.06f, 1.2f});
    // Seen from the camera at the origin, (0.12, -0.06, 1.2) lies on the same ray as (0.1, -0.05,
    // 1), which is where the piece goes.
    EXPECT_NEAR(piece->GetTransform().LocalPosition().x, 0.1f, 1e-3f);
    EXPECT_NEAR(piece->GetTransform().LocalPosition().y, -0.05f, 1e-3f);
    EXPECT_NEAR(piece->GetTransform().LocalPosition().z, 0.f, 1e-5f) << "the local depth is kept";
    // The area of 0.4 by 0.2 is centred on the panel's origin, not on the piece's home at x =
    // 0.05, so the limits are 0.2 and 0.1 to either side.
    DragTo({0.9f, 0.7f, 1.f});
    EXPECT_NEAR(piece->GetTransform().LocalPosition().x, 0.2f, 1e-4f) << "clamped to half the area";
    EXPECT_NEAR(piece->GetTransform().LocalPosition().y, 0.1f, 1e-4f);
    DragTo({-0.9f, -0.7f, 1.f});
    EXPECT_NEAR(piece->GetTransform().LocalPosition().x, -0.2f, 1e-4f);
    EXPECT_NEAR(piece->GetTransform().LocalPosition().y, -0.1f, 1e-4f);
    Release();
    EXPECT_LT(glm::length(atRelease - engine::Vector3{0.05f, 0.f, 0.f}), 1e-5f);

    // Only widgets on the task-controls layer under the pointer are picked up.
    Press({0.3f, 0.3f, 1.f});
    DragTo({0.1f, 0.1f, 1.f});
    Release();
    // Still the one start from the first press: a press on empty space picks nothing up, and
    // moving on with the button held does not either.
    EXPECT_EQ(started, 1);
}

// The stop event belongs to the change from running to stopped, so stopping a dial that stands
// still must not report anything.
TEST_F(MinigameWidgetsTest, ADialReportsOnlyTheStopOfARunningSpin) {
    LoadOpen({{{"name", "Dial"},
               {"components", {{{"type", "SpinningUI"}, {"_speed", 90}, {"_direction", {0, 0, 1}},
                                {"_target", "Stations/Holder/Dial/Face"}, {"_targetOffset", 10}}}},
               {"children", {{{"name", "Face"}}}}}});
    auto* dial = Object("Stations/Holder/Dial")->GetComponent<SpinningUI>();
    std::vector<float> stops;
    dial->_onStop.AddListener([&](float v) { stops.push_back(v); });
    dial->Run(false);
    EXPECT_TRUE(stops.empty());
    dial->SetValue(350.f);
    dial->Run(true);
    Step(30);
    // 350 + 90 * 0.5 = 395, which wraps to 35. One frame turns the dial by 1.5 degrees, so a
    // tolerance of 0.2 also catches a frame too many or too few.
    EXPECT_NEAR(dial->Value(), 35.f, 0.2f) << "half a second at 90 a second wraps into [0, 360)";
    // The offset goes only into the target's angle, about 45 here, and not into the value the dial
    // reports.
    EXPECT_NEAR(Object("Stations/Holder/Dial/Face")->GetTransform().LocalEulerAngles().z, dial->Value() + 10.f, 1e-2f);
    dial->Run(false);
    dial->Run(false);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_FLOAT_EQ(stops[0], dial->Value());
}

// The lever's value runs from 0 to 1 and turns the pivot up to 90 degrees. The same value is
// driven by direct sets, by single Rotate steps and by routines that go on over frames, and a
// direct set has to win over a running routine.
TEST_F(MinigameWidgetsTest, TheLeverClampsItsValueAndADirectSetStopsItsRoutine) {
    LoadOpen({{{"name", "Lever"},
               {"components", {{{"type", "LeverRotator"}, {"_pivot", "Stations/Holder/Lever/Pivot"},
                                {"_direction", {0, 0, 1}}, {"_speed", 2}}}},
               {"children", {{{"name", "Pivot"}}}}}});
    auto* lever = Object("Stations/Holder/Lever")->GetComponent<LeverRotator>();
    engine::Transform& pivot = Object("Stations/Holder/Lever/Pivot")->GetTransform();
    std::vector<float> heard;
    lever->_onRotate.AddListener([&](float v) { heard.push_back(v); });
    lever->SetValue(1.5f);
    EXPECT_FLOAT_EQ(lever->Value(), 1.f);
    EXPECT_NEAR(pivot.LocalEulerAngles().z, 90.f, 1e-3f);
    // Listeners hear the clamped 1, not the 1.5 that was passed in.
    ASSERT_EQ(heard, std::vector<float>{1.f});
    lever->Rotate(true);
    // One call moves the lever by its speed times one frame, 2 / 60 or about 0.033, and `true`
    // moves it down.
    EXPECT_NEAR(lever->Value(), 1.f - 2.f / 60.f, 1e-4f);

    lever->Restart(1.f);
    Step(10);
    const float falling = lever->Value();
    EXPECT_LT(falling, 0.7f);
    // 0.9 lies above the point the fall had reached, so a routine still running would pull it down
    // again during the next five frames.
    lever->SetValue(0.9f);
    Step(5);
    EXPECT_FLOAT_EQ(lever->Value(), 0.9f) << "a direct set stops the run down";
    lever->AutoRotate(1.f);
    Step(60);
    // A second of turning is more than the way from 0.9 needs, and the value rests at exactly 1
    // without overshooting.
    EXPECT_FLOAT_EQ(lever->Value(), 1.f);
}

// A point on the picture is turned into a ray from the second camera. That camera and its crates
// stand at x = 100, away from the widgets in front of the task camera.
TEST_F(MinigameWidgetsTest, ThePickerReportsOnlyHitsThatPassItsTagFilter) {
    // The second camera looks down +z from far off; a plain crate stands before a tagged one on
    // the line through the middle of its picture.
    engine::Json crate = {{"type", "BoxCollider"}, {"size", {1, 1, 1}}};
    LoadOpen({Control("Picture", {0, 0, 1}, {}, {0.4f, 0.4f, 0.01f}),
              {{"name", "Eye"}, {"position", {100, 0, 0}}, {"components", {{{"type", "Camera"}}}}},
              {{"name", "Crate"}, {"position", {100, 0, 5}}, {"components", {crate}}},
              {{"name", "Litter"}, {"position", {100, 0, 8}}, {"tag", "Litter"}, {"components", {crate}}},
              {{"name", "Picker"},
               {"components",
                {{{"type", "CameraRaycaster"}, {"_plane", "Stations/Holder/Picture"}, {"_camera", "Stations/Holder/Eye"}}}}}});
    auto* picker = Object("Stations/Holder/Picker")->GetComponent<CameraRaycaster>();
    struct Case {
        std::string filter;
        int maxHits;
        std::vector<std::string> hits;
    };
    // The number of hits is limited before the tags are compared. With room for one hit, the
    // "Litter" filter finds nothing, because the nearer plain crate uses up that place; with room
    // for three it reaches the litter. An empty filter lets both through, nearest first.
    for (const Case& c : {Case{"", 1, {"Crate"}}, Case{"Litter", 1, {}}, Case{"Litter", 3, {"Litter"}},
                          Case{"", 3, {"Crate", "Litter"}}}) {
        SCOPED_TRACE(c.filter + " " + std::to_string(c.maxHits));
        picker->_tagFilter = c.filter;
        picker->_maxHits = c.maxHits;
        picker->Start();
        std::vector<std::string> hits;
        // The id is kept so the listener can be removed at the end of the pass; it holds a
        // reference to this pass's `hits`, which is gone afterwards.
        const engine::SubscriptionId id =
            picker->_onHit.AddListener([&](engine::GameObject* o) { hits.push_back(o->Name()); });
        int clicks = 0;
        picker->OnClickAt.Add([&](engine::Vector3) { ++clicks; });
        PointerTo({0.f, 0.f, 1.f});
        // The injected pointer position takes effect in the next frame, so Trigger has to wait for
        // it.
        Step();
        picker->Trigger();
        EXPECT_EQ(hits, c.hits);
        // The click is reported once in every case, even when no hit passes the filter.
        EXPECT_EQ(clicks, 1);
        picker->_onHit.RemoveListener(id);
        picker->OnClickAt.Clear();
    }
    // Off the picture nothing is picked.
    std::vector<std::string> hits;
    picker->_onHit.AddListener([&](engine::GameObject* o) { hits.push_back(o->Name()); });
    // The picture is 0.4 wide, so it ends at x = 0.2. The last case left an empty filter and three
    // hits, so an empty result here comes from the pointer's place alone.
    PointerTo({0.5f, 0.f, 1.f});
    Step();
    picker->Trigger();
    EXPECT_TRUE(hits.empty());
}

}  // namespace
}  // namespace game
