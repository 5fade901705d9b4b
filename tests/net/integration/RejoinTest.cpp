// Seats a room holds for dropped players: the inactive player keeps its number, objects, facts
// and cached events, the host moves at once, and a rejoin with the room's ticket gets the room's
// state and history; a wrong ticket, an expired seat and a deliberate leave get nothing back.
#include "Harness.h"

namespace net::test {
namespace {

RoomOptions HeldSeats(int32_t ttlMs) {
    RoomOptions o;
    o.playerTtlMs = ttlMs;
    o.publishUserId = true;
    return o;
}

TEST(Rejoin, ADroppedPlayerKeepsItsSeatAndGetsTheRoomsStateAndHistoryBack) {
    Harness h;
    RoomClient& ann = h.Create("ann", "ALPHA", HeldSeats(10'000));
    RoomClient& bob = h.Join("bob", "ALPHA");
    ASSERT_TRUE(h.RunUntil([&] { return ann.Rejoin().has_value(); }));
    int32_t bobsCharacter = bob.Instantiate("Player", {1, 2, 3}, {0, 0, 0, 1}, 0, {Value(false)});
    h.Run(0.2);
    std::vector<RoomPlayer> activity;
    bob.Callbacks().onPlayerActivity = [&](const RoomPlayer& p) { activity.push_back(p); };
    bool bobLeft = false;
    bob.Callbacks().onPlayerLeft = [&](const RoomPlayer&) { bobLeft = true; };

    // The host's link drops: its seat stays, the host moves to bob at once.
    std::optional<DisconnectCause> annLost;
    ann.Callbacks().onDisconnected = [&](DisconnectCause c) { annLost = c; };
    h.Network().Cut(h.HostOf(ann));
    ASSERT_TRUE(h.RunUntil([&] { return annLost && !activity.empty(); }));
    EXPECT_EQ(*annLost, DisconnectCause::ConnectionLost);
    EXPECT_FALSE(bobLeft);
    EXPECT_FALSE(activity[0].active);
    EXPECT_EQ(activity[0].number, 1);
    EXPECT_TRUE(bob.IsHost());
    ASSERT_TRUE(bob.GetPlayer(1));
    EXPECT_FALSE(bob.GetPlayer(1)->active);
    ASSERT_TRUE(ann.Rejoin().has_value()) << "the ticket outlives the drop";
    EXPECT_EQ(ann.Rejoin()->number, 1);

    // While ann is away the new host writes her facts, caches an event and buffers a call.
    bob.SetPlayerProperties(1, PropertyTable{{std::string("De"), Value(true)}});
    bob.RaiseEvent(7, Value(2.5), {ReceiverGroup::All, std::nullopt, EventCaching::AddToRoomCache});
    bob.Rpc(bobsCharacter, "GhostState", RpcTarget::AllBuffered, {Value(true)});
    h.Run(0.2);

    // Reconnecting fails while the link is down and is only tried again; then it works.
    EXPECT_TRUE(ann.RejoinRoom());
    annLost.reset();
    ASSERT_TRUE(h.RunUntil([&] { return annLost.has_value(); }));
    EXPECT_EQ(*annLost, DisconnectCause::ExceptionOnConnect);
    ASSERT_TRUE(ann.Rejoin().has_value());
    h.Network().Restore(h.HostOf(ann));

    std::vector<int32_t> created;
    std::vector<std::string> calls;
    std::vector<uint8_t> events;
    ann.Callbacks().onInstantiate = [&](const NetworkObject& o) { created.push_back(o.viewId); };
    ann.Callbacks().onRpc = [&](const ReceivedRpc& r) { calls.push_back(r.method); };
    ann.Callbacks().onEvent = [&](const ReceivedEvent& e) { events.push_back(e.code); };
    EXPECT_TRUE(ann.RejoinRoom());
    ASSERT_TRUE(h.RunUntil([&] { return ann.InRoom(); }));
    h.Run(0.2);
    EXPECT_TRUE(ann.Rejoined());
    EXPECT_EQ(ann.LocalPlayerNumber(), 1);
    EXPECT_FALSE(ann.IsHost()) << "the host stays where it went";
    EXPECT_EQ(created, std::vector<int32_t>{bobsCharacter});
    EXPECT_EQ(calls, std::vector<std::string>{"GhostState"});
    EXPECT_EQ(events, std::vector<uint8_t>{7});
    ASSERT_TRUE(ann.LocalPlayer());
    const Value* dead = ann.LocalPlayer()->properties.Find(std::string("De"));
    ASSERT_TRUE(dead);
    EXPECT_TRUE(dead->GetOr<bool>(false));
    ASSERT_EQ(activity.size(), 2u);
    EXPECT_TRUE(activity[1].active);
    EXPECT_TRUE(bob.GetPlayer(1)->active);
}

TEST(Rejoin, AnOwnObjectComesBackAsOurs) {
    Harness h;
    RoomClient& ann = h.Create("ann", "ALPHA", HeldSeats(10'000));
    RoomClient& bob = h.Join("bob", "ALPHA");
    int32_t mine = bob.Instantiate("Player", {}, {}, 0, {});
    h.Run(0.2);
    h.Network().Cut(h.HostOf(bob));
    h.Run(0.5);
    h.Network().Restore(h.HostOf(bob));
    std::vector<NetworkObject> created;
    bob.Callbacks().onInstantiate = [&](const NetworkObject& o) { created.push_back(o); };
    ASSERT_TRUE(bob.RejoinRoom());
    ASSERT_TRUE(h.RunUntil([&] { return bob.InRoom(); }));
    h.Run(0.1);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].viewId, mine);
    EXPECT_TRUE(bob.IsMine(mine));
    EXPECT_TRUE(ann.Objects().count(mine));
}

TEST(Rejoin, ATicketShownOnANewConnectionTakesTheSeatFromTheOldOne) {
    Harness h;
    RoomClient& ann = h.Create("ann", "ALPHA", HeldSeats(10'000));
    RoomClient& bob = h.Join("bob", "ALPHA");
    int32_t mine = bob.Instantiate("Player", {}, {}, 0, {});
    ASSERT_TRUE(h.RunUntil([&] { return bob.Rejoin().has_value() && ann.Objects().count(mine); }));
    std::optional<DisconnectCause> oldLost;
    bob.Callbacks().onDisconnected = [&](DisconnectCause c) { oldLost = c; };
    std::vector<bool> activity;
    ann.Callbacks().onPlayerActivity = [&](const RoomPlayer& p) { activity.push_back(p.active); };
    bool left = false;
    ann.Callbacks().onPlayerLeft = [&](const RoomPlayer&) { left = true; };

    // The same player restarted on a new connection, before the server saw the old one drop.
    RoomClient& again = h.NewClient();
    again.Connect(h.Settings("bob"));
    ASSERT_TRUE(h.RunUntil([&] { return again.State() == ClientState::ConnectedToMaster; }));
    again.Disconnect();
    ASSERT_TRUE(again.RejoinRoom(*bob.Rejoin()));
    ASSERT_TRUE(h.RunUntil([&] { return again.InRoom() && oldLost.has_value(); }));
    h.Run(0.1);
    EXPECT_EQ(again.LocalPlayerNumber(), 2);
    EXPECT_TRUE(again.IsMine(mine));
    EXPECT_EQ(*oldLost, DisconnectCause::ConnectionLost);
    EXPECT_FALSE(left) << "the seat never emptied";
    EXPECT_EQ(activity, (std::vector<bool>{false, true}));
    EXPECT_TRUE(ann.Objects().count(mine));
}

// What does not come back: each case ends in onRejoinFailed or in no ticket at all.
TEST(Rejoin, WrongTicketExpiredSeatAndDeliberateLeaveGetNothingBack) {
    struct Case {
        const char* name;
        std::function<void(Harness&, RoomClient& bob)> leave;  // how bob goes away
        bool ticketKept;
        bool leftAtOnce;
    };
    const Case cases[] = {
        {"a forged ticket", [](Harness& h, RoomClient&) { h.Run(0.5); }, true, false},
        {"a seat that ran out", [](Harness& h, RoomClient&) { h.Run(2.5); }, true, true},
        {"leaving on purpose",
         [](Harness& h, RoomClient& bob) {
             bob.Disconnect();
             h.Run(0.3);
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        RoomClient& ann = h.Create("ann", "ALPHA", HeldSeats(2'000));
        RoomClient& bob = h.Join("bob", "ALPHA");
        int32_t bobsObject = bob.Instantiate("Player", {}, {}, 0, {});
        h.Run(0.2);
        bool leftForAnn = false, destroyedForAnn = false;
        ann.Callbacks().onPlayerLeft = [&](const RoomPlayer& p) { leftForAnn = p.number == 2; };
        ann.Callbacks().onDestroy = [&](int32_t id) { destroyedForAnn = id == bobsObject; };
        if (std::string(c.name) != "leaving on purpose") {
            h.Network().Cut(h.HostOf(bob));
            h.Run(0.1);
            h.Network().Restore(h.HostOf(bob));
        }
        c.leave(h, bob);
        EXPECT_EQ(leftForAnn, c.leftAtOnce);
        EXPECT_EQ(destroyedForAnn, c.leftAtOnce);
        EXPECT_EQ(bob.Rejoin().has_value(), c.ticketKept);
        if (!c.ticketKept) {
            EXPECT_FALSE(bob.RejoinRoom());
            continue;
        }
        if (std::string(c.name) == "a forged ticket") {
            // The room and number right, one character of the secret wrong (the ticket is the
            // client's own; the test edits it in place).
            auto& ticket = const_cast<RejoinTicket&>(*bob.Rejoin());
            ticket.secret[0] = ticket.secret[0] == 'a' ? 'b' : 'a';
        }
        std::optional<ErrorCode> refused;
        std::string why;
        bob.Callbacks().onRejoinFailed = [&](ErrorCode code, const std::string& m) {
            refused = code;
            why = m;
        };
        ASSERT_TRUE(bob.RejoinRoom());
        ASSERT_TRUE(h.RunUntil([&] { return refused.has_value() || bob.InRoom(); }));
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(*refused, ErrorCode::SeatExpired);
        EXPECT_EQ(why, "The game no longer holds this player's seat");
        EXPECT_EQ(bob.State(), ClientState::Disconnected);
        EXPECT_FALSE(bob.Rejoin().has_value());
        EXPECT_TRUE(ann.GetPlayer(2) == nullptr || !ann.GetPlayer(2)->active);
    }
}

}  // namespace
}  // namespace net::test
