// Getting back into the room: a refusal because the room still hears our old connection is one
// more attempt while the seat is held; any other refusal ends online play with the room's reason.
#include <gtest/gtest.h>

#include <string>

#include "game/match/MatchSeams.h"
#include "game/network/NetworkManager.h"
#include "game/network/RoomRejoin.h"
#include "tests/integration/Cluster.h"

namespace crewfall::test {
namespace {

TEST(RoomRejoin, OnlyARefusalForAStillHeardLinkKeepsTrying) {
    struct Case {
        net::ErrorCode code;
        bool keepsTrying;
    };
    for (const Case& c : {Case{net::ErrorCode::NotAllowed, true}, Case{net::ErrorCode::RoomClosed, false}}) {
        SCOPED_TRACE(static_cast<int>(c.code));
        Cluster cluster;
        cluster.JoinLobby("ann");
        Machine& guest = cluster.JoinLobby("bob");
        game::NetworkManager& network = *guest.Network();
        game::RoomRejoin* rejoin = game::RoomRejoin::Of(guest.World());
        ASSERT_EQ(rejoin, &network.Rejoin());
        int gaveUp = 0;
        network.OnNetworkDisconnected.Add([&](net::DisconnectCause) { ++gaveUp; });

        cluster.Cut(guest, 60.0);
        ASSERT_TRUE(cluster.RunUntil([&] { return network.Rejoining(); }));
        ASSERT_TRUE(network.Client().Rejoin()) << "the ticket is kept while the seat is held";
        guest.Do([&] { rejoin->OnRejoinFailed(c.code, "the room says no"); });
        EXPECT_EQ(gaveUp, c.keepsTrying ? 0 : 1);
        if (c.keepsTrying) {
            cluster.Run(1.0);
            EXPECT_TRUE(network.Rejoining());
            EXPECT_TRUE(guest.Logged("refused: the room says no"));
            EXPECT_GT(network.ReconnectSecondsLeft(), 0.0);
            EXPECT_TRUE(network.LostReason().empty());
        } else {
            // Online play is over: the manager goes with the connection-lost screen.
            ASSERT_TRUE(cluster.RunUntil([&] { return guest.ActiveScene() == "Lost"; }, 3));
            const game::ConnectionLost* lost = guest.World().Registry().Get<game::ConnectionLost>();
            ASSERT_TRUE(lost);
            EXPECT_EQ(lost->ErrorMessage, "Connection Lost: the room would not take us back (the room says no)");
            EXPECT_EQ(game::RoomRejoin::Of(guest.World()), nullptr);
        }
    }
}

}  // namespace
}  // namespace crewfall::test
