// Machines walking into a room's lobby: spawns through the host, names, and the room's defaults.
#include <gtest/gtest.h>

#include <random>

#include "game/match/LevelManager.h"
#include "game/network/NetworkEnvironment.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkView.h"
#include "game/network/NetworkedPlayerBase.h"
#include "tests/integration/Cluster.h"

namespace crewfall::test {
namespace {

// Joins two machines and compares both sides' logs and player lists, so a spawn decided on the
// wrong machine shows up even when both characters look right.
TEST(Lobby, EveryMachineSpawnsThroughTheHostAndSeesEveryone) {
    Cluster cluster;
    Machine& host = cluster.JoinLobby("ann");
    Machine& guest = cluster.JoinLobby("bob");
    // JoinLobby waits only for the joining machine's own character. The copies of the other
    // players arrive over the lagged wire, so both lists must reach two before the checks below
    // look players up by id.
    ASSERT_TRUE(cluster.RunUntil([&] { return host.Players().size() == 2 && guest.Players().size() == 2; }));
    cluster.Run(0.1);

    EXPECT_EQ(host.Level()->GameMode(), game::gameMode::Lobby);
    EXPECT_EQ(guest.Level()->GameMode(), game::gameMode::Lobby);
    EXPECT_TRUE(guest.Logged("Asking server to spawn P: 2"));
    EXPECT_TRUE(guest.Logged("Received spawn confirmation from server"));
    EXPECT_TRUE(guest.Logged("Local character: "));
    // The host chooses the place for its own character and for the guest's, hence two lines there
    // and none on the guest, which only receives the answer.
    EXPECT_EQ(host.CountLog("Spawning at crewmate point: "), 2);
    EXPECT_FALSE(guest.Logged("Spawning at crewmate point: "));

    // Ids are the owners' player numbers; names carry the role and, on the owner, "_MINE_".
    game::NetworkManager& a = *host.Network();
    game::NetworkManager& b = *guest.Network();
    ASSERT_NE(a.GetPlayerById(1), nullptr);
    ASSERT_NE(a.GetPlayerById(2), nullptr);
    EXPECT_EQ(a.GetPlayerById(1)->GetGameObject().Name(), "P1 (Crewmate)_MINE_");
    EXPECT_EQ(a.GetPlayerById(2)->GetGameObject().Name(), "P2 (Crewmate)");
    EXPECT_EQ(b.GetPlayerById(2)->GetGameObject().Name(), "P2 (Crewmate)_MINE_");
    EXPECT_EQ(b.LocalPlayer()->Id(), 2);
    EXPECT_EQ(guest.Level()->LocalPlayerId(), 2);

    // Two crewmates never share a spawn point.
    EXPECT_NE(a.GetPlayerById(1)->GetTransform().Position(), a.GetPlayerById(2)->GetTransform().Position());
}

// Sends the same two signals first from the wrong sender and then with the wrong payload, so each
// of the two checks is seen refusing on its own.
TEST(Lobby, HostOnlySignalsFromOthersAndMalformedPayloadsAreDropped) {
    Cluster cluster;
    Machine& host = cluster.JoinLobby("ann");
    Machine& guest = cluster.JoinLobby("bob");
    int seen = 0;
    int endGames = 0;
    // The comparisons bind tighter than +=, so an event adds 1 when its code is either of the two
    // raised here and 0 otherwise.
    host.Network()->OnReceiveEvent.Add(
        [&](const net::ReceivedEvent& e) { seen += e.code == 11 || e.code == 7; });
    host.Network()->OnEndGameEvent.Add([&](game::playerType) { ++endGames; });
    guest.Do([&] {
        net::RaiseEventOptions all;
        all.receivers = net::ReceiverGroup::All;
        // A guest announcing winners or a match start is not the host.
        guest.Network()->RaiseEvent(game::NetworkEvents::BroadcastEndGame, net::Value(std::uint8_t{1}), all);
        guest.Network()->RaiseEvent(game::NetworkEvents::StartMatch, net::Value(5.0), all);
    });
    // The host passes the sender check, so these two get as far as the payload check: 7 names no
    // winner that is accepted, and a text stands where the guest's call used a number.
    host.Do([&] {
        net::RaiseEventOptions all;
        all.receivers = net::ReceiverGroup::All;
        // The host's own signals with the wrong payloads.
        host.Network()->RaiseEvent(game::NetworkEvents::BroadcastEndGame, net::Value(std::uint8_t{7}), all);
        host.Network()->RaiseEvent(game::NetworkEvents::StartMatch, net::Value("soon"), all);
    });
    cluster.Run(0.5);
    EXPECT_EQ(endGames, 0);
    // Two events from the guest and two of the host's own, which come back to it because the
    // receiver group is All. The raw listener runs whether or not the event is then refused.
    EXPECT_EQ(seen, 4);  // every event still reaches the raw listeners
    EXPECT_EQ(host.CountLog("only the host sends it"), 2);
    EXPECT_EQ(host.CountLog("malformed payload"), 2);
    // The guest refuses the host's two bad payloads itself: the check runs on each receiver, not
    // only on the host.
    EXPECT_EQ(guest.CountLog("malformed payload"), 2);
    EXPECT_FALSE(host.Logged("Winners: "));
    EXPECT_FALSE(guest.Logged("Countdown started"));
    EXPECT_FALSE(host.Level()->GameOver());
}

}  // namespace
}  // namespace crewfall::test

namespace crewfall::test {
namespace {

// Builds the creation data a character is spawned with: a colour byte, a zero byte and the bot
// flag, in that order. The colour is narrowed to a byte, so a value above 255 would wrap round;
// the 40 used below fits.
net::ObjectArray Look(int color, bool bot) {
    return {net::Value(static_cast<std::uint8_t>(color)), net::Value(std::uint8_t{0}), net::Value(bot)};
}

// Raises a second request by hand after the guest has spawned, then checks that neither the player
// count nor the guest's position changed.
TEST(SpawnAuthority, ARepeatedSpawnRequestGetsTheSameAnswerAndNoNewCharacter) {
    Cluster cluster;
    Machine& host = cluster.JoinLobby("ann");
    Machine& guest = cluster.JoinLobby("bob");
    // Taken as a copy before the request, so the last check compares against the old place and not
    // the character's current one.
    const engine::Vector3 before = guest.Network()->LocalPlayer()->GetTransform().Position();
    guest.Do([&] {
        net::RaiseEventOptions toHost;
        toHost.receivers = net::ReceiverGroup::MasterClient;
        guest.Network()->RaiseEvent(game::NetworkEvents::SpawnPlayerRequest, net::Value(), toHost);
    });
    cluster.Run(0.5);
    EXPECT_TRUE(host.Logged("Player 2 asked to spawn again; answering with the same place"));
    // Still the two lines from the joins. A third would mean the host had picked a new point for
    // the repeated request.
    EXPECT_EQ(host.CountLog("Spawning at crewmate point: "), 2);
    EXPECT_TRUE(guest.Logged("Ignoring a second spawn answer"));
    EXPECT_EQ(guest.Players().size(), 2u);
    EXPECT_EQ(host.Players().size(), 2u);
    EXPECT_EQ(guest.Network()->LocalPlayer()->GetTransform().Position(), before);
}

// Each case has the guest create a character itself, without asking the host, and expects the host
// to log one specific reason and the character to vanish on both machines.
TEST(SpawnAuthority, TheHostRemovesCharactersItDidNotGive) {
    struct Case {
        const char* what;
        const char* templateName;
        int color;
        bool bot;
        bool dropOwnFirst;
        const char* reason;
    };
    // dropOwnFirst clears the guest's real character where the "has a character already" reason
    // would otherwise get in the way of the one under test. The bot case keeps it and still
    // expects the bot reason, so the bot rule has to win over the second-character rule.
    const Case cases[] = {
        {"a bot", kBareCrewmate, 0, true, false, "only the host makes bots"},
        {"a second character", kBareCrewmate, 1, false, false, "it has a character already"},
        {"another role", kBareImpostor, 1, false, true, "it was given the role Crewmate"},
        {"a colour that does not exist", kBareCrewmate, 40, false, true, "a colour that does not exist"},
    };
    for (const Case& c : cases) {
        // A fresh cluster for each case, so that players, view ids and logs from one forgery
        // cannot satisfy the checks of the next.
        Cluster cluster;
        Machine& host = cluster.JoinLobby("ann");
        Machine& guest = cluster.JoinLobby("bob");
        std::int32_t forged = 0;
        guest.Do([&] {
            if (c.dropOwnFirst) guest.World().Destroy(&guest.Network()->LocalPlayer()->GetGameObject());
        });
        // Gives the removal time to reach the host. If the forged character arrived first, the
        // host would still count the old one.
        cluster.Run(0.3);
        guest.Do([&] {
            engine::GameObject* go = guest.Network()->NetworkInstantiate(
                c.templateName, engine::Vector3{0.f}, engine::Quaternion{1, 0, 0, 0}, Look(c.color, c.bot));
            // ASSERT_NE leaves only the lambda, not the test. On a null object `forged` stays 0
            // and the checks below run with that id.
            ASSERT_NE(go, nullptr);
            // The id is kept now because the object is expected to be gone by the time the log and
            // the views are checked.
            forged = go->GetComponent<game::NetworkView>()->ViewId();
        });
        cluster.Run(0.5);
        EXPECT_TRUE(host.Logged(std::string("Refused the character player 2 created (view ") + std::to_string(forged) +
                                "): " + c.reason))
            << c.what;
        EXPECT_EQ(host.Network()->FindView(forged), nullptr) << c.what;
        EXPECT_EQ(guest.Network()->FindView(forged), nullptr) << c.what;
    }
}

// Predicts the first name the machine will draw, occupies it, and checks that the machine moves on
// to another name instead of giving up.
TEST(Rooms, AnAutomaticRoomNameThatIsTakenIsRetriedWithAnother) {
    Cluster cluster;
    constexpr std::uint64_t kSeed = 42;
    std::mt19937_64 same(kSeed);
    // Repeats the draw the game makes from the same seed. Generator type and range must match the
    // game's own, or `first` is not the name drawn and the "Creating room" check fails.
    const std::string first = std::to_string(std::uniform_int_distribution<int>(0, 999999)(same));
    // Somebody already holds the name this machine will draw first, in a room nobody may join.
    Machine& owner = cluster.JoinLobby("ann", first);
    owner.Do([&] { owner.Network()->Client().SetRoomOpen(false); });
    cluster.Run(0.3);

    Machine& m = cluster.AddMachine("bob");
    // Set before going online, so that the first room name is drawn from this seed.
    game::GetNetworkEnvironment(m.World()).roomNameSeed = kSeed;
    game::NetworkManager& network = cluster.GoOnline(m);
    // From here the manager enters a room by itself; the test makes no room call of its own.
    network.SetAutoMode(true);
    ASSERT_TRUE(cluster.RunUntil([&] { return network.Client().InRoom(); })) << ::testing::PrintToString(m.Log());
    EXPECT_TRUE(m.Logged("Creating room: " + first));
    EXPECT_TRUE(m.Logged("Room name taken; trying another."));
    EXPECT_NE(network.Client().CurrentRoom()->name, first);
}

}  // namespace
}  // namespace crewfall::test
