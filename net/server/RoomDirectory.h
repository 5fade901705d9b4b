// The rooms of one region as the lobby sees them, shared by the region's master (listing and
// matchmaking) and its game shards (which own the rooms). Thread-safe: shards run on their own threads.
// Rooms are keyed by application id and name; the game version is recorded so that the lobby lists
// and matches only rooms of the asker's version. With a shared directory (Redis) it also holds the
// rooms of the region's other processes, refreshed by the directory's sync, each with its address.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/protocol/Messages.h"

namespace net {

// Why a room name is refused by the master and the game server alike: a name is how players
// find and tell rooms apart in the lobby, so one that hides or turns text is not taken at all.
inline constexpr const char* kUnsafeRoomName = "room name holds control or direction characters";

struct DirectoryRoom {
    std::string appId;
    std::string appVersion;
    std::string name;
    int shard = 0;
    bool live = false;         // created on its shard (else only reserved for its creator)
    double reservedUntil = 0;  // while not live
    uint8_t playerCount = 0;
    uint8_t maxPlayers = 0;
    bool open = true;
    bool visible = true;
    PropertyTable listed;  // the lobby-listed properties
    uint64_t version = 0;  // directory version of the last change
    uint64_t created = 0;  // creation time (microseconds of the wall clock, unique), for join-random
    bool removed = false;  // kept as a tombstone until every lobby has seen it
    // Rooms of another process of the region: which one, and its game server's public address.
    std::string process;  // empty for this process's own rooms
    std::string host;
    uint16_t port = 0;
};

// Room names held across the processes of a region (the Redis directory). A claim fails when
// another process holds the name, or when the shared store cannot be reached.
class NameClaims {
public:
    virtual ~NameClaims() = default;
    enum class Result { Claimed, Taken, Unreachable };
    virtual Result Claim(const std::string& appId, const std::string& name) = 0;
};

class RoomDirectory {
public:
    enum class Claim { Reserved, Taken, Full, Unreachable };
    // Master: hold a name for a creator on its way to `shard`.
    Claim Reserve(const std::string& appId, const std::string& appVersion, const std::string& name, int shard,
                  double until, size_t maxRooms);
    // Shard: turn a reservation for this shard (or a free name) into a live room.
    bool Activate(const std::string& appId, const std::string& appVersion, const std::string& name, int shard,
                  size_t maxRooms);
    void Update(const std::string& appId, const std::string& name, uint8_t playerCount, uint8_t maxPlayers,
                bool open, bool visible, const PropertyTable& listed);
    void Remove(const std::string& appId, const std::string& name);
    // Shard: gives back a name reserved for it that will not become a room after all.
    void Release(const std::string& appId, const std::string& name, int shard);
    std::optional<DirectoryRoom> Find(const std::string& appId, const std::string& name) const;
    // The first open, visible, not full live room of this app and version.
    std::optional<DirectoryRoom> FindRandom(const std::string& appId, const std::string& appVersion,
                                            const std::vector<std::string>& skip = {}) const;
    // Rooms changed after `since` (tombstones included), and the current version.
    uint64_t ChangesSince(uint64_t since, std::vector<DirectoryRoom>& out) const;
    // Drops stale reservations and tombstones every lobby has seen (version <= oldestSeen).
    void Expire(double now, uint64_t oldestSeen);
    size_t LiveRooms() const;  // this process's own
    uint64_t Version() const;

    // Shared directory: names are claimed across processes before they are reserved here.
    void SetClaims(NameClaims* claims) { claims_ = claims; }
    // This process's rooms, live or reserved, to publish.
    std::vector<DirectoryRoom> OwnRooms() const;
    // Replaces every other process's rooms with `rooms`: new ones are added, changed ones updated
    // and the ones missing from it turned into tombstones (their process is gone or closed them).
    void SetRemote(std::vector<DirectoryRoom> rooms);

    // Where players reach the region's lobby: this process's master, then the masters of the
    // region's other live processes (the shared directory's last round). A player whose process
    // dies goes to one of these.
    void SetOwnMaster(RegionEntry master);
    void SetRemoteMasters(std::vector<RegionEntry> masters);
    std::vector<RegionEntry> RegionMasters() const;

private:
    using Key = std::pair<std::string, std::string>;  // app id, name
    size_t CountRooms() const;  // own rooms, against maxRooms
    // Claims a name across processes (the lock is not held: it may talk to Redis).
    NameClaims::Result ClaimShared(const std::string& appId, const std::string& name);
    uint64_t NextCreated();
    // Adds a new room record (the lock is held).
    DirectoryRoom& Insert(const std::string& appId, const std::string& appVersion, const std::string& name,
                          int shard);
    mutable std::mutex mutex_;
    std::map<Key, DirectoryRoom> rooms_;
    uint64_t version_ = 0;
    uint64_t created_ = 0;
    NameClaims* claims_ = nullptr;  // null: the directory is this process's alone
    std::optional<RegionEntry> ownMaster_;
    std::vector<RegionEntry> remoteMasters_;
};

}  // namespace net
