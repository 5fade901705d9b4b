// The room session gameplay code sees: the room's facts from the room client, raised events sent
// to the receivers its options name, the room's news in the session's own terms, and a session
// that stays the world's when online play ends (subscriptions are still removable then).
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

#include "game/network/NetworkedPlayerBase.h"
#include "game/network/RaisedEvents.h"
#include "game/network/RoomSession.h"
#include "tests/integration/Cluster.h"

namespace crewfall::test {
namespace {

using game::EventOptions;
using game::EventReceivers;
using game::RoomSession;

// One byte under a code of the test's own, read by the session's listeners.
struct Knock {
    static constexpr std::uint8_t kCode = 43;
    std::uint8_t value = 0;
    net::Value ToPayload() const { return net::Value(value); }
    static std::optional<Knock> FromPayload(const net::Value& payload) {
        const std::uint8_t* v = payload.TryGet<std::uint8_t>();
        if (!v) return std::nullopt;
        return Knock{*v};
    }
};

// What one machine's session heard: (sender, value) of every knock.
struct Heard {
    std::vector<std::pair<int, int>> knocks;
};

ClusterOptions WithKnocks() {
    ClusterOptions options;
    options.prepare = [](engine::World& world) {
        world.Registry().Emplace<Heard>();
        game::RaisedEventTable::Of(world).Add<Knock>({game::EventSender::Anyone}, nullptr);
    };
    return options;
}

void Listen(Machine& m) {
    Heard* heard = m.World().Registry().Get<Heard>();
    RoomSession::Of(m.World())->OnReceiveEvent.Add([heard](const game::RoomEvent& e) {
        if (e.code != Knock::kCode) return;
        if (auto k = Knock::FromPayload(e.payload)) heard->knocks.emplace_back(e.sender, k->value);
    });
}

TEST(RoomSession, TheRoomsFactsAreTheRoomClientsOnEveryMachine) {
    Cluster cluster;
    Machine& zed = cluster.AddMachine("zed");
    EXPECT_EQ(RoomSession::Of(zed.World()), nullptr);  // offline: no session to ask
    EXPECT_NE(RoomSession::Any(zed.World()), nullptr);
    Machine& ann = cluster.JoinLobby("ann");
    Machine& bob = cluster.JoinLobby("bob");
    ASSERT_TRUE(cluster.RunUntil([&] { return bob.Players().size() == 2 && ann.Players().size() == 2; }));

    RoomSession* host = RoomSession::Of(ann.World());
    RoomSession* guest = RoomSession::Of(bob.World());
    ASSERT_TRUE(host && guest);
    EXPECT_TRUE(host->IsHost());
    EXPECT_FALSE(guest->IsHost());
    EXPECT_TRUE(guest->InRoom());
    EXPECT_EQ(guest->LocalPlayerNumber(), 2);
    EXPECT_EQ(guest->HostNumber(), 1);
    EXPECT_NEAR(guest->ServerTime(), host->ServerTime(), 0.1);
    std::optional<game::RoomFacts> room = guest->CurrentRoom();
    ASSERT_TRUE(room);
    EXPECT_EQ(room->name, "ROOM");
    EXPECT_EQ(room->players.size(), 2u);
    EXPECT_TRUE(room->players.at(2).isLocal);
    std::vector<int> numbers;
    for (const game::RoomMember& p : guest->PlayerList()) numbers.push_back(p.number);
    EXPECT_EQ(numbers, (std::vector<int>{1, 2}));
    ASSERT_NE(guest->LocalPlayer(), nullptr);
    ASSERT_NE(guest->GetPlayerById(1), nullptr);
    EXPECT_EQ(guest->GetPlayerById(1)->Id(), 1);
    EXPECT_EQ(guest->PlayerInstances().size(), 2u);
}

TEST(RoomSession, AnEventReachesTheReceiversItsOptionsName) {
    Cluster cluster(WithKnocks());
    Machine& ann = cluster.JoinLobby("ann");  // player 1, the host
    Machine& bob = cluster.JoinLobby("bob");  // player 2
    Machine& cid = cluster.JoinLobby("cid");  // player 3
    ASSERT_TRUE(cluster.RunUntil([&] { return cid.Players().size() == 3 && ann.Players().size() == 3; }));
    for (Machine* m : {&ann, &bob, &cid}) Listen(*m);

    struct Case {
        const char* what;
        EventOptions options;
        std::set<Machine*> reached;
    };
    EventOptions host;
    host.receivers = EventReceivers::MasterClient;
    EventOptions all;
    all.receivers = EventReceivers::All;
    EventOptions toCid;
    toCid.receivers = EventReceivers::All;  // the targets replace the receivers
    toCid.targets = std::vector<std::int32_t>{3};
    EventOptions nobody;
    nobody.targets = std::vector<std::int32_t>{};
    const std::vector<Case> cases = {
        {"the others", EventOptions{}, {&ann, &cid}},
        {"the host", host, {&ann}},
        {"all, the sender too", all, {&ann, &bob, &cid}},
        {"one target", toCid, {&cid}},
        {"an empty target list", nobody, {}},
    };
    std::uint8_t value = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++value;
        bob.Do([&] { EXPECT_TRUE(RoomSession::Of(bob.World())->Raise(Knock{value}, c.options)); });
        cluster.Run(0.3);
        for (Machine* m : {&ann, &bob, &cid}) {
            SCOPED_TRACE(m->name);
            const auto& knocks = m->World().Registry().Get<Heard>()->knocks;
            const bool reached = !knocks.empty() && knocks.back() == std::pair<int, int>{2, value};
            EXPECT_EQ(reached, c.reached.contains(m));
        }
    }
}

TEST(RoomSession, NewsArrivesInTheSessionsTermsAndItsListenersEndWithOnlinePlay) {
    Cluster cluster;
    Machine& ann = cluster.JoinLobby("ann");
    Machine& bob = cluster.JoinLobby("bob");
    Machine& cid = cluster.JoinLobby("cid");
    ASSERT_TRUE(cluster.RunUntil([&] { return cid.Players().size() == 3 && bob.Players().size() == 3; }));

    RoomSession* session = RoomSession::Of(bob.World());
    std::vector<int> left;
    int migrations = 0;
    const auto leaves =
        session->OnPlayerLeaves.Add([&](const game::RoomMember& p) { left.push_back(p.number); });
    const auto migration = session->OnHostMigration.Add([&] { ++migrations; });

    cluster.RemoveMachine(cid);
    ASSERT_TRUE(cluster.RunUntil([&] { return !left.empty(); }));
    EXPECT_EQ(left, std::vector<int>{3});
    EXPECT_EQ(migrations, 0);

    cluster.RemoveMachine(ann);  // the host goes: bob takes over
    ASSERT_TRUE(cluster.RunUntil([&] { return migrations == 1; }));
    EXPECT_TRUE(session->IsHost());

    // Online play ends: the session is no longer the world's to ask, but still the same object,
    // and a handle kept across frames reads as none.
    game::RoomSessionRef kept(session);
    bob.Do([&] { session->EndOnlinePlay(); });
    cluster.Run(0.1);
    EXPECT_EQ(RoomSession::Of(bob.World()), nullptr);
    EXPECT_EQ(RoomSession::Any(bob.World()), session);
    EXPECT_FALSE(kept);
    EXPECT_FALSE(session->IsHost());
    EXPECT_EQ(session->LocalPlayer(), nullptr);
    session->OnPlayerLeaves.Remove(leaves);  // ended already: harmless
    session->OnHostMigration.Remove(migration);

    // Online again: the old listeners hear nothing of the new room.
    cluster.GoOnline(bob);
    cluster.Run(0.5);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept.Get(), session);
    kept->OnHostMigration.Invoke();
    EXPECT_EQ(migrations, 1);
}

}  // namespace
}  // namespace crewfall::test
