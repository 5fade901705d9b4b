/*
 * Publishes this process's rooms to Redis under keys that expire, and copies the rooms and master
 * addresses of the other processes into each region's local directory. The sync thread runs rounds
 * over one connection; room names are claimed over a second one, under its own mutex, so a claim
 * does not share a link with a round. A round writes first, then reads, and hands results to the
 * directories only when both steps succeeded. When rounds keep failing for the time to live, the
 * remote rooms and masters are cleared. The region list has no lock, so regions must be added
 * before the thread starts.
 */
#include "net/server/RedisDirectory.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>

#include "net/protocol/ByteIO.h"
#include "net/protocol/ValueCodec.h"

namespace net {

namespace {

// Seconds on a clock that wall-clock changes do not move. Only differences between two readings
// mean anything, and only within this process; times shared through Redis use the server's clock.
double SteadyNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Field of a room in its process's hash: the app id's length keeps "a"+"bc" apart from "ab"+"c".
std::string RoomField(const std::string& appId, const std::string& name) {
    // "a" with "bc" gives "1:abc", while "ab" with "c" gives "2:abc".
    return std::to_string(appId.size()) + ":" + appId + name;
}

// DecodeRoom reads the fields back in exactly this order and refuses a version other than 1, so a
// change of layout has to change both functions and the version together. The shard number is not
// written: host and port take its place for other processes.
std::string EncodeRoom(const DirectoryRoom& room, const std::string& host, uint16_t port) {
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    w.U8(1);  // record version
    w.Str(room.appId);
    w.Str(room.appVersion);
    w.Str(room.name);
    w.Str(host);
    w.U16(port);
    w.U8(room.playerCount);
    w.U8(room.maxPlayers);
    w.Bool(room.open);
    w.Bool(room.visible);
    w.I64(static_cast<int64_t>(room.created));
    EncodeTable(w, room.listed);
    return std::string(bytes.begin(), bytes.end());
}

// Returns false on a foreign version, a short or overlong field, a bad table or leftover bytes.
// The room may then be half filled, so the caller must discard it.
bool DecodeRoom(const std::string& text, const std::string& process, DirectoryRoom& room) {
    static const Limits limits;
    const DecodeContext ctx{limits};
    ByteReader r(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    uint8_t version = 0;
    int64_t created = 0;
    if (!r.U8(version) || version != 1) return false;
    if (!r.Str(room.appId, 256) || !r.Str(room.appVersion, 256) || !r.Str(room.name, 256) || !r.Str(room.host, 256) ||
        !r.U16(room.port) || !r.U8(room.playerCount) || !r.U8(room.maxPlayers) || !r.Bool(room.open) ||
        !r.Bool(room.visible) || !r.I64(created))
        return false;
    if (DecodeTable(r, ctx, &room.listed) != DecodeError::None || !r.AtEnd()) return false;
    room.created = static_cast<uint64_t>(created);
    // These two are not in the record: the process comes from the key it was read under, and only
    // live rooms are published.
    room.process = process;
    room.live = true;
    return true;
}

// A process's master as it is published: "host:port" (the port after the last colon, so that an
// IPv6 host reads back whole).
std::string EncodeMaster(const RegionEntry& master) {
    return master.host + ":" + std::to_string(master.port);
}

// "::1:5055" splits at the last colon, index 3, into host "::1" and port 5055. The position of
// that colon is also the host's length, which must be 1 to 255.
std::optional<RegionEntry> DecodeMaster(const std::string& code, const std::string& text) {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon > 255) return std::nullopt;
    unsigned port = 0;
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(first, last, port);
    // The number must fill the rest of the text, so "5055x" fails because parsing stops before the
    // end. Reading into an unsigned lets 65536 be seen and refused instead of wrapping to 0 in 16
    // bits.
    if (first == last || ec != std::errc() || ptr != last || port == 0 || port > 65535) return std::nullopt;
    return RegionEntry{code, text.substr(0, colon), static_cast<uint16_t>(port)};
}

}  // namespace

// Claims keeps a reference to its Region, so regions are held by pointer and stay in place while
// the vector grows. The directory and the port atomics are borrowed and must outlive the sync
// thread.
struct RedisDirectory::Region {
    std::string code;
    std::string master;  // this process's master, as published
    RoomDirectory* directory = nullptr;
    std::vector<const std::atomic<uint16_t>*> shardPorts;
    std::unique_ptr<Claims> claims;
    // The region code is part of the key, so several regions can share one Redis without mixing
    // their rooms or names.
    std::string Key(const std::string& what) const { return "crewfall:" + code + ":" + what; }
    std::string NameKey(const std::string& appId, const std::string& name) const {
        return Key("name:" + RoomField(appId, name));
    }
};

// Lets a RoomDirectory claim names without knowing about Redis or its own region code. It holds
// references only; the Region that owns it belongs to the same RedisDirectory.
class RedisDirectory::Claims : public NameClaims {
public:
    Claims(RedisDirectory& owner, const Region& region) : owner_(owner), region_(region) {}
    Result Claim(const std::string& appId, const std::string& name) override {
        return owner_.Claim(region_, appId, name);
    }

private:
    RedisDirectory& owner_;
    const Region& region_;
};

// options_ is declared before the links and address_, so it is already filled when they read it,
// whatever the order written here.
RedisDirectory::RedisDirectory(RedisDirectoryOptions options, std::shared_ptr<spdlog::logger> log)
    : options_(std::move(options)),
      log_(std::move(log)),
      syncLink_(options_.host, options_.port),
      claimLink_(options_.host, options_.port),
      address_(options_.host + ":" + std::to_string(options_.port)) {}

// The thread uses this object, so it has to be joined before the members go. If it ran, Stop also
// reads the directories' own rooms, so those must still exist here.
RedisDirectory::~RedisDirectory() {
    Stop();
}

// Uses the sync connection without a lock, so it belongs before StartThread, not beside a running
// thread.
bool RedisDirectory::Check() {
    RedisReply pong = syncLink_.Command({"PING"});
    if (!pong.ok) {
        log_->error("cannot reach Redis at {}:{}: {}", options_.host, options_.port, syncLink_.LastError());
        return false;
    }
    return true;
}

void RedisDirectory::AddRegion(const std::string& code, RoomDirectory& directory,
                               std::vector<const std::atomic<uint16_t>*> shardPorts,
                               const RegionEntry& master) {
    auto region = std::make_unique<Region>();
    region->code = code;
    region->master = EncodeMaster(master);
    region->directory = &directory;
    region->shardPorts = std::move(shardPorts);
    region->claims = std::make_unique<Claims>(*this, *region);
    // The directory gets a plain pointer into the region, which stays owned by this object.
    directory.SetClaims(region->claims.get());
    regions_.push_back(std::move(region));
}

// SET with NX writes nothing when the key exists, so the GET after it decides: our process id
// means Claimed, another id means Taken. Unreachable is kept apart from Taken so that the caller
// can tell an outage from a used name.
NameClaims::Result RedisDirectory::Claim(const Region& region, const std::string& appId, const std::string& name) {
    // PX takes milliseconds: 3 seconds become "3000".
    std::string ttl = std::to_string(static_cast<long long>(options_.ttlSeconds * 1000));
    std::string key = region.NameKey(appId, name);
    // Held for the whole round trip, because claims may come from several threads and the link
    // serves one at a time.
    std::lock_guard lock(claimMutex_);
    // Taken if free; a name this process already holds (a room it closed a moment ago) is ours again.
    auto replies = claimLink_.Pipeline({{"SET", key, options_.process, "NX", "PX", ttl}, {"GET", key}});
    if (!replies[0].ok || !replies[1].ok) {
        log_->warn("room directory: cannot claim room name '{}' in Redis: {}", name, claimLink_.LastError());
        return NameClaims::Result::Unreachable;
    }
    return replies[1].text == options_.process ? NameClaims::Result::Claimed : NameClaims::Result::Taken;
}

// Logs only when the state changes, so a long outage gives one warning and one recovery line
// rather than one of each per round.
void RedisDirectory::Sync() {
    bool ok = SyncRound();
    double now = SteadyNow();
    if (ok) {
        if (!healthy_) log_->info("room directory: Redis at {}:{} answers again", options_.host, options_.port);
        healthy_ = true;
        lastGood_ = now;
        return;
    }
    if (healthy_)
        log_->warn("room directory: Redis at {}:{} does not answer ({}); other processes' rooms are dropped "
                   "after {} s",
                   options_.host, options_.port, syncLink_.LastError(), options_.ttlSeconds);
    healthy_ = false;
    // Without Redis nobody can vouch for the other processes: after the time to live their rooms
    // may be gone, and no join is sent to a process that might be dead.
    if (now - lastGood_ >= options_.ttlSeconds)
        for (auto& region : regions_) {
            // A short outage keeps the last known lists. With a time to live of 3 s, they are
            // emptied by the first failing round that is 3 s or more past the last good one.
            region->directory->SetRemote({});
            region->directory->SetRemoteMasters({});
        }
}

// One round in two pipelines: publish and list the processes, then read what the others published.
// A false return leaves the directories' remote lists as they were, since they are set only at the
// end.
bool RedisDirectory::SyncRound() {
    RedisReply time = syncLink_.Command({"TIME"});
    if (!time.ok || time.items.size() != 2) return false;
    // TIME answers seconds and microseconds: "1700" and "250000" give 1700250 ms. Using the
    // server's clock lets processes on different machines compare expiry times.
    long long nowMs = std::stoll(time.items[0]) * 1000 + std::stoll(time.items[1]) / 1000;
    long long ttlMs = static_cast<long long>(options_.ttlSeconds * 1000);
    std::string ttl = std::to_string(ttlMs);

    std::vector<std::vector<std::string>> commands;
    std::vector<size_t> listAt;  // index of each region's ZRANGE reply
    for (auto& region : regions_) {
        std::string roomsKey = region->Key("rooms:" + options_.process);
        std::vector<std::string> hset{"HSET", roomsKey};
        for (const DirectoryRoom& room : region->directory->OwnRooms()) {
            // Reserved names are renewed too, so that the creator on its way finds the name still free.
            commands.push_back({"SET", region->NameKey(room.appId, room.name), options_.process, "NX", "PX", ttl});
            // The SET above leaves an existing key alone, its remaining time included, so this is
            // what renews a name.
            commands.push_back({"PEXPIRE", region->NameKey(room.appId, room.name), ttl});
            // A reserved name without a live room is renewed above but not published, as there is
            // no game server to send players to yet.
            if (!room.live || room.shard < 0 || static_cast<size_t>(room.shard) >= region->shardPorts.size())
                continue;
            hset.push_back(RoomField(room.appId, room.name));
            hset.push_back(EncodeRoom(room, options_.publicHost, region->shardPorts[room.shard]->load(std::memory_order_relaxed)));
        }
        // The hash is rebuilt inside a transaction so that a reader does not meet it between the
        // DEL and the HSET. The DEL is what removes rooms closed since the last round.
        commands.push_back({"MULTI"});
        commands.push_back({"DEL", roomsKey});
        // Two entries are the command and the key alone, and Redis rejects an HSET without fields.
        // With no rooms the key simply stays deleted.
        if (hset.size() > 2) commands.push_back(std::move(hset));
        commands.push_back({"PEXPIRE", roomsKey, ttl});
        // Where this process's lobby is, for the players of a process of the region that dies.
        commands.push_back({"SET", region->Key("master:" + options_.process), region->master, "PX", ttl});
        // Set members have no expiry of their own, so the score is the moment the process counts
        // as gone: at 1000000 ms with 3000 ms to live it is 1003000. The removal below, run by
        // whichever process syncs next, drops scores up to the present.
        commands.push_back({"ZADD", region->Key("processes"), std::to_string(nowMs + ttlMs), options_.process});
        commands.push_back({"EXEC"});
        commands.push_back({"ZREMRANGEBYSCORE", region->Key("processes"), "-inf", std::to_string(nowMs)});
        // The number of commands varies with the rooms, so the position of the coming ZRANGE is
        // noted just before it is added.
        listAt.push_back(commands.size());
        commands.push_back({"ZRANGE", region->Key("processes"), "0", "-1"});
    }
    auto replies = syncLink_.Pipeline(commands);
    for (const RedisReply& reply : replies)
        if (!reply.ok) return false;

    std::vector<std::vector<std::string>> reads;
    std::vector<std::pair<size_t, std::string>> readOf;  // region index, process
    {
        // A process that serves several regions is listed once.
        std::vector<std::string> seen;
        for (size_t i = 0; i < regions_.size(); ++i)
            for (const std::string& process : replies[listAt[i]].items)
                if (std::find(seen.begin(), seen.end(), process) == seen.end()) seen.push_back(process);
        std::lock_guard lock(processesMutex_);
        processes_ = std::move(seen);
    }
    for (size_t i = 0; i < regions_.size(); ++i)
        for (const std::string& process : replies[listAt[i]].items) {
            if (process == options_.process) continue;
            reads.push_back({"HGETALL", regions_[i]->Key("rooms:" + process)});
            readOf.emplace_back(i, process);
        }
    // The hashes come first and the masters after them in the same order: with 3 processes to
    // read, replies 0 to 2 are rooms and 3 to 5 the matching masters.
    const size_t roomReads = reads.size();
    for (size_t k = 0; k < roomReads; ++k)
        reads.push_back({"GET", regions_[readOf[k].first]->Key("master:" + readOf[k].second)});
    auto hashes = syncLink_.Pipeline(reads);
    // The loops below index by this layout, so a short answer has to end the round here.
    if (hashes.size() != reads.size()) return false;
    std::vector<std::vector<DirectoryRoom>> remote(regions_.size());
    std::vector<std::vector<RegionEntry>> masters(regions_.size());
    for (size_t k = 0; k < roomReads; ++k) {
        // A process of an older build publishes no master: its players have nowhere listed to go.
        const RedisReply& master = hashes[roomReads + k];
        if (!master.ok) return false;
        if (master.text.empty()) continue;
        if (auto entry = DecodeMaster(regions_[readOf[k].first]->code, master.text))
            masters[readOf[k].first].push_back(std::move(*entry));
        else
            log_->warn("room directory: the master address of process {} cannot be read; skipped",
                       readOf[k].second);
    }
    for (size_t k = 0; k < roomReads; ++k) {
        if (!hashes[k].ok) return false;
        const auto& items = hashes[k].items;
        // HGETALL alternates field and value. The field is skipped because the record repeats the
        // app id and name.
        for (size_t j = 0; j + 1 < items.size(); j += 2) {
            DirectoryRoom room;
            if (DecodeRoom(items[j + 1], readOf[k].second, room))
                remote[readOf[k].first].push_back(std::move(room));
            else
                log_->warn("room directory: a room record of process {} cannot be read; skipped", readOf[k].second);
        }
    }
    // Reached only when the reads succeeded. A region without other processes gets empty lists,
    // which clears those that have gone.
    for (size_t i = 0; i < regions_.size(); ++i) {
        regions_[i]->directory->SetRemote(std::move(remote[i]));
        regions_[i]->directory->SetRemoteMasters(std::move(masters[i]));
    }
    return true;
}

std::vector<std::string> RedisDirectory::Processes() const {
    std::lock_guard lock(processesMutex_);
    return processes_;
}

// Does nothing while a thread is running; after Stop it can be called again.
void RedisDirectory::StartThread() {
    if (thread_.joinable()) return;
    stopping_ = false;
    // Counts the time to live from the start, so a first failing round does not look like an
    // outage as old as the clock.
    lastGood_ = SteadyNow();
    thread_ = std::thread([this] {
        std::unique_lock lock(stopMutex_);
        while (!stopping_) {
            // Unlocked during the round so that Stop can set its flag without waiting for Redis.
            // The wait checks the flag itself, so a signal sent during the round is not lost.
            lock.unlock();
            Sync();
            lock.lock();
            stopSignal_.wait_for(lock, std::chrono::duration<double>(options_.syncSeconds), [this] { return stopping_; });
        }
    });
}

void RedisDirectory::Stop() {
    {
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopSignal_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
        // Only after the join, because the sync connection belonged to the thread and a late round
        // would publish the rooms again. A second Stop finds nothing to join and skips this.
        Withdraw();
    }
}

void RedisDirectory::Withdraw() {
    std::vector<std::vector<std::string>> commands;
    for (auto& region : regions_) {
        commands.push_back({"DEL", region->Key("rooms:" + options_.process)});
        commands.push_back({"ZREM", region->Key("processes"), options_.process});
        commands.push_back({"DEL", region->Key("master:" + options_.process)});
        for (const DirectoryRoom& room : region->directory->OwnRooms())
            commands.push_back({"DEL", region->NameKey(room.appId, room.name)});
    }
    // The replies are not looked at: if Redis cannot be reached, the keys run out by themselves.
    syncLink_.Pipeline(commands);
}

}  // namespace net
