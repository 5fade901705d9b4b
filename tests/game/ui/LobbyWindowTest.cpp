// The match-settings window on the room server's real path: prepared in the online menu before
// the room exists (the menu's create panel), carried into the room by the lobby, and the private
// switch, which keeps join-random away from the room while joining it by name still works.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphics.h"
#include "engine/ui/MenuWidgets.h"
#include "engine/ui/UiSystem.h"
#include "game/match/LevelManager.h"
#include "game/match/LobbyCountdown.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/PreSettings.h"
#include "game/network/RoomSettings.h"
#include "game/network/NetworkEnvironment.h"
#include "game/network/PlayerNickname.h"
#include "game/ui/LobbyPlayerList.h"
#include "game/ui/MenuWindows.h"
#include "game/ui/MultiplayerMenu.h"
#include "game/ui/RoomSettingsUI.h"
#include "game/ui/SettingsMenu.h"
#include "game/ui/UiRegistration.h"
#include "net/client/RoomClient.h"
#include "tests/integration/Cluster.h"

namespace crewfall::test {
namespace {

using game::ui::LobbyPlayerList;
using game::ui::MultiplayerMenu;
using game::ui::RoomSettingsUI;

ClusterOptions WithLobbyWindow() {
    ClusterOptions o;
    // The shipped HUD template, which carries the lobby window into every lobby.
    o.mainSettings = engine::Json{{"_multiplayerUI", "MultiplayerUI"}};
    o.prepare = [](engine::World& w) {
        engine::InstallInput(w);
        engine::InstallUi(w);
        game::ui::RegisterUiScreens(w);
    };
    return o;
}

template <class T>
T* Named(Machine& m, const std::string& name) {
    for (T* c : m.World().FindObjectsOfType<T>())
        if (c->GetGameObject().Name() == name && c->GetGameObject().ActiveInHierarchy()) return c;
    return nullptr;
}

// A machine in its main menu with the online menu, connected.
MultiplayerMenu& OpenOnlineMenu(Cluster& cluster, Machine& m) {
    MultiplayerMenu* menu = m.Do([&] { return m.World().CreateObject("Online")->AddComponent<MultiplayerMenu>(); });
    cluster.Step();
    m.Do([&] { menu->GoOnline(); });
    EXPECT_TRUE(cluster.RunUntil([&] { return m.Network()->Client().IsConnectedAndReady(); }));
    return *menu;
}

// The same with its create panel open.
MultiplayerMenu& OpenCreatePanel(Cluster& cluster, Machine& m) {
    MultiplayerMenu& menu = OpenOnlineMenu(cluster, m);
    m.Do([&] { menu.CreateRoom(); });
    cluster.Step();
    cluster.Step();
    return menu;
}

// A guest that goes online and asks for any room: true when it got one.
bool JoinRandom(Cluster& cluster, const std::string& name) {
    Machine& guest = cluster.AddMachine(name);
    game::NetworkManager& network = cluster.GoOnline(guest);
    cluster.RunUntil([&] { return network.Client().State() == net::ClientState::ConnectedToMaster; });
    guest.Do([&] { network.JoinRandomRoom(); });
    cluster.RunUntil([&] { return network.Client().InRoom() || guest.Logged("No match found"); });
    const bool joined = network.Client().InRoom();
    cluster.RemoveMachine(guest);
    return joined;
}

TEST(LobbyWindow, SettingsPreparedInTheMenuReachTheRoomAndAPrivateRoomIsNeverMatchedAtRandom) {
    Cluster cluster(WithLobbyWindow());
    Machine& host = cluster.AddMachine("host");
    MultiplayerMenu& menu = OpenCreatePanel(cluster, host);

    // The create panel's window works on a holder of its own, with the window's defaults and a
    // single player to seat: two impostor and two crewmate seats leave up to two impostor bots.
    RoomSettingsUI* window = host.Find<RoomSettingsUI>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->_mainMenuMode);
    game::RoomSettings* holder = game::GetPreSettingsStore(host.World())._preSettings.get();
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holder->PreSettings());
    EXPECT_EQ(holder->TotalTasks().Get(), 12);  // the slider's default, not the property's
    host.Do([&] {
        window->SliderFor("TT")->SetValue(7.f);
        window->SliderFor("TI")->SetValue(2.f);
        window->SliderFor("TC")->SetValue(2.f);
        EXPECT_EQ(window->SliderFor("IB")->MaxValue(), 2.f);
        window->SliderFor("IB")->SetValue(2.f);
        EXPECT_EQ(window->SliderFor("CB")->MaxValue(), 1.f);  // four seats, the host and two bots
        EXPECT_TRUE(Named<engine::Toggle>(host, "Private Room")->Click());
    });
    EXPECT_EQ(holder->TotalTasks().Get(), 7);
    EXPECT_TRUE(holder->Private().Get());
    EXPECT_EQ(Named<engine::Text>(host, "Tasks Value")->GetText(), "7") << "the slider's label follows it";

    // Unlisted from its first moment, before the lobby has taken the prepared settings in.
    bool listedAtJoin = true;
    host.Network()->OnRoomJoined.Add([&] { listedAtJoin = host.Network()->Client().CurrentRoom()->visible; });
    host.Do([&] { menu.ConfirmCreateRoom(); });
    ASSERT_TRUE(cluster.RunUntil([&] { return host.Level() && host.Network()->LocalPlayer(); }));
    cluster.Run(0.5);
    EXPECT_FALSE(listedAtJoin);
    game::NetworkManager& network = *host.Network();
    const net::RoomInfo* room = network.Client().CurrentRoom();
    ASSERT_NE(room, nullptr);
    EXPECT_TRUE(host.Logged("Setup presettings"));
    EXPECT_FALSE(room->visible);
    EXPECT_TRUE(room->open);
    EXPECT_EQ(network.GetRoomSettings()->TotalTasks().Fetch(), 7);
    EXPECT_EQ(network.GetRoomSettings()->ImpostorBots().Fetch(), 2);
    EXPECT_TRUE(network.GetRoomSettings()->Private().Fetch());
    EXPECT_EQ(game::GetPreSettingsStore(host.World())._preSettings, nullptr);
    // The lobby's window starts from the prepared values and shows the room as private.
    RoomSettingsUI* lobby = host.Find<RoomSettingsUI>();
    ASSERT_NE(lobby, nullptr);
    EXPECT_FALSE(lobby->_mainMenuMode);
    EXPECT_EQ(lobby->SliderFor("TT")->Value(), 7.f);
    EXPECT_TRUE(lobby->_privateToggle->IsOn());
    auto* start = dynamic_cast<engine::MultiImageButton*>(Named<engine::Button>(host, "Start Match"));
    ASSERT_NE(start, nullptr) << "the start button tints its icon with its face";
    EXPECT_EQ(start->GetComponent<engine::MultiImageTargetGraphics>()->GetTargetGraphics().size(), 2u);

    EXPECT_FALSE(JoinRandom(cluster, "stranger")) << "a private room is never filled at random";
    // A friend told the name types it into the online menu and presses Enter.
    Machine& friendly = cluster.AddMachine("friend");
    MultiplayerMenu& friendMenu = OpenOnlineMenu(cluster, friendly);
    const std::string name = room->name;
    friendly.Do([&] {
        friendMenu.JoinRoom();
        friendMenu._roomField->SetText(name);
        friendMenu._roomField->Submit();
    });
    game::NetworkManager& friendNet = *friendly.Network();
    ASSERT_TRUE(cluster.RunUntil([&] { return friendNet.LocalPlayer() != nullptr && friendly.Level(); }));
    // The friend watches the switch; only the host's counts.
    RoomSettingsUI* friendWindow = friendly.Find<RoomSettingsUI>();
    ASSERT_NE(friendWindow, nullptr);
    cluster.Step();
    EXPECT_TRUE(friendWindow->_privateToggle->IsOn());
    friendly.Do([&] { friendWindow->SetPrivate(false); });
    cluster.Run(0.5);
    EXPECT_FALSE(network.Client().CurrentRoom()->visible);

    // The host makes it public again in the lobby: listed, and join-random finds it.
    host.Do([&] { EXPECT_TRUE(lobby->_privateToggle->Click()); });
    cluster.Run(0.5);
    EXPECT_TRUE(network.Client().CurrentRoom()->visible);
    EXPECT_FALSE(network.GetRoomSettings()->Private().Fetch());
    EXPECT_FALSE(friendWindow->_privateToggle->IsOn());
    EXPECT_TRUE(JoinRandom(cluster, "passer-by"));
}

// The nickname typed into the settings menu is what the room service hears, and another
// machine's lobby lists it (and names the character by it); a second player who typed the same
// name is told apart.
TEST(LobbyWindow, TheNicknameFromTheSettingsIsListedInAnotherMachinesLobby) {
    Cluster cluster(WithLobbyWindow());
    Machine& host = cluster.AddMachine("host");
    // This machine goes by the player's setting, as the game does, not by the test's name for it.
    game::GetNetworkEnvironment(host.World()).nickname.clear();
    auto* settings = host.Do([&] { return host.World().CreateObject("Settings")->AddComponent<game::ui::SettingsMenu>(); });
    cluster.Step();
    engine::InputField* field = settings->_nickname.Get();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetText(), host.World().Prefs().GetString(game::kNicknamePath)) << "the drawn default";
    auto type = [&](const std::string& text) {
        host.Do([&] {
            settings->Show(true);
            field->ActivateInputField();
            field->SetText(text);
            field->Submit();
        });
    };
    type("Bot 9");
    EXPECT_NE(settings->_nicknameNote->GetText().find("Bot names are kept for the bots"), std::string::npos);
    EXPECT_NE(host.World().Prefs().GetString(game::kNicknamePath), "Bot 9");
    type("  Captain  Ann ");
    EXPECT_EQ(settings->_nicknameNote->GetText(), "");
    EXPECT_EQ(field->GetText(), "Captain Ann");
    EXPECT_EQ(host.World().Prefs().GetString(game::kNicknamePath), "Captain Ann");

    game::NetworkManager& network = cluster.GoOnline(host);
    ASSERT_TRUE(cluster.RunUntil([&] { return network.Client().State() == net::ClientState::ConnectedToMaster; }));
    host.Do([&] { network.CreateRoom("ROOM"); });
    ASSERT_TRUE(cluster.RunUntil([&] { return network.LocalPlayer() && host.Level(); }));
    Machine& guest = cluster.JoinLobby("captain ann");

    LobbyPlayerList* list = guest.Find<LobbyPlayerList>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(cluster.RunUntil([&] { return list->Rows().size() == 2; }));
    using Row = LobbyPlayerList::Row;
    EXPECT_EQ(list->Rows()[0], (Row{1, "Captain Ann", true, false, false}));
    EXPECT_EQ(list->Rows()[1], (Row{2, "captain ann 2", false, true, false}));
    std::vector<std::string> lines;
    for (engine::Text* t : guest.World().FindObjectsOfType<engine::Text>())
        if (t->GetGameObject().Name() == "Name" && t->GetGameObject().ActiveInHierarchy()) lines.push_back(t->GetText());
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"Captain Ann <color=#ffb02eff>host</color>",
                                               "captain ann 2 <color=#9aa3b8ff>(you)</color>"}));
    ASSERT_NE(guest.Network()->GetPlayerById(1), nullptr);
    EXPECT_EQ(guest.Network()->GetPlayerById(1)->DisplayName(), "Captain Ann");
    LobbyPlayerList* hostList = host.Find<LobbyPlayerList>();
    ASSERT_NE(hostList, nullptr);
    ASSERT_TRUE(cluster.RunUntil([&] { return hostList->Rows().size() == 2; }));
    EXPECT_EQ(hostList->Rows()[0], (Row{1, "Captain Ann", true, true, false}));

    // Gone from the room, gone from the list.
    cluster.RemoveMachine(guest);
    EXPECT_TRUE(cluster.RunUntil([&] { return hostList->Rows().size() == 1; }));
}

// The shipped connection-lost scene (its message box and what fills it) under the cluster's name
// for it, so a machine sent there shows its reason as the game does.
void UseShippedConnectionLostScene(Machine& m) {
    std::ifstream in(m.World().GetPaths().contentPath + "/scenes/ConnectionLost.json");
    engine::Json scene = engine::Json::parse(in);
    scene["name"] = "Lost";
    m.World().Scenes().RegisterScene("Lost", std::move(scene));
}

// A machine of the cluster online in its main menu, asking to join the room by name.
std::string JoinRefusedWhy(Cluster& cluster, Machine& m, const std::string& room) {
    game::NetworkManager& network = cluster.GoOnline(m);
    EXPECT_TRUE(cluster.RunUntil([&] { return network.Client().State() == net::ClientState::ConnectedToMaster; }));
    std::string why;
    network.OnRoomFailed.Add([&](const std::string& message) { why = message; });
    m.Do([&] { network.JoinRoom(room); });
    EXPECT_TRUE(cluster.RunUntil([&] { return !why.empty() || network.Client().InRoom(); }));
    return why;
}

// The host's Kick and Ban on the lobby's list: a guest has neither and its own request changes
// nothing; the kicked player is told why on its screen and may come back, the banned one may not.
TEST(LobbyWindow, TheHostKicksAndBansFromThePlayerListAndTheRemovedPlayerIsToldWhy) {
    Cluster cluster(WithLobbyWindow());
    Machine& host = cluster.JoinLobby("ann");
    Machine& bob = cluster.JoinLobby("bob");
    UseShippedConnectionLostScene(bob);
    LobbyPlayerList* hostList = host.Find<LobbyPlayerList>();
    LobbyPlayerList* bobList = bob.Find<LobbyPlayerList>();
    ASSERT_TRUE(hostList && bobList);
    ASSERT_TRUE(cluster.RunUntil([&] { return hostList->Rows().size() == 2 && bobList->Rows().size() == 2; }));
    EXPECT_FALSE(hostList->Rows()[0].removable) << "never the host's own line";
    EXPECT_TRUE(hostList->Rows()[1].removable);
    EXPECT_FALSE(bobList->Rows()[0].removable || bobList->Rows()[1].removable);
    EXPECT_EQ(Named<engine::Button>(bob, "Kick"), nullptr);

    // The guest tries anyway: through the game (nothing is sent) and straight at the room.
    bob.Do([&] {
        bob.Network()->RemovePlayer(1, true);
        bob.Network()->Client().RemovePlayer(1, true);
    });
    cluster.Run(0.5);
    EXPECT_TRUE(bob.Logged("Only the host removes players (player 1 stays)"));
    EXPECT_EQ(host.ActiveScene(), "Lobby");
    EXPECT_EQ(hostList->Rows().size(), 2u);

    // The host kicks bob from the list.
    engine::Button* kick = Named<engine::Button>(host, "Kick");
    ASSERT_NE(kick, nullptr);
    host.Do([&] { EXPECT_TRUE(kick->Click()); });
    ASSERT_TRUE(cluster.RunUntil([&] { return bob.ActiveScene() == "Lost"; }));
    cluster.Run(0.2);
    game::ui::MessagesManager* box = game::ui::MessagesManager::Instance(bob.World());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->Showing());
    EXPECT_EQ(box->Message(), "The host removed you from the room.");
    EXPECT_TRUE(cluster.RunUntil([&] { return hostList->Rows().size() == 1; }));

    // Kicked, bob may join again; banned, he may not.
    EXPECT_EQ(JoinRefusedWhy(cluster, bob, "ROOM"), "");
    ASSERT_TRUE(cluster.RunUntil([&] { return bob.Network()->LocalPlayer() && bob.Level(); }));
    ASSERT_TRUE(cluster.RunUntil([&] { return hostList->Rows().size() == 2 && Named<engine::Button>(host, "Ban"); }));
    host.Do([&] { EXPECT_TRUE(Named<engine::Button>(host, "Ban")->Click()); });
    ASSERT_TRUE(cluster.RunUntil([&] { return bob.ActiveScene() == "Lost"; }));
    cluster.Run(0.2);
    EXPECT_EQ(game::ui::MessagesManager::Instance(bob.World())->Message(), "The host banned you from this room.");
    EXPECT_EQ(JoinRefusedWhy(cluster, bob, "ROOM"), "The host banned this player from the room");
    EXPECT_EQ(hostList->Rows().size(), 1u);
    // Join-random leaves the room out for bob from now on and finds him another.
    Machine& dan = cluster.AddMachine("dan");
    game::NetworkManager& danNet = cluster.GoOnline(dan);
    ASSERT_TRUE(cluster.RunUntil([&] { return danNet.Client().State() == net::ClientState::ConnectedToMaster; }));
    dan.Do([&] { danNet.CreateRoom("OTHER"); });
    ASSERT_TRUE(cluster.RunUntil([&] { return danNet.Client().InRoom(); }));
    bob.Do([&] { bob.Network()->JoinRandomRoom(); });
    ASSERT_TRUE(cluster.RunUntil([&] { return bob.Network()->Client().InRoom(); }));
    EXPECT_EQ(bob.Network()->Client().CurrentRoom()->name, "OTHER");
}

// The match closes and hides the room; the rematch opens it again, and a private room stays out
// of the list (the settings the host carried back hold "PR").
TEST(LobbyWindow, APrivateRoomStaysPrivateThroughTheMatchAndTheRematch) {
    Cluster cluster(WithLobbyWindow());
    Machine& host = cluster.AddMachine("host");
    MultiplayerMenu& menu = OpenCreatePanel(cluster, host);
    RoomSettingsUI* window = host.Find<RoomSettingsUI>();
    ASSERT_NE(window, nullptr);
    host.Do([&] {
        window->SetPrivate(true);
        menu.ConfirmCreateRoom();
    });
    ASSERT_TRUE(cluster.RunUntil([&] { return host.Level() && host.Network()->LocalPlayer(); }));
    cluster.Run(0.5);
    game::NetworkManager& network = *host.Network();
    host.Do([&] { host.Find<game::LobbyCountdown>()->StartMatch(); });
    ASSERT_TRUE(cluster.RunUntil([&] { return host.ActiveScene() == "Play" && host.Level(); }, 15));
    cluster.Run(0.5);
    EXPECT_FALSE(network.Client().CurrentRoom()->open);
    EXPECT_FALSE(network.Client().CurrentRoom()->visible);
    // Alone against nobody, the crew wins at once.
    ASSERT_TRUE(cluster.RunUntil([&] { return host.Level()->GameOver(); }, 70));

    host.Do([&] { network.HostRematch(); });
    ASSERT_TRUE(cluster.RunUntil([&] { return host.ActiveScene() == "Lobby" && host.Network()->LocalPlayer(); }));
    cluster.Run(0.5);
    EXPECT_TRUE(network.Client().CurrentRoom()->open);
    EXPECT_FALSE(network.Client().CurrentRoom()->visible);
    EXPECT_TRUE(network.GetRoomSettings()->Private().Fetch());
    EXPECT_TRUE(host.Find<RoomSettingsUI>()->_privateToggle->IsOn());
    EXPECT_FALSE(JoinRandom(cluster, "stranger"));
}

// A player alone presses START in a room of free seats: bots take them, at least one of them an
// impostor, and the match does not end at once for want of a side.
TEST(LobbyWindow, StartAloneFillsTheFreeSeatsWithBotsOfBothSides) {
    Cluster cluster(WithLobbyWindow());
    Machine& host = cluster.AddMachine("host");
    MultiplayerMenu& menu = OpenCreatePanel(cluster, host);
    RoomSettingsUI* window = host.Find<RoomSettingsUI>();
    ASSERT_NE(window, nullptr);
    host.Do([&] {
        window->SliderFor("TI")->SetValue(2.f);
        window->SliderFor("TC")->SetValue(4.f);
        window->SliderFor("IB")->SetValue(0.f);
        window->SliderFor("CB")->SetValue(1.f);  // the floor: kept
        menu.ConfirmCreateRoom();
    });
    ASSERT_TRUE(cluster.RunUntil([&] { return host.Level() && host.Network()->LocalPlayer(); }));
    cluster.Run(0.5);
    host.Do([&] {
        engine::Button* start = Named<engine::Button>(host, "Start Match");
        ASSERT_NE(start, nullptr);
        EXPECT_TRUE(start->Click());
    });
    ASSERT_TRUE(cluster.RunUntil([&] { return host.ActiveScene() == "Play" && host.Players().size() == 6; }, 15));
    cluster.Run(1.0);
    game::RoomSettings* room = host.Network()->GetRoomSettings();
    EXPECT_GE(room->ImpostorBots().Get(), 1);
    EXPECT_GE(room->CrewmateBots().Get(), 3);
    EXPECT_EQ(room->ImpostorBots().Get() + room->CrewmateBots().Get(), 5);
    int impostors = 0;
    for (game::NetworkedPlayerBase* p : host.Players()) impostors += p->Type() == game::playerType::Imposter;
    EXPECT_EQ(impostors, 2);
    const bool hostImpostor = host.Network()->LocalPlayer()->Type() == game::playerType::Imposter;
    EXPECT_EQ(room->ImpostorBots().Get(), hostImpostor ? 1 : 2);
    EXPECT_FALSE(host.Level()->GameOver());
    EXPECT_TRUE(host.Logged("Free seats filled"));
}

// A room made without anything prepared is public, as before.
TEST(LobbyWindow, ARoomWithoutPreparedSettingsIsPublic) {
    Cluster cluster(WithLobbyWindow());
    Machine& host = cluster.JoinLobby("host");
    EXPECT_TRUE(host.Network()->Client().CurrentRoom()->visible);
    EXPECT_FALSE(host.Network()->GetRoomSettings()->Private().Get());
    EXPECT_TRUE(JoinRandom(cluster, "guest"));
}

}  // namespace
}  // namespace crewfall::test
