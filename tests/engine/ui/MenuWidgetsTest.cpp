// The menus' small helpers as a scene wires them: the slider's value text, the text field that
// hands on what was typed, the link button, the child that goes first, the button that tints
// several pictures and the panel that slides.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/MenuWidgets.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine {
namespace {

// One canvas of helpers, written as scene data.
constexpr const char* kScene = R"({"name": "Widgets", "objects": [
  {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
    {"name": "Volume", "components": [{"type": "RectTransform"},
      {"type": "Slider", "_minValue": 0, "_maxValue": 1, "_value": 0.5}]},
    {"name": "Volume Text", "components": [{"type": "RectTransform"}, {"type": "Text"},
      {"type": "SliderLabel", "_slider": "Canvas/Volume"}]},
    {"name": "Room Field", "components": [{"type": "RectTransform"}, {"type": "InputField"},
      {"type": "SubmitableTextField", "_onSubmit": [{"target": "Canvas/Echo", "component": "Text", "method": "SetText"}]}]},
    {"name": "Echo", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
    {"name": "Website", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"},
      {"type": "UrlButton", "_url": "https://crewfall.test/rooms"}]},
    {"name": "Backdrop", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "AutoChildOrder"}]},
    {"name": "Start", "components": [{"type": "RectTransform"}, {"type": "Image"},
      {"type": "MultiImageButton", "_fadeDuration": 0, "_disabledColor": [0.5, 0.5, 0.5, 0.4]},
      {"type": "MultiImageTargetGraphics", "_targetGraphics": ["Canvas/Start", "Canvas/Start/Icon"]}],
      "children": [{"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
    {"name": "Bare", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "MultiImageButton"},
      {"type": "MultiImageTargetGraphics"}]},
    {"name": "Drawer", "components": [{"type": "RectTransform", "_anchoredPosition": [0, 0]},
      {"type": "UIPosition", "_targetPosition": [-300, 0], "_speed": 600}]}
  ]}]})";

// Loads kScene into a fresh world and runs one frame, so each test starts from components that
// have already had a frame to act. The options come from a lambda because world has to be built in
// the initialiser list.
struct Rig {
    Rig() : world([] {
        WorldOptions o;
        o.name = "widgets";
        o.logLevel = LogLevel::Off;
        return o;
    }()) {
        // The scene names its components by type string, so the UI types are registered before it
        // is loaded.
        RegisterUiTypes(world);
        world.Scenes().RegisterScene("Widgets", Json::parse(kScene));
        world.Scenes().LoadSceneNow("Widgets");
        world.Frame(1.f / 60.f);
    }
    // Gives null when the path finds no object or the object has no T. Paths must match the names
    // in kScene, and the pointers are good only as long as this Rig's world.
    template <class T>
    T* Get(const std::string& path) {
        GameObject* go = world.Find(path);
        return go ? go->GetComponent<T>() : nullptr;
    }
    World world;
};

TEST(SliderLabel, ShowsTheValueInItsShortestFormAtOnceAndOnEveryChange) {
    Rig r;
    Text* text = r.Get<Text>("Canvas/Volume Text");
    ASSERT_NE(text, nullptr);
    // The scene's own _value, shown without any SetValue call.
    EXPECT_EQ(text->GetText(), "0.5");
    r.Get<Slider>("Canvas/Volume")->SetValue(0.25f);
    // No frame runs in between, so the label has to follow within SetValue itself.
    EXPECT_EQ(text->GetText(), "0.25");
    struct Case {
        float value;
        const char* shown;
    } cases[] = {{0.5f, "0.5"}, {12.f, "12"}, {20.f, "20"}, {60.f, "60"}, {0.f, "0"}, {-3.f, "-3"}, {0.1f, "0.1"}};
    for (const Case& c : cases) EXPECT_EQ(SliderLabel::Format(c.value), c.shown) << c.value;
}

TEST(SubmitableTextField, EnterHandsTheTypedTextOn) {
    Rig r;
    InputField* field = r.Get<InputField>("Canvas/Room Field");
    field->SetText("nova");
    EXPECT_EQ(r.Get<Text>("Canvas/Echo")->GetText(), "") << "typing alone hands nothing on";
    // Submit runs the scene's _onSubmit entry, which calls SetText on Echo. The entry gives no
    // argument of its own; the field's text is what arrives.
    field->Submit();
    EXPECT_EQ(r.Get<Text>("Canvas/Echo")->GetText(), "nova");
}

TEST(UrlButton, AClickOpensTheAddressTheSceneSet) {
    Rig r;
    EXPECT_TRUE(r.Get<Button>("Canvas/Website")->Click());
    // The whole list is compared, so one click that opened the address twice would fail too.
    EXPECT_EQ(Browser::Of(r.world).Opened(), std::vector<std::string>{"https://crewfall.test/rooms"});
    EXPECT_EQ(UrlButton{}._url, "https://");
}

TEST(AutoChildOrder, MovesItsObjectToTheFirstPlace) {
    Rig r;
    // Backdrop is written sixth in the scene, at index 5. Moving it to 0 pushes Volume from 0 to
    // 1.
    EXPECT_EQ(r.world.Find("Canvas/Backdrop")->GetTransform().GetSiblingIndex(), 0u);
    EXPECT_EQ(r.world.Find("Canvas/Volume")->GetTransform().GetSiblingIndex(), 1u);
}

TEST(MultiImageButton, EveryPictureTakesTheStateColourWithoutTheMultiplier) {
    Rig r;
    auto* start = r.Get<MultiImageButton>("Canvas/Start");
    ASSERT_NE(start, nullptr);
    // With a multiplier of 2 a multiplied disabled colour would be 1, 1, 1, 0.8 instead of 0.5,
    // 0.5, 0.5, 0.4, so the comparisons below can tell the two apart.
    start->_colorMultiplier = 2.f;
    Image* face = r.Get<Image>("Canvas/Start");
    Image* icon = r.Get<Image>("Canvas/Start/Icon");
    start->SetInteractable(false);
    const Color disabled{0.5f, 0.5f, 0.5f, 0.4f};
    EXPECT_EQ(face->FadeColor(), disabled) << "instant: the fade is 0";
    EXPECT_EQ(icon->FadeColor(), disabled);
    start->SetInteractable(true);
    EXPECT_EQ(icon->FadeColor(), start->_normalColor);
    struct Case {
        SelectionState state;
        Color expected;
    } cases[] = {{SelectionState::Normal, start->_normalColor},
                 {SelectionState::Highlighted, start->_highlightedColor},
                 {SelectionState::Pressed, start->_pressedColor},
                 {SelectionState::Selected, start->_selectedColor},
                 {SelectionState::Disabled, start->_disabledColor}};
    // The multiplier is still 2 here, so each state must give its plain colour.
    for (const Case& c : cases) EXPECT_EQ(start->StateColor(c.state), c.expected) << int(c.state);
    // A fade takes the button's fade time, in real time.
    start->_fadeDuration = 0.2f;
    start->SetPointerState(true, true);
    // No time has passed since the press, so the 0.2 s fade cannot have arrived yet.
    EXPECT_NE(icon->FadeColor(), start->_pressedColor);
    // One tick of 0.25 s is longer than the 0.2 s fade, so it finishes in this single step. Only
    // the icon is ticked and checked.
    icon->TickFade(0.25f, 0.f);  // real time passes, game time stands still
    EXPECT_EQ(icon->FadeColor(), start->_pressedColor);

    // No pictures listed: the transitions change nothing but the button's own face.
    auto* bare = r.Get<MultiImageButton>("Canvas/Bare");
    bare->SetInteractable(false);
    // The state must still change when there are no listed pictures to tint.
    EXPECT_EQ(bare->CurrentState(), SelectionState::Disabled);
}

TEST(UIPosition, SlidesAtItsSpeedInRealTimeAndLandsExactly) {
    Rig r;
    auto* drawer = r.Get<UIPosition>("Canvas/Drawer");
    auto* rect = r.Get<RectTransform>("Canvas/Drawer");
    r.world.Time().SetTimeScale(0.f);  // a paused game still slides its menus
    drawer->Move(true);
    for (int i = 0; i < 15; ++i) r.world.Frame(1.f / 60.f);
    // 15 frames of 1/60 s are 0.25 s, and at 600 units a second that is 150 of the 300 units. The
    // tolerance of 12 allows for one frame's step of 10 more or less.
    EXPECT_NEAR(rect->AnchoredPosition().x, -150.f, 12.f);
    EXPECT_TRUE(drawer->Moving());
    // Sent back halfway: the first move stops and the drawer heads home.
    drawer->Move(false);
    // One second is enough for 600 units, while only about 150 remain. The exact comparison below
    // therefore also proves that the drawer stops at its home position instead of running past it.
    for (int i = 0; i < 60; ++i) r.world.Frame(1.f / 60.f);
    EXPECT_EQ(rect->AnchoredPosition(), Vector2(0.f, 0.f));
    EXPECT_FALSE(drawer->Moving());
    drawer->Move(true);
    // The full 300 units take about 30 frames; the other 30 show that it stays on the target.
    for (int i = 0; i < 60; ++i) r.world.Frame(1.f / 60.f);
    EXPECT_EQ(rect->AnchoredPosition(), Vector2(-300.f, 0.f));
}

TEST(IgnoreUiRaycastWhenInactive, APointCountsOnlyWhileTheObjectIsActive) {
    Rig r;
    GameObject* drawer = r.world.Find("Canvas/Drawer");
    auto* filter = drawer->AddComponent<IgnoreUiRaycastWhenInactive>();
    EXPECT_TRUE(filter->IsRaycastLocationValid(Vector2{1.f, 1.f}));
    // The canvas is switched off, not the drawer that holds the filter. The same point must stop
    // counting because a parent is inactive, so the filter has to look at the whole chain above
    // it.
    r.world.Find("Canvas")->SetActive(false);
    EXPECT_FALSE(filter->IsRaycastLocationValid(Vector2{1.f, 1.f}));
}

}  // namespace
}  // namespace engine
