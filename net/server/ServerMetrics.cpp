// The Prometheus text of one room-service process: every node's counters, labelled by node kind,
// region and shard, and the process's rooms and memory.
#include <fmt/format.h>

#include "net/server/GameShard.h"
#include "net/server/MetricsEndpoint.h"
#include "net/server/Master.h"
#include "net/server/NameServer.h"
#include "net/server/RedisDirectory.h"
#include "net/server/Server.h"

namespace net {

namespace {

// Builds the label pairs that tell one node's samples from another's, without the surrounding
// braces, which Line adds. The shard argument counts only for a game node. For region "eu" and
// shard 1 the result is node="game",region="eu",shard="1".
std::string Labels(const Node& node, size_t shard) {
    switch (node.Kind()) {
        case NodeKind::NameServer: return "node=\"name_server\"";
        case NodeKind::Master: return fmt::format("node=\"master\",region=\"{}\"", node.Region());
        // A game node leaves the switch and takes the return below it, so the function returns a
        // value on every path.
        case NodeKind::Game: break;
    }
    return fmt::format("node=\"game\",region=\"{}\",shard=\"{}\"", node.Region(), shard);
}

// Relaxed order makes each read whole but promises nothing between two counters, so figures in one
// reply may be from slightly different moments.
uint64_t Read(const std::atomic<uint64_t>& a) {
    return a.load(std::memory_order_relaxed);
}

// Collects the reply as text. Head must come once before a metric's samples, and those samples
// must follow in one block, as the Prometheus text format wants them grouped.
struct Writer {
    std::string out;
    void Head(const char* name, const char* type, const char* help) {
        out += fmt::format("# HELP {} {}\n# TYPE {} {}\n", name, help, name, type);
    }
    void Line(const char* name, const std::string& labels, uint64_t value) {
        // In the format string the doubled braces print one literal brace each and the inner pair
        // takes the labels, giving for example crewfall_rooms{node="game",region="eu",shard="0"}
        // 3.
        out += fmt::format("{}{{{}}} {}\n", name, labels, value);
    }
};

}  // namespace

// The pointers are borrowed from the server's own unique_ptrs, so they must not outlive them. A
// name server not yet created is left out.
std::vector<const Node*> Server::Nodes() const {
    std::vector<const Node*> nodes;
    if (nameServer_) nodes.push_back(nameServer_.get());
    for (const auto& m : masters_)
        nodes.push_back(m.get());
    for (const auto& s : shards_)
        nodes.push_back(s.get());
    return nodes;
}

std::string Server::MetricsText() const {
    std::vector<const Node*> nodes = Nodes();
    std::vector<std::string> labels;
    // Labels are built once, so labels[i] belongs to nodes[i] in every loop below. The cast to
    // GameShard is valid only after the Kind test; other nodes pass 0, which Labels ignores.
    for (const Node* n : nodes)
        labels.push_back(Labels(*n, n->Kind() == NodeKind::Game ? static_cast<const GameShard*>(n)->Index() : 0));
    Writer w;
    w.Head("crewfall_up", "gauge", "1 while the process serves.");
    w.out += fmt::format("crewfall_up {}\n", running_ ? 1 : 0);

    struct Counter {
        const char* name;
        const char* type;
        const char* help;
        // A pointer to a member lets one loop read a different counter from each node's metrics,
        // so a new counter needs only a new row in the table.
        const std::atomic<uint64_t> NodeMetrics::*field;
        bool gamesOnly;
    };
    const Counter counters[] = {
        {"crewfall_rooms", "gauge", "Rooms held by the game server.", &NodeMetrics::rooms, true},
        {"crewfall_players", "gauge", "Players in rooms of the game server.", &NodeMetrics::players, true},
        {"crewfall_sessions", "gauge", "Connections of the node.", &NodeMetrics::sessions, false},
        {"crewfall_messages_in_total", "counter", "Messages received.", &NodeMetrics::messagesIn, false},
        {"crewfall_bytes_in_total", "counter", "Packet bytes received.", &NodeMetrics::bytesIn, false},
        {"crewfall_messages_out_total", "counter", "Messages queued for peers (one per receiver).",
         &NodeMetrics::messagesOut, false},
        {"crewfall_bytes_out_total", "counter", "Packet bytes handed to the transport.", &NodeMetrics::bytesOut,
         false},
        {"crewfall_datagrams_out_total", "counter", "Datagrams sent (the packets of one peer that leave together count once).",
         &NodeMetrics::datagramsOut, false},
    };
    // Metrics are the outer loop and nodes the inner one, which keeps all samples of a metric
    // under its single head. With one name server, two masters and two shards, a gamesOnly row
    // prints two lines and the others five.
    for (const Counter& c : counters) {
        w.Head(c.name, c.type, c.help);
        for (size_t i = 0; i < nodes.size(); ++i)
            if (!c.gamesOnly || nodes[i]->Kind() == NodeKind::Game)
                w.Line(c.name, labels[i], Read(nodes[i]->Metrics().*c.field));
    }

    struct Causes {
        const char* name;
        const char* help;
        const char* label;
        const CauseCounts NodeMetrics::*field;
    };
    const Causes causes[] = {
        {"crewfall_drops_total", "Peers dropped by the server, by cause.", "cause", &NodeMetrics::drops},
        {"crewfall_connections_refused_total", "Connections refused before a session, by cause.", "cause",
         &NodeMetrics::connectionsRefused},
        {"crewfall_requests_refused_total", "Requests answered with an error, by error code.", "code",
         &NodeMetrics::requestsRefused},
    };
    for (const Causes& c : causes) {
        w.Head(c.name, "counter", c.help);
        // Each cause in a node's snapshot becomes a line of its own, with the cause appended to
        // the node's labels under the name in c.label.
        for (size_t i = 0; i < nodes.size(); ++i)
            for (const auto& [cause, n] : (nodes[i]->Metrics().*c.field).Snapshot())
                w.Line(c.name, fmt::format("{},{}=\"{}\"", labels[i], c.label, cause), n);
    }

    w.Head("crewfall_relay_latency_seconds", "histogram",
           "From a message's arrival to the transport taking its answers or relayed copies.");
    for (size_t i = 0; i < nodes.size(); ++i) {
        const LatencyHistogram& h = nodes[i]->Metrics().relay;
        // The histogram keeps a separate count per bucket, while Prometheus expects each bucket to
        // include all smaller ones. Counts of 3, 2 and 1 are therefore printed as 3, 5 and 6. The
        // sum starts again for each node.
        uint64_t cumulative = 0;
        for (size_t b = 0; b < LatencyHistogram::kBoundsMs.size(); ++b) {
            cumulative += Read(h.buckets[b]);
            // Bounds are held in milliseconds, but the metric's unit is seconds, hence the
            // division by 1000.
            w.out += fmt::format("crewfall_relay_latency_seconds_bucket{{{},le=\"{}\"}} {}\n", labels[i],
                                 LatencyHistogram::kBoundsMs[b] / 1000, cumulative);
        }
        // The last bucket has no upper bound in kBoundsMs, so it is added after the loop and
        // reported as +Inf.
        cumulative += Read(h.buckets.back());
        w.out += fmt::format("crewfall_relay_latency_seconds_bucket{{{},le=\"+Inf\"}} {}\n", labels[i], cumulative);
        // The sum is kept in whole microseconds and printed in seconds: 2500000 becomes 2.5.
        w.out += fmt::format("crewfall_relay_latency_seconds_sum{{{}}} {}\n", labels[i], Read(h.sumMicros) / 1e6);
        w.out += fmt::format("crewfall_relay_latency_seconds_count{{{}}} {}\n", labels[i], Read(h.count));
    }

    w.Head("crewfall_room_bytes", "gauge", "Bytes all rooms of the process hold (replay logs, properties).");
    w.out += fmt::format("crewfall_room_bytes {}\n", roomMemory_.Used());
    w.Head("crewfall_directory_shared", "gauge", "1 when the room directory is shared through Redis, and Redis answers.");
    // Reads 0 both when no Redis is configured and when the configured one does not answer;
    // HealthProblem tells these cases apart.
    w.out += fmt::format("crewfall_directory_shared {}\n", shared_ && shared_->Healthy() ? 1 : 0);
    w.Head("crewfall_recording_bytes", "gauge", "Bytes the recording folder holds (recordings of this process and those before).");
    w.out += fmt::format("crewfall_recording_bytes {}\n", recordings_.Used());
    w.Head("crewfall_metrics_connections_closed_total", "counter",
           "Connections to this port closed before their answer: too slow, too big, or pushed out by newcomers.");
    w.out += fmt::format("crewfall_metrics_connections_closed_total {}\n", metrics_ ? metrics_->ClosedEarly() : 0);
    return w.out;
}

std::string Server::HealthProblem() const {
    // The first problem found is the one returned, so a stopped server says so whatever the state
    // of Redis. A server without a shared directory skips the second test.
    if (!running_) return "not serving";
    if (shared_ && !shared_->Healthy()) return "the room directory's Redis does not answer";
    return {};
}

}  // namespace net
