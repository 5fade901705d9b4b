// The raised-event table's rules on one machine, for the cases a room rarely shows: the host
// before the last change, a request only the host acts on arriving at a guest, an owner-ruled
// event naming an object this machine does not have, and a code nobody declared.
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/World.h"
#include "game/network/RaisedEvents.h"
#include "net/client/ClientTypes.h"

namespace game {
namespace {

struct Ping {
    static constexpr std::uint8_t kCode = 50;
    std::uint8_t object = 0;
    net::Value ToPayload() const { return net::Value(object); }
    static std::optional<Ping> FromPayload(const net::Value& v) {
        const std::uint8_t* o = v.TryGet<std::uint8_t>();
        if (!o) return std::nullopt;
        return Ping{*o};
    }
};

using Outcome = RaisedEventTable::Outcome;

TEST(RaisedEventTable, RulesForTheFormerHostHostRequestsUnknownObjectsAndUndeclaredCodes) {
    struct Case {
        const char* what;
        EventRule rule;
        bool ownerKnown;  // the owner function finds the object (owned by player 2)
        std::int32_t sender;
        EventRoom room;  // host, former host, is this machine the host
        Outcome expected;
    };
    const Case cases[] = {
        {"the host", {EventSender::Host}, true, 1, {1, 0, false}, Outcome::Handled},
        {"the former host, not taken", {EventSender::Host}, true, 3, {1, 3, false}, Outcome::Refused},
        {"the former host, taken", {EventSender::Host, true}, true, 3, {1, 3, false}, Outcome::Handled},
        {"no former host is not player 0",
         {EventSender::Host, true},
         true,
         0,
         {1, 0, false},
         Outcome::Refused},
        {"a request to the host at a guest",
         {EventSender::Anyone, false, true},
         true,
         2,
         {1, 0, false},
         Outcome::Ignored},
        {"a request to the host at the host",
         {EventSender::Anyone, false, true},
         true,
         2,
         {1, 0, true},
         Outcome::Handled},
        {"the owner", {EventSender::Owner, false, false, "ping"}, true, 2, {1, 0, true}, Outcome::Handled},
        {"the host for a guest's object",
         {EventSender::Owner, false, false, "ping"},
         true,
         1,
         {1, 0, true},
         Outcome::Refused},
        {"an object this machine lacks",
         {EventSender::Owner, false, false, "ping"},
         false,
         3,
         {1, 0, true},
         Outcome::Ignored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::World world;
        RaisedEventTable table;
        int handled = 0;
        const bool known = c.ownerKnown;
        table.Add<Ping>(
            c.rule, [&](const EventInfo&, const Ping&) { ++handled; },
            [known](const Ping& p) -> std::optional<EventOwner> {
                if (!known) return std::nullopt;
                return EventOwner{p.object, 2};
            });
        net::ReceivedEvent event{Ping::kCode, c.sender, 0.0, Ping{7}.ToPayload()};
        EXPECT_EQ(table.Dispatch(event, c.room, world.Logger()), c.expected);
        EXPECT_EQ(handled, c.expected == Outcome::Handled ? 1 : 0);
    }
    engine::World world;
    RaisedEventTable table;
    EXPECT_EQ(
        table.Dispatch(net::ReceivedEvent{51, 2, 0.0, net::Value()}, EventRoom{1, 0, true}, world.Logger()),
        Outcome::Undeclared);
}

}  // namespace
}  // namespace game
