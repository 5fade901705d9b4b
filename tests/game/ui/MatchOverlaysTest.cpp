// The debug window and the HUD's ability bar on a machine online in a match. The window's
// statistics follow the room client's real traffic, its simulator panel switches the client's
// simulation and sets lag, jitter and loss, its bot panel hands the local player to a brain and
// back, and F1 takes a picture without UI.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/TouchControls.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "game/ai/AiBehaviorBase.h"
#include "game/ai/AiController.h"
#include "game/ai/AiRegistration.h"
#include "game/ai/BehaviorLibrary.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/player/CharacterAvatar.h"
#include "game/player/CharacterSkinner.h"
#include "game/player/NetworkedPlayer.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "game/tasks/TasksManager.h"
#include "game/ui/DebugTexts.h"
#include "game/ui/DebugWindow.h"
#include "game/ui/MultiplayerEndPanel.h"
#include "game/ui/MultiplayerUI.h"
#include "game/ui/TrafficGraph.h"
#include "game/ui/UiProviders.h"
#include "game/ui/UiRegistration.h"
#include "net/client/RoomClient.h"
#include "tests/integration/player/PlayerTestMachines.h"

namespace crewfall::test {
namespace {

using game::ui::DebugWindow;

struct DebugRig {
    DebugRig() : cluster([] {
        ClusterOptions o;
        o.prepare = [](engine::World& w) {
            engine::InstallInput(w);
            engine::InstallUi(w);
            game::ui::RegisterUiScreens(w);
        };
        return o;
    }()) {
        AddPlayerMachine(cluster, "host");
        m = &JoinPlayWithPlayers(cluster, "host");
        window = m->Do([&] { return m->World().CreateObject("Debug")->AddComponent<DebugWindow>(); });
        cluster.Step();
    }
    net::RoomClient& Client() { return m->Network()->Client(); }
    Cluster cluster;
    Machine* m = nullptr;
    DebugWindow* window = nullptr;
};

TEST(DebugWindow, StatisticsRunOnlyWhileTheirPanelIsOpenAndFollowTheTraffic) {
    DebugRig r;
    EXPECT_FALSE(r.window->Showing());
    EXPECT_FALSE(r.Client().Stats().enabled);

    r.m->Do([&] {
        r.window->ShowDebugWindow(true);
        r.window->ShowPanel(0, true);
    });
    r.cluster.Run(3.5);
    const net::TrafficStats& stats = r.Client().Stats();
    ASSERT_TRUE(stats.enabled);
    ASSERT_GT(stats.outgoing.messages, 0u);
    // One sample a second; the newest is that second's messages, never more than all of them.
    const auto& samples = r.window->MessagesGraph()->Samples();
    ASSERT_GE(samples.size(), 3u);
    EXPECT_GT(samples.back(), 0.0);
    EXPECT_LE(samples.back(), double(stats.TotalMessages()));
    const std::string totals = r.window->_totalMessageCount->GetText();
    EXPECT_NE(totals.find("Sum"), std::string::npos) << totals;
    EXPECT_EQ(r.window->_elapsedTime->GetText(), "3sec");

    // Closed: the client stops counting; reopened, the totals go on from where they were.
    const auto before = stats.TotalMessages();
    r.m->Do([&] { r.window->ShowPanel(0, false); });
    r.cluster.Run(1.0);
    EXPECT_FALSE(r.Client().Stats().enabled);
    EXPECT_EQ(r.Client().Stats().TotalMessages(), before);
    r.m->Do([&] { r.window->ShowPanel(0, true); });
    r.cluster.Run(1.5);
    EXPECT_GT(r.Client().Stats().TotalMessages(), before);

    r.m->Do([&] { r.window->ResetTrafficStats(); });
    EXPECT_EQ(r.Client().Stats().TotalMessages(), 0u);
    EXPECT_TRUE(r.Client().Stats().enabled);
}

TEST(DebugWindow, TheSimulatorIsOnWhileItsPanelIsOpenAndSlidersSetBothDirections) {
    DebugRig r;
    r.m->Do([&] {
        r.window->ShowDebugWindow(true);
        r.window->ShowPanel(1, true);
        r.window->_simulatorLag->SetValue(120.f);
        r.window->_simulatorJitter->SetValue(35.f);
        r.window->_simulatorLossPercentage->SetValue(7.f);
        r.window->SetLag(80.9f);  // truncated
    });
    r.cluster.Step();
    EXPECT_TRUE(r.Client().NetworkSimulationEnabled());
    const auto& s = r.Client().SimulationSettings();
    EXPECT_EQ(s.incoming, s.outgoing);
    EXPECT_EQ(s.outgoing.lagMs, 80.0);
    EXPECT_EQ(s.outgoing.jitterMs, 35.0);
    EXPECT_EQ(s.outgoing.lossPercent, 7.0);

    // With lag on, the round trip grows; closing the window's panel ends the simulation.
    r.m->Do([&] { r.window->SetLag(150.f); });
    r.cluster.Run(3.0);
    EXPECT_GT(r.Client().RoundTripTimeMs(), 250.0);
    r.m->Do([&] { r.window->ShowDebugWindow(false); });
    r.cluster.Step();
    EXPECT_FALSE(r.Client().NetworkSimulationEnabled());
}

// Brains as the bot part would give them, recording what was asked.
class FakeBrains : public game::ui::IBotTakeover {
public:
    std::vector<std::string> BehaviourNames() override { return {"Wander", "Follow"}; }
    void InstallBrain(engine::GameObject&, const std::string& behaviour) override { installed.push_back(behaviour); }
    void RemoveBrain(engine::GameObject&) override { ++removed; }
    std::vector<std::string> installed;
    int removed = 0;
};

TEST(DebugWindow, ABotTakesThePlayerOverAndASecondChoiceWaitsForTheDashes) {
    DebugRig r;
    FakeBrains brains;
    r.m->World().Registry().Set<game::ui::IBotTakeover>(&brains);
    auto* player = dynamic_cast<game::NetworkedPlayer*>(r.m->Network()->LocalPlayer());
    ASSERT_NE(player, nullptr);
    r.m->Do([&] {
        r.window->SetBotType(1);
        r.window->SetBotType(2);  // one is running: nothing changes
    });
    EXPECT_EQ(brains.installed, std::vector<std::string>{"Wander"});
    EXPECT_TRUE(player->AiControlled());
    EXPECT_EQ(player->CommandSource(), &player->BotCommands());

    r.m->Do([&] {
        r.window->SetBotType(0);
        r.window->SetBotType(2);
    });
    EXPECT_EQ(brains.removed, 1);
    EXPECT_EQ(brains.installed, (std::vector<std::string>{"Wander", "Follow"}));
    r.m->Do([&] { r.window->SetBotType(0); });
    EXPECT_FALSE(player->AiControlled());
    EXPECT_NE(player->CommandSource(), &player->BotCommands());
    r.m->World().Registry().Clear<game::ui::IBotTakeover>(&brains);
}

TEST(DebugWindow, F1HidesTheUiTakesThePictureNextFrameAndBringsTheUiBack) {
    DebugRig r;
    engine::Canvas* hud = r.m->Do([&] { return r.m->World().FindObjectOfType<engine::Canvas>(); });
    ASSERT_NE(hud, nullptr);
    r.m->ClearLog();
    engine::Input::Of(r.m->World()).TapKey(engine::KeyCode::F1);
    r.cluster.Step();
    EXPECT_TRUE(r.window->UiHidden());
    EXPECT_FALSE(hud->IsActiveAndEnabled());
    EXPECT_FALSE(r.m->Logged("Saving Screenshot in: "));
    r.cluster.Step();
    EXPECT_TRUE(r.m->Logged("Saving Screenshot in: " + r.window->LastScreenshot()));
    EXPECT_NE(r.window->LastScreenshot().find("/Screenshots/"), std::string::npos);
    EXPECT_FALSE(r.window->UiHidden());
    r.cluster.Step();
    EXPECT_TRUE(hud->IsActiveAndEnabled());
}

// The game's own takeover: the match controller makes the shipped debug window when the main
// settings ask for it; its drop-down lists the shipped bot behaviours, and a choice puts a brain
// set up like the bot template's on the local player, in that behaviour, until "---".
TEST(DebugWindow, TheShippedWindowHandsTheLocalPlayerToAShippedBehaviour) {
    Cluster cluster([] {
        ClusterOptions o;
        o.mainSettings = engine::Json{{"_showDebugWindow", true}, {"_debugWindowPrefab", "DebugWindow"}};
        o.prepare = [](engine::World& w) {
            engine::InstallInput(w);
            engine::InstallUi(w);
            game::ui::RegisterUiScreens(w);
            game::RegisterAiTypes(w);
        };
        return o;
    }());
    AddPlayerMachine(cluster, "host");
    Machine& m = JoinPlayWithPlayers(cluster, "host");
    cluster.Step();
    DebugWindow* window = m.Find<DebugWindow>();
    ASSERT_NE(window, nullptr) << "made from the template the settings name";
    for (const std::string& line : m.Log()) EXPECT_EQ(line.find("Nothing provides bot takeover"), std::string::npos) << line;

    // Every behaviour of content/behaviours, after the dashes.
    std::vector<std::string> shipped;
    for (const game::AiBehaviorBase* b : game::BehaviorLibrary::Of(m.World()).All()) shipped.push_back(b->Name());
    ASSERT_GT(shipped.size(), 5u);
    engine::Dropdown* choices = window->_botModeType.Get();
    ASSERT_NE(choices, nullptr);
    std::vector<std::string> expected{"---"};
    expected.insert(expected.end(), shipped.begin(), shipped.end());
    EXPECT_EQ(choices->Options(), expected);

    auto* player = dynamic_cast<game::NetworkedPlayer*>(m.Network()->LocalPlayer());
    ASSERT_NE(player, nullptr);
    const auto wander = std::find(expected.begin(), expected.end(), "CrewWander");
    ASSERT_NE(wander, expected.end());
    m.Do([&] { choices->Select(static_cast<int>(wander - expected.begin())); });
    cluster.Step();
    auto* brain = player->GetComponent<game::AiController>();
    ASSERT_NE(brain, nullptr);
    ASSERT_NE(brain->CurrentBehavior(), nullptr);
    EXPECT_EQ(brain->CurrentBehavior()->Name(), "CrewWander");
    EXPECT_EQ(brain->_visionLayer, 769u) << "the bot template's vision";
    EXPECT_TRUE(brain->_defaultBehavior.empty()) << "not the bots' own start";
    EXPECT_TRUE(player->AiControlled());
    EXPECT_EQ(window->BotBehaviour(), "CrewWander");

    m.Do([&] { choices->Select(0); });
    cluster.Step();
    EXPECT_EQ(player->GetComponent<game::AiController>(), nullptr);
    EXPECT_FALSE(player->AiControlled());
    EXPECT_NE(player->CommandSource(), &player->BotCommands());
}

TEST(DebugTexts, LinesKeepTheirWidthsAndTheAveragesNeverDivideByZero) {
    net::TrafficStats s;
    s.outgoing.messages = 12;
    s.incoming.messages = 3050;
    s.longestSendGapMs = 33.7;
    s.longestDispatchGapMs = 5;
    s.longestEventCallbackMs = 2.2;
    s.longestEventCallbackCode = 201;
    s.longestOpResponseCallbackMs = 14;
    s.longestOpResponseCallbackOp = 7;
    EXPECT_EQ(game::ui::TrafficTotalsLine(s, 42), "Out   12 | In 3050 | Sum 3062 | Avr 42/s");
    EXPECT_EQ(game::ui::TrafficSeconds(999.0), 1);
    EXPECT_EQ(game::ui::TrafficSeconds(4200.0), 4);
    EXPECT_EQ(game::ui::TrafficAverageLine(s, 4), "Out    3 | In  762 | Sum  765");
    EXPECT_EQ(game::ui::HealthLine(s, {48.6, 3.2, 5}),
              "ping: 48[+/-3]ms resent:5 \n\nmax ms between\nsend:   33 \ndispatch:    5 \n\n"
              "longest dispatch for: \nev(201):  2ms \nop(7): 14ms");
    const std::string name = game::ui::ScreenshotName(1798232709);
    EXPECT_EQ(name.find_first_of("/: "), std::string::npos) << name;
    EXPECT_EQ(name, game::ui::ScreenshotName(1798232709)) << "one second, one name";
}

}  // namespace
}  // namespace crewfall::test

namespace crewfall::test {
namespace {

// The HUD's ability bar on a machine in a match, made after the character spawned (the match
// controller makes it in the same frame as the spawn request, before the answer).
TEST(HudAbilityBar, TheCrewmateSeesTheInvisibilityBarFollowItsTimers) {
    DebugRig r;
    auto* player = dynamic_cast<game::NetworkedPlayer*>(r.m->Network()->LocalPlayer());
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->Type(), game::playerType::Crewmate);
    auto* hud = r.m->Do([&] { return r.m->World().CreateObject("HUD")->AddComponent<game::ui::MultiplayerUI>(); });
    r.cluster.Step();
    ASSERT_TRUE(hud->Ready());
    EXPECT_TRUE(hud->_invisibilityBarContainer->ActiveSelf());
    EXPECT_FALSE(hud->_killBarContainer->ActiveSelf());

    player->InvisibleCooldownTimer().SetTime(10.f, true);
    player->InvisibleCooldownTimer().Tick(6.f);  // 4 s of the 10 left
    r.cluster.Step();
    EXPECT_NEAR(hud->_invisibilityBar->FillAmount(), 0.6f, 0.01f);
    const engine::Color recharging = hud->_invisibilityBar->GetColor();

    player->InvisibleDurationTimer().SetTime(5.f, true);
    r.cluster.Step();
    EXPECT_GT(hud->_invisibilityBar->FillAmount(), 0.95f) << "the duration has just begun";
    EXPECT_NE(hud->_invisibilityBar->GetColor(), recharging) << "coloured by the duration's gradient";
}

}  // namespace
}  // namespace crewfall::test

namespace crewfall::test {
namespace {

// The tasks manager's station lock (a sabotage) shows the HUD's notice, which hides itself.
TEST(HudNotifications, ASabotageShowsItsNoticeForAWhile) {
    DebugRig r;
    auto* tasks = r.m->Do([&] { return r.m->World().CreateObject("Tasks")->AddComponent<game::TasksManager>(); });
    r.cluster.Step();
    auto* hud = r.m->Do([&] { return r.m->World().CreateObject("HUD")->AddComponent<game::ui::MultiplayerUI>(); });
    r.cluster.Step();
    ASSERT_NE(hud->_sabotageUI.Get(), nullptr);
    EXPECT_FALSE(hud->_sabotageUI->ActiveSelf());
    r.m->Do([&] { tasks->_onTasksLockedSpecific.Invoke(3); });
    EXPECT_TRUE(hud->_sabotageUI->ActiveSelf());
    r.cluster.Run(hud->_notificationSeconds + 0.2);
    EXPECT_FALSE(hud->_sabotageUI->ActiveSelf());
}

// While the link is down the HUD says so with the seconds the seat is held, and never otherwise.
TEST(HudReconnecting, ShownOnlyWhileTheLinkIsDown) {
    DebugRig r;
    auto* hud = r.m->Do([&] { return r.m->World().CreateObject("HUD")->AddComponent<game::ui::MultiplayerUI>(); });
    r.cluster.Step();
    ASSERT_NE(hud->_reconnecting.Get(), nullptr);
    EXPECT_FALSE(hud->_reconnecting->ActiveSelf());
    r.cluster.Cut(*r.m, 5.0);
    ASSERT_TRUE(r.cluster.RunUntil([&] { return r.m->Network()->Rejoining(); }, 3));
    r.cluster.Step();
    EXPECT_TRUE(hud->_reconnecting->ActiveSelf());
    const std::string text = hud->_reconnectingText->GetText();
    EXPECT_EQ(text.rfind("Reconnecting... ", 0), 0u) << text;
    EXPECT_NE(text.find(" s"), std::string::npos) << text;
}

// The end panel puts the touch rig away and brings it back when it goes.
TEST(EndPanel, HidesTheTouchRigWhileItIsUp) {
    DebugRig r;
    engine::TouchControlRig* rig = r.m->Do([&] { return engine::CreateDefaultTouchRig(r.m->World()); });
    r.cluster.Step();
    ASSERT_TRUE(rig && rig->IsShown());
    engine::GameObject* panel = r.m->Do([&] {
        engine::GameObject* o = r.m->World().CreateObject("End Panel");
        o->AddComponent<game::ui::MultiplayerEndPanel>();
        return o;
    });
    r.cluster.Step();
    EXPECT_FALSE(rig->IsShown());
    r.m->Do([&] { r.m->World().Destroy(panel); });
    r.cluster.Step();
    EXPECT_TRUE(rig->IsShown());
}

// The end panel names the players as their tags do: a human by the room nickname, a bot as a
// bot; and a player who just left the room (its character not yet gone) keeps its nickname.
TEST(EndPanel, NamesThePlayersByTheirRoomNicknames) {
    DebugRig r;  // "host", crewmate 1
    Machine& bob = JoinPlayWithPlayers(r.cluster, "bob");  // impostor 2
    game::NetworkManager* network = r.m->Network();
    r.m->Do([&] { network->SpawnBot(game::playerType::Crewmate); });
    ASSERT_TRUE(r.cluster.RunUntil([&] { return r.m->Players().size() == 3; }));
    game::ui::MultiplayerEndPanel* panel = r.m->Do([&] {
        return r.m->World().CreateObject("End Panel")->AddComponent<game::ui::MultiplayerEndPanel>();
    });
    r.cluster.Step();
    const std::string podium = panel->_podiumText->GetText();  // the crew won: the host and the bot
    EXPECT_NE(podium.find("host"), std::string::npos) << podium;
    EXPECT_NE(podium.find("Bot "), std::string::npos) << podium;
    EXPECT_EQ(podium.find("Player "), std::string::npos) << podium;
    EXPECT_NE(panel->_mvpImpostorScore->GetText().find("bob"), std::string::npos) << panel->_mvpImpostorScore->GetText();

    std::string nameAsItLeft;
    r.m->Do([&] {
        network->OnPlayerLeaves.Add([&](const net::RoomPlayer& left) {
            if (game::NetworkedPlayerBase* p = network->GetPlayerById(left.number)) nameAsItLeft = p->DisplayName();
        });
    });
    r.cluster.RemoveMachine(bob);
    ASSERT_TRUE(r.cluster.RunUntil([&] { return r.m->Players().size() == 2; }));
    EXPECT_EQ(nameAsItLeft, "bob");
}

// A player's dead flag and hat as the match would have left them.
struct Facts : game::NetworkedPlayerBase {
    static void Set(game::NetworkedPlayerBase& p, bool dead, int hat) {
        p.*(&Facts::_dead) = dead;
        p.*(&Facts::_hat) = hat;
    }
};

// The crew wins with four crewmates and a three-spot podium: the three best stand on their spots
// (best first) in their colours and hats, a dead one as a ghost in the preview's ghost material;
// the fourth is not posed; both sides' best stand on their own plinths. Everything posed is on
// the stage's layer, which only the stage camera draws, into the panel's picture.
TEST(EndPanel, TheWinnersStandOnThePodiumInTheirLooksAndAGhostAsAGhost) {
    DebugRig r;                                            // "host", crewmate 1
    Machine& bob = JoinPlayWithPlayers(r.cluster, "bob");  // impostor 2
    game::NetworkManager* network = r.m->Network();
    r.m->Do([&] {
        for (int i = 0; i < 3; ++i) network->SpawnBot(game::playerType::Crewmate);
    });
    ASSERT_TRUE(r.cluster.RunUntil([&] { return r.m->Players().size() == 5; }));
    r.cluster.Run(0.5);
    std::vector<game::NetworkedPlayer*> crew;
    for (game::NetworkedPlayerBase* p : network->GetCrewmates(false)) crew.push_back(dynamic_cast<game::NetworkedPlayer*>(p));
    ASSERT_EQ(crew.size(), 4u);
    game::NetworkedPlayer* host = PlayerOn(*r.m, 1);
    std::vector<game::NetworkedPlayer*> bots;
    for (game::NetworkedPlayer* p : crew)
        if (p != host) bots.push_back(p);
    ASSERT_EQ(bots.size(), 3u);
    r.m->Do([&] {
        host->Stats()->SetScore(1);
        bots[0]->Stats()->SetScore(3);
        bots[1]->Stats()->SetScore(0);
        bots[2]->Stats()->SetScore(2);
        Facts::Set(*bots[0], true, 2);
        Facts::Set(*bots[2], false, 5);
    });
    r.cluster.Run(0.3);

    auto* panel = r.m->Do([&] {
        return r.m->World().CreateObject("End Panel")->AddComponent<game::ui::MultiplayerEndPanel>();
    });
    r.cluster.Step();
    ASSERT_NE(panel->Stage(), nullptr) << "the shipped podium";
    ASSERT_EQ(panel->_playerSpots.size(), 3u);
    ASSERT_NE(panel->StageCamera(), nullptr);
    EXPECT_NE(panel->StageCamera()->targetTexture, nullptr);
    EXPECT_EQ(panel->StageCamera()->_cullingMask, 1u << game::ui::MultiplayerEndPanel::kPodiumLayer);

    auto skinOf = [](game::CharacterAvatar* a) { return a ? a->GetComponent<game::PlayerSkinner>() : nullptr; };
    auto onSpot = [&](game::NetworkedPlayer* who, int spot) {
        SCOPED_TRACE(who->DisplayName() + " on spot " + std::to_string(spot + 1));
        auto it = panel->_playerAvatars.find(who->Id());
        ASSERT_NE(it, panel->_playerAvatars.end());
        game::CharacterAvatar* avatar = it->second.Get();
        ASSERT_NE(avatar, nullptr);
        const engine::Vector3 want = panel->_playerSpots[spot]->Position() + engine::Up() * who->AvatarVerticalOffset();
        EXPECT_LT(glm::length(avatar->GetTransform().Position() - want), 1e-3f);
        EXPECT_EQ(avatar->GetGameObject().Layer(), game::ui::MultiplayerEndPanel::kPodiumLayer);
        game::PlayerSkinner* skin = skinOf(avatar);
        ASSERT_NE(skin, nullptr);
        EXPECT_EQ(skin->Color(), who->Color());
        EXPECT_EQ(skin->Hat(), who->Hat());
        // A ghost is the ghost body, drawn see-through.
        EXPECT_EQ(avatar->FindDescendant("Wisp") != nullptr, who->Dead());
        engine::Renderer* body = skin->Renderer();
        ASSERT_NE(body, nullptr);
        ASSERT_FALSE(body->SharedMaterials().empty());
        EXPECT_EQ(body->SharedMaterials()[0]->Shader() == engine::ShaderKind::Invisible, who->Dead());
    };
    onSpot(bots[0], 0);
    onSpot(bots[2], 1);
    onSpot(host, 2);
    EXPECT_EQ(panel->_playerAvatars.size(), 3u) << "the fourth crewmate is not posed";
    EXPECT_EQ(panel->_playerAvatars.count(bots[1]->Id()), 0u);

    // Both sides' best on their plinths: the ghost among the crew, bob for the impostors.
    ASSERT_NE(panel->_mvpCrewmateAvatar.Get(), nullptr);
    ASSERT_NE(panel->_mvpImpostorAvatar.Get(), nullptr);
    EXPECT_EQ(skinOf(panel->_mvpCrewmateAvatar.Get())->Hat(), 2);
    EXPECT_LT(glm::length(panel->_mvpImpostorAvatar->GetTransform().Position() -
                          (panel->_mvpImpostorPosition->Position() +
                           engine::Up() * PlayerOn(*r.m, 2)->AvatarVerticalOffset())),
              1e-3f);
    EXPECT_NE(panel->_mvpCrewmateScore->GetText().find("3"), std::string::npos);
    EXPECT_NE(panel->_mvpImpostorScore->GetText().find("bob"), std::string::npos);
    (void)bob;

    // The stage goes with the panel.
    engine::Ref<engine::GameObject> stage(panel->Stage());
    r.m->Do([&] { r.m->World().Destroy(&panel->GetGameObject()); });
    r.cluster.Step();
    EXPECT_FALSE(stage);
}

}  // namespace
}  // namespace crewfall::test
