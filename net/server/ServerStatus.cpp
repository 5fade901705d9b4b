// The status page's data of one room-service process: its regions, the region's processes (with a
// shared directory), every room the lobby lists with its players and age, and the relay latency and
// traffic now and over the last minutes.
#include <fmt/format.h>

#include <chrono>
#include <map>

#include "net/server/GameShard.h"
#include "net/server/RedisDirectory.h"
#include "net/server/RoomDirectory.h"
#include "net/server/Server.h"
#include "net/server/StatusHistory.h"

namespace net {

namespace {

// A JSON string: room names come from players, so every quote, backslash and control byte is
// escaped (names with control characters are refused at the door, but the page must not depend
// on that).
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    // The bytes must be unsigned: where char is signed, bytes from 0x80 up would be negative, pass
    // the test for control bytes and be escaped. This way UTF-8 names go through unchanged.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            out += fmt::format("\\u{:04x}", c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// A missing value becomes JSON null instead of a misleading zero; 1.5 is written as 1.500.
std::string Number(const std::optional<double>& v) {
    return v ? fmt::format("{:.3f}", *v) : std::string("null");
}

uint64_t Read(const std::atomic<uint64_t>& a) {
    return a.load(std::memory_order_relaxed);
}

// Adds up the nodes of this process only. Rooms and players are taken from game nodes alone, while
// traffic and latency come from every node.
StatusTotals Totals(const std::vector<const Node*>& nodes) {
    StatusTotals t;
    for (const Node* n : nodes) {
        const NodeMetrics& m = n->Metrics();
        t.bytesIn += Read(m.bytesIn);
        t.bytesOut += Read(m.bytesOut);
        // Buckets are added position by position and stay separate counts, not the running sums
        // that MetricsText prints; PercentileMs receives them in this form.
        for (size_t b = 0; b < t.relay.size(); ++b)
            t.relay[b] += Read(m.relay.buckets[b]);
        if (n->Kind() == NodeKind::Game) {
            t.rooms += Read(m.rooms);
            t.players += Read(m.players);
        }
    }
    return t;
}

}  // namespace

// Does nothing when there is no history. The totals are summed on every call, before Offer gets
// them.
void Server::SampleStatus() {
    if (status_) status_->Offer(Now(), Totals(Nodes()));
}

std::string Server::StatusJson() const {
    const StatusTotals totals = Totals(Nodes());
    // Wall clock time, because it is compared with each room's creation time below; Now() counts
    // from the server's start and would not fit.
    const uint64_t nowMicros = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                         std::chrono::system_clock::now().time_since_epoch())
                                                         .count());

    struct Count {
        uint64_t rooms = 0, players = 0;
    };
    std::map<std::string, Count> byProcess;
    // Indexing the map creates a zero entry, so this process, and each one the shared directory
    // names, is listed even when it holds no rooms.
    byProcess[processId_];
    if (shared_)
        for (const std::string& p : shared_->Processes())
            byProcess[p];
    std::string rooms = "[";
    std::string regions = "[";
    // regions_ and directories_ are matched by index, and the loop ends with the shorter of the
    // two.
    for (size_t i = 0; i < regions_.size() && i < directories_.size(); ++i) {
        std::vector<DirectoryRoom> listed;
        directories_[i]->ChangesSince(0, listed);
        Count region;
        for (const DirectoryRoom& r : listed) {
            // The list can contain removed rooms and rooms that are not live; neither is shown or
            // counted.
            if (r.removed || !r.live) continue;
            // An empty process field means the room is counted as this process's own.
            const std::string& process = r.process.empty() ? processId_ : r.process;
            ++region.rooms;
            region.players += r.playerCount;
            ++byProcess[process].rooms;
            byProcess[process].players += r.playerCount;
            // The text starts as a single "[", so a length above 1 means an earlier entry needs a
            // comma after it. The room list runs on across regions.
            if (rooms.size() > 1) rooms += ',';
            // The subtraction is unsigned, so a creation time ahead of this clock would wrap to a
            // huge age; such a room gets 0 instead. A difference of 90500000 microseconds gives
            // 90.5.
            double age = nowMicros > r.created ? static_cast<double>(nowMicros - r.created) / 1e6 : 0;
            rooms += fmt::format(
                "{{\"name\":{},\"region\":{},\"players\":{},\"maxPlayers\":{},\"open\":{},\"visible\":{},"
                "\"ageSeconds\":{:.1f},\"process\":{}}}",
                Quoted(r.name), Quoted(regions_[i].code), r.playerCount, r.maxPlayers, r.open, r.visible, age,
                Quoted(process));
        }
        if (regions.size() > 1) regions += ',';
        regions += fmt::format("{{\"code\":{},\"port\":{},\"rooms\":{},\"players\":{}}}",
                               Quoted(regions_[i].code), regions_[i].port, region.rooms, region.players);
    }
    rooms += ']';
    regions += ']';
    std::string processes = "[";
    // The map iterates in order of id, so processes keep their order between replies, and exactly
    // one entry has self set to true.
    for (const auto& [id, count] : byProcess) {
        if (processes.size() > 1) processes += ',';
        processes += fmt::format("{{\"id\":{},\"self\":{},\"rooms\":{},\"players\":{}}}", Quoted(id),
                                 id == processId_, count.rooms, count.players);
    }
    processes += ']';
    // Doubled braces are literal JSON braces. The placeholder for the Redis address is split
    // across two adjacent string literals, which the compiler joins. Regions, processes, rooms and
    // history are already JSON and go in unquoted.
    return fmt::format(
        "{{\"process\":{},\"uptimeSeconds\":{:.1f},\"redis\":{{\"configured\":{},\"healthy\":{},\"address\":{"
        "}}},"
        "\"regions\":{},\"processes\":{},\"rooms\":{},"
        "\"latency\":{{\"p50\":{},\"p90\":{},\"p99\":{}}},\"traffic\":{{\"bytesIn\":{},\"bytesOut\":{}}},"
        "\"history\":{}}}",
        Quoted(processId_), Now(), shared_ != nullptr, shared_ && shared_->Healthy(),
        Quoted(shared_ ? shared_->Address() : std::string()), regions, processes, rooms,
        Number(PercentileMs(totals.relay, 0.5)), Number(PercentileMs(totals.relay, 0.9)),
        Number(PercentileMs(totals.relay, 0.99)), totals.bytesIn, totals.bytesOut,
        status_ ? status_->Json() : std::string("[]"));
}

}  // namespace net
