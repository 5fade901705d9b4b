/*
 * Keeps one table of rooms keyed by app id and name, shared between threads under mutex_. An entry
 * with an empty process is held by this process and goes from Reserve through Activate and Update
 * to Remove, or to Release or Expire if it never goes live; the others come from SetRemote. A
 * change to an entry stamps it with the next version_, and a removal leaves the entry behind as a
 * marker, so ChangesSince can report both. Expire erases the marker once the version it is given
 * has caught up.
 */
#include "net/server/RoomDirectory.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace net {

// Takes no lock itself: the caller must hold mutex_. Reservations count as well as live rooms, so
// pending ones already use up the maxRooms limit.
size_t RoomDirectory::CountRooms() const {
    size_t n = 0;
    for (const auto& [key, room] : rooms_)
        if (!room.removed && room.process.empty()) ++n;
    return n;
}

uint64_t RoomDirectory::NextCreated() {
    // Wall-clock microseconds, so that rooms of different processes order by age for join-random.
    auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    // Strictly increasing even when the clock stands still or steps back: with created_ at 1000
    // and a clock reading 990, the result is 1001.
    created_ = std::max(created_ + 1, static_cast<uint64_t>(now));
    return created_;
}

// Without claims_ there is no other process to ask, so the name counts as claimed. Both callers
// release mutex_ first, so a slow claim does not hold up the rest of the directory.
NameClaims::Result RoomDirectory::ClaimShared(const std::string& appId, const std::string& name) {
    return claims_ ? claims_->Claim(appId, name) : NameClaims::Result::Claimed;
}

RoomDirectory::Claim RoomDirectory::Reserve(const std::string& appId, const std::string& appVersion,
                                            const std::string& name, int shard, double until,
                                            size_t maxRooms) {
    {
        std::lock_guard lock(mutex_);
        auto it = rooms_.find({appId, name});
        if (it != rooms_.end() && !it->second.removed) return Claim::Taken;
        if (CountRooms() >= maxRooms) return Claim::Full;
    }
    switch (ClaimShared(appId, name)) {
        case NameClaims::Result::Taken: return Claim::Taken;
        case NameClaims::Result::Unreachable: return Claim::Unreachable;
        case NameClaims::Result::Claimed: break;
    }
    // The lock was released during the claim, so another thread may have taken the name or the
    // last place meanwhile; both checks must be repeated before inserting.
    std::lock_guard lock(mutex_);
    auto it = rooms_.find({appId, name});
    if (it != rooms_.end() && !it->second.removed) return Claim::Taken;
    if (CountRooms() >= maxRooms) return Claim::Full;
    Insert(appId, appVersion, name, shard).reservedUntil = until;
    return Claim::Reserved;
}

// Turns a reservation into a live room, or creates the room live when none was made. An existing
// entry is accepted only if it is this process's own, not yet live, and matches both shard and app
// version, so a second call for the same room returns false.
bool RoomDirectory::Activate(const std::string& appId, const std::string& appVersion, const std::string& name,
                             int shard, size_t maxRooms) {
    {
        std::lock_guard lock(mutex_);
        auto it = rooms_.find({appId, name});
        if (it != rooms_.end() && !it->second.removed) {
            DirectoryRoom& room = it->second;
            if (room.live || !room.process.empty() || room.shard != shard || room.appVersion != appVersion)
                return false;
            room.live = true;
            room.version = ++version_;
            return true;
        }
        // Only a room without a reservation is held to the limit here; a reserved one was counted
        // when Reserve let it in.
        if (CountRooms() >= maxRooms) return false;
    }
    // A room created on the shard without a reservation still needs its name across processes.
    if (ClaimShared(appId, name) != NameClaims::Result::Claimed) return false;
    std::lock_guard lock(mutex_);
    auto it = rooms_.find({appId, name});
    if ((it != rooms_.end() && !it->second.removed) || CountRooms() >= maxRooms) return false;
    Insert(appId, appVersion, name, shard).live = true;
    return true;
}

// The caller must hold mutex_, and may use the returned reference only while it does.
DirectoryRoom& RoomDirectory::Insert(const std::string& appId, const std::string& appVersion,
                                     const std::string& name, int shard) {
    DirectoryRoom room;
    room.appId = appId;
    room.appVersion = appVersion;
    room.name = name;
    room.shard = shard;
    room.version = ++version_;
    room.created = NextCreated();
    DirectoryRoom& slot = rooms_[{appId, name}];
    // Overwrites the whole slot, so nothing of a removed room with the same name carries over to
    // the new one.
    slot = std::move(room);
    return slot;
}

void RoomDirectory::Update(const std::string& appId, const std::string& name, uint8_t playerCount,
                           uint8_t maxPlayers, bool open, bool visible, const PropertyTable& listed) {
    std::lock_guard lock(mutex_);
    auto it = rooms_.find({appId, name});
    if (it == rooms_.end() || it->second.removed || !it->second.process.empty()) return;
    DirectoryRoom& room = it->second;
    // An update that changes nothing keeps the old version, so ChangesSince does not report the
    // room again.
    if (room.playerCount == playerCount && room.maxPlayers == maxPlayers && room.open == open &&
        room.visible == visible && room.listed == listed)
        return;
    room.playerCount = playerCount;
    room.maxPlayers = maxPlayers;
    room.open = open;
    room.visible = visible;
    room.listed = listed;
    room.version = ++version_;
}

void RoomDirectory::Remove(const std::string& appId, const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = rooms_.find({appId, name});
    if (it == rooms_.end() || it->second.removed || !it->second.process.empty()) return;
    it->second.removed = true;
    it->second.live = false;
    it->second.version = ++version_;
}

// Gives up a reservation only while it is still one and belongs to `shard`: a late call cannot
// take down a room that has gone live or a name another shard has since reserved.
void RoomDirectory::Release(const std::string& appId, const std::string& name, int shard) {
    std::lock_guard lock(mutex_);
    auto it = rooms_.find({appId, name});
    if (it == rooms_.end() || it->second.removed || it->second.live || !it->second.process.empty() ||
        it->second.shard != shard)
        return;
    it->second.removed = true;
    it->second.version = ++version_;
}

// Returns a copy, since the entry may change once the lock is gone. Reservations that are not yet
// live are found too, as are rooms of other processes.
std::optional<DirectoryRoom> RoomDirectory::Find(const std::string& appId, const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = rooms_.find({appId, name});
    if (it == rooms_.end() || it->second.removed) return std::nullopt;
    return it->second;
}

std::optional<DirectoryRoom> RoomDirectory::FindRandom(const std::string& appId, const std::string& appVersion,
                                                       const std::vector<std::string>& skip) const {
    std::lock_guard lock(mutex_);
    const DirectoryRoom* best = nullptr;
    for (const auto& [key, room] : rooms_) {
        if (room.removed || !room.live || room.appId != appId || room.appVersion != appVersion) continue;
        // A maxPlayers of 0 means no limit: a room with 4 of 4 players is passed over, one with 4
        // of 0 is not.
        if (!room.open || !room.visible || (room.maxPlayers && room.playerCount >= room.maxPlayers)) continue;
        if (std::find(skip.begin(), skip.end(), room.name) != skip.end()) continue;
        // The oldest matching room wins, so older rooms fill up before newer ones.
        if (!best || room.created < best->created) best = &room;
    }
    if (!best) return std::nullopt;
    return *best;
}

// Appends to `out` without clearing it, removed entries included. The returned version is read
// under the same lock, so passing it as the next `since` misses nothing: with entries at 6, 8 and
// 9, a `since` of 7 yields the last two and returns 9.
uint64_t RoomDirectory::ChangesSince(uint64_t since, std::vector<DirectoryRoom>& out) const {
    std::lock_guard lock(mutex_);
    for (const auto& [key, room] : rooms_)
        if (room.version > since) out.push_back(room);
    return version_;
}

void RoomDirectory::Expire(double now, uint64_t oldestSeen) {
    std::lock_guard lock(mutex_);
    for (auto it = rooms_.begin(); it != rooms_.end();) {
        DirectoryRoom& room = it->second;
        if (!room.removed && !room.live && room.process.empty() && room.reservedUntil < now) {
            room.removed = true;
            room.version = ++version_;
        }
        // A removed entry stays until oldestSeen reaches its version, or a reader that is behind
        // would never learn of the removal. A reservation that lapses here as version 21 survives
        // an oldestSeen of 20 and is erased by a later call with 21.
        if (room.removed && room.version <= oldestSeen)
            it = rooms_.erase(it);
        else
            ++it;
    }
}

// Unlike CountRooms, leaves out reservations and takes the lock itself.
size_t RoomDirectory::LiveRooms() const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& [key, room] : rooms_)
        if (room.live && !room.removed && room.process.empty()) ++n;
    return n;
}

uint64_t RoomDirectory::Version() const {
    std::lock_guard lock(mutex_);
    return version_;
}

std::vector<DirectoryRoom> RoomDirectory::OwnRooms() const {
    std::lock_guard lock(mutex_);
    std::vector<DirectoryRoom> own;
    for (const auto& [key, room] : rooms_)
        if (!room.removed && room.process.empty()) own.push_back(room);
    return own;
}

// `rooms` must be the full list of the other processes' rooms: a remote entry missing from it is
// marked removed at the end.
void RoomDirectory::SetRemote(std::vector<DirectoryRoom> rooms) {
    std::lock_guard lock(mutex_);
    std::set<Key> seen;
    for (DirectoryRoom& incoming : rooms) {
        Key key{incoming.appId, incoming.name};
        auto it = rooms_.find(key);
        // A name this process holds stays ours (the claim in Redis decides; a clash is short-lived).
        if (it != rooms_.end() && !it->second.removed && it->second.process.empty()) continue;
        // Noted before the comparison below, so that an unchanged room is not taken for a missing
        // one.
        seen.insert(key);
        if (it != rooms_.end() && !it->second.removed) {
            DirectoryRoom& room = it->second;
            if (room.process == incoming.process && room.host == incoming.host && room.port == incoming.port &&
                room.playerCount == incoming.playerCount && room.maxPlayers == incoming.maxPlayers &&
                room.open == incoming.open && room.visible == incoming.visible && room.listed == incoming.listed &&
                room.live == incoming.live)
                continue;
        }
        // No shard of this process holds the room, and its version must come from this directory's
        // own counter for ChangesSince to compare it.
        incoming.shard = -1;
        incoming.removed = false;
        incoming.version = ++version_;
        rooms_[key] = std::move(incoming);
    }
    for (auto& [key, room] : rooms_) {
        if (room.removed || room.process.empty() || seen.count(key)) continue;
        room.removed = true;
        room.live = false;
        room.version = ++version_;
    }
}

void RoomDirectory::SetOwnMaster(RegionEntry master) {
    std::lock_guard lock(mutex_);
    ownMaster_ = std::move(master);
}

void RoomDirectory::SetRemoteMasters(std::vector<RegionEntry> masters) {
    std::lock_guard lock(mutex_);
    remoteMasters_ = std::move(masters);
}

// This process's own entry comes first, if it has been set, followed by the latest remote list.
std::vector<RegionEntry> RoomDirectory::RegionMasters() const {
    std::lock_guard lock(mutex_);
    std::vector<RegionEntry> all;
    if (ownMaster_) all.push_back(*ownMaster_);
    all.insert(all.end(), remoteMasters_.begin(), remoteMasters_.end());
    return all;
}

}  // namespace net
