// The debug window's widgets, built in code when the scene gives none: a small toggler in the
// bottom-left corner, and the window with its header (panel switches, reset, close) over the statistics,
// simulator and bot panels.
#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/MenuWidgets.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/DebugWindow.h"
#include "game/ui/ScreenKit.h"
#include "game/ui/TrafficGraph.h"

namespace game::ui {

using namespace engine;

namespace {

// Makes an empty line whose text is set later. Rich text is off so that a "<" in the text is shown
// as it is and not read as a tag.
Text* Line(GameObject& parent, const char* name, const UiPlace& place, float size = 17.f) {
    Text* t = MakeText(parent, name, "", place, size);
    t->_alignment = int(TextAnchor::UpperLeft);
    t->_richText = false;
    return t;
}

// Returns the panel's object and not its image, because the builders need it as the parent of
// their widgets and as the thing to show or hide.
GameObject& Panel(World& world, GameObject& parent, const char* name, const UiPlace& place) {
    return CreatePanel(world, parent, name, place, Color{0.05f, 0.06f, 0.1f, 0.94f})->GetGameObject();
}

}  // namespace

// Builds the whole overlay and leaves references to its parts in the component's fields. The
// window comes before the three panels because they are its children, so hiding it hides them too.
// Nothing here makes the window or a panel inactive.
void DebugWindow::Build() {
    World& world = GetWorld();
    Canvas* canvas = MakeScreenCanvas(GetGameObject(), "Debug Canvas", 80);
    GameObject& root = canvas->GetGameObject();
    // The bottom-left corner, under the stick: clear of the lobby window, the HUD and the rig.
    Button* toggler =
        MakeButton(root, "Debug Toggler", "Debug", At(Vector2{0.f, 1.f}, 8.f, -8.f, 92.f, 40.f),
                   [this] { ShowDebugWindow(true); });
    if (auto* img = toggler->GetComponent<Image>()) img->_color = Color{0.3f, 0.32f, 0.4f, 0.7f};
    if (Text* label = ButtonLabel(*toggler)) {
        label->_fontSize = 18.f;
        label->_color = Color{1.f};
    }
    _windowToggler = Ref<GameObject>(&toggler->GetGameObject());

    GameObject& window = Panel(world, root, "Debug Window", Centered(0.f, 0.f, 1000.f, 510.f));
    _windowContainer = Ref<GameObject>(&window);
    MakeText(window, "Caption", "<b>Debug</b>", At(Vector2{0.f, 0.f}, 16.f, 10.f, 120.f, 40.f), 28.f, true);
    // The panel number is both the index into the handler's objects array and the argument of
    // ShowPanel, so the order of the three containers must agree in all places.
    struct Switch {
        const char* label;
        int panel;
    } switches[] = {{"Statistics", 0}, {"Simulator", 1}, {"Bot", 2}};
    // The switches stand at 150, 322 and 494, each 160 wide with a gap of 12. The loop leaves x at
    // 666 for the reset button, so the row ends at 826 in a window 1000 wide.
    float x = 150.f;
    for (const Switch& s : switches) {
        MakeButton(window, std::string(s.label) + " Switch", s.label, At(Vector2{0.f, 0.f}, x, 10.f, 160.f, 44.f),
                   [this, panel = s.panel] {
                       // The containers are looked up at the click, not when the button is made,
                       // because they are built only further down. The panel number is captured by
                       // value since s is gone after the loop.
                       GameObject* objects[] = {_networkStatsCointainer.Get(), _networkSimulatorContainer.Get(),
                                                _botModeContainer.Get()};
                       if (objects[panel]) ShowPanel(panel, !objects[panel]->ActiveSelf());
                   });
        x += 172.f;
    }
    MakeButton(window, "Reset", "Reset stats", At(Vector2{0.f, 0.f}, x, 10.f, 160.f, 44.f),
               [this] { ResetTrafficStats(); });
    MakeButton(window, "Close", "Close", At(Vector2{1.f, 0.f}, -16.f, 10.f, 120.f, 44.f),
               [this] { ShowDebugWindow(false); });
    BuildStats(window);
    BuildSimulator(window);
    BuildBotPanel(window);
    // Where Tab and F1 put their pictures, opened in the system's file browser.
    Button* shots = MakeButton(window, "Screenshots", "Screenshots folder", At(Vector2{0.f, 1.f}, 12.f, -8.f, 240.f, 36.f),
                               nullptr);
    if (Text* label = ButtonLabel(*shots)) label->_fontSize = 18.f;
    shots->GetGameObject().AddComponent<UrlButton>()->_url = "file://" + world.GetPaths().persistentDataPath + "/Screenshots";
}

void DebugWindow::BuildStats(GameObject& window) {
    GameObject& p = Panel(GetWorld(), window, "Statistics", At(Vector2{0.f, 0.f}, 12.f, 66.f, 600.f, 392.f));
    _networkStatsCointainer = Ref<GameObject>(&p);
    const Vector2 topLeft{0.f, 0.f};
    _totalMessageCount = Ref<Text>(Line(p, "Totals", At(topLeft, 10.f, 8.f, 580.f, 22.f)));
    _elapsedTime = Ref<Text>(Line(p, "Elapsed", At(topLeft, 10.f, 32.f, 580.f, 22.f)));
    _average = Ref<Text>(Line(p, "Average", At(topLeft, 10.f, 56.f, 580.f, 22.f)));
    _incomingStats = Ref<Text>(Line(p, "Incoming", At(topLeft, 10.f, 80.f, 580.f, 22.f)));
    _outgoingStats = Ref<Text>(Line(p, "Outgoing", At(topLeft, 10.f, 104.f, 580.f, 22.f)));
    _healthStats = Ref<Text>(Line(p, "Health", At(topLeft, 10.f, 136.f, 290.f, 250.f), 16.f));
    // The two graphs differ only in name, caption, height and colour. The first ends at 136 + 118
    // = 254, so the second at 264 leaves a gap of 10.
    auto graph = [&](const char* name, const char* caption, float y, Color color) {
        GameObject& g = CreatePanel(GetWorld(), p, name, At(topLeft, 310.f, y, 280.f, 118.f),
                                    Color{0.f, 0.f, 0.f, 0.5f})
                            ->GetGameObject();
        auto* graphComponent = g.AddComponent<TrafficGraph>();
        graphComponent->_caption = caption;
        graphComponent->_barColor = color;
        graphComponent->Clear();
        return Ref<TrafficGraph>(graphComponent);
    };
    messagesGraph_ = graph("Messages Graph", "Messages/s", 136.f, Color{0.35f, 0.8f, 1.f, 1.f});
    bytesGraph_ = graph("Bytes Graph", "Bytes out/s", 264.f, Color{1.f, 0.7f, 0.3f, 1.f});
}

// The slider listeners added here only rewrite their labels; they do not pass a value to the room
// client.
void DebugWindow::BuildSimulator(GameObject& window) {
    World& world = GetWorld();
    GameObject& p = Panel(world, window, "Simulator", At(Vector2{1.f, 0.f}, -12.f, 66.f, 360.f, 236.f));
    _networkSimulatorContainer = Ref<GameObject>(&p);
    MakeText(p, "Caption", "Network simulator (on while open)", At(Vector2{0.5f, 0.f}, 0.f, 6.f, 340.f, 28.f), 18.f);
    // Each row carries the address of the field its slider goes into, so one loop can fill all
    // three references.
    struct Row {
        const char* name;
        const char* unit;
        float max;
        Ref<Slider>* slider;
    } rows[] = {{"Lag", "ms", 500.f, &_simulatorLag},
                {"Jitter", "ms", 200.f, &_simulatorJitter},
                {"Loss", "%", 50.f, &_simulatorLossPercentage}};
    // Rows are 64 apart, with the slider 24 below its label. The third label is at 168 and its
    // slider ends at 224, inside the panel's 236.
    float y = 40.f;
    for (const Row& r : rows) {
        Text* label = Line(p, r.name, At(Vector2{0.f, 0.f}, 12.f, y, 336.f, 22.f));
        const std::string name = r.name, unit = r.unit;
        // The listener writes the label only when the value changes, so the starting 0 has to be
        // written here.
        label->SetText(name + ": 0 " + unit);
        Slider* s = CreateSlider(world, p, std::string(r.name) + " Slider",
                                 At(Vector2{0.f, 0.f}, 12.f, y + 24.f, 336.f, 32.f), 0.f, r.max, 0.f, true);
        // The listener outlives this function, so it holds copies of the strings and a reference
        // that can be tested for a label that is gone. The cast drops any fraction: 12.9 would
        // read "Lag: 12 ms".
        s->onValueChanged.AddListener([label = Ref<Text>(label), name, unit](float v) {
            if (Text* t = label.Get()) t->SetText(name + ": " + std::to_string(int(v)) + " " + unit);
        });
        *r.slider = Ref<Slider>(s);
        y += 64.f;
    }
}

// The panel starts 10 below the simulator, which ends at 66 + 236 = 302, and its own end at 458 is
// level with the statistics panel's.
void DebugWindow::BuildBotPanel(GameObject& window) {
    World& world = GetWorld();
    GameObject& p = Panel(world, window, "Bot Mode", At(Vector2{1.f, 0.f}, -12.f, 312.f, 360.f, 146.f));
    _botModeContainer = Ref<GameObject>(&p);
    MakeText(p, "Caption", "Hand my player to a bot", At(Vector2{0.5f, 0.f}, 0.f, 6.f, 340.f, 28.f), 18.f);
    // Only a placeholder entry goes in here; the behaviour names are not known to this function.
    _botModeType = Ref<Dropdown>(
        CreateDropdown(world, p, "Bot Type", At(Vector2{0.5f, 0.f}, 0.f, 44.f, 320.f, 48.f), {"---"}));
}

}  // namespace game::ui
