// Raised events: receiver groups and target lists, the room cache a late joiner replays, and the
// server's stamp of sender and time.
#include <set>

#include "Harness.h"

namespace net::test {
namespace {

// No target list leaves the choice to the receiver group, while an empty list means nobody, so the
// two must not be swapped.
RaiseEventOptions Opts(ReceiverGroup receivers, std::optional<std::vector<int32_t>> targets,
                       bool reliable = true) {
    RaiseEventOptions o;
    o.receivers = receivers;
    o.targets = std::move(targets);
    o.reliable = reliable;
    return o;
}

// Clients join one after another, so a, b and c are players 1, 2 and 3. The harness owns them; the
// pointers are only borrowed.
struct Room3 {
    Harness h;
    RoomClient* a;
    RoomClient* b;
    RoomClient* c;
    std::map<RoomClient*, std::vector<ReceivedEvent>> got;
    Room3() {
        a = &h.Create("ann", "ALPHA");
        b = &h.Join("bob", "ALPHA");
        c = &h.Join("cid", "ALPHA");
        for (RoomClient* x : {a, b, c})
            Listen(*x);
    }
    void Listen(RoomClient& x) {
        // Captures this, so a Room3 must stay where it was built and not be copied or moved.
        x.Callbacks().onEvent = [this, &x](const ReceivedEvent& e) { got[&x].push_back(e); };
    }
    // Returns a set: it tells who received a code, not how many times.
    std::set<int> Receivers(uint8_t code) {
        std::set<int> out;
        for (auto& [client, events] : got)
            for (const ReceivedEvent& e : events)
                if (e.code == code) out.insert(client->LocalPlayerNumber());
        return out;
    }
};

TEST(RaisedEvents, ReachTheirReceiverGroupsAndTargetLists) {
    Room3 r;
    struct Case {
        const char* what;
        RaiseEventOptions options;
        // A target list overrides the group: {2, 1, 1, 77} with Others still reaches the sender,
        // 2, while 77 matches no player and is ignored, leaving {1, 2}.
        std::set<int> expected;
    };
    // bob (player 2) raises each event; ann (1) is the host.
    const Case cases[] = {
        {"others", Opts(ReceiverGroup::Others, std::nullopt), {1, 3}},
        {"all, the sender included", Opts(ReceiverGroup::All, std::nullopt), {1, 2, 3}},
        {"the host", Opts(ReceiverGroup::MasterClient, std::nullopt), {1}},
        {"a target list of one", Opts(ReceiverGroup::All, std::vector<int32_t>{3}), {3}},
        {"targets with the sender, a repeat and a stranger",
         Opts(ReceiverGroup::Others, std::vector<int32_t>{2, 1, 1, 77}),
         {1, 2}},
        {"an empty target list", Opts(ReceiverGroup::All, std::vector<int32_t>{}), {}},
        {"unreliable, to others", Opts(ReceiverGroup::Others, std::nullopt, false), {1, 3}},
    };
    // Each case gets its own code, 20 to 26, because the recorded events are not cleared between
    // cases.
    uint8_t code = 20;
    for (const Case& c : cases) {
        ASSERT_TRUE(r.b->RaiseEvent(code, Value(ObjectArray{Value(uint8_t{2}), Value(1.5)}), c.options));
        r.h.Run(0.1);
        EXPECT_EQ(r.Receivers(code), c.expected) << c.what;
        ++code;
    }
    // The stamp is the server's: the sender's number and a server time inside the run.
    const ReceivedEvent& e = r.got[r.a].front();
    // Ann's first event comes from the first case, where she is an expected receiver.
    EXPECT_EQ(e.sender, 2);
    EXPECT_GT(e.serverTime, 0);
    EXPECT_LE(e.serverTime, r.h.Now());
    EXPECT_EQ(e.payload, Value(ObjectArray{Value(uint8_t{2}), Value(1.5)}));
}

TEST(RaisedEvents, CachedEventsReachLateJoinersUntilRemoved) {
    Harness h;
    RoomClient& host = h.Create("ann", "ALPHA");
    RaiseEventOptions cached{ReceiverGroup::All, std::nullopt, EventCaching::AddToRoomCache};
    host.RaiseEvent(7, Value(10.5), cached);
    host.RaiseEvent(13, Value(uint8_t{1}), cached);
    host.RaiseEvent(7, Value(11.5), cached);
    h.Run(0.1);

    std::vector<std::pair<uint8_t, Value>> early;
    // Uses Online and JoinRoom instead of Join, because the handler must be in place before the
    // cached events arrive with the join.
    RoomClient& bob = h.Online("bob");
    bob.Callbacks().onEvent = [&](const ReceivedEvent& e) { early.emplace_back(e.code, e.payload); };
    bob.JoinRoom("ALPHA");
    // An assertion, since the checks below index three entries.
    ASSERT_TRUE(h.RunUntil([&] { return early.size() == 3; }));
    EXPECT_EQ(early[0], std::make_pair(uint8_t{7}, Value(10.5)));
    EXPECT_EQ(early[1], std::make_pair(uint8_t{13}, Value(uint8_t{1})));
    // Both events with code 7 are kept: caching appends and does not replace an earlier entry with
    // the same code.
    EXPECT_EQ(early[2], std::make_pair(uint8_t{7}, Value(11.5)));

    // Removal by code and sender: an empty target list, as the game sends it; nobody receives it.
    std::vector<uint8_t> seenByBob;
    bob.Callbacks().onEvent = [&](const ReceivedEvent& e) { seenByBob.push_back(e.code); };
    host.RaiseEvent(7, Value(),
                    {ReceiverGroup::All, std::vector<int32_t>{}, EventCaching::RemoveFromRoomCache});
    // Another player's removal of code 13 does not touch the host's entry.
    bob.RaiseEvent(13, Value(),
                   {ReceiverGroup::All, std::vector<int32_t>{}, EventCaching::RemoveFromRoomCache});
    h.Run(0.1);
    // Covers both removals: neither the host's request nor bob's own comes back to him as an
    // event.
    EXPECT_TRUE(seenByBob.empty());

    std::vector<uint8_t> late;
    RoomClient& cid = h.Online("cid");
    cid.Callbacks().onEvent = [&](const ReceivedEvent& e) { late.push_back(e.code); };
    cid.JoinRoom("ALPHA");
    ASSERT_TRUE(h.RunUntil([&] { return cid.InRoom(); }));
    // Being in the room does not prove the replay is complete, so leftover events get a little
    // more time to show up.
    h.Run(0.1);
    // One removal took both entries with code 7, and the host's 13 survived bob's request.
    EXPECT_EQ(late, std::vector<uint8_t>{13});

    // A player's cached events leave with it; RemoveCachedEvents() clears all of one's own.
    host.RemoveCachedEvents();
    h.Run(0.1);
    std::vector<uint8_t> last;
    RoomClient& dan = h.Online("dan");
    dan.Callbacks().onEvent = [&](const ReceivedEvent& e) { last.push_back(e.code); };
    dan.JoinRoom("ALPHA");
    ASSERT_TRUE(h.RunUntil([&] { return dan.InRoom(); }));
    h.Run(0.1);
    EXPECT_TRUE(last.empty());
}

TEST(RaisedEvents, CustomWireTypesArriveDecoded) {
    Harness h;
    RoomClient& a = h.Create("ann", "ALPHA");
    RoomClient& b = h.Join("bob", "ALPHA");
    // Both ends register code 6: the sender needs it to make the value, the receiver to decode it.
    for (RoomClient* x : {&a, &b})
        x->CustomTypes().RegisterType<uint32_t>(
            6,
            [](const uint32_t& v) {
                // Low byte first: 4000000000 is 0xEE6B2800 and travels as 00 28 6B EE.
                return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
            },
            [](std::span<const uint8_t> bytes) -> std::optional<uint32_t> {
                // Too few bytes yield no value, which keeps the reads below inside the span.
                if (bytes.size() < 4) return std::nullopt;
                // Widened before shifting; a plain byte would be promoted to signed int, which
                // cannot hold 0xEE shifted by 24.
                return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                       uint32_t(bytes[3]) << 24;
            });
    std::optional<uint32_t> got;
    b.Callbacks().onEvent = [&](const ReceivedEvent& e) {
        // A payload of another shape leaves got unset, so a decoding failure shows as the wait
        // below running out.
        if (const auto* items = e.payload.TryGet<ObjectArray>())
            if (const uint32_t* id = (*items)[0].CustomAs<uint32_t>()) got = *id;
    };
    // The value lies above the signed 32-bit maximum, so a signed conversion on the way would
    // show.
    a.RaiseEvent(30, Value(ObjectArray{*a.CustomTypes().Make(6, uint32_t{4000000000u})}));
    ASSERT_TRUE(h.RunUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, 4000000000u);
}

}  // namespace
}  // namespace net::test
