// The first start measures the regions with the second connection and reconnects once to the
// best; later starts connect at once to the stored region.
#include <gtest/gtest.h>

#include "game/network/BalancingManager.h"
#include "game/network/NetworkEnvironment.h"
#include "game/network/NetworkManager.h"
#include "tests/integration/Cluster.h"

namespace crewfall::test {
namespace {

// Starts the game twice on one preferences folder: the first run must measure, connect once and
// store its choice, the second must go straight to the stored region.
TEST(Region, FirstStartMeasuresThenReconnectsOnceAndLaterStartsUseTheStoredRegion) {
    Cluster cluster;
    // The empty region replaces the default "eu", leaving no stored choice and so forcing the
    // measurement.
    Machine& first = cluster.AddMachine("ann", /*storedRegion=*/"");
    game::NetworkManager& network = cluster.GoOnline(first);
    EXPECT_TRUE(first.Logged("No region saved yet. Calculating best..."));
    EXPECT_TRUE(first.Logged("No region to connect"));
    EXPECT_TRUE(first.Logged("Connecting balancing client"));
    // The game's own connection stays closed while the balancing client looks for a region.
    EXPECT_FALSE(network.Client().IsConnected());

    ASSERT_TRUE(cluster.RunUntil([&] {
        return network.Client().State() == net::ClientState::ConnectedToMaster;
    })) << ::testing::PrintToString(first.Log());
    // Runs on after the connection is up, so that a second reconnect would have time to appear in
    // the counts below.
    cluster.Run(0.5);
    EXPECT_TRUE(network.RegionsReady());
    EXPECT_TRUE(first.Logged("Balancing Connected to Master! "));
    EXPECT_EQ(first.CountLog("Found best region: "), 1);
    EXPECT_EQ(first.CountLog("Connecting to region: "), 1);
    // "Connected to Master! " is also found inside the balancing line, so the plain count includes
    // both. One line of each kind gives 2 - 1 = 1 connection of the game itself.
    EXPECT_EQ(first.CountLog("Connected to Master! ") - first.CountLog("Balancing Connected to Master! "), 1);
    const std::string stored = first.World().Prefs().GetString(game::NetworkManager::_preferedRegionPath);
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(network.Client().CurrentRegion(), stored);
    // The measuring connection never joins a room and stays on the name server.
    EXPECT_EQ(network.BalancingClient()->State(), net::ClientState::ConnectedToNameServer);

    // The next start of the game (same preferences) connects there at once.
    const std::string config = first.configDir;
    cluster.RemoveMachine(first);
    // The region is left empty again, so the only place it can come from is the preferences folder
    // of the first run.
    Machine& again = cluster.AddMachine("ann-again", "", config);
    game::NetworkManager& second = cluster.GoOnline(again);
    EXPECT_TRUE(again.Logged("Prefered saved region: " + stored));
    EXPECT_TRUE(again.Logged("Connecting to region: " + stored));
    EXPECT_FALSE(again.Logged("Calculating best"));
    ASSERT_TRUE(
        cluster.RunUntil([&] { return second.Client().State() == net::ClientState::ConnectedToMaster; }));
    cluster.Run(0.5);
    EXPECT_EQ(again.CountLog("Connecting to region: "), 1);
    EXPECT_FALSE(again.Logged("Found best region: "));
}

// Switches region on a machine that is already connected, and checks both the new connection and
// the saved preference.
TEST(Region, ChoosingARegionReconnectsAndIsStored) {
    Cluster cluster;
    Machine& m = cluster.AddMachine("ann", "eu");
    game::NetworkManager& network = cluster.GoOnline(m);
    ASSERT_TRUE(
        cluster.RunUntil([&] { return network.Client().State() == net::ClientState::ConnectedToMaster; }));
    m.Do([&] { network.SelectRegion("us"); });
    // The state alone could still be that of the old connection to "eu", so the wait also asks for
    // the new region.
    ASSERT_TRUE(cluster.RunUntil([&] {
        return network.Client().State() == net::ClientState::ConnectedToMaster &&
               network.Client().CurrentRegion() == "us";
    }));
    EXPECT_EQ(m.World().Prefs().GetString(game::NetworkManager::_preferedRegionPath), "us");
}

// The preferences name a region outside the offered two. The game has to log that, measure, and
// overwrite the stored name with the one it connects to.
TEST(Region, AStoredRegionTheServiceNoLongerOffersFallsBackToMeasuringAndIsReplaced) {
    Cluster cluster;
    Machine& m = cluster.AddMachine("ann", "atlantis");
    game::NetworkManager& network = cluster.GoOnline(m);
    ASSERT_TRUE(cluster.RunUntil([&] {
        return network.Client().State() == net::ClientState::ConnectedToMaster;
    })) << ::testing::PrintToString(m.Log());
    EXPECT_TRUE(m.Logged("The stored region 'atlantis' is no longer offered (the room service offers: eu, us); "
                         "measuring the best one"));
    const std::string stored = m.World().Prefs().GetString(game::NetworkManager::_preferedRegionPath);
    // Either offered region may win the measurement, so the test asks only that the stored one is
    // offered and is the one in use.
    EXPECT_TRUE(stored == "eu" || stored == "us") << stored;
    EXPECT_EQ(network.Client().CurrentRegion(), stored);
    EXPECT_FALSE(m.Logged("Disconnected: "));
}

// Here the bad name is requested for this start and not stored, so the good stored region must be
// used and must survive.
TEST(Region, AnUnknownRequestedRegionIsAnErrorNamingTheOfferedOnesAndIsNotStored) {
    Cluster cluster;
    Machine& m = cluster.AddMachine("ann", "us");
    // The manager is built by hand because Cluster::GoOnline makes it and connects in one call,
    // leaving no moment to request a region in between.
    engine::GameObject* go = m.Do([&] { return m.World().CreateObject("NetworkManager"); });
    game::NetworkManager* network = m.Do([&] { return go->AddComponent<game::NetworkManager>(); });
    m.Do([&] {
        network->RequestRegion("mars");
        network->GoOnline();
    });
    ASSERT_TRUE(cluster.RunUntil([&] {
        return network->Client().State() == net::ClientState::ConnectedToMaster;
    })) << ::testing::PrintToString(m.Log());
    EXPECT_TRUE(m.Logged("Region 'mars' is not offered by the room service (it offers: eu, us); it is not stored"));
    EXPECT_EQ(network->Client().CurrentRegion(), "us");
    EXPECT_EQ(m.World().Prefs().GetString(game::NetworkManager::_preferedRegionPath), "us");
}

// Makes the measuring connection fail twice while the main one works, to show that the game does
// not wait for the measurement when a region is stored.
TEST(Region, AFailingMeasuringConnectionIsRetriedWhileTheGameConnects) {
    Cluster cluster;
    Machine& m = cluster.AddMachine("ann", "eu");
    game::NetworkEnvironment& env = game::GetNetworkEnvironment(m.World());
    // Keeps the original factory, which the replacement below still calls for the attempts that
    // should succeed.
    auto real = env.makeTransport;
    int made = 0;
    // The main connection's transport, then two failures for the measuring one.
    env.makeTransport = [real, &made]() -> std::unique_ptr<net::Transport> {
        ++made;
        // Call 1 is real, calls 2 and 3 give no transport, and from call 4 on they are real again,
        // so the measuring client can recover. The numbers rely on the main connection asking
        // first.
        return made == 2 || made == 3 ? nullptr : real();
    };
    game::NetworkManager& network = cluster.GoOnline(m);
    ASSERT_TRUE(cluster.RunUntil([&] { return network.Client().State() == net::ClientState::ConnectedToMaster; }));
    // The game is already on the master while the regions are still unknown, so the two
    // connections do not hold each other up.
    EXPECT_FALSE(network.RegionsReady());
    EXPECT_EQ(m.CountLog("Cannot connect balancing client: no connection could be opened; retrying in 1 s"), 1);
    // Retries wait 1 s and then 2 s, so the third attempt starts after about 3 s, inside the limit
    // of 5.
    ASSERT_TRUE(cluster.RunUntil([&] { return network.RegionsReady(); }, 5));
    EXPECT_EQ(network.Client().CurrentRegion(), "eu");
}

// A --server that is down or firewalled never answers: the game says so within seconds, naming
// the address, and keeps trying, less and less often.
TEST(Region, AServiceThatNeverAnswersIsReportedWithinSecondsByAddressAndRetriedWithBackoff) {
    Cluster cluster;
    Machine& m = cluster.AddMachine("ann", "");
    // Something listens there but never serves: connects stay unanswered, as with a firewall.
    auto silent = cluster.Network().Listen(net::Address{"10.9.9.9", 27015});
    ASSERT_NE(silent, nullptr);
    // Must be set before going online, so that the first attempt already goes to the silent
    // address.
    game::GetNetworkEnvironment(m.World()).nameServer = net::Address{"10.9.9.9", 27015};
    game::NetworkManager& network = cluster.GoOnline(m);
    game::BalancingManager* balancing = network.Balancing();
    ASSERT_NE(balancing, nullptr);
    const std::string said = "Cannot connect balancing client: no answer from 10.9.9.9:27015 within 4 s; retrying in 1 s";
    // The first attempt fails only when its answer time is over; the extra second leaves room for
    // the line to be logged.
    ASSERT_TRUE(cluster.RunUntil([&] { return m.Logged(said); }, game::BalancingManager::kAnswerSeconds + 1))
        << ::testing::PrintToString(m.Log());
    EXPECT_EQ(balancing->UnreachableAddress(), "10.9.9.9:27015");
    // Attempts of 4 s with 1, 2, 4, 8, 16 s between them: five failures in a minute, not twelve.
    cluster.Run(55);
    // With those waits the failures fall near 4, 9, 15, 23, 35 and 55 s. If the wait stayed at 1
    // s, an attempt would fail every 5 s and the upper bound would be passed after about half a
    // minute.
    EXPECT_GE(balancing->FailedAttempts(), 4);
    EXPECT_LE(balancing->FailedAttempts(), 6);
    // Counts only the start of the line, so a repeat with a different waiting time at its end
    // would be caught too.
    EXPECT_EQ(m.CountLog("Cannot connect balancing client: "), 1) << "the same failure is told once";
    EXPECT_FALSE(network.Client().IsConnected());
}

}  // namespace
}  // namespace crewfall::test
