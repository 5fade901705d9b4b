// Raised events are declared once per world, the way remote calls are: each code names its
// payload type (read once from the wire, a warning naming the code and the sender when it does not
// read), who may send it (the host, the owner of the object it names, anyone) and what handles
// it. A feature that adds an event declares it from its own file; the network manager only hands
// every arriving event to this table.
//
// A payload type P carries its code and its wire form:
//   static constexpr std::uint8_t kCode;
//   net::Value ToPayload() const;
//   static std::optional<P> FromPayload(const net::Value&);
// The codes and the byte form of each payload are what other machines and recordings rely on.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "net/protocol/Value.h"

namespace engine {
class Log;
class World;
}  // namespace engine

namespace net {
struct ReceivedEvent;
}

namespace game {

// Who may send an event. A refused event is logged and not handled.
enum class EventSender {
    Host,    // only the room's host (optionally also the host before the last host change)
    Owner,   // only the owner of the object the payload names
    Anyone,  // any player of the room
};

struct EventRule {
    EventSender sender = EventSender::Anyone;
    // A host rule that also takes the host before the last change: what it decided still stands
    // when its word arrives after the change.
    bool formerHostToo = false;
    // Handled only on the host's machine (a request to the host); elsewhere it is ignored.
    bool hostHandles = false;
    // For the owner rule: what the refusal names ("kill request" in "Refused kill request for
    // player 2 from player 3, who does not own it").
    const char* owned = "event";
};

// The object an owner-ruled payload names and the player number that owns it.
struct EventOwner {
    std::int32_t object = 0;
    std::int32_t owner = 0;
};

// Who sent an event and when, as the server stamped it.
struct EventInfo {
    std::uint8_t code = 0;
    std::int32_t sender = 0;
    double serverTime = 0;
};

// What the receiving machine knows about the room when an event arrives.
struct EventRoom {
    std::int32_t host = 0;
    std::int32_t formerHost = 0;  // 0: none
    bool localIsHost = false;
};

class RaisedEventTable {
public:
    enum class Outcome { Handled, Undeclared, Refused, Malformed, Ignored };

    template <class P>
    using Handler = std::function<void(const EventInfo&, const P&)>;
    // None: the object is not on this machine (the event is dropped without a word).
    template <class P>
    using OwnerOf = std::function<std::optional<EventOwner>(const P&)>;

    // The table of `world` (made on first use).
    static RaisedEventTable& Of(engine::World& world);

    // Declares the event of payload type P. An owner rule needs `owner`; a null handler declares
    // an event read by its own listeners (OnReceiveEvent) only. A second declaration of a code
    // replaces the first (a world's parts are registered again on a new scene's machine).
    template <class P>
    void Add(EventRule rule, Handler<P> handler, OwnerOf<P> owner = {}) {
        Entry entry;
        entry.rule = rule;
        entry.run = [handler = std::move(handler), owner = std::move(owner), rule](
                        const EventInfo& info, const net::Value& payload, engine::Log& log) {
            std::optional<P> value = P::FromPayload(payload);
            if (!value) {
                Malformed(log, info);
                return Outcome::Malformed;
            }
            if (rule.sender == EventSender::Owner && owner) {
                std::optional<EventOwner> who = owner(*value);
                if (!who) return Outcome::Ignored;
                if (who->owner != info.sender) {
                    NotOwner(log, rule, *who, info);
                    return Outcome::Refused;
                }
            }
            if (handler) handler(info, *value);
            return Outcome::Handled;
        };
        entry.declared = true;
        entries_[P::kCode] = std::move(entry);
    }

    bool Declares(std::uint8_t code) const { return entries_[code].declared; }
    const EventRule* Rule(std::uint8_t code) const {
        return entries_[code].declared ? &entries_[code].rule : nullptr;
    }

    // Checks the sender, reads the payload and calls the handler.
    Outcome Dispatch(const net::ReceivedEvent& event, const EventRoom& room, engine::Log& log) const;

private:
    struct Entry {
        bool declared = false;
        EventRule rule;
        std::function<Outcome(const EventInfo&, const net::Value&, engine::Log&)> run;
    };
    static void Malformed(engine::Log& log, const EventInfo& info);
    static void NotOwner(engine::Log& log, const EventRule& rule, const EventOwner& who,
                         const EventInfo& info);

    // By code: an arriving event finds its entry without a search (the movement events of a full
    // room arrive by the thousand every second).
    std::array<Entry, 256> entries_;
};

}  // namespace game
