/*
 * Builds UI controls as game objects in a world and returns the main component of each, so the
 * caller can go on adjusting it. Apart from canvases, which have no parent, an element starts in
 * Make, which creates the placed child object; the function then adds its component and fills in
 * the fields directly. Buttons and toggles also get their text from Label, as a child stretched
 * over them. Scroll views and volume bars are assembled from the simpler creators, with the parts
 * linked through Ref fields once they exist.
 */
#include "engine/ui/UiFactory.h"


#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Desktop.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollWidgets.h"

namespace engine {

namespace {

// The new object takes over the parent's layer, and its rectangle is placed before the caller adds
// any control to it. The anchor in `place` serves as the pivot too, so {1, 0} puts the element's
// top right corner on the parent's.
GameObject* Make(World& world, GameObject& parent, const std::string& name, const UiPlace& place) {
    GameObject* obj = world.CreateObject(name, &parent.GetTransform());
    obj->SetLayer(parent.Layer());
    obj->AddComponent<RectTransform>()->Place(place.anchor, place.position, place.size);
    return obj;
}

// Stretched over the parent instead of given a size, so the text area follows the parent's
// rectangle; only the left and right sides can be inset.
Text* Label(World& world, GameObject& parent, const std::string& text, float fontSize, TextAnchor align,
            float leftInset = 0.f, float rightInset = 0.f) {
    GameObject* obj = world.CreateObject("Label", &parent.GetTransform());
    obj->AddComponent<RectTransform>()->Stretch(leftInset, 0.f, rightInset, 0.f);
    auto* t = obj->AddComponent<Text>();
    t->_text = text;
    t->_fontSize = fontSize;
    t->_alignment = int(align);
    // The text must not count as a raycast target, because it covers the control that should take
    // the pointer.
    t->_raycastTarget = false;
    return t;
}

// Taken off both sides: a button 200 units wide leaves 176 for its label.
constexpr float kButtonInset = 12.f;

}  // namespace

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

Button* CreateButton(World& world, GameObject& parent, const std::string& name, const std::string& label,
                     const UiPlace& place) {
    GameObject* obj = Make(world, parent, name, place);
    auto* img = obj->AddComponent<Image>();
    img->_sprite = "Rounded";
    img->_cornerRadius = 16.f;
    img->_color = Color{1.f, 0.69f, 0.18f, 1.f};
    auto* b = obj->AddComponent<Button>();
    b->_highlightedColor = Color{1.1f, 1.08f, 1.f, 1.f};
    // Kept off the rounded ends, so a long or enlarged label never touches the button's edge.
    Text* t = Label(world, *obj, label, 26.f, TextAnchor::MiddleCenter, kButtonInset, kButtonInset);
    t->_bold = true;
    t->_color = Color{0.1f, 0.08f, 0.12f, 1.f};
    return b;
}

Toggle* CreateToggle(World& world, GameObject& parent, const std::string& name, const std::string& label,
                     const UiPlace& place, bool on) {
    GameObject* obj = Make(world, parent, name, place);
    auto* t = obj->AddComponent<Toggle>();
    t->_isOn = on;
    // The left inset grows with the toggle's height to keep the text clear of its left end: a
    // height of 60 gives 54 + 8 = 62 units.
    Label(world, *obj, label, 24.f, TextAnchor::MiddleLeft, place.size.y * 0.9f + 8.f);
    return t;
}

Slider* CreateSlider(World& world, GameObject& parent, const std::string& name, const UiPlace& place,
                     float min, float max, float value, bool wholeNumbers) {
    auto* s = Make(world, parent, name, place)->AddComponent<Slider>();
    s->_minValue = min;
    s->_maxValue = max;
    s->_wholeNumbers = wholeNumbers;
    // Stored as given: nothing here clamps the value to the range or rounds it for whole numbers.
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
    // Leaves room for the bar and a gap of 8: a view 400 wide gets rows 374 wide. The view must be
    // wider than 26 units for the rows to have any width. Being pinned at the top left, the
    // content extends downwards when it gets taller.
    rt->Place(Vector2{0.f}, Vector2{0.f}, Vector2{place.size.x - barWidth - 8.f, place.size.y});
    auto* layout = content->AddComponent<VerticalLayoutGroup>();
    layout->_spacing = rowSpacing;
    view->_content = Ref<RectTransform>(rt);
    // The bar is a child of the view, not of the content, so it stays put while the rows scroll.
    view->_verticalScrollbar = Ref<Scrollbar>(CreateScrollbar(
        world, *obj, "Scrollbar", UiPlace{Vector2{1.f, 0.f}, Vector2{0.f}, Vector2{barWidth, place.size.y}}));
    return view;
}

VolumeBar* CreateVolumeBar(World& world, GameObject& parent, const std::string& name, const UiPlace& place,
                           float value) {
    GameObject* obj = Make(world, parent, name, place);
    // The slider takes the top 70% of the height and the bar the bottom 25%: at a height of 60
    // that is 42 and 15, with 3 between them. Both sizes are worked out once, from `place`.
    Slider* slider = CreateSlider(world, *obj, "Slider",
                                  UiPlace{Vector2{0.f}, Vector2{0.f}, Vector2{place.size.x, place.size.y * 0.7f}},
                                  0.f, 1.f, value);
    Scrollbar* bar = CreateScrollbar(world, *obj, "Scrollbar",
                                     UiPlace{Vector2{0.f, 1.f}, Vector2{0.f}, Vector2{place.size.x, place.size.y * 0.25f}},
                                     false);
    // The same value as the slider's, so the two agree from the start.
    bar->_value = value;
    bar->_size = 0.1f;
    obj->SetActive(false);  // wakes with its parts in place
    auto* vb = obj->AddComponent<VolumeBar>();
    vb->_slider = Ref<Slider>(slider);
    vb->_scrollbar = Ref<Scrollbar>(bar);
    obj->SetActive(true);
    return vb;
}

}  // namespace engine
