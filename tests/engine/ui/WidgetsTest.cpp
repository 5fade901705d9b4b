/*
 * Calls the widgets' own methods directly, with no input and no frames, and checks their rules for
 * state, clamping, events and layout. The Widgets fixture gives each test a new world with the UI
 * types registered and a canvas that is made when first needed. Most tests attach a listener that
 * collects events, change the widget through its setters, then compare both the resulting value
 * and the events. Because no frame runs, whatever is checked must already hold when the call
 * returns.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Desktop.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"

namespace engine {
namespace {
// Gives a test world a name and turns its log off.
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

class Widgets : public ::testing::Test {
protected:
    // Registering the types is enough here; the UI system itself is not installed, since these
    // tests call the widgets directly.
    Widgets() : world(Quiet("ui")) { RegisterUiTypes(world); }
    // Creates the canvas on first use and returns the same object afterwards. A test that needs
    // the canvas beforehand may assign it itself, and Root then uses that one.
    GameObject& Root() {
        if (!canvas) canvas = CreateCanvas(world, "Canvas");
        return canvas->GetGameObject();
    }
    World world;
    Canvas* canvas = nullptr;
};

TEST_F(Widgets, ButtonClicksOnlyWhileInteractableActiveAndUnlocked) {
    Button* b = CreateButton(world, Root(), "B", "Go", UiPlace{});
    int clicks = 0;
    b->onClick.AddListener([&] { ++clicks; });
    // Click returns whether the button accepted it, so a refusal can be told apart without looking
    // at the counter.
    EXPECT_TRUE(b->Click());
    b->SetInteractable(false);
    EXPECT_FALSE(b->Click());
    EXPECT_EQ(b->CurrentState(), SelectionState::Disabled);
    b->SetInteractable(true);
    // The group sits on the canvas object, above the button, so its lock reaches the button from a
    // parent.
    auto* group = Root().AddComponent<CanvasGroup>();
    group->SetInteractable(false);
    EXPECT_FALSE(b->Click());
    group->SetInteractable(true);
    group->SetAlpha(0.1f);
    EXPECT_TRUE(b->Click());  // a faded group still works
    b->GetGameObject().SetActive(false);
    EXPECT_FALSE(b->Click());
    // Five clicks were tried; the plain one and the one in the faded group got through.
    EXPECT_EQ(clicks, 2);
    EXPECT_FLOAT_EQ(GroupAlpha(b->GetGameObject()), 0.1f);
}

// A locked group locks what is under it and nothing beside it, and only while it is enabled.
TEST_F(Widgets, ALockedGroupLocksOnlyTheControlsUnderIt) {
    GameObject& left = CreatePanel(world, Root(), "Left", UiPlace{})->GetGameObject();
    GameObject& right = CreatePanel(world, Root(), "Right", UiPlace{})->GetGameObject();
    Button* under = CreateButton(world, left, "Under", "a", UiPlace{});
    Button* beside = CreateButton(world, right, "Beside", "b", UiPlace{});
    auto* group = left.AddComponent<CanvasGroup>();
    // Turning off _blocksRaycasts is enough to make the controls below count as not interactable,
    // even though the group's interactable flag was not touched.
    group->_blocksRaycasts = false;
    EXPECT_FALSE(under->IsInteractable());
    EXPECT_TRUE(beside->IsInteractable());
    group->SetEnabled(false);
    EXPECT_TRUE(under->IsInteractable());
    group->SetEnabled(true);
    // Raycasts are restored first, so the lock tested next comes from the interactable flag alone.
    group->_blocksRaycasts = true;
    group->SetInteractable(false);
    EXPECT_FALSE(under->Click());
    EXPECT_TRUE(beside->Click());
}

TEST_F(Widgets, ButtonStatesTintItsGraphicAndReportTransitions) {
    Button* b = CreateButton(world, Root(), "B", "Go", UiPlace{});
    std::vector<SelectionState> seen;
    b->onStateTransition.Add([&](SelectionState s, bool) { seen.push_back(s); });
    ColorBlock colors = b->Colors();
    // With no fade time the tint takes its target colour at once; no frame runs here to advance a
    // fade.
    colors.fadeDuration = 0.f;
    colors.pressedColor = Color{0.5f, 0.5f, 0.5f, 1.f};
    b->SetColors(colors);
    // The first argument says the pointer is over the button, the second that it is held down. The
    // three calls therefore give Pressed, Highlighted and Normal.
    b->SetPointerState(true, true);
    EXPECT_EQ(b->CurrentState(), SelectionState::Pressed);
    EXPECT_FLOAT_EQ(b->TargetGraphic()->FadeColor().r, 0.5f);
    b->SetPointerState(true, false);
    b->SetPointerState(false, false);
    // Setting the colours may already have reported a transition, so just the last three are
    // compared. The size check must stop the test first, because size() - 3 would wrap round on a
    // shorter list.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[seen.size() - 3], SelectionState::Pressed);
    EXPECT_EQ(seen[seen.size() - 2], SelectionState::Highlighted);
    EXPECT_EQ(seen.back(), SelectionState::Normal);
}

TEST_F(Widgets, ToggleGroupKeepsOneOnAndReportsBothChanges) {
    auto* group = Root().AddComponent<ToggleGroup>();
    Toggle* a = CreateToggle(world, Root(), "A", "a", UiPlace{}, true);
    Toggle* b = CreateToggle(world, Root(), "B", "b", UiPlace{});
    a->SetGroup(group);
    b->SetGroup(group);
    std::vector<std::pair<char, bool>> events;
    a->onValueChanged.AddListener([&](bool on) { events.push_back({'a', on}); });
    b->onValueChanged.AddListener([&](bool on) { events.push_back({'b', on}); });
    b->Click();
    EXPECT_TRUE(b->IsOn());
    EXPECT_FALSE(a->IsOn());
    // The order matters: the toggle that goes off reports before the one that comes on.
    EXPECT_EQ(events, (std::vector<std::pair<char, bool>>{{'a', false}, {'b', true}}));
    b->Click();  // the last lit toggle of a group stays on
    EXPECT_TRUE(b->IsOn());
    // The silent setter still keeps one toggle lit by turning b off, but neither toggle raises an
    // event, so the count stays at 2.
    a->SetIsOnWithoutNotify(true);
    EXPECT_FALSE(b->IsOn());
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(Widgets, SliderClampsRoundsAndReclampsWhenItsRangeMoves) {
    Slider* s = CreateSlider(world, Root(), "S", UiPlace{}, 0.f, 10.f, 5.f, true);
    std::vector<float> values;
    s->onValueChanged.AddListener([&](float v) { values.push_back(v); });
    // Whole numbers are on, so 3.6 is rounded to 4 before it is stored and reported.
    s->SetValue(3.6f);
    EXPECT_FLOAT_EQ(s->Value(), 4.f);
    s->SetValue(4.2f);  // still 4: no event
    s->SetValue(99.f);
    EXPECT_FLOAT_EQ(s->Value(), 10.f);
    s->SetMaxValue(6.f);  // the value follows the new maximum, with its event
    EXPECT_FLOAT_EQ(s->Value(), 6.f);
    s->SetValueWithoutNotify(1.f);
    // 4.2 rounded to the value already held, and the silent 1 raised nothing, which leaves three
    // events.
    EXPECT_EQ(values, (std::vector<float>{4.f, 10.f, 6.f}));
    // The range is now 0 to 6 and the value 1, hence one sixth.
    EXPECT_FLOAT_EQ(s->NormalizedValue(), 1.f / 6.f);
    // Raising the minimum above the current value of 1 pulls the value up to 2.
    s->SetMinValue(2.f);
    EXPECT_FLOAT_EQ(s->Value(), 2.f);
}

TEST_F(Widgets, DropdownValueWithAndWithoutEventAndClearedOptions) {
    Dropdown* d = CreateDropdown(world, Root(), "D", UiPlace{},
                                 {"eu <size=23><color=#ffa500ff>30</color></size>", "us"});
    std::vector<int> values;
    d->onValueChanged.AddListener([&](int v) { values.push_back(v); });
    // Moves to the second option silently, so that SetValue(0) below is a real change and raises
    // an event.
    d->SetValueWithoutNotify(1);
    EXPECT_EQ(d->Value(), 1);
    d->SetValue(0);
    d->SetValue(7);  // clamped to the last option
    EXPECT_EQ(d->Value(), 1);
    EXPECT_EQ(values, (std::vector<int>{0, 1}));
    d->Click();
    EXPECT_TRUE(d->IsExpanded());
    d->Select(0);
    EXPECT_FALSE(d->IsExpanded());
    EXPECT_EQ(d->Value(), 0);
    d->ClearOptions();
    EXPECT_EQ(d->Value(), 0);
    EXPECT_EQ(d->CaptionText(), "");
    d->Click();  // nothing to show
    EXPECT_FALSE(d->IsExpanded());
    // Select(0) added the third event; clearing the options and clicking the empty list added
    // none.
    EXPECT_EQ(values.size(), 3u);
}

TEST_F(Widgets, InputFieldFiltersLimitsAndSubmits) {
    InputField* f = CreateInputField(world, Root(), "F", UiPlace{}, "Room");
    f->_characterLimit = 4;
    std::vector<std::string> submitted, ended;
    f->onSubmit.AddListener([&](std::string t) { submitted.push_back(t); });
    f->onEndEdit.AddListener([&](std::string t) { ended.push_back(t); });
    // The line break is dropped and does not count towards the limit, so the four letters a to d
    // fit.
    f->TypeText("ab\ncdef");
    EXPECT_EQ(f->GetText(), "abcd");
    // Each of these letters takes two bytes in UTF-8, so four of them are kept as eight bytes.
    f->SetText("žžžžž");  // the limit counts characters, not bytes
    EXPECT_EQ(f->GetText(), "žžžž");
    f->_contentType = int(ContentType::IntegerNumber);
    // Filtering comes before the limit: without the letter, -123 is exactly four characters.
    // Cutting first would have left -12.
    f->SetText("-12a3");
    EXPECT_EQ(f->GetText(), "-123");
    f->ActivateInputField();
    // Submit raises both onSubmit and onEndEdit with the final text and gives up the focus.
    f->Submit();
    EXPECT_FALSE(f->IsFocused());
    EXPECT_EQ(submitted, std::vector<std::string>{"-123"});
    EXPECT_EQ(ended, std::vector<std::string>{"-123"});
    f->_readOnly = true;
    f->TypeText("9");
    EXPECT_EQ(f->GetText(), "-123");
}

TEST_F(Widgets, ImageFillStaysWithinZeroAndOne) {
    Image* img = CreatePanel(world, Root(), "Bar", UiPlace{});
    img->SetFillAmount(1.7f);
    EXPECT_FLOAT_EQ(img->FillAmount(), 1.f);
    img->SetFillAmount(-0.5f);
    EXPECT_FLOAT_EQ(img->FillAmount(), 0.f);
    // 0.f / 0.f is NaN, for which ordered comparisons are false, so a clamp built on comparisons
    // alone could let it through. The fill is expected to be 0.
    img->SetFillAmount(0.f / 0.f);
    EXPECT_FLOAT_EQ(img->FillAmount(), 0.f);
}

TEST_F(Widgets, RectsFollowAnchorsAndLayoutsStackActiveChildren) {
    canvas = CreateCanvas(world, "Canvas");
    canvas->SetScreen(2560, 1440);  // twice the reference: the canvas stays 1280 x 720 units
    EXPECT_FLOAT_EQ(canvas->Scale(), 2.f);
    // The anchor is the top right corner and the offset is measured from there, so the panel's
    // left edge is at 1280 - 10 - 300 = 970.
    Image* panel = CreatePanel(world, Root(), "Panel",
                               UiPlace{Vector2{1.f, 0.f}, Vector2{-10.f, 10.f}, Vector2{300.f, 400.f}});
    UiRect r = panel->GetGameObject().GetComponent<RectTransform>()->Rect();
    EXPECT_FLOAT_EQ(r.min.x, 1280.f - 10.f - 300.f);
    EXPECT_FLOAT_EQ(r.min.y, 10.f);
    auto* layout = panel->GetGameObject().AddComponent<VerticalLayoutGroup>();
    // Left, right and top are 10, 10 and 20: the children's width below becomes 300 - 10 - 10 =
    // 280 and the first one starts 20 down.
    layout->_padding = Vector4{10.f, 10.f, 20.f, 0.f};
    layout->_spacing = 5.f;
    Button* a = CreateButton(world, panel->GetGameObject(), "A", "a",
                             UiPlace{Vector2{0.f}, Vector2{0.f}, Vector2{50.f, 40.f}});
    Button* hidden = CreateButton(world, panel->GetGameObject(), "H", "h",
                                  UiPlace{Vector2{0.f}, Vector2{0.f}, Vector2{50.f, 40.f}});
    Button* b = CreateButton(world, panel->GetGameObject(), "B", "b",
                             UiPlace{Vector2{0.f}, Vector2{0.f}, Vector2{50.f, 30.f}});
    hidden->GetGameObject().SetActive(false);
    LayoutRebuilder::ForceRebuildLayoutImmediate(*panel->GetGameObject().GetComponent<RectTransform>());
    UiRect ra = a->GetGameObject().GetComponent<RectTransform>()->Rect();
    UiRect rb = b->GetGameObject().GetComponent<RectTransform>()->Rect();
    EXPECT_FLOAT_EQ(ra.min.y, r.min.y + 20.f);
    // The panel starts at y 10, so A spans 30 to 70 and B starts at 75. The hidden button between
    // them takes neither height nor spacing.
    EXPECT_FLOAT_EQ(rb.min.y, ra.max.y + 5.f);
    // The layout overrides the width of 50 the button was created with.
    EXPECT_FLOAT_EQ(ra.Size().x, 280.f);
    EXPECT_EQ(layout->RebuildCount(), 1);
    EXPECT_FALSE(layout->ChildrenChanged());
    hidden->GetGameObject().SetActive(true);
    // Showing a child is noticed as a change of the active children, though no rebuild has been
    // asked for yet.
    EXPECT_TRUE(layout->ChildrenChanged());
    // Marking a child makes the layout group on its parent dirty.
    LayoutRebuilder::MarkLayoutForRebuild(*a->GetGameObject().GetComponent<RectTransform>());
    EXPECT_TRUE(layout->IsDirty());
}

TEST_F(Widgets, ClipboardAndCursorKeepTheirStateHeadless) {
    Clipboard::Of(world).SetText("ROOM42");
    EXPECT_EQ(Clipboard::Of(world).GetText(), "ROOM42");
    // A second world starts with an empty clipboard, so the text is kept per world and not shared
    // across the process.
    World other(Quiet("other"));
    EXPECT_EQ(Clipboard::Of(other).GetText(), "");
    Cursor::Of(world).Show(false);
    EXPECT_FALSE(Cursor::Of(world).Visible());
    // Visibility and lock go together: hiding the cursor confines it, and showing it lifts the
    // lock.
    EXPECT_EQ(Cursor::Of(world).LockState(), CursorLockMode::Confined);
    Cursor::Of(world).Show(true);
    EXPECT_EQ(Cursor::Of(world).LockState(), CursorLockMode::None);
}

TEST_F(Widgets, ScenesSetWidgetFieldsByName) {
    GameObject& root = Root();
    // Fields are given by member name, underscore included, so renaming a member breaks scene data
    // that sets it. A two-number array fills a Vector2.
    Json def = {{"name", "Bar"},
                {"components",
                 {{{"type", "RectTransform"}, {"_sizeDelta", {120, 20}}},
                  {{"type", "Slider"},
                   {"_minValue", 1},
                   {"_maxValue", 3},
                   {"_wholeNumbers", true},
                   {"_value", 2.6}}}}};
    GameObject* obj = world.InstantiateDefinition(def, root.GetScene(), &root.GetTransform());
    ASSERT_NE(obj, nullptr);
    Slider* s = obj->GetComponent<Slider>();
    ASSERT_NE(s, nullptr);
    // 2.6 is rounded to 3 because _wholeNumbers is set in the same definition, and 3 is still
    // within the range of 1 to 3.
    EXPECT_FLOAT_EQ(s->Value(), 3.f);
    EXPECT_FLOAT_EQ(obj->GetComponent<RectTransform>()->SizeDelta().x, 120.f);
}

}  // namespace
}  // namespace engine
