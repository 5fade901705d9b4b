// What the status page charts: the process's traffic and relay latency over the last minutes, one
// sample every couple of seconds, each from the counters' growth since the sample before.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "net/server/NodeMetrics.h"

namespace net {

// The counters of the whole process at one moment (every node summed).
struct StatusTotals {
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
    std::array<uint64_t, LatencyHistogram::kBoundsMs.size() + 1> relay{};  // per bucket, not cumulative
    uint64_t rooms = 0;
    uint64_t players = 0;
};

struct StatusSample {
    double at = 0;  // seconds since the server started
    double bytesInPerSecond = 0;
    double bytesOutPerSecond = 0;
    // Relay latency of the messages of the interval, milliseconds; none when nothing was relayed.
    std::optional<double> p50, p90, p99;
    uint64_t rooms = 0;
    uint64_t players = 0;
};

// The latency under which `fraction` of the counts fall, read from histogram buckets (linear
// within a bucket; the open bucket above the last bound counts as up to twice that bound).
std::optional<double> PercentileMs(
    const std::array<uint64_t, LatencyHistogram::kBoundsMs.size() + 1>& buckets, double fraction);

class StatusHistory {
public:
    static constexpr double kEverySeconds = 2;
    static constexpr size_t kSamples = 150;  // five minutes

    // Takes a sample when one is due (any thread; the metrics endpoint's calls it once a second).
    void Offer(double now, const StatusTotals& totals);
    // The samples as a JSON array, oldest first.
    std::string Json() const;

private:
    mutable std::mutex mutex_;
    std::optional<StatusTotals> last_;
    double lastAt_ = 0;
    std::deque<StatusSample> samples_;
};

}  // namespace net
