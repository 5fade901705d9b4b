/*
 * Builds a canvas with one panel whose widgets are stacked by a vertical layout group in the order
 * they are created. Listeners join them up: the button rewrites its own label, the slider rewrites
 * the text above it, and the paste button copies the clipboard into the field. They hold plain
 * pointers to sibling widgets, so those must live as long as the listeners can fire.
 */
#include "tests/engine/ui/SampleWidgetPanel.h"

#include <fmt/format.h>

#include <memory>

#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Desktop.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"

namespace engine {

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
    // The panel's 330 less 14 of padding on each side. In height, the eight rows take 304, seven
    // gaps 56 and the padding 24, which makes 384 of the panel's 392, so another row needs a
    // taller panel.
    const float width = 302.f;
    auto row = [width](float height) { return UiPlace{Vector2{0.f}, Vector2{0.f}, Vector2{width, height}}; };
    Text* title =
        CreateText(world, p, "Title", "<b>Crewfall</b> <size=18><color=#ffb02eff>widgets</color></size>",
                   row(34.f), 28.f);
    title->_alignment = int(TextAnchor::MiddleLeft);
    Button* button = CreateButton(world, p, "Count Button", "Tap me", row(44.f));
    // Relies on the button's first child being the object with its Text.
    Text* buttonLabel =
        button->GetGameObject().GetTransform().GetChild(0)->GetGameObject().GetComponent<Text>();
    // Shared, because the count has to outlive this function inside the listener.
    auto clicks = std::make_shared<int>(0);
    button->onClick.AddListener(
        [buttonLabel, clicks] { buttonLabel->SetText(fmt::format("Tapped {}", ++*clicks)); });
    CreateToggle(world, p, "Ghost Toggle", "Show ghosts", row(38.f), true);
    // Must match the slider's starting 80 by hand, as the listener is added only after the slider
    // exists.
    Text* volume = CreateText(world, p, "Volume Label", "Music 80%", row(24.f), 20.f);
    volume->_alignment = int(TextAnchor::MiddleLeft);
    Slider* slider = CreateSlider(world, p, "Music Slider", row(32.f), 0.f, 100.f, 80.f, true);
    slider->onValueChanged.AddListener(
        [volume](float v) { volume->SetText(fmt::format("Music {}%", int(v))); });
    CreateDropdown(world, p, "Region Dropdown", row(44.f),
                   {"eu <size=18><color=#ffa500ff>32 ms</color></size>",
                    "us <size=18><color=#ffa500ff>96 ms</color></size>",
                    "asia <size=18><color=#ffa500ff>180 ms</color></size>"});
    InputField* field = CreateInputField(world, p, "Room Field", row(44.f), "Room name");
    field->_characterLimit = 12;
    Button* paste = CreateButton(world, p, "Paste Button", "Paste room", row(44.f));
    paste->onClick.AddListener([field, &world] { field->SetText(Clipboard::Of(world).GetText()); });
    return canvas;
}

}  // namespace engine
