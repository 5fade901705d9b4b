/*
 * Creates UI objects in a world, adds their components and writes the starting values straight
 * into the component fields, then hands back the main component instead of the game object. Make
 * places an object under its parent and Label stretches a text over one; the single controls are
 * built on these two, and the scroll view and volume bar on the single controls.
 * BuildSampleWidgetPanel stacks such controls in one panel and connects their events with lambdas
 * that keep plain pointers to other widgets of the same canvas, so those widgets must live as long
 * as the listeners can run.
 */
#include "engine/ui/UiFactory.h"

#include <fmt/format.h>

#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Desktop.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollWidgets.h"

namespace engine {

namespace {

// First step of the creators that take a UiPlace. The new object takes its parent's layer, and its
// RectTransform is placed before the caller adds a graphic or control to it.
GameObject* Make(World& world, GameObject& parent, const std::string& name, const UiPlace& place) {
    GameObject* obj = world.CreateObject(name, &parent.GetTransform());
    obj->SetLayer(parent.Layer());
    obj->AddComponent<RectTransform>()->Place(place.anchor, place.position, place.size);
    return obj;
}

// The text is stretched over the whole parent with no insets but the left one, so it follows the
// parent's size and needs no place of its own.
Text* Label(World& world, GameObject& parent, const std::string& text, float fontSize, TextAnchor align,
            float leftInset = 0.f) {
    GameObject* obj = world.CreateObject("Label", &parent.GetTransform());
    obj->AddComponent<RectTransform>()->Stretch(leftInset, 0.f, 0.f, 0.f);
    auto* t = obj->AddComponent<Text>();
    t->_text = text;
    t->_fontSize = fontSize;
    t->_alignment = int(align);
    // The label covers its whole control, so it must not count as a raycast target of its own.
    t->_raycastTarget = false;
    return t;
}

}  // namespace

// The object is created without a parent, and its RectTransform is left as it starts instead of
// being placed.
Canvas* CreateCanvas(World& world, const std::string& name, int sortOrder) {
    GameObject* obj = world.CreateObject(name);
    obj->AddComponent<RectTransform>();
    auto* c = obj->AddComponent<Canvas>();
    c->_sortOrder = sortOrder;
    return c;
}

Image* CreatePanel(World& world, GameObject& parent, const std::string& name, const UiPlace& place,
                   const Color& color) {
    auto* img = Make(world, parent, name, place)->AddComponent<Image>();
    img->_sprite = "Rounded";
    img->_cornerRadius = 18.f;
    img->_color = color;
    return img;
}

Text* CreateText(World& world, GameObject& parent, const std::string& name, const std::string& text,
                 const UiPlace& place, float fontSize) {
    auto* t = Make(world, parent, name, place)->AddComponent<Text>();
    t->_text = text;
    t->_fontSize = fontSize;
    t->_raycastTarget = false;
    return t;
}

// The background Image and the Button share one object, and the label is its first child.
// BuildSampleWidgetPanel relies on that when it looks the label up with GetChild(0), so a child
// added before it would break the lookup.
Button* CreateButton(World& world, GameObject& parent, const std::string& name, const std::string& label,
                     const UiPlace& place) {
    GameObject* obj = Make(world, parent, name, place);
    auto* img = obj->AddComponent<Image>();
    img->_sprite = "Rounded";
    img->_cornerRadius = 16.f;
    img->_color = Color{1.f, 0.69f, 0.18f, 1.f};
    auto* b = obj->AddComponent<Button>();
    b->_highlightedColor = Color{1.1f, 1.08f, 1.f, 1.f};
    Text* t = Label(world, *obj, label, 26.f, TextAnchor::MiddleCenter);
    t->_bold = true;
    t->_color = Color{0.1f, 0.08f, 0.12f, 1.f};
    return b;
}

Toggle* CreateToggle(World& world, GameObject& parent, const std::string& name, const std::string& label,
                     const UiPlace& place, bool on) {
    GameObject* obj = Make(world, parent, name, place);
    auto* t = obj->AddComponent<Toggle>();
    t->_isOn = on;
    // The inset keeps the words clear of the toggle's left end and grows with its height: a toggle
    // 38 units high gets 38 * 0.9 + 8 = 42.2 units.
    Label(world, *obj, label, 24.f, TextAnchor::MiddleLeft, place.size.y * 0.9f + 8.f);
    return t;
}

// The value is stored as given, neither clamped to the range nor rounded for whole numbers here,
// so the caller passes one that fits.
Slider* CreateSlider(World& world, GameObject& parent, const std::string& name, const UiPlace& place,
                     float min, float max, float value, bool wholeNumbers) {
    auto* s = Make(world, parent, name, place)->AddComponent<Slider>();
    s->_minValue = min;
    s->_maxValue = max;
    s->_wholeNumbers = wholeNumbers;
    s->_value = value;
    return s;
}

Dropdown* CreateDropdown(World& world, GameObject& parent, const std::string& name, const UiPlace& place,
                         const std::vector<std::string>& options) {
    auto* d = Make(world, parent, name, place)->AddComponent<Dropdown>();
    d->_options = options;
    return d;
}

InputField* CreateInputField(World& world, GameObject& parent, const std::string& name, const UiPlace& place,
                             const std::string& placeholder) {
    auto* f = Make(world, parent, name, place)->AddComponent<InputField>();
    f->_placeholder = placeholder;
    return f;
}

Scrollbar* CreateScrollbar(World& world, GameObject& parent, const std::string& name, const UiPlace& place,
                           bool vertical) {
    auto* bar = Make(world, parent, name, place)->AddComponent<Scrollbar>();
    // DoScrollbar draws the handle at its travel times the value from the top or left edge, so
    // value 0 is the top of a vertical bar and the left end of a horizontal one.
    bar->_direction = int(vertical ? ScrollbarDirection::TopToBottom : ScrollbarDirection::LeftToRight);
    return bar;
}

ScrollRect* CreateScrollView(World& world, GameObject& parent, const std::string& name, const UiPlace& place,
                             float rowSpacing) {
    GameObject* obj = Make(world, parent, name, place);
    auto* view = obj->AddComponent<ScrollRect>();
    const float barWidth = 18.f;
    GameObject* content = world.CreateObject("Content", &obj->GetTransform());
    auto* rt = content->AddComponent<RectTransform>();
    // The width leaves out the scrollbar and a gap of 8, so a view 400 wide gets rows up to 374.
    // The height starts as the view's own.
    rt->Place(Vector2{0.f}, Vector2{0.f}, Vector2{place.size.x - barWidth - 8.f, place.size.y});
    auto* layout = content->AddComponent<VerticalLayoutGroup>();
    layout->_spacing = rowSpacing;
    view->_content = Ref<RectTransform>(rt);
    // The anchor is also the pivot, so (1, 0) puts the bar's top right corner on the view's. It is
    // a child of the view and not of Content, which keeps it out of the layout of the rows.
    view->_verticalScrollbar = Ref<Scrollbar>(CreateScrollbar(
        world, *obj, "Scrollbar", UiPlace{Vector2{1.f, 0.f}, Vector2{0.f}, Vector2{barWidth, place.size.y}}));
    return view;
}

VolumeBar* CreateVolumeBar(World& world, GameObject& parent, const std::string& name, const UiPlace& place,
                           float value) {
    GameObject* obj = Make(world, parent, name, place);
    // The slider takes the upper 70% of the height and the bar the lower 25%: at 40 units that is
    // 28 and 10, with 2 between them.
    Slider* slider = CreateSlider(world, *obj, "Slider",
                                  UiPlace{Vector2{0.f}, Vector2{0.f}, Vector2{place.size.x, place.size.y * 0.7f}},
                                  0.f, 1.f, value);
    Scrollbar* bar = CreateScrollbar(world, *obj, "Scrollbar",
                                     UiPlace{Vector2{0.f, 1.f}, Vector2{0.f}, Vector2{place.size.x, place.size.y * 0.25f}},
                                     false);
    // The slider runs from 0 to 1, so the same number serves as the bar's value without
    // conversion.
    bar->_value = value;
    // A tenth of the bar's length, though DoScrollbar keeps the handle at 24 units or more: a bar
    // 200 wide gets 24, not 20.
    bar->_size = 0.1f;
    obj->SetActive(false);  // wakes with its parts in place
    auto* vb = obj->AddComponent<VolumeBar>();
    vb->_slider = Ref<Slider>(slider);
    vb->_scrollbar = Ref<Scrollbar>(bar);
    obj->SetActive(true);
    return vb;
}

Canvas* BuildSampleWidgetPanel(World& world) {
    Canvas* canvas = CreateCanvas(world, "Sample Widgets Canvas", 10);
    GameObject& root = canvas->GetGameObject();
    // Top left, right of the pause button and clear of the movement stick below.
    Image* panel = CreatePanel(world, root, "Sample Widgets",
                               UiPlace{Vector2{0.f, 0.f}, Vector2{104.f, 16.f}, Vector2{330.f, 392.f}});
    GameObject& p = panel->GetGameObject();
    auto* layout = p.AddComponent<VerticalLayoutGroup>();
    layout->_padding = Vector4{14.f, 14.f, 12.f, 12.f};
    layout->_spacing = 8.f;
    // The panel's 330 less 14 of padding on each side.
    const float width = 302.f;
    // Anchor and position stay zero because the layout group stacks the rows. The eight rows add
    // up to 304, the seven gaps to 56 and the padding to 24, so 384 of the panel's 392 units are
    // used and one more row needs a taller panel.
    auto row = [width](float height) { return UiPlace{Vector2{0.f}, Vector2{0.f}, Vector2{width, height}}; };
    Text* title =
        CreateText(world, p, "Title", "<b>Crewfall</b> <size=18><color=#ffb02eff>widgets</color></size>",
                   row(34.f), 28.f);
    title->_alignment = int(TextAnchor::MiddleLeft);
    Button* button = CreateButton(world, p, "Count Button", "Tap me", row(44.f));
    Text* buttonLabel =
        button->GetGameObject().GetTransform().GetChild(0)->GetGameObject().GetComponent<Text>();
    // The count is shared so that it outlives this function and stays one number even if the
    // listener is copied. It is raised before it is shown, so the first tap reads "Tapped 1".
    auto clicks = std::make_shared<int>(0);
    button->onClick.AddListener(
        [buttonLabel, clicks] { buttonLabel->SetText(fmt::format("Tapped {}", ++*clicks)); });
    CreateToggle(world, p, "Ghost Toggle", "Show ghosts", row(38.f), true);
    // The text is written to match the slider's starting 80, since the listener below rewrites it
    // only when the value changes.
    Text* volume = CreateText(world, p, "Volume Label", "Music 80%", row(24.f), 20.f);
    volume->_alignment = int(TextAnchor::MiddleLeft);
    Slider* slider = CreateSlider(world, p, "Music Slider", row(32.f), 0.f, 100.f, 80.f, true);
    // The slider holds whole numbers, so the cast to int drops nothing.
    slider->onValueChanged.AddListener(
        [volume](float v) { volume->SetText(fmt::format("Music {}%", int(v))); });
    CreateDropdown(world, p, "Region Dropdown", row(44.f),
                   {"eu <size=18><color=#ffa500ff>32 ms</color></size>",
                    "us <size=18><color=#ffa500ff>96 ms</color></size>",
                    "asia <size=18><color=#ffa500ff>180 ms</color></size>"});
    InputField* field = CreateInputField(world, p, "Room Field", row(44.f), "Room name");
    field->_characterLimit = 12;
    Button* paste = CreateButton(world, p, "Paste Button", "Paste room", row(44.f));
    // The clipboard is read at the click, not when the panel is built. The world is held by
    // reference and must outlive the button.
    paste->onClick.AddListener([field, &world] { field->SetText(Clipboard::Of(world).GetText()); });
    return canvas;
}

}  // namespace engine
