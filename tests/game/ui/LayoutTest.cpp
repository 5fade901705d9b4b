// The screen of a lobby and of a match at the landscape phone sizes and a portrait window: every
// control of the touch rig, the minimap, the HUD, the lobby window and the debug toggler on the
// screen and none over another, and so for the end panel's. Each block is a top-level element of a canvas (a panel with its
// own children inside counts once) or a touch control's circle, in screen pixels.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/TouchControls.h"
#include "engine/input/TouchKit.h"
#include "engine/minimap/MiniMap.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "game/tasks/TaskListFold.h"
#include "game/ui/MultiplayerEndPanel.h"
#include "game/ui/MultiplayerUI.h"
#include "game/ui/UiRegistration.h"
#include "tests/integration/Cluster.h"

namespace crewfall::test {
namespace {

struct Block {
    std::string name;
    engine::UiRect rect;  // screen pixels
};

bool Overlap(const engine::UiRect& a, const engine::UiRect& b) {
    const float w = std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x);
    const float h = std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y);
    return w > 0.5f && h > 0.5f;
}

// Every top-level visible element of every canvas (or of the one named), and the touch controls.
std::vector<Block> Blocks(engine::World& w, const std::string& only = {}) {
    std::vector<Block> out;
    for (engine::Canvas* canvas : w.FindObjectsOfType<engine::Canvas>()) {
        if (!canvas->GetGameObject().ActiveInHierarchy()) continue;
        if (!only.empty() && canvas->GetGameObject().Name() != only) continue;
        const float scale = canvas->Scale();
        const engine::Vector2 full = canvas->Size();
        std::function<void(engine::Transform&)> walk = [&](engine::Transform& parent) {
            for (size_t i = 0; i < parent.ChildCount(); ++i) {
                engine::GameObject& child = parent.GetChild(i)->GetGameObject();
                auto* rect = child.GetComponent<engine::RectTransform>();
                if (!child.ActiveSelf() || !rect || child.GetComponent<engine::Canvas>()) continue;
                const engine::UiRect r = rect->Rect();
                // A full-canvas layer groups a screen's panels; look at what it holds.
                if (r.Size().x >= full.x - 1.f && r.Size().y >= full.y - 1.f) {
                    walk(child.GetTransform());
                    continue;
                }
                out.push_back({child.Name(), engine::UiRect{r.min * scale, r.max * scale}});
            }
        };
        walk(canvas->GetTransform());
    }
    for (auto& b : engine::TouchKit::Of(w).Buttons())
        if (b && b->IsActiveAndEnabled())
            out.push_back({b->GetGameObject().Name(), {b->ScreenCenter() - engine::Vector2{b->ScreenRadius()},
                                                       b->ScreenCenter() + engine::Vector2{b->ScreenRadius()}}});
    for (auto& s : engine::TouchKit::Of(w).Sticks())
        if (s && s->IsActiveAndEnabled())
            out.push_back({s->GetGameObject().Name(), {s->ScreenCenter() - engine::Vector2{s->ScreenRadius()},
                                                       s->ScreenCenter() + engine::Vector2{s->ScreenRadius()}}});
    return out;
}

void ExpectApartAndOnScreen(const std::vector<Block>& blocks, int width, int height, const std::string& what) {
    for (size_t i = 0; i < blocks.size(); ++i) {
        const engine::UiRect& r = blocks[i].rect;
        EXPECT_TRUE(r.min.x >= -0.5f && r.min.y >= -0.5f && r.max.x <= width + 0.5f && r.max.y <= height + 0.5f)
            << what << ": " << blocks[i].name << " leaves the screen";
        for (size_t j = i + 1; j < blocks.size(); ++j)
            EXPECT_FALSE(Overlap(r, blocks[j].rect)) << what << ": " << blocks[i].name << " over " << blocks[j].name << " " << r.min.x << "," << r.min.y << "-" << r.max.x << "," << r.max.y << " / " << blocks[j].rect.min.x << "," << blocks[j].rect.min.y << "-" << blocks[j].rect.max.x << "," << blocks[j].rect.max.y;
    }
}

engine::GameObject* Named(engine::World& w, const char* name) {
    for (engine::RectTransform* r : w.FindObjectsOfType<engine::RectTransform>(true))
        if (r->GetGameObject().Name() == name) return &r->GetGameObject();
    return nullptr;
}

TEST(ScreenLayout, EveryControlStaysOnScreenAndApartAtEverySize) {
    struct Size {
        int width, height;
    } sizes[] = {{800, 480}, {1280, 720}, {1920, 1080}, {720, 1280}};
    for (const Size& size : sizes) {
        const std::string what = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(what);
        ClusterOptions o;
        o.prepare = [size](engine::World& w) {
            engine::InstallInput(w);
            engine::UiOptions ui;
            ui.width = size.width;
            ui.height = size.height;
            engine::InstallUi(w, ui);
            engine::RegisterMinimapTypes(w);
            game::ui::RegisterUiScreens(w);
        };
        Cluster cluster(o);
        Machine& m = cluster.JoinLobby("host");
        engine::World& w = m.World();
        m.Do([&] {
            engine::Input::Of(w).screenWidth = size.width;
            engine::Input::Of(w).screenHeight = size.height;
            engine::CreateDefaultTouchRig(w);
            w.CreateObject("MiniMap")->AddComponent<engine::MiniMap>();
            w.Instantiate("MultiplayerUI");
            w.Instantiate("DebugWindow");
        });
        cluster.Run(0.2);
        ASSERT_NE(Named(w, "Match Settings"), nullptr) << "the lobby window is up";
        // A real character shows its ability bar in the lobby too.
        Named(w, "Invisibility Bar")->SetActive(true);
        // The use button's prompt, as at a station (its longest form, with the station's name).
        Named(w, "PromptPanel")->SetActive(true);
        cluster.Step();
        ExpectApartAndOnScreen(Blocks(w), size.width, size.height, what + " lobby");

        // The match: no lobby window; the counts, a notification and the impostor's bar.
        Named(w, "Lobby Canvas")->SetActive(false);
        // The lobby's meeting settings and chat go with the lobby scene.
        for (const char* lobbyOnly : {"Meeting Settings", "Quick Chat"})
            if (engine::GameObject* screen = Named(w, lobbyOnly)) screen->SetActive(false);
        m.Do([&] {
            // The match's task HUD: the list with its lines (folded on an upright screen, as the
            // game folds it) and the impostor's sabotage control.
            engine::GameObject* tasks = w.Instantiate("TasksHud");
            engine::Transform* lines = tasks->GetTransform().Find("TaskListPanel/Lines");
            for (const char* name : {"Balance the smelter output - Foundry", "Tune the antenna array - Signal Deck",
                                     "Count the seed trays - Hydroponics"})
                w.Instantiate("TaskLine", engine::Vector3{0.f}, engine::Quaternion{1, 0, 0, 0}, lines)
                    ->GetComponent<engine::Text>()
                    ->SetText(name);
            game::TaskListFold::Attach(*tasks);
            // As the tasks manager leaves them with no station open.
            for (const char* closed : {"TaskTitle", "TaskOpen"})
                tasks->GetTransform().Find(closed)->GetGameObject().SetActive(false);
        });
        cluster.Step();
        Named(w, "Scoring")->SetActive(true);
        Named(w, "Killed Notification")->SetActive(true);
        Named(w, "Invisibility Bar")->SetActive(false);
        Named(w, "Kill Bar")->SetActive(true);
        cluster.Step();
        ExpectApartAndOnScreen(Blocks(w), size.width, size.height, what + " match");
        if (size.height > size.width) {
            // Upright, the folded task list is one row at the top, clear of the screen's middle.
            const std::vector<Block> match = Blocks(w);
            const auto list = std::find_if(match.begin(), match.end(), [](const Block& b) { return b.name == "TaskListPanel"; });
            ASSERT_NE(list, match.end());
            EXPECT_LT(list->rect.max.y, size.height * 0.15f) << what;
        }

        // The end of the match: the HUD's end panel over everything, with the guest's countdown,
        // the host's rematch button and a reward to double all up.
        game::ui::MultiplayerEndPanel* end = m.Do([&] {
            auto* hud = w.FindObjectOfType<game::ui::MultiplayerUI>();
            return w.CreateObject("End Panel", hud ? &hud->GetTransform() : nullptr)
                ->AddComponent<game::ui::MultiplayerEndPanel>();
        });
        cluster.Step();
        end->_rematchButton->GetGameObject().SetActive(true);
        end->_rematchCounter->GetGameObject().SetActive(true);
        end->PayReward(300);
        end->_rematchCounter->SetText("10");
        cluster.Step();
        const std::vector<Block> ending = Blocks(w, "End Canvas");
        for (const char* control : {"Rematch", "Leave", "Double Reward", "Counter", "Podium"})
            EXPECT_TRUE(std::any_of(ending.begin(), ending.end(), [&](const Block& b) { return b.name == control; }))
                << what << ": the end panel shows no " << control;
        ExpectApartAndOnScreen(ending, size.width, size.height, what + " end panel");
    }
}

}  // namespace
}  // namespace crewfall::test
