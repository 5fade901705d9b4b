/*
 * Checks the in-game UI without a window by feeding pointer, text and key events into a world and
 * reading back widget state. The UiSystem tests each build a fresh world with input and UI
 * installed, create widgets on a canvas, then inject an event and step a frame before looking at
 * the result. Injected input has no effect until a frame runs, so the order of injections and
 * frames is part of what is tested. The last two tests cover text enlargement and how a canvas
 * fits differently shaped screens.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Controls.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/UiFactory.h"
#include "tests/engine/ui/SampleWidgetPanel.h"
#include "engine/ui/UiSystem.h"

namespace engine {
namespace {
WorldOptions Quiet(const char* name) {
    WorldOptions o;
    o.name = name;
    o.logLevel = LogLevel::Off;
    return o;
}
}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Owns one world with input installed before the UI. The ui pointer is borrowed from what
// InstallUi returns, so it is not deleted here and must not be used after the world is gone.
struct Machine {
    explicit Machine(const char* name) : world(Quiet(name)) {
        InstallInput(world);
        ui = &InstallUi(world);
    }
    void Frame() { world.Frame(1.f / 60.f); }
    // A finger tap at canvas point p (the headless screen is the 1280 x 720 reference).
    void Tap(Vector2 p) {
        // Move, press and release each get a frame of their own, so the pointer is already over
        // the widget when the button goes down. One tap therefore advances the world by three
        // frames.
        Input::Of(world).InjectPointerPosition(p, true);
        Frame();
        Input::Of(world).InjectPointerButton(0, true, true);
        Frame();
        Input::Of(world).InjectPointerButton(0, false, true);
        Frame();
    }
    World world;
    UiSystem* ui;
};

// Works for any widget whose object carries a RectTransform; without one the null result would be
// dereferenced.
Vector2 CenterOf(Component& c) {
    return c.GetGameObject().GetComponent<RectTransform>()->Rect().Center();
}

TEST(UiSystem, PointerTapsReachTheWidgetsThroughImGui) {
    Machine m("ui");
    Canvas* canvas = CreateCanvas(m.world, "Canvas");
    Button* b = CreateButton(m.world, canvas->GetGameObject(), "B", "Go",
                             UiPlace{Vector2{0.5f}, Vector2{0.f}, Vector2{200.f, 80.f}});
    Toggle* t = CreateToggle(m.world, canvas->GetGameObject(), "T", "t",
                             UiPlace{Vector2{0.f}, Vector2{20.f, 20.f}, Vector2{200.f, 50.f}});
    int clicks = 0;
    b->onClick.AddListener([&] { ++clicks; });
    m.Frame();
    EXPECT_TRUE(m.ui->FontLoaded());
    m.Tap(CenterOf(*b));
    EXPECT_EQ(clicks, 1);
    m.Tap(CenterOf(*t));
    EXPECT_TRUE(t->IsOn());
    m.Tap(Vector2{1200.f, 700.f});  // empty screen
    EXPECT_EQ(clicks, 1);
    // A press and release between two frames still clicks.
    Input& in = Input::Of(m.world);
    in.InjectPointerPosition(CenterOf(*b));
    m.Frame();
    // Both edges are queued before a single frame, so an input path that kept only the latest
    // button state would lose the press. The count is read after two frames, which leaves room for
    // the release to be handled one frame after the press.
    in.InjectPointerButton(0, true);
    in.InjectPointerButton(0, false);
    m.Frame();
    m.Frame();
    EXPECT_EQ(clicks, 2);
    // Hidden widgets are neither drawn nor clicked.
    int drawn = m.ui->WidgetsDrawn();
    b->GetGameObject().SetActive(false);
    m.Frame();
    EXPECT_LT(m.ui->WidgetsDrawn(), drawn);
    // The inactive button still has its rectangle, so this tap lands exactly where it used to be.
    m.Tap(CenterOf(*b));
    EXPECT_EQ(clicks, 2);
}

TEST(UiSystem, SliderFollowsADragAndTheTopmostButtonWins) {
    Machine m("ui");
    Canvas* canvas = CreateCanvas(m.world, "Canvas");
    Slider* s = CreateSlider(m.world, canvas->GetGameObject(), "S",
                             UiPlace{Vector2{0.f}, Vector2{100.f, 100.f}, Vector2{400.f, 40.f}}, 0.f, 10.f,
                             0.f, true);
    Button* under = CreateButton(m.world, canvas->GetGameObject(), "Under", "u",
                                 UiPlace{Vector2{0.f}, Vector2{100.f, 300.f}, Vector2{200.f, 80.f}});
    // Same place and size as the button before it. The one created later lies on top and must take
    // the tap alone.
    Button* over = CreateButton(m.world, canvas->GetGameObject(), "Over", "o",
                                UiPlace{Vector2{0.f}, Vector2{100.f, 300.f}, Vector2{200.f, 80.f}});
    int u = 0, o = 0;
    under->onClick.AddListener([&] { ++u; });
    over->onClick.AddListener([&] { ++o; });
    Input& in = Input::Of(m.world);
    UiRect r = s->GetGameObject().GetComponent<RectTransform>()->Rect();
    // The press starts 5 units inside the left edge and the drag ends 50 past the right one, 445
    // units along a slider 400 wide. The value must stop at the maximum of 10, and the drag must
    // go on outside the rectangle.
    in.InjectPointerPosition(Vector2{r.min.x + 5.f, r.Center().y});
    m.Frame();
    in.InjectPointerButton(0, true);
    m.Frame();
    in.InjectPointerPosition(Vector2{r.max.x + 50.f, r.Center().y});  // past the end
    m.Frame();
    EXPECT_FLOAT_EQ(s->Value(), 10.f);
    // Let go before tapping elsewhere, or the slider would still be held when the buttons are
    // tried.
    in.InjectPointerButton(0, false);
    m.Frame();
    m.Frame();
    m.Tap(CenterOf(*over));
    m.Tap(CenterOf(*over));
    EXPECT_EQ(o, 2);
    EXPECT_EQ(u, 0);
}

TEST(UiSystem, TypingIntoAFieldAndPressingEnterSubmits) {
    Machine m("ui");
    Canvas* canvas = CreateCanvas(m.world, "Canvas");
    InputField* f = CreateInputField(m.world, canvas->GetGameObject(), "Room",
                                     UiPlace{Vector2{0.5f}, Vector2{0.f}, Vector2{300.f, 60.f}}, "Room name");
    f->_characterLimit = 4;
    std::vector<std::string> submitted;
    f->onSubmit.AddListener([&](std::string t) { submitted.push_back(t); });
    m.Tap(CenterOf(*f));
    m.Frame();
    EXPECT_TRUE(f->IsFocused());
    // Sent only once the field has focus. With a limit of 4 the first four characters stay and
    // "ef" is dropped.
    Input::Of(m.world).InjectText("abcdef");
    m.Frame();
    m.Frame();
    EXPECT_EQ(f->GetText(), "abcd");
    Input::Of(m.world).InjectKey(KeyCode::Return, true);
    m.Frame();
    Input::Of(m.world).InjectKey(KeyCode::Return, false);
    m.Frame();
    // Comparing the whole list also catches a second submit from the same key press.
    EXPECT_EQ(submitted, std::vector<std::string>{"abcd"});
    EXPECT_FALSE(f->IsFocused());
}

TEST(UiSystem, ADropdownOpensAndPicksAnOptionUnderTheFinger) {
    Machine m("ui");
    Canvas* canvas = CreateCanvas(m.world, "Canvas");
    Dropdown* d = CreateDropdown(m.world, canvas->GetGameObject(), "Regions",
                                 UiPlace{Vector2{0.f}, Vector2{100.f, 100.f}, Vector2{300.f, 50.f}},
                                 {"eu <size=18><color=#ffa500ff>30</color></size>", "us", "asia"});
    std::vector<int> picked;
    d->onValueChanged.AddListener([&](int v) { picked.push_back(v); });
    m.Tap(CenterOf(*d));
    m.Frame();
    EXPECT_TRUE(d->IsExpanded());
    // Rows of the list hang below the field, one field height each.
    UiRect r = d->GetGameObject().GetComponent<RectTransform>()->Rect();
    // Aims at the middle of the second row: 8 units of offset, then one and a half rows of 50,
    // which is 83 below the field's bottom edge. That is index 1, "us".
    m.Tap(Vector2{r.Center().x, r.max.y + 4.f + 4.f + 50.f * 1.5f});
    m.Frame();
    EXPECT_FALSE(d->IsExpanded());
    EXPECT_EQ(picked, std::vector<int>{1});
    EXPECT_EQ(d->CaptionText(), "us");
}

TEST(UiSystem, WorldsKeepTheirOwnImGuiContexts) {
    Machine a("a"), b("b");
    ASSERT_NE(a.ui->Context(), b.ui->Context());
    Canvas* ca = CreateCanvas(a.world, "Canvas");
    // Both buttons use the default place in their own world, so a pointer leaking from one world
    // would hit the other's button too.
    Button* ba = CreateButton(a.world, ca->GetGameObject(), "B", "a", UiPlace{});
    Canvas* cb = CreateCanvas(b.world, "Canvas");
    Button* bb = CreateButton(b.world, cb->GetGameObject(), "B", "b", UiPlace{});
    int na = 0, nb = 0;
    ba->onClick.AddListener([&] { ++na; });
    bb->onClick.AddListener([&] { ++nb; });
    // Interleaved frames: the pointer of one world never clicks in the other.
    Input::Of(a.world).InjectPointerPosition(CenterOf(*ba));
    for (int i = 0; i < 2; ++i) {
        a.Frame();
        b.Frame();
    }
    Input::Of(a.world).InjectPointerButton(0, true);
    a.Frame();
    b.Frame();
    Input::Of(a.world).InjectPointerButton(0, false);
    a.Frame();
    b.Frame();
    EXPECT_EQ(na, 1);
    EXPECT_EQ(nb, 0);
    // Each world ran four frames, two before the press and one for each button change.
    EXPECT_EQ(a.ui->FramesBuilt(), b.ui->FramesBuilt());
}

TEST(UiSystem, TheSampleWidgetPanelBuildsAndDraws) {
    Machine m("ui");
    Canvas* c = BuildSampleWidgetPanel(m.world);
    ASSERT_NE(c, nullptr);
    m.Frame();
    m.Frame();
    EXPECT_GT(m.ui->WidgetsDrawn(), 8);
    // Found by its path of object names, and the result is used unchecked, so renaming an object
    // in the panel breaks this line.
    Button* count = m.world.Find("Sample Widgets Canvas/Sample Widgets/Count Button")->GetComponent<Button>();
    m.Tap(CenterOf(*count));
    Text* label = count->GetGameObject().GetTransform().GetChild(0)->GetGameObject().GetComponent<Text>();
    EXPECT_EQ(label->GetText(), "Tapped 1");
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A larger text size shrinks back only where the text would spill out of its box, and never below
// the text's own size; a box too small even for that keeps the player's size.
TEST(UiSystem, AnEnlargedTextShrinksOnlyAsFarAsItsBoxNeeds) {
    Machine m("fit");
    Canvas* canvas = CreateCanvas(m.world, "Canvas");
    Text* text = CreateText(m.world, canvas->GetGameObject(), "Label", "Reset keys", UiPlace{Vector2{0.5f}, Vector2{0.f}, Vector2{220.f, 56.f}}, 24.f);
    m.Frame();
    // Measured before the text scale is raised, as the base that the ratios below are taken from.
    const Vector2 plain = m.ui->TextExtent(*text, {220.f, 56.f}, 1.f);
    struct Case {
        const char* what;
        Vector2 box;
        float scale;  // of the plain size, as drawn
    } cases[] = {
        {"room to spare: the whole 175 %", {600.f, 200.f}, 1.75f},
        {"one line too wide: as large as still fits", {plain.x * 1.4f, 56.f}, 1.4f},
        {"too small even at its own size: the player's size", {plain.x * 2.f, 20.f}, 1.75f},
    };
    m.ui->SetTextScale(1.75f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vector2 drawn = m.ui->TextExtent(*text, c.box, 1.f);
        EXPECT_NEAR(drawn.y / plain.y, c.scale, 0.05f);
        // Only the shrunk case, 1.4, has to prove that its width fits; half a unit is allowed for
        // rounding.
        if (c.scale < 1.75f) {
            EXPECT_LE(drawn.x, c.box.x + 0.5f);
        }
    }
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A fitted canvas keeps its whole reference rectangle on every screen's shape.
TEST(Canvas, FittedToAScreenItKeepsTheWholeReferenceOnIt) {
    // Screens at least as wide as 16:9 match the height (1), narrower ones the width (0). At 2560
    // x 1080 the height gives a scale of 1.5 and about 1707 units of width; matching the width
    // would give 2 and leave only 540 of the 720 units of height.
    struct Case {
        int width, height;
        float match;
    } cases[] = {{1280, 720, 1.f}, {1920, 1080, 1.f}, {2560, 1080, 1.f}, {800, 480, 0.f}, {720, 1280, 0.f}, {1024, 768, 0.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Canvas canvas;
        // A value no case expects, so the check fails if FitScreen leaves it untouched.
        canvas._matchWidthOrHeight = 0.5f;
        canvas.FitScreen(c.width, c.height);
        EXPECT_FLOAT_EQ(canvas._matchWidthOrHeight, c.match);
        // Comes after FitScreen, so that the size checked below is worked out with the match just
        // chosen.
        canvas.SetScreen(c.width, c.height);
        EXPECT_GE(canvas.Size().x, 1280.f - 0.5f);
        EXPECT_GE(canvas.Size().y, 720.f - 0.5f);
    }
}

}  // namespace
}  // namespace engine
