// The rooms of one region as the lobby sees them, shared by the region's master (listing and
// matchmaking) and its game shards (which own the rooms). Thread-safe: shards run on their own threads.
// Rooms are keyed by application id and name; the game version is recorded so that the lobby lists
// and matches only rooms of the asker's version.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/protocol/Messages.h"

namespace net {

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
    uint64_t created = 0;  // creation order, for join-random
    bool removed = false;  // kept as a tombstone until every lobby has seen it
};

class RoomDirectory {
public:
    enum class Claim { Reserved, Taken, Full };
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
    std::optional<DirectoryRoom> FindRandom(const std::string& appId, const std::string& appVersion) const;
    // Rooms changed after `since` (tombstones included), and the current version.
    uint64_t ChangesSince(uint64_t since, std::vector<DirectoryRoom>& out) const;
    // Drops stale reservations and tombstones every lobby has seen (version <= oldestSeen).
    void Expire(double now, uint64_t oldestSeen);
    size_t LiveRooms() const;
    uint64_t Version() const;

private:
    using Key = std::pair<std::string, std::string>;  // app id, name
    size_t CountRooms() const;
    // Adds a new room record (the lock is held).
    DirectoryRoom& Insert(const std::string& appId, const std::string& appVersion, const std::string& name,
                          int shard);
    mutable std::mutex mutex_;
    std::map<Key, DirectoryRoom> rooms_;
    uint64_t version_ = 0;
    uint64_t created_ = 0;
};

}  // namespace net
