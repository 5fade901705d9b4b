// The way into a room: a join the room service refuses is reported with its reason (the online
// menu shows it), and automatic play then looks for a room again instead of waiting for a player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/network/NetworkManager.h"
#include "game/network/RoomConnection.h"
#include "tests/integration/Cluster.h"

namespace crewfall::test {
namespace {

TEST(RoomConnection, ARefusedJoinIsReportedAndOnlyAutomaticPlayLooksForARoomAgain) {
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "automatic play" : "the online menu");
        Cluster cluster;
        Machine& m = cluster.AddMachine("bob");
        game::NetworkManager& network = cluster.GoOnline(m);
        ASSERT_TRUE(cluster.RunUntil([&] { return network.Client().IsConnectedAndReady(); }));
        game::RoomConnection* connection = game::RoomConnection::Of(m.World());
        ASSERT_EQ(connection, &network.Connection());

        std::vector<std::string> failures;
        network.OnRoomFailed.Add([&](const std::string& why) { failures.push_back(why); });
        network.SetAutoMode(automatic);
        m.Do([&] { connection->JoinRoom("NOBODY-HERE"); });
        cluster.Run(3.0);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_FALSE(failures[0].empty());
        EXPECT_TRUE(m.Logged("Cannot join room. Error: " + failures[0]));
        EXPECT_EQ(network.Client().InRoom(), automatic);  // it found no room, so it made one
    }
}

TEST(RoomConnection, ItIsTheWorldsOnlyWhileItsNetworkManagerLives) {
    Cluster cluster;
    Machine& m = cluster.AddMachine("bob");
    EXPECT_EQ(game::RoomConnection::Of(m.World()), nullptr);
    game::NetworkManager& network = cluster.GoOnline(m);
    EXPECT_EQ(game::RoomConnection::Of(m.World()), &network.Connection());
    m.Do([&] { m.World().DestroyImmediate(&network.GetGameObject()); });
    EXPECT_EQ(game::RoomConnection::Of(m.World()), nullptr);
}

}  // namespace
}  // namespace crewfall::test
