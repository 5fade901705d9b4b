// The host's kick and ban as the room service enforces them: nobody else's request is carried
// out, a kicked player is told why and may join again, and a banned one gets back in neither with
// its old ticket nor with a new join from its address or its user id.
#include "Harness.h"

namespace net::test {
namespace {

RoomOptions HeldSeats() {
    RoomOptions o;
    o.playerTtlMs = 20'000;
    return o;
}

struct Refusal {
    std::optional<ErrorCode> code;
    std::string why;
};

TEST(Moderation, OnlyTheHostRemovesAnotherPlayer) {
    Harness h;
    RoomClient& ann = h.Create("ann", "ALPHA");
    RoomClient& bob = h.Join("bob", "ALPHA");
    RoomClient& cid = h.Join("cid", "ALPHA");
    struct Case {
        RoomClient* asker;
        int32_t target;
        ErrorCode code;
        std::string why;
    };
    const Case cases[] = {
        {&bob, 3, ErrorCode::NotAllowed, "only the host removes players (player 2 asked to remove player 3)"},
        {&bob, 1, ErrorCode::NotAllowed, "only the host removes players (player 2 asked to remove player 1)"},
        {&ann, 1, ErrorCode::InvalidRequest, "the host cannot remove itself"},
        {&ann, 99, ErrorCode::InvalidRequest, "no player 99 in the room"},
    };
    bool removed = false;
    for (RoomClient* c : {&ann, &bob, &cid})
        c->Callbacks().onRemovedFromRoom = [&](const std::string&, bool, const std::string&) {
            removed = true;
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Refusal got;
        c.asker->Callbacks().onError = [&](MsgType op, ErrorCode code, const std::string& why) {
            if (op == MsgType::RemovePlayer) got = {code, why};
        };
        ASSERT_TRUE(c.asker->RemovePlayer(c.target, true));
        ASSERT_TRUE(h.RunUntil([&] { return got.code.has_value(); }));
        EXPECT_EQ(*got.code, c.code);
        EXPECT_EQ(got.why, c.why);
    }
    h.Run(0.2);
    EXPECT_FALSE(removed);
    EXPECT_EQ(ann.CurrentRoom()->players.size(), 3u);
    EXPECT_TRUE(bob.InRoom() && cid.InRoom());
    EXPECT_NE(h.ServerLog().find("refused RemovePlayer"), std::string::npos) << "the attempt is logged";
    // Nobody was banned by the refused requests: a newcomer from anywhere still gets in.
    RoomClient& dan = h.Join("dan", "ALPHA");
    EXPECT_TRUE(dan.InRoom());
}

TEST(Moderation, AKickedPlayerMayJoinAgainABannedOneNeitherRejoinsNorJoins) {
    Harness h;
    RoomClient& ann = h.Create("ann", "ALPHA", HeldSeats());
    RoomClient& bob = h.Join("bob", "ALPHA");
    ASSERT_TRUE(h.RunUntil([&] { return bob.Rejoin().has_value(); }));
    RejoinTicket kept = *bob.Rejoin();
    std::vector<std::string> told;
    bob.Callbacks().onRemovedFromRoom = [&](const std::string& room, bool banned, const std::string& why) {
        told.push_back(room + (banned ? " banned: " : " kicked: ") + why);
    };
    std::vector<int32_t> left;
    ann.Callbacks().onPlayerLeft = [&](const RoomPlayer& p) { left.push_back(p.number); };
    // A ticket kept from before (a game restarted with it, or a copy of it) shown from bob's address.
    auto rejoinWith = [&](const RejoinTicket& ticket) {
        bob.Disconnect();
        Refusal got;
        bob.Callbacks().onRejoinFailed = [&](ErrorCode code, const std::string& why) { got = {code, why}; };
        EXPECT_TRUE(bob.RejoinRoom(ticket));
        EXPECT_TRUE(h.RunUntil([&] { return got.code.has_value() || bob.InRoom(); }));
        EXPECT_TRUE(h.RunUntil([&] { return bob.State() == ClientState::Disconnected || bob.InRoom(); }));
        return got;
    };
    auto join = [&](RoomClient& c) {
        Refusal got;
        c.Callbacks().onJoinRoomFailed = [&](ErrorCode code, const std::string& why) { got = {code, why}; };
        EXPECT_TRUE(c.JoinRoom("ALPHA"));
        EXPECT_TRUE(h.RunUntil([&] { return got.code.has_value() || c.InRoom(); }));
        return got;
    };

    // Kicked: told why, out of the room with no ticket, and the seat is gone for good.
    ASSERT_TRUE(ann.RemovePlayer(2, false));
    ASSERT_TRUE(h.RunUntil([&] { return !told.empty() && bob.State() == ClientState::ConnectedToMaster; }));
    EXPECT_EQ(told, (std::vector<std::string>{"ALPHA kicked: The host removed you from the room"}));
    EXPECT_FALSE(bob.Rejoin().has_value());
    EXPECT_EQ(left, (std::vector<int32_t>{2}));
    EXPECT_NE(h.ServerLog().find("room 'ALPHA': bob (player 2) kicked by the host, ann (player 1)"),
              std::string::npos);
    Refusal stale = rejoinWith(kept);
    ASSERT_TRUE(stale.code.has_value());
    EXPECT_EQ(*stale.code, ErrorCode::SeatExpired);
    // ...but may come back as a new player (this time with a user id).
    AppSettings withId = h.Settings("bob");
    withId.userId = "bob-id";
    bob.Connect(withId);
    ASSERT_TRUE(h.RunUntil([&] { return bob.State() == ClientState::ConnectedToMaster; }));
    EXPECT_FALSE(join(bob).code.has_value());
    ASSERT_TRUE(bob.InRoom());
    ASSERT_TRUE(h.RunUntil([&] { return bob.Rejoin().has_value(); }));
    kept = *bob.Rejoin();

    // Banned: the ticket, a new join from the same address, and another address with the same
    // user id are all refused for the room's life.
    ASSERT_TRUE(ann.RemovePlayer(bob.LocalPlayerNumber(), true));
    ASSERT_TRUE(
        h.RunUntil([&] { return told.size() == 2 && bob.State() == ClientState::ConnectedToMaster; }));
    EXPECT_EQ(told[1], "ALPHA banned: The host banned you from this room");
    Refusal banned = rejoinWith(kept);
    ASSERT_TRUE(banned.code.has_value());
    EXPECT_EQ(*banned.code, ErrorCode::NotAllowed);
    EXPECT_EQ(banned.why, "The host banned this player from the room");
    bob.Connect(h.Settings("bob again"));
    ASSERT_TRUE(h.RunUntil([&] { return bob.State() == ClientState::ConnectedToMaster; }));
    Refusal again = join(bob);
    ASSERT_TRUE(again.code.has_value());
    EXPECT_EQ(again.why, "The host banned this player from the room");

    RoomClient& elsewhere = h.NewClient();
    AppSettings sameId = h.Settings("robert");
    sameId.userId = "bob-id";
    elsewhere.Connect(sameId);
    ASSERT_TRUE(h.RunUntil([&] { return elsewhere.State() == ClientState::ConnectedToMaster; }));
    Refusal byId = join(elsewhere);
    ASSERT_TRUE(byId.code.has_value()) << "another address with the banned player's id";
    EXPECT_EQ(byId.why, "The host banned this player from the room");
    EXPECT_EQ(ann.CurrentRoom()->players.size(), 1u);
    EXPECT_NE(h.ServerLog().find("bob (player 2) banned for the room's life by the host, ann (player 1)"),
              std::string::npos);
    RoomClient& cid = h.Online("cid");
    EXPECT_FALSE(join(cid).code.has_value()) << "a ban is one player's, not everybody's";
}

// A ban keeps new joins out, never a seat somebody else holds: a player who shares the banned
// one's identity (an address behind one router; here a user id) takes its seat back after a drop.
TEST(Moderation, ASeatHolderSharingTheBannedIdentityStillRejoins) {
    Harness h;
    RoomClient& ann = h.Create("ann", "ALPHA", HeldSeats());
    auto joinAs = [&](const std::string& nickname) -> RoomClient& {
        RoomClient& c = h.NewClient();
        AppSettings s = h.Settings(nickname);
        s.userId = "household";
        c.Connect(s);
        EXPECT_TRUE(h.RunUntil([&] { return c.State() == ClientState::ConnectedToMaster; }));
        EXPECT_TRUE(c.JoinRoom("ALPHA"));
        EXPECT_TRUE(h.RunUntil([&] { return c.InRoom() && c.Rejoin().has_value(); }));
        return c;
    };
    RoomClient& bob = joinAs("bob");
    RoomClient& cid = joinAs("cid");
    ASSERT_TRUE(ann.RemovePlayer(bob.LocalPlayerNumber(), true));
    ASSERT_TRUE(h.RunUntil([&] { return ann.CurrentRoom()->players.size() == 2; }));
    h.Network().Cut(h.HostOf(cid));
    ASSERT_TRUE(h.RunUntil([&] { return cid.State() == ClientState::Disconnected; }));
    h.Network().Restore(h.HostOf(cid));
    ASSERT_TRUE(cid.RejoinRoom());
    ASSERT_TRUE(h.RunUntil([&] { return cid.InRoom(); }));
    EXPECT_EQ(cid.LocalPlayerNumber(), 3);
}

// A player banned from a room asks join-random to leave it out (the game keeps the names), and
// is matched with the next room instead of being sent back to be refused.
TEST(Moderation, JoinRandomLeavesOutTheRoomsTheAskerNames) {
    Harness h;
    h.Create("ann", "ALPHA");
    h.Run(0.1);
    h.Create("cid", "BETA");
    auto matched = [&](std::vector<std::string> skip) {
        RoomClient& c = h.Online("bob");
        EXPECT_TRUE(c.JoinRandomRoom(std::move(skip)));
        EXPECT_TRUE(h.RunUntil([&] { return c.InRoom(); }));
        return c.InRoom() ? c.CurrentRoom()->name : std::string();
    };
    EXPECT_EQ(matched({}), "ALPHA") << "the oldest open room";
    EXPECT_EQ(matched({"ALPHA"}), "BETA");
}

}  // namespace
}  // namespace net::test
