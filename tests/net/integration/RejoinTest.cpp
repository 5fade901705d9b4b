// Seats a room holds for dropped players: the inactive player keeps its number, objects, facts
// and cached events, the host moves at once, and a rejoin with the room's ticket gets the room's
// state and history; a wrong ticket, an expired seat and a deliberate leave get nothing back.
#include <fmt/format.h>

#include <algorithm>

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

// A client of the game's version that has been online once and is not any more: what shows a
// ticket it got from elsewhere.
RoomClient& Offline(Harness& h, const std::string& nickname) {
    RoomClient& c = h.Online(nickname);
    c.Disconnect();
    return c;
}

TEST(Rejoin, ATicketTakesALiveSeatOnlyOnceItsConnectionFellSilent) {
    Harness h;
    RoomClient& ann = h.Create("ann", "ALPHA", HeldSeats(20'000));
    RoomClient& bob = h.Join("bob", "ALPHA");
    int32_t mine = bob.Instantiate("Player", {}, {}, 0, {});
    ASSERT_TRUE(h.RunUntil([&] { return bob.Rejoin().has_value() && ann.Objects().count(mine); }));
    const RejoinTicket shown = *bob.Rejoin();
    std::optional<DisconnectCause> oldLost;
    bob.Callbacks().onDisconnected = [&](DisconnectCause c) { oldLost = c; };
    std::vector<bool> activity;
    ann.Callbacks().onPlayerActivity = [&](const RoomPlayer& p) { activity.push_back(p.active); };
    bool left = false;
    ann.Callbacks().onPlayerLeft = [&](const RoomPlayer&) { left = true; };

    // Bob's ticket on another connection while bob plays (a ticket that leaked, or a second copy
    // of the game): refused, bob keeps his seat, and the other connection may try again later.
    RoomClient& again = Offline(h, "bob");
    std::optional<ErrorCode> refused;
    std::string why;
    again.Callbacks().onRejoinFailed = [&](ErrorCode code, const std::string& m) {
        refused = code;
        why = m;
    };
    ASSERT_TRUE(again.RejoinRoom(shown));
    ASSERT_TRUE(h.RunUntil([&] { return refused.has_value() || again.InRoom(); }));
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(*refused, ErrorCode::NotAllowed);
    EXPECT_NE(why.find("the seat of player 2 is in use"), std::string::npos) << why;
    EXPECT_TRUE(again.Rejoin().has_value()) << "a seat in use is a refused attempt, not the end";
    h.Run(1);
    EXPECT_TRUE(bob.InRoom());
    EXPECT_FALSE(oldLost.has_value());
    EXPECT_TRUE(activity.empty());

    // Bob's machine goes silent (a phone that changed networks, before the server saw the old
    // link drop): past the drop timeout the same player on its new connection takes the seat.
    h.Freeze(bob);
    h.Run(h.GetServer().Config().dropTimeoutSeconds + 0.5);
    refused.reset();
    ASSERT_TRUE(again.RejoinRoom());
    ASSERT_TRUE(h.RunUntil([&] { return again.InRoom() || refused.has_value(); }));
    ASSERT_TRUE(again.InRoom()) << (refused ? int(*refused) : 0);
    h.Run(0.1);
    EXPECT_EQ(again.LocalPlayerNumber(), 2);
    EXPECT_TRUE(again.IsMine(mine));
    EXPECT_FALSE(left) << "the seat never emptied";
    EXPECT_EQ(activity, (std::vector<bool>{false, true}));
    EXPECT_TRUE(ann.Objects().count(mine));
    ASSERT_TRUE(again.Rejoin().has_value());
    EXPECT_NE(again.Rejoin()->secret, shown.secret) << "every rejoin hands out a fresh ticket";
}

// The ticket that took a seat back is dead at once: shown again (replayed by whoever saw it, or by
// the same client twice) it is refused, whatever state the seat is in.
TEST(Rejoin, AUsedTicketIsRefusedAndEveryRejoinRotatesIt) {
    Harness h;
    RoomClient& ann = h.Create("ann", "ALPHA", HeldSeats(20'000));
    RoomClient& bob = h.Join("bob", "ALPHA");
    ASSERT_TRUE(h.RunUntil([&] { return bob.Rejoin().has_value(); }));
    std::set<std::string> seen{bob.Rejoin()->secret};
    RejoinTicket first = *bob.Rejoin();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        h.Network().Cut(h.HostOf(bob));
        ASSERT_TRUE(h.RunUntil([&] { return ann.GetPlayer(2) && !ann.GetPlayer(2)->active; }, 15));
        h.Network().Restore(h.HostOf(bob));
        ASSERT_TRUE(h.RunUntil([&] { return bob.State() == ClientState::Disconnected; }, 15));
        ASSERT_TRUE(bob.RejoinRoom());
        ASSERT_TRUE(h.RunUntil([&] { return bob.InRoom() && ann.GetPlayer(2)->active; }));
        h.Run(0.1);
        ASSERT_TRUE(bob.Rejoin().has_value());
        EXPECT_TRUE(seen.insert(bob.Rejoin()->secret).second) << "a rejoin re-sent an old ticket";
    }
    // The first ticket again, on a fresh connection: bob's seat is active and heard, and even
    // once it is not the old ticket matches nothing.
    h.Network().Cut(h.HostOf(bob));
    ASSERT_TRUE(h.RunUntil([&] { return !ann.GetPlayer(2)->active; }, 15));
    for (const std::string& old : seen) {
        if (old == bob.Rejoin()->secret) continue;
        RoomClient& thief = Offline(h, "thief");
        RejoinTicket replayed = first;
        replayed.secret = old;
        std::optional<ErrorCode> refused;
        thief.Callbacks().onRejoinFailed = [&](ErrorCode code, const std::string&) { refused = code; };
        ASSERT_TRUE(thief.RejoinRoom(replayed));
        ASSERT_TRUE(h.RunUntil([&] { return refused.has_value() || thief.InRoom(); }));
        EXPECT_FALSE(thief.InRoom());
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(*refused, ErrorCode::SeatExpired);
    }
    EXPECT_FALSE(ann.GetPlayer(2)->active) << "nobody took the seat with a used ticket";
}

// The attack on the old tickets: each was two consecutive outputs of one splitmix64 generator per
// room, so undoing the output mix on one's own ticket gave the generator's state, and stepping it
// gave every other player's ticket. With tickets from the system's random source the same
// derivation (every ticket within 64 steps either way) hits none.
uint64_t UndoXorShift(uint64_t y, int k) {
    uint64_t x = y;
    for (int i = 0; i < 64 / k + 1; ++i)
        x = y ^ (x >> k);
    return x;
}
uint64_t InverseOdd(uint64_t a) {
    uint64_t x = a;  // Newton's iteration doubles the correct low bits each round
    for (int i = 0; i < 6; ++i)
        x *= 2 - a * x;
    return x;
}
uint64_t Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
uint64_t Unmix(uint64_t z) {
    z = UndoXorShift(z, 31) * InverseOdd(0x94D049BB133111EBull);
    z = UndoXorShift(z, 27) * InverseOdd(0xBF58476D1CE4E5B9ull);
    return UndoXorShift(z, 30);
}

TEST(Rejoin, NoTicketCanBeWorkedOutFromAnother) {
    constexpr uint64_t kStep = 0x9E3779B97F4A7C15ull;
    ASSERT_EQ(Unmix(Mix(0x123456789ABCDEFull)), 0x123456789ABCDEFull) << "the attack itself works";
    Harness h;
    std::vector<RoomClient*> players{&h.Create("p0", "ALPHA", HeldSeats(20'000))};
    for (int i = 1; i < 8; ++i)
        players.push_back(&h.Join(fmt::format("p{}", i), "ALPHA"));
    ASSERT_TRUE(h.RunUntil([&] {
        return std::all_of(players.begin(), players.end(), [](RoomClient* c) { return c->Rejoin().has_value(); });
    }));
    std::set<std::string> tickets;
    for (RoomClient* c : players) {
        const std::string& t = c->Rejoin()->secret;
        EXPECT_EQ(t.size(), 32u) << "128 bits as 32 hex digits";
        EXPECT_EQ(t.find_first_not_of("0123456789abcdef"), std::string::npos) << t;
        tickets.insert(t);
    }
    EXPECT_EQ(tickets.size(), players.size());
    int derived = 0;
    for (const std::string& own : tickets) {
        uint64_t state = Unmix(std::stoull(own.substr(0, 16), nullptr, 16));
        for (int64_t k = -64; k <= 64; ++k) {
            uint64_t at = state + static_cast<uint64_t>(2 * k) * kStep;
            std::string guess = fmt::format("{:016x}{:016x}", Mix(at), Mix(at + kStep));
            if (guess != own && tickets.count(guess)) ++derived;
        }
    }
    EXPECT_EQ(derived, 0);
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
