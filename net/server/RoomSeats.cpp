// The seats a room holds for players whose connection dropped: inactive players, their return
// with a ticket, and their removal once the room's player time to live has run out.
#include <algorithm>

#include "net/protocol/MessageCodec.h"
#include "net/server/Room.h"
#include "net/server/Secrets.h"

namespace net {

int32_t Room::LowestActive() const {
    for (const auto& [number, player] : players_)  // ordered by number
        if (player.active) return number;
    return 0;
}

size_t Room::InactiveCount() const {
    return static_cast<size_t>(std::count_if(players_.begin(), players_.end(),
                                             [](const auto& entry) { return !entry.second.active; }));
}

std::string Room::NewTicket() {
    // 128 bits from the system's random source for every ticket, the first and each rotation:
    // nothing about one player's ticket tells anything about another's, or about its own next one.
    // The ticket is kept with its seat alone, so it is bound to this room and this player number:
    // shown for another number, or in another room of the same name, it matches nothing.
    return RandomSecretHex(16);
}

bool Room::StartRecording(const std::string& path, MemoryBudget& folder, std::string& error) {
    auto recorder = std::make_unique<RoomRecorder>(name_, config_.maxRecordingBytes, folder, log_);
    if (!recorder->Open(path, error)) return false;
    recorder_ = std::move(recorder);
    for (const auto& [number, player] : players_)
        Record(Encode(PlayerJoinedMsg{InfoOf(player)}));
    return true;
}

void Room::Drop(int32_t number, double now) {
    now_ = now;
    auto it = players_.find(number);
    if (it == players_.end()) return;
    if (options_.playerTtlMs <= 0 || !it->second.active) {
        Leave(number, now);
        return;
    }
    Player& p = it->second;
    p.active = false;
    p.peer = 0;
    p.inactiveSince = now;
    std::erase_if(roster_, [&](const auto& entry) { return entry.first == number; });
    if (host_ == number) host_ = LowestActive();
    log_.info("room '{}': {} (player {}) dropped; its seat is held for {} s", name_, p.nickname, p.number,
              options_.playerTtlMs / 1000.0);
    Broadcast(Channel::Reliable, Encode(PlayerActivityMsg{number, false, host_}));
}

std::optional<ErrorCode> Room::RejoinRefusal(const Session& s, int32_t number,
                                             const std::string& ticket) const {
    if (s.appVersion != appVersion_) return ErrorCode::VersionMismatch;
    auto it = players_.find(number);
    // A banned player's seat went with the ban, so its ticket matches nothing; the refusal says
    // why. A ticket that does match is a seat holder's, who may share the banned one's address.
    if (it == players_.end() || it->second.ticket.empty() || !SameSecret(it->second.ticket, ticket))
        return Banned(s) ? ErrorCode::NotAllowed : ErrorCode::SeatExpired;
    return std::nullopt;
}

PeerId Room::ActivePeer(int32_t number) const {
    auto it = players_.find(number);
    return it != players_.end() && it->second.active ? it->second.peer : 0;
}

void Room::Rejoin(Session& s, int32_t number, double now) {
    now_ = now;
    Player& p = players_.at(number);
    p.active = true;
    p.peer = s.peer;
    p.address = s.host;
    p.inactiveSince = 0;
    auto at = std::lower_bound(roster_.begin(), roster_.end(), number,
                               [](const auto& entry, int32_t n) { return entry.first < n; });
    roster_.insert(at, {number, s.peer});
    s.playerNumber = number;
    // A ticket takes the seat once: the one just shown is dead from now on, and the rejoiner gets a
    // fresh one with its welcome.
    p.ticket = NewTicket();
    // The host stays where it went while this player was away; only a room left with nobody
    // active gets its host back.
    if (host_ == 0) host_ = number;
    Welcome(p, now);
    Broadcast(Channel::Reliable, Encode(PlayerActivityMsg{number, true, host_}), number);
    LogCount("rejoined", p);
}

void Room::ExpireInactive(double now) {
    if (options_.playerTtlMs <= 0) return;
    now_ = now;
    double ttl = options_.playerTtlMs / 1000.0;
    std::vector<int32_t> expired;
    for (const auto& [number, player] : players_)
        if (!player.active && now - player.inactiveSince >= ttl) expired.push_back(number);
    for (int32_t number : expired) {
        log_.info("room '{}': {} (player {}) did not come back within {} s", name_, players_.at(number).nickname,
                  number, ttl);
        Leave(number, now);
    }
}

}  // namespace net
