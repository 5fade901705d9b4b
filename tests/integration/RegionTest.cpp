// The first start measures the regions with the second connection and reconnects once to the
// best; later starts connect at once to the stored region.
#include <gtest/gtest.h>

#include "game/network/BalancingManager.h"
#include "game/network/NetworkManager.h"
#include "tests/integration/Cluster.h"

namespace crewfall::test {
namespace {

TEST(Region, FirstStartMeasuresThenReconnectsOnceAndLaterStartsUseTheStoredRegion) {
    Cluster cluster;
    Machine& first = cluster.AddMachine("ann", /*storedRegion=*/"");
    game::NetworkManager& network = cluster.GoOnline(first);
    EXPECT_TRUE(first.Logged("No region saved yet. Calculating best..."));
    EXPECT_TRUE(first.Logged("No region to connect"));
    EXPECT_TRUE(first.Logged("Connecting balancing client"));
    EXPECT_FALSE(network.Client().IsConnected());

    ASSERT_TRUE(cluster.RunUntil([&] {
        return network.Client().State() == net::ClientState::ConnectedToMaster;
    })) << ::testing::PrintToString(first.Log());
    cluster.Run(0.5);
    EXPECT_TRUE(network.RegionsReady());
    EXPECT_TRUE(first.Logged("Balancing Connected to Master! "));
    EXPECT_EQ(first.CountLog("Found best region: "), 1);
    EXPECT_EQ(first.CountLog("Connecting to region: "), 1);
    EXPECT_EQ(first.CountLog("Connected to Master! ") - first.CountLog("Balancing Connected to Master! "), 1);
    const std::string stored = first.World().Prefs().GetString(game::NetworkManager::_preferedRegionPath);
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(network.Client().CurrentRegion(), stored);
    // The measuring connection never joins a room and stays on the name server.
    EXPECT_EQ(network.BalancingClient()->State(), net::ClientState::ConnectedToNameServer);

    // The next start of the game (same preferences) connects there at once.
    const std::string config = first.configDir;
    cluster.RemoveMachine(first);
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

TEST(Region, ChoosingARegionReconnectsAndIsStored) {
    Cluster cluster;
    Machine& m = cluster.AddMachine("ann", "eu");
    game::NetworkManager& network = cluster.GoOnline(m);
    ASSERT_TRUE(
        cluster.RunUntil([&] { return network.Client().State() == net::ClientState::ConnectedToMaster; }));
    m.Do([&] { network.SelectRegion("us"); });
    ASSERT_TRUE(cluster.RunUntil([&] {
        return network.Client().State() == net::ClientState::ConnectedToMaster &&
               network.Client().CurrentRegion() == "us";
    }));
    EXPECT_EQ(m.World().Prefs().GetString(game::NetworkManager::_preferedRegionPath), "us");
}

}  // namespace
}  // namespace crewfall::test
