// The task list panel of the HUD at every text size: each line is as tall as its wrapped text is
// drawn, the lines stack apart, the panel's background grows around them (a line dealt later
// too), and at 100 % the panel keeps its rows of 30 and its height of 290.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <imgui.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Controls.h"
#include "game/tasks/TaskListFold.h"
#include "game/tasks/TasksRegistration.h"

namespace game {
namespace {

// The longest names of the station's deck, so several wrap at the larger sizes.
const char* const kNames[] = {"Rewire the furnace panel", "Reset the door controller", "Run the hull diagnostic",
                              "Stock the ration lockers", "Balance the coolant pumps", "Sort the data cores"};

struct Span {
    float top = 1e9f, bottom = -1e9f;
};

// The glyphs drawn in the last UI frame, by their colour: the top and bottom of each colour's.
std::map<ImU32, Span> GlyphSpans(engine::UiSystem& ui) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(ui.Context());
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    std::map<ImU32, Span> out;
    if (ImDrawData* data = ImGui::GetDrawData())
        for (int l = 0; l < data->CmdListsCount; ++l)
            for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
                if (v.uv.x == white.x && v.uv.y == white.y) continue;
                Span& s = out[v.col];
                s.top = std::min(s.top, v.pos.y);
                s.bottom = std::max(s.bottom, v.pos.y);
            }
    ImGui::SetCurrentContext(previous);
    return out;
}

TEST(TaskHudLayout, LinesTakeTheHeightOfTheirWrappedTextAtEveryTextSize) {
    engine::World world;
    engine::World::Scope scope{world};
    engine::InstallInput(world);
    engine::UiSystem& ui = engine::InstallUi(world);  // no renderer: the picture is built
    engine::RegisterAudioTypes(world);
    RegisterTaskTypes(world);
    engine::GameObject* hud = world.Instantiate("TasksHud");
    ASSERT_NE(hud, nullptr);
    engine::GameObject& panel = hud->GetTransform().Find("TaskListPanel")->GetGameObject();
    engine::Transform* lines = hud->GetTransform().Find("TaskListPanel/Lines");
    ASSERT_NE(lines, nullptr);
    // Each line its own colour, so its glyphs can be told from the others'.
    std::vector<engine::GameObject*> rows;
    std::vector<ImU32> colours;
    for (size_t i = 0; i < std::size(kNames); ++i) {
        engine::GameObject* line = world.Instantiate("TaskLine", engine::Vector3{0.f}, engine::Quaternion{1, 0, 0, 0}, lines);
        auto* text = line->GetComponent<engine::Text>();
        ASSERT_NE(text, nullptr);
        text->SetText(kNames[i]);
        const engine::Color c{1.f, 1.f - 0.1f * float(i), 0.5f, 1.f};
        text->SetColor(c);
        colours.push_back(ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)));
        rows.push_back(line);
    }
    auto rectOf = [](engine::GameObject& o) { return o.GetComponent<engine::RectTransform>()->Rect(); };

    float tallest = 0.f;
    for (float scale : {1.f, 1.25f, 1.5f, 1.75f}) {
        SCOPED_TRACE(scale);
        ui.SetTextScale(scale);
        world.Frame(1.f / 60.f);
        const std::map<ImU32, Span> glyphs = GlyphSpans(ui);
        const engine::UiRect back = rectOf(panel);
        for (size_t i = 0; i < rows.size(); ++i) {
            const engine::UiRect r = rectOf(*rows[i]);
            if (i + 1 < rows.size()) {
                EXPECT_LE(r.max.y, rectOf(*rows[i + 1]).min.y) << kNames[i] << " runs into the next line";
            }
            EXPECT_GE(r.min.y, back.min.y) << kNames[i];
            EXPECT_LE(r.max.y, back.max.y) << kNames[i] << " hangs below the panel";
            ASSERT_TRUE(glyphs.count(colours[i])) << kNames[i] << " is not drawn";
            const Span s = glyphs.at(colours[i]);
            EXPECT_GE(s.top, r.min.y - 1.f) << kNames[i] << " is drawn above its line";
            EXPECT_LE(s.bottom, r.max.y + 1.f) << kNames[i] << " is drawn below its line";
            if (scale == 1.f) { EXPECT_FLOAT_EQ(r.Size().y, 30.f) << kNames[i]; }
            tallest = std::max(tallest, r.Size().y);
        }
        if (scale == 1.f) { EXPECT_FLOAT_EQ(back.Size().y, 290.f); }
        // The panel widens with the text, so the deck's names keep to one row each and the list
        // stays short enough for the screen; at the usual size it keeps its width.
        if (scale == 1.f) { EXPECT_FLOAT_EQ(back.Size().x, 380.f); }
        if (scale == 1.75f) { EXPECT_GT(back.Size().x, 380.f * 1.5f); }
    }
    EXPECT_LT(tallest, 60.f) << "a name of the deck wraps in the widened panel";

    // A name too long even for the widened panel (a longer language) wraps, and its line takes
    // the height of both rows.
    engine::GameObject* longest = world.Instantiate("TaskLine", engine::Vector3{0.f}, engine::Quaternion{1, 0, 0, 0}, lines);
    longest->GetComponent<engine::Text>()->SetText("Realign the secondary navigation beacons along the outer hull");
    world.Frame(1.f / 60.f);
    EXPECT_GT(rectOf(*longest).Size().y, 80.f) << "at 175 % the longest name wraps onto a second row";
    EXPECT_LE(rectOf(*rows.back()).max.y, rectOf(*longest).min.y);
    EXPECT_LE(rectOf(*longest).max.y, rectOf(panel).max.y) << "the long line hangs below the panel";

    // A refill's line, dealt into a laid-out list: the panel grows around it in the same frame.
    engine::GameObject* refill = world.Instantiate("TaskLine", engine::Vector3{0.f}, engine::Quaternion{1, 0, 0, 0}, lines);
    refill->GetComponent<engine::Text>()->SetText(kNames[0]);
    world.Frame(1.f / 60.f);
    EXPECT_LE(rectOf(*longest).max.y, rectOf(*refill).min.y);
    EXPECT_LE(rectOf(*refill).max.y, rectOf(panel).max.y) << "the refill hangs below the panel";
}

// Upright the list folds to its header, clear of the screen's middle, and opens on a tap; laid
// flat it is open again and the header no longer folds it.
TEST(TaskHudLayout, OnAnUprightScreenTheListFoldsToItsHeaderAndOpensOnATap) {
    engine::World world;
    engine::World::Scope scope{world};
    engine::InstallInput(world);
    engine::UiOptions options;
    options.width = 720;
    options.height = 1280;
    engine::UiSystem& ui = engine::InstallUi(world, options);
    engine::RegisterAudioTypes(world);
    RegisterTaskTypes(world);
    engine::GameObject* hud = world.Instantiate("TasksHud");
    ASSERT_NE(hud, nullptr);
    engine::GameObject& panel = hud->GetTransform().Find("TaskListPanel")->GetGameObject();
    engine::GameObject& lines = hud->GetTransform().Find("TaskListPanel/Lines")->GetGameObject();
    for (const char* name : kNames)
        world.Instantiate("TaskLine", engine::Vector3{0.f}, engine::Quaternion{1, 0, 0, 0}, &lines.GetTransform())
            ->GetComponent<engine::Text>()
            ->SetText(name);
    TaskListFold* fold = TaskListFold::Attach(*hud);
    ASSERT_NE(fold, nullptr);
    auto* header = hud->GetTransform().Find("TaskListPanel/Header")->GetGameObject().GetComponent<engine::Text>();
    auto* tap = header->GetComponent<engine::Button>();
    ASSERT_NE(tap, nullptr);
    // The panel's bottom in screen pixels.
    auto bottom = [&] {
        world.Frame(1.f / 60.f);
        world.Frame(1.f / 60.f);
        const engine::Canvas* canvas = panel.GetComponent<engine::RectTransform>()->GetCanvas();
        return engine::RectOf(panel).max.y * canvas->Scale();
    };

    const float folded = bottom();
    EXPECT_TRUE(fold->Folded());
    EXPECT_FALSE(lines.ActiveSelf());
    EXPECT_EQ(header->GetText().rfind("Tasks: ", 0), 0u) << header->GetText();
    EXPECT_LT(folded, 1280.f * 0.15f) << "folded, the list is one row at the top";

    EXPECT_TRUE(tap->Click());
    const float open = bottom();
    EXPECT_FALSE(fold->Folded());
    EXPECT_TRUE(lines.ActiveSelf());
    EXPECT_EQ(header->GetText(), "Tasks");
    EXPECT_GT(open, folded + 100.f);
    EXPECT_LT(open, 1280.f * 0.3f) << "open, it still keeps clear of the middle";
    EXPECT_LT(engine::RectOf(panel).max.x * panel.GetComponent<engine::RectTransform>()->GetCanvas()->Scale(),
              720.f * 0.5f);

    EXPECT_TRUE(tap->Click());
    bottom();
    EXPECT_TRUE(fold->Folded());

    // Laid flat: open, the usual panel, and a tap on the header changes nothing.
    ui.SetScreenSize(1280, 720);
    EXPECT_FLOAT_EQ(bottom(), 400.f);
    EXPECT_FALSE(fold->Folded());
    EXPECT_TRUE(lines.ActiveSelf());
    tap->Click();
    EXPECT_FALSE(fold->Folded());

    // An impostor's list is put away: upright again, the rest of the task HUD is still fitted.
    panel.SetActive(false);
    ui.SetScreenSize(720, 1280);
    bottom();
    EXPECT_FLOAT_EQ(hud->GetComponent<engine::Canvas>()->_matchWidthOrHeight, 0.f);
}

}  // namespace
}  // namespace game
