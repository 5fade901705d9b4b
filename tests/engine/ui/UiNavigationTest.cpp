// The UI with a gamepad and a larger text size, headless: the pad's first touch shows the focus,
// the d-pad and stick walk it through a column of controls (repeating while held), south
// presses, a slider steps sideways, a dialog on a higher canvas takes the focus and east presses
// its way back; a character in play keeps the pad until the view button asks for the controls,
// and with the cursor hidden (the campaign's play) the pad stays the player's. The text size
// draws every text larger in the same boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <imgui.h>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/TouchControls.h"
#include "engine/input/TouchKit.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Desktop.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiNavigation.h"
#include "engine/ui/UiSystem.h"

namespace engine {
namespace {

struct PadMachine {
    PadMachine() : world(Options()) {
        InstallInput(world);
        ui = &InstallUi(world);
        Input::Of(world).InjectGamepadConnected(true);
    }
    static WorldOptions Options() {
        WorldOptions o;
        o.name = "ui-pad";
        o.logLevel = LogLevel::Off;
        return o;
    }
    void Frame() { world.Frame(1.f / 60.f); }
    void Press(GamepadButton b) {
        Input::Of(world).InjectGamepadButton(b, true);
        Frame();
        Input::Of(world).InjectGamepadButton(b, false);
        Frame();
    }
    Selectable* Focus() { return UiNavigation::Of(world).Focused(); }
    World world;
    UiSystem* ui;
};

// A character in play: it reads the pad every frame.
class PadClaimer : public Component {
public:
    void Update() override { Input::Of(GetWorld()).gamepadClaimed = true; }
};

UiPlace Row(float y) { return UiPlace{Vector2{0.5f, 0.f}, Vector2{0.f, y}, Vector2{300.f, 60.f}}; }

TEST(UiNavigation, ThePadWalksPressesAndStepsTheTopCanvasAndLeavesTheMatchAlone) {
    PadMachine m;
    Canvas* menu = CreateCanvas(m.world, "Menu", 10);
    int clicks[3] = {};
    Button* buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i] = CreateButton(m.world, menu->GetGameObject(), "B" + std::to_string(i), "b", Row(100.f + 100.f * i));
        buttons[i]->onClick.AddListener([&clicks, i] { ++clicks[i]; });
    }
    Slider* slider = CreateSlider(m.world, menu->GetGameObject(), "Volume", Row(400.f), 0.f, 1.f, 0.5f);
    m.Frame();

    // The first touch only shows where the focus is: the top control, nothing pressed.
    EXPECT_FALSE(UiNavigation::Of(m.world).ShowFocus());
    m.Press(GamepadButton::DPadDown);
    EXPECT_EQ(m.Focus(), buttons[0]);
    EXPECT_TRUE(UiNavigation::Of(m.world).ShowFocus());
    EXPECT_TRUE(Input::Of(m.world).gamepadCaptured);
    m.Press(GamepadButton::DPadDown);
    EXPECT_EQ(m.Focus(), buttons[1]);
    m.Press(GamepadButton::South);
    EXPECT_EQ(clicks[1], 1);
    EXPECT_EQ(clicks[0] + clicks[2], 0);

    // A stick held down moves once, then repeats after the delay: past the last button to the slider.
    Input::Of(m.world).InjectGamepadAxis(GamepadAxis::LeftY, 0.9f);
    m.Frame();
    EXPECT_EQ(m.Focus(), buttons[2]);
    for (int i = 0; i < 10; ++i)
        m.Frame();  // within the 0.4 s delay
    EXPECT_EQ(m.Focus(), buttons[2]);
    for (int i = 0; i < 20; ++i)
        m.Frame();
    EXPECT_EQ(m.Focus(), slider);
    Input::Of(m.world).InjectGamepadAxis(GamepadAxis::LeftY, 0.f);
    m.Frame();
    m.Press(GamepadButton::DPadRight);
    EXPECT_NEAR(slider->Value(), 0.55f, 1e-4f);  // sideways steps a slider by a twentieth
    m.Press(GamepadButton::DPadDown);
    EXPECT_EQ(m.Focus(), slider);  // nothing further down: the focus stays
    m.Press(GamepadButton::DPadUp);
    EXPECT_EQ(m.Focus(), buttons[2]);

    // A dialog on a higher canvas takes the focus; east presses its way back, not the menu's.
    Canvas* dialog = CreateCanvas(m.world, "Dialog", 90);
    int ok = 0, cancelled = 0;
    CreateButton(m.world, dialog->GetGameObject(), "OK", "OK", Row(300.f))->onClick.AddListener([&] { ++ok; });
    CreateButton(m.world, dialog->GetGameObject(), "Cancel", "Cancel", Row(380.f))->onClick.AddListener([&] {
        ++cancelled;
        dialog->GetGameObject().SetActive(false);
    });
    m.Frame();
    m.Frame();
    EXPECT_EQ(m.Focus()->GetGameObject().Name(), "OK");
    m.Press(GamepadButton::East);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(ok, 0);
    m.Frame();
    EXPECT_EQ(m.Focus(), buttons[0]);  // back on the menu, from its top

    // A character in play has the pad: the menu lets go, until the view button hands the pad
    // to the on-screen controls, and again back.
    auto* claimer = m.world.CreateObject("Player")->AddComponent<PadClaimer>();
    m.Frame();
    EXPECT_FALSE(Input::Of(m.world).gamepadCaptured);
    m.Press(GamepadButton::South);
    EXPECT_EQ(clicks[0], 0);
    m.Press(GamepadButton::Back);
    EXPECT_TRUE(Input::Of(m.world).gamepadCaptured);
    m.Press(GamepadButton::South);
    EXPECT_EQ(clicks[0], 1);
    m.Press(GamepadButton::Back);
    EXPECT_FALSE(Input::Of(m.world).gamepadCaptured);
    m.world.Destroy(&claimer->GetGameObject());
    m.Frame();
    m.Frame();
    EXPECT_TRUE(Input::Of(m.world).gamepadCaptured);  // paused or gone: the menu has it again

    // The campaign's play hides the cursor: the pad presses nothing here.
    Cursor::Of(m.world).Show(false);
    m.Frame();
    EXPECT_FALSE(Input::Of(m.world).gamepadCaptured);
    m.Press(GamepadButton::South);
    EXPECT_EQ(clicks[0], 1);
}

TEST(UiNavigation, AnOpenDropDownTakesUpAndDownAndClosesOnConfirm) {
    PadMachine m;
    Canvas* menu = CreateCanvas(m.world, "Menu", 10);
    Dropdown* d = CreateDropdown(m.world, menu->GetGameObject(), "Size", Row(100.f), {"100%", "125%", "150%"});
    Button* below = CreateButton(m.world, menu->GetGameObject(), "Below", "b", Row(400.f));
    m.Frame();
    m.Press(GamepadButton::DPadDown);  // shows the focus on the drop-down
    ASSERT_EQ(m.Focus(), d);
    m.Press(GamepadButton::South);
    EXPECT_TRUE(d->IsExpanded());
    m.Press(GamepadButton::DPadDown);
    m.Press(GamepadButton::DPadDown);
    EXPECT_EQ(d->Value(), 2);
    EXPECT_EQ(m.Focus(), d);  // the open list kept the focus
    m.Press(GamepadButton::South);
    EXPECT_FALSE(d->IsExpanded());
    m.Frame();
    EXPECT_FALSE(m.ui->PointerOverUi());  // the list is gone for ImGui too
    m.Press(GamepadButton::DPadDown);
    EXPECT_EQ(m.Focus(), below);
}

// The height of everything drawn in the last UI frame, in pixels.
float DrawnHeight(UiSystem& ui) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(ui.Context());
    float top = 1e9f, bottom = -1e9f;
    if (ImDrawData* data = ImGui::GetDrawData())
        for (int l = 0; l < data->CmdListsCount; ++l)
            for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
                top = std::min(top, v.pos.y);
                bottom = std::max(bottom, v.pos.y);
            }
    ImGui::SetCurrentContext(previous);
    return bottom - top;
}

TEST(UiTextScale, EveryTextIsDrawnLargerInItsOwnBox) {
    PadMachine m;
    Canvas* canvas = CreateCanvas(m.world, "Canvas");
    Text* text = CreateText(m.world, canvas->GetGameObject(), "T", "Hide",
                            UiPlace{Vector2{0.5f}, Vector2{0.f}, Vector2{600.f, 200.f}}, 30.f);
    m.Frame();
    const float normal = DrawnHeight(*m.ui);
    ASSERT_GT(normal, 10.f);
    m.ui->SetTextScale(1.5f);
    m.Frame();
    EXPECT_NEAR(DrawnHeight(*m.ui) / normal, 1.5f, 0.08f);
    EXPECT_EQ(text->_fontSize, 30.f);  // the text keeps its own size; the setting is drawn over it
    m.ui->SetTextScale(100.f);
    EXPECT_EQ(m.ui->TextScale(), 3.f);
}

// The glyphs drawn in the last UI frame (textured corners, not the shapes' white pixel), by the
// touch button whose circle is nearest: each button's label box, and the farthest any of its
// corners lies from the button's centre against the button's radius.
struct LabelBox {
    float height = 0.f;
    float reach = 0.f;  // the farthest glyph corner over the radius (1 is the ring)
};
std::map<TouchButton*, LabelBox> TouchLabels(UiSystem& ui, TouchKit& kit) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(ui.Context());
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    std::map<TouchButton*, std::pair<float, float>> spans;  // top, bottom
    std::map<TouchButton*, LabelBox> out;
    if (ImDrawData* data = ImGui::GetDrawData())
        for (int l = 0; l < data->CmdListsCount; ++l)
            for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
                if (v.uv.x == white.x && v.uv.y == white.y) continue;
                TouchButton* nearest = nullptr;
                float best = 1e9f;
                for (auto& ref : kit.Buttons())
                    if (TouchButton* b = ref.Get()) {
                        const float d = glm::distance(Vector2{v.pos.x, v.pos.y}, b->ScreenCenter());
                        if (d < best) best = d, nearest = b;
                    }
                if (!nearest) continue;
                auto [it, fresh] = spans.try_emplace(nearest, v.pos.y, v.pos.y);
                it->second = {std::min(it->second.first, v.pos.y), std::max(it->second.second, v.pos.y)};
                out[nearest].reach = std::max(out[nearest].reach, best / nearest->ScreenRadius());
            }
    for (auto& [b, span] : spans) out[b].height = span.second - span.first;
    ImGui::SetCurrentContext(previous);
    return out;
}

// The touch buttons' labels follow the text size as every other text does, and stay inside
// their rings at the largest size (the longest, ABILITY, on a small button).
TEST(UiTextScale, TouchButtonLabelsGrowAndStayInsideTheirButtons) {
    PadMachine m;
    CreateDefaultTouchRig(m.world);
    TouchKit& kit = TouchKit::Of(m.world);
    {  // rings drawn with the white pixel too, so only glyphs are textured
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(m.ui->Context());
        ImGui::GetStyle().AntiAliasedLinesUseTex = false;
        ImGui::SetCurrentContext(previous);
    }
    m.Frame();
    m.Frame();
    const std::map<TouchButton*, LabelBox> normal = TouchLabels(*m.ui, kit);
    ASSERT_EQ(normal.size(), 3u) << "USE, ABILITY and MAP (the pause button has no label)";
    for (float scale : {1.25f, 1.5f, 1.75f}) {
        m.ui->SetTextScale(scale);
        m.Frame();
        const std::map<TouchButton*, LabelBox> scaled = TouchLabels(*m.ui, kit);
        ASSERT_EQ(scaled.size(), 3u) << scale;
        for (const auto& [button, box] : scaled) {
            const std::string& label = button->_label;
            EXPECT_GT(box.height, normal.at(button).height * 1.1f) << label << " at " << scale;
            EXPECT_LE(box.reach, 0.95f) << label << " at " << scale << " leaves its ring";
        }
    }
}

}  // namespace
}  // namespace engine
