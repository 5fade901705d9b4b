/*
 * Plays scroll views, a volume bar, a text field and plain buttons through whole world frames and
 * checks what the widgets report. Each test builds its own Machine, which puts input, UI and a
 * canvas into a fresh world. Pointer, key and text events are injected into that world's Input and
 * show their effect once frames have run, while a setter called straight on one widget can reach
 * its partner within the call. The order of inject, Frame and check therefore matters throughout.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/TouchKit.h"
#include "engine/ui/Controls.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollWidgets.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"

namespace engine {
namespace {

struct Machine {
    // The options are filled inside the initializer list because World takes them at construction;
    // ui and canvas are set in the body, once world exists.
    Machine() : world([] {
        WorldOptions o;
        o.name = "scroll";
        o.logLevel = LogLevel::Off;
        return o;
    }()) {
        InstallInput(world);
        ui = &InstallUi(world);
        canvas = CreateCanvas(world, "Canvas");
    }
    void Frame() { world.Frame(1.f / 60.f); }
    // A tap takes three frames: the pointer arrives, the button goes down, the button comes up.
    // Giving each state its own frame lets the UI find the control under the pointer before the
    // press.
    void Tap(Vector2 p) {
        Input::Of(world).InjectPointerPosition(p, true);
        Frame();
        Input::Of(world).InjectPointerButton(0, true, true);
        Frame();
        Input::Of(world).InjectPointerButton(0, false, true);
        Frame();
    }
    GameObject& Root() { return canvas->GetGameObject(); }
    World world;
    UiSystem* ui;
    Canvas* canvas;
};

// Ten rows of 60 units (with 8 between) in a 200-unit view: the content overflows by 472.
TEST(ScrollView, SlidesItsContentFollowsItsScrollbarAndClipsRowsOutsideIt) {
    Machine m;
    ScrollRect* view = CreateScrollView(m.world, m.Root(), "List", UiPlace{Vector2{0.f}, Vector2{100.f, 100.f}, Vector2{400.f, 200.f}});
    GameObject& content = view->_content->GetGameObject();
    std::vector<Button*> rows;
    int clicked = -1;
    for (int i = 0; i < 10; ++i) {
        rows.push_back(CreateButton(m.world, content, "Row", "Row", UiPlace{Vector2{0.f}, Vector2{0.f}, Vector2{300.f, 60.f}}));
        // i is captured by value so that each row reports its own index; clicked is shared by
        // reference and stays -1 until a row is hit.
        rows.back()->onClick.AddListener([&clicked, i] { clicked = i; });
    }
    m.Frame();
    m.Frame();
    EXPECT_NEAR(view->Overflow(), 10 * 60.f + 9 * 8.f - 200.f, 0.5f);
    Scrollbar* bar = view->_verticalScrollbar.Get();
    ASSERT_NE(bar, nullptr);
    // The handle covers the visible share of the content: 10 * 60 + 9 * 8 = 672 units in all, 200
    // of them in view, so about 0.298.
    EXPECT_NEAR(bar->Size(), 200.f / 672.f, 0.01f);

    // The last row lies below the view: a tap there reaches nothing.
    Vector2 lastRow = rows[9]->GetComponent<RectTransform>()->Rect().Center();
    // Rows advance by 68 units, so the tenth starts 9 * 68 = 612 below the top of the content,
    // past the 200 units in view.
    m.Tap(lastRow);
    EXPECT_EQ(clicked, -1);

    // Dragging the bar to the end brings the last row into the view, where it takes taps.
    bar->SetValue(1.f);
    // No frame has run since SetValue, so the bar has to hand its value to the view within the
    // call.
    EXPECT_FLOAT_EQ(view->VerticalNormalizedPosition(), 1.f);
    m.Frame();
    UiRect viewRect = view->GetComponent<RectTransform>()->Rect();
    // The rect is read again because scrolling moved the row; lastRow still holds the old spot.
    UiRect last = rows[9]->GetComponent<RectTransform>()->Rect();
    EXPECT_NEAR(last.max.y, viewRect.max.y, 1.f);
    m.Tap(last.Center());
    EXPECT_EQ(clicked, 9);

    // Setting the view moves the bar without echoing back; the wheel scrolls too.
    view->SetVerticalNormalizedPosition(0.25f);
    m.Frame();
    EXPECT_FLOAT_EQ(bar->Value(), 0.25f);
    // The pointer rests on the middle of the view for a frame before the wheel turns.
    Input::Of(m.world).InjectPointerPosition(viewRect.Center());
    m.Frame();
    Input::Of(m.world).InjectScroll(-1.f);  // one step down
    m.Frame();
    EXPECT_GT(view->VerticalNormalizedPosition(), 0.25f);
}

TEST(ScrollView, ContentThatFitsStaysAtTheTopWithAFullHandle) {
    Machine m;
    ScrollRect* view = CreateScrollView(m.world, m.Root(), "List", UiPlace{Vector2{0.f}, Vector2{0.f}, Vector2{400.f, 300.f}});
    CreateButton(m.world, view->_content->GetGameObject(), "Row", "Row", UiPlace{Vector2{0.f}, Vector2{0.f}, Vector2{300.f, 60.f}});
    m.Frame();
    // A 60-unit row fits in the 300-unit view, so there is nothing to scroll and a push of 500
    // must leave the position at 0.
    view->ScrollBy(500.f);
    m.Frame();
    EXPECT_FLOAT_EQ(view->VerticalNormalizedPosition(), 0.f);
    // The plain ratio would be 300 / 60 = 5; the handle size stops at 1.
    EXPECT_FLOAT_EQ(view->_verticalScrollbar->Size(), 1.f);
}

TEST(VolumeBar, OneValueOnTheSliderAndTheScrollbarWhicheverMoves) {
    Machine m;
    VolumeBar* bar = CreateVolumeBar(m.world, m.Root(), "Music", UiPlace{Vector2{0.f}, Vector2{0.f}, Vector2{400.f, 60.f}}, 1.f);
    std::vector<float> heard;
    // Listening on the slider alone shows that a change made through the bar or the scrollbar
    // reaches it too, and an echo between the two would add extra entries to heard.
    bar->_slider->onValueChanged.AddListener([&](float v) { heard.push_back(v); });
    bar->SetValue(0.3f);
    EXPECT_FLOAT_EQ(bar->_slider->Value(), 0.3f);
    EXPECT_FLOAT_EQ(bar->_scrollbar->Value(), 0.3f);
    bar->_scrollbar->SetValue(0.8f);
    EXPECT_FLOAT_EQ(bar->Value(), 0.8f);
    bar->_slider->SetValue(0.1f);
    EXPECT_FLOAT_EQ(bar->_scrollbar->Value(), 0.1f);
    EXPECT_EQ(heard, (std::vector<float>{0.3f, 0.8f, 0.1f}));
    // Out of range is clamped, not passed on.
    bar->SetValue(3.f);
    EXPECT_FLOAT_EQ(bar->Value(), 1.f);
}

TEST(InputField, AFocusedFieldKeepsTheKeyboardFromTheGame) {
    Machine m;
    InputField* field = CreateInputField(m.world, m.Root(), "Room", UiPlace{Vector2{0.5f}, Vector2{0.f}, Vector2{300.f, 60.f}}, "Room");
    field->_characterLimit = 4;
    Input& in = Input::Of(m.world);
    TouchKit& kit = TouchKit::Of(m.world);
    // Unfocused, W walks.
    in.InjectKey(KeyCode::W, true);
    m.Frame();
    EXPECT_GT(kit.Movement().y, 0.5f);
    // W is released first, so that the press made while the field has focus is a new one.
    in.InjectKey(KeyCode::W, false);
    m.Frame();

    m.Tap(field->GetComponent<RectTransform>()->Rect().Center());
    m.Frame();
    ASSERT_TRUE(field->IsFocused());
    in.InjectKey(KeyCode::W, true);
    // Key state and typed text are injected separately: the W key is what the game would walk on,
    // the text is what the field receives.
    in.InjectText("wasdq");
    m.Frame();
    m.Frame();
    EXPECT_EQ(kit.Movement().y, 0.f);
    EXPECT_FALSE(kit.GetKey(KeyCode::W));
    EXPECT_EQ(field->GetText(), "wasd");  // held to its limit
    in.InjectKey(KeyCode::W, false);
    m.Frame();
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A finger that tapped one button and then taps another: the pointer jumps and presses in the
// same frame while the first button is still the one under the old spot.
TEST(UiSystem, ATapAtAFreshSpotReachesTheControlThere) {
    Machine m;
    Button* a = CreateButton(m.world, m.Root(), "A", "A", UiPlace{Vector2{0.f}, Vector2{100.f, 100.f}, Vector2{200.f, 80.f}});
    Button* b = CreateButton(m.world, m.Root(), "B", "B", UiPlace{Vector2{0.f}, Vector2{600.f, 400.f}, Vector2{200.f, 80.f}});
    int clicksA = 0, clicksB = 0;
    a->onClick.AddListener([&] { ++clicksA; });
    b->onClick.AddListener([&] { ++clicksB; });
    Input& in = Input::Of(m.world);
    m.Tap(a->GetComponent<RectTransform>()->Rect().Center());
    ASSERT_EQ(clicksA, 1);
    // The pointer was left over A by the first tap. Jump, press and release are all injected here
    // before a frame runs.
    in.InjectPointerPosition(b->GetComponent<RectTransform>()->Rect().Center(), true);
    in.InjectPointerButton(0, true, true);
    in.InjectPointerButton(0, false, true);
    for (int i = 0; i < 4; ++i) m.Frame();
    EXPECT_EQ(clicksB, 1);
    EXPECT_EQ(clicksA, 1);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A button that hides itself and shows another panel: the next tap, elsewhere, reaches the panel.
TEST(UiSystem, TheTapAfterAPanelSwitchIsNotLost) {
    Machine m;
    Button* open = CreateButton(m.world, m.Root(), "Open", "Open", UiPlace{Vector2{0.f}, Vector2{800.f, 300.f}, Vector2{200.f, 80.f}});
    GameObject* panel = m.world.CreateObject("Panel", &m.Root().GetTransform());
    panel->AddComponent<RectTransform>()->Stretch();
    Button* back = CreateButton(m.world, *panel, "Back", "Back", UiPlace{Vector2{0.f}, Vector2{20.f, 600.f}, Vector2{200.f, 80.f}});
    // The panel is built in full and then hidden, so Back exists but cannot be pressed until
    // Open's handler shows it.
    panel->SetActive(false);
    int backs = 0;
    open->onClick.AddListener([&] {
        open->GetGameObject().SetActive(false);
        panel->SetActive(true);
    });
    back->onClick.AddListener([&] { ++backs; });
    Input& in = Input::Of(m.world);
    // Unlike Machine::Tap, this injects the whole tap at once and then runs four frames for it to
    // play out.
    auto quickTap = [&](Vector2 p) {
        in.InjectPointerPosition(p);
        in.InjectPointerButton(0, true);
        in.InjectPointerButton(0, false);
        for (int i = 0; i < 4; ++i) m.Frame();
    };
    m.Frame();
    quickTap(Vector2{900.f, 340.f});
    ASSERT_TRUE(panel->ActiveSelf());
    // Back sits at 20, 600 and measures 200 x 80, so its centre is 120, 640.
    quickTap(Vector2{120.f, 640.f});
    EXPECT_EQ(backs, 1);
}

}  // namespace
}  // namespace engine
