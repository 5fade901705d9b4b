/*
 * Routes an arriving event through the world's table of declared events. Dispatch looks up the
 * entry by code, applies the host rules, then lets the entry's own function read the payload,
 * check the owner and call the handler.
 */
#include "game/network/RaisedEvents.h"

#include "engine/core/World.h"
#include "net/client/ClientTypes.h"

namespace game {

RaisedEventTable& RaisedEventTable::Of(engine::World& world) {
    if (RaisedEventTable* table = world.Registry().Get<RaisedEventTable>()) return *table;
    return world.Registry().Emplace<RaisedEventTable>();
}

RaisedEventTable::Outcome RaisedEventTable::Dispatch(const net::ReceivedEvent& event, const EventRoom& room,
                                                     engine::Log& log) const {
    const Entry& entry = entries_[event.code];
    if (!entry.declared) return Outcome::Undeclared;
    const EventInfo info{event.code, event.sender, event.serverTime};
    // The host rule needs only the sender, so it runs before the payload is read; the owner rule
    // has to wait for the payload, which names the object.
    if (entry.rule.sender == EventSender::Host) {
        const bool fromHost = event.sender == room.host;
        const bool fromFormerHost =
            entry.rule.formerHostToo && room.formerHost != 0 && event.sender == room.formerHost;
        if (!fromHost && !fromFormerHost) {
            log.Warningf("Dropped event {} from player {}: only the host sends it", event.code, event.sender);
            return Outcome::Refused;
        }
    }
    // Tested after the sender, so a refused event is logged on every machine, not just the host's.
    if (entry.rule.hostHandles && !room.localIsHost) return Outcome::Ignored;
    return entry.run(info, event.payload, log);
}

void RaisedEventTable::Malformed(engine::Log& log, const EventInfo& info) {
    log.Warningf("Dropped event {} from player {}: malformed payload", info.code, info.sender);
}

void RaisedEventTable::NotOwner(engine::Log& log, const EventRule& rule, const EventOwner& who,
                                const EventInfo& info) {
    log.Warningf("Refused {} for player {} from player {}, who does not own it", rule.owned, who.object,
                 info.sender);
}

}  // namespace game
