// A newcomer's first minutes online in the shipped game: alone in a room, START fills the seats
// with bots of both sides; the match opens with the role card; a crewmate killed is told so, by
// whom, and what its ghost can still do, and its invisibility bar goes with its body.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cmath>
#include <set>
#include <thread>

#include "apps/crewfall/CrewfallApp.h"
#include "tests/apps/crewfall/OnlineGame.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "game/match/LevelManager.h"
#include "game/match/LobbyCountdown.h"
#include "game/network/NetworkManager.h"
#include "game/network/RoomSettings.h"
#include "game/player/NetworkedPlayer.h"
#include "engine/minimap/MapLabel.h"
#include "engine/minimap/MiniMap.h"
#include "game/match/RoomNames.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/TaskList.h"
#include "game/tasks/TasksManager.h"
#include "game/ui/DeathNotice.h"
#include "game/ui/TaskPointer.h"
#include "engine/input/TouchControls.h"
#include "game/ui/InputManager.h"
#include "game/ui/MultiplayerUI.h"
#include "game/ui/RoleReveal.h"
#include "game/ui/RoomSettingsUI.h"

using namespace crewfall;

namespace {


// A lone person's match: the shared online game, and START pressed in its lobby.
class FirstMatch : public crewfall::test::OnlineGame {
public:
    using OnlineGame::OnlineGame;
    // In the lobby with these seats, then START pressed on the lobby window.
    void StartAlone(int impostorSeats, int crewSeats, int impostorBots, int crewBots) {
        ASSERT_TRUE(Until([&] { return InMode(game::gameMode::Lobby); }, 20.0)) << "the lobby";
        // As the person would: on the lobby window's sliders.
        game::ui::RoomSettingsUI* window = nullptr;
        ASSERT_TRUE(Until([&] {
            for (game::ui::RoomSettingsUI* w : World().FindObjectsOfType<game::ui::RoomSettingsUI>())
                if (!w->_mainMenuMode && w->SliderFor("TI")) window = w;
            return window != nullptr;
        }, 5.0)) << "the lobby window";
        For(0.3);
        const std::pair<const char*, int> values[] = {
            {"Impostors", impostorSeats}, {"Crewmates", crewSeats},      {"Impostor bots", impostorBots},
            {"Crewmate bots", crewBots},  {"Tasks", 6},                  {"Kill cooldown", 5},
            {"Time limit (min)", 5}};
        for (const auto& [label, value] : values)
            for (const auto& row : window->Rows())
                if (row.label == label && row.slider) row.slider->SetValue(static_cast<float>(value));
        For(0.3);
        engine::Button* start = nullptr;
        ASSERT_TRUE(Until([&] { return (start = Named<engine::Button>("Start Match")) && start->IsInteractable(); }, 5.0))
            << "the lobby window's START";
        EXPECT_TRUE(start->Click());
        ASSERT_TRUE(Until([&] { return InMode(game::gameMode::Multiplayer); }, 30.0)) << "the match";
    }
};

int Bots(game::NetworkManager& network, game::playerType side) {
    int n = 0;
    for (const auto& [id, ref] : network.PlayersCollection())
        if (game::NetworkedPlayerBase* p = ref.Get(); p && p->IsBot() && p->Type() == side) ++n;
    return n;
}

TEST(FirstMinutes, AloneTheCrewmateSeesItsRoleAndIsToldOfItsDeathAndItsGhost) {
    FirstMatch game("first-crew");
    ASSERT_TRUE(game.app.Boot());
    engine::World& world = game.World();
    engine::World::Scope scope(world);
    // One impostor seat and no bots asked for: the person alone would be the impostor of nobody.
    game.StartAlone(1, 4, 0, 0);
    game::NetworkedPlayer* me = game.Local();
    ASSERT_EQ(me->Type(), game::playerType::Crewmate) << "the one impostor seat went to a bot";
    game::NetworkManager& network = *game.Network();
    ASSERT_TRUE(game.Until([&] { return network.PlayersCollection().size() == 5; }, 10.0));
    EXPECT_EQ(Bots(network, game::playerType::Imposter), 1);
    EXPECT_EQ(Bots(network, game::playerType::Crewmate), 3);
    std::set<int> colours;
    for (const auto& [id, ref] : network.PlayersCollection())
        if (game::NetworkedPlayerBase* p = ref.Get()) colours.insert(p->Color());
    EXPECT_EQ(colours.size(), 5u) << "five characters, five colours while free ones remain";

    auto* reveal = world.FindObjectOfType<game::ui::RoleReveal>();
    ASSERT_NE(reveal, nullptr);
    ASSERT_TRUE(game.Until([&] { return reveal->Revealed(); }, 2.0));
    EXPECT_TRUE(reveal->Shown());
    EXPECT_EQ(reveal->Title(), "CREWMATE");
    EXPECT_EQ(reveal->Objective(), "Finish your tasks. Find out who the impostors are.");
    EXPECT_TRUE(reveal->Fellows().empty());
    ASSERT_TRUE(game.Until([&] { return !reveal->Shown(); }, 4.0)) << "the card goes after a few seconds";
    EXPECT_FALSE(game.Level()->GameOver()) << "two sides: the match plays on";

    // The way to the nearest open task: its name, its room and how far.
    auto* pointer = world.FindObjectOfType<game::ui::TaskPointer>();
    ASSERT_NE(pointer, nullptr);
    ASSERT_TRUE(game.Until([&] { return pointer->Shown(); }, 2.0)) << "a marker toward a task";
    ASSERT_NE(pointer->Target(), nullptr);
    const std::string room = game::RoomAt(world, pointer->Target()->GetTransform().Position());
    EXPECT_FALSE(room.empty());
    EXPECT_NE(pointer->Caption().find(pointer->Target()->Name() + " - " + room), std::string::npos) << pointer->Caption();
    // Every station of the deck is nearer its own room's middle than the pointer's choice is to any
    // other task: the marker names the nearest one.
    const engine::Vector3 here = me->GetTransform().Position();
    const float chosen = glm::distance(here, pointer->Target()->GetTransform().Position());
    for (game::BaseTask* task : game::TaskList::Instance(world)->ChosenTasks())
        if (task->CompletionStatus() != game::BaseTask::completionStatus::Complete && task->Progress() < 1.f) {
            EXPECT_GE(glm::distance(here, task->GetTransform().Position()) + 0.01f, chosen) << task->Name();
        }
    // The marker keeps clear of the task list and the map: inside the screen's middle area, its
    // caption too.
    EXPECT_LE(std::abs(pointer->Place().x), pointer->_area.x + 0.5f);
    EXPECT_LE(std::abs(pointer->Place().x + pointer->CaptionShift()) + game::ui::TaskPointer::kCaptionWidth * 0.5f,
              pointer->_area.x + 0.5f);
    // The full map hides it, and names the rooms.
    engine::MiniMap* map = engine::MiniMap::Of(world);
    ASSERT_NE(map, nullptr);
    map->SetFullScreen(true);
    game.For(0.3);
    EXPECT_FALSE(pointer->Shown());
    int labels = 0;
    for (engine::MapLabel* label : world.FindObjectsOfType<engine::MapLabel>())
        labels += label->LabelText() && label->IconItem() && label->IconItem()->ActiveInHierarchy();
    EXPECT_EQ(labels, 11) << "every room of the station named on the full map";
    map->SetFullScreen(false);
    game.For(0.3);
    for (engine::MapLabel* label : world.FindObjectsOfType<engine::MapLabel>())
        EXPECT_FALSE(label->IconItem() && label->IconItem()->ActiveInHierarchy()) << "not on the small map";
    // The task list names each task's room as the marker does.
    game::TaskList* deck = game::TaskList::Instance(world);
    const auto lines = deck->TaskLines();
    const auto tasks = deck->ChosenTasks();
    ASSERT_EQ(lines.size(), tasks.size());
    for (size_t i = 0; i < tasks.size(); ++i)
        if (!tasks[i]->Name().empty()) {
            EXPECT_EQ(lines[i]->GetComponentInChildren<engine::Text>(true)->GetText(),
                      tasks[i]->Name() + " - " + game::RoomAt(world, tasks[i]->GetTransform().Position()));
        }
    // An open station puts the marker, the clock and the ability bar away until it is closed: its
    // panel is the whole screen.
    game::TasksManager* stations = game::TasksManager::Instance(world);
    ASSERT_TRUE(game.Until([&] { return pointer->Shown(); }, 2.0));
    ASSERT_NE(game.Named<engine::RectTransform>("Scoring"), nullptr);
    stations->OpenTask(*pointer->Target());
    ASSERT_TRUE(game.Until([&] { return stations->CurrentTask() != nullptr; }, 3.0)) << "the host lets the station open";
    game.For(0.2);
    EXPECT_FALSE(pointer->Shown());
    EXPECT_EQ(game.Named<engine::RectTransform>("Scoring"), nullptr) << "the clock over the station's panel";
    EXPECT_EQ(game.Named<engine::RectTransform>("Invisibility Bar"), nullptr);
    stations->CloseTask(false);
    EXPECT_TRUE(game.Until([&] { return pointer->Shown(); }, 3.0)) << "the marker comes back";
    EXPECT_NE(game.Named<engine::RectTransform>("Scoring"), nullptr) << "and the clock with it";
    EXPECT_NE(game.Named<engine::RectTransform>("Invisibility Bar"), nullptr);

    // The impostor bot beside the person, its cooldown over: the host's kill.
    game::NetworkedPlayer* killer = nullptr;
    for (game::NetworkedPlayer* p : world.FindObjectsOfType<game::NetworkedPlayer>())
        if (p->Type() == game::playerType::Imposter) killer = p;
    ASSERT_NE(killer, nullptr);
    auto* notice = world.FindObjectOfType<game::ui::DeathNotice>();
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->Shown());
    bool dead = false;
    for (int i = 0; i < 40 && !dead; ++i) {
        killer->SetPosition(me->GetTransform().Position() + engine::Vector3{0.8f, 0.f, 0.f});
        killer->ClearAttackCooldown();
        network.RequestPlayerKill(*killer);
        dead = game.Until([&] { return me->Dead(); }, 0.25);
    }
    ASSERT_TRUE(dead) << "the impostor bot killed the person";
    ASSERT_TRUE(game.Until([&] { return notice->Shown(); }, 2.0));
    EXPECT_EQ(notice->KillerName(), killer->DisplayName());
    EXPECT_EQ(notice->KillerColor(), killer->Color());
    EXPECT_FALSE(notice->GhostLineShown());
    ASSERT_TRUE(game.Until([&] { return me->Ghost(); }, 15.0)) << "back as a ghost";
    game.For(0.3);
    EXPECT_TRUE(notice->GhostLineShown()) << "a ghost is told what it can still do";
    EXPECT_TRUE(notice->Shown());
    auto* hud = world.FindObjectOfType<game::ui::MultiplayerUI>();
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(hud->_invisibilityBarContainer.Get(), nullptr);
    EXPECT_FALSE(hud->_invisibilityBarContainer->ActiveSelf()) << "a ghost has no invisibility to use";
    auto* input = world.FindObjectOfType<game::ui::InputManager>();
    ASSERT_NE(input, nullptr);
    ASSERT_NE(input->AbilityButton(), nullptr);
    EXPECT_FALSE(input->AbilityButton()->GetGameObject().ActiveSelf()) << "nor a button for it";
}

TEST(FirstMinutes, AnImpostorsCardNamesTheOtherImpostors) {
    FirstMatch game("first-impostor");
    ASSERT_TRUE(game.app.Boot());
    engine::World& world = game.World();
    engine::World::Scope scope(world);
    // Two impostor seats, one of them a bot's: the person takes the other.
    game.StartAlone(2, 4, 1, 4);
    game::NetworkedPlayer* me = game.Local();
    ASSERT_EQ(me->Type(), game::playerType::Imposter);
    auto* reveal = world.FindObjectOfType<game::ui::RoleReveal>();
    ASSERT_NE(reveal, nullptr);
    ASSERT_TRUE(game.Until([&] { return reveal->Revealed() && reveal->Fellows().size() == 1; }, 3.0));
    EXPECT_TRUE(reveal->Shown());
    EXPECT_EQ(reveal->Title(), "IMPOSTOR");
    EXPECT_EQ(reveal->Objective(), "Kill the crew. Don't get caught.");
    for (game::NetworkedPlayer* p : world.FindObjectsOfType<game::NetworkedPlayer>())
        if (p->Type() == game::playerType::Imposter && p != me) {
            EXPECT_EQ(reveal->Fellows()[0], p->DisplayName());
        }
}

}  // namespace
