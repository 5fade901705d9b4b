/*
 * Turns process-wide counters that only add up into a short series of rates and latency
 * percentiles, then prints that series as JSON. StatusHistory::Offer keeps the last totals it
 * accepted as a baseline, and each later sample is the difference from that baseline. The
 * per-bucket differences go through PercentileMs three times, for p50, p90 and p99. Json reads the
 * same deque that Offer fills, so both hold mutex_ for their whole body.
 */
#include "net/server/StatusHistory.h"

#include <fmt/format.h>

namespace net {

// Walks the buckets in order until the running count reaches `fraction` of the total, then
// interpolates between that bucket's edges. With 4 counts in the first bucket, 6 in the second and
// a fraction of 0.5, `wanted` is 5 and `below` is 4 on reaching the second, so the result lies one
// sixth of the way from the first bound to the second.
std::optional<double> PercentileMs(
    const std::array<uint64_t, LatencyHistogram::kBoundsMs.size() + 1>& buckets, double fraction) {
    uint64_t total = 0;
    for (uint64_t n : buckets)
        total += n;
    // No counts means no percentile, which Json prints as null rather than as a misleading 0 ms.
    if (total == 0) return std::nullopt;
    const double wanted = fraction * static_cast<double>(total);
    double below = 0;
    const auto& bounds = LatencyHistogram::kBoundsMs;
    for (size_t b = 0; b < buckets.size(); ++b) {
        double lower = b == 0 ? 0 : bounds[b - 1];
        // There is one more bucket than there are bounds, so the last index must not be used to
        // read `bounds`.
        double upper = b < bounds.size() ? bounds[b] : bounds.back() * 2;
        // The test for a non-empty bucket also protects the division below: a fraction of 0 would
        // otherwise stop at an empty first bucket and compute 0 / 0.
        if (buckets[b] > 0 && below + static_cast<double>(buckets[b]) >= wanted) {
            double within = (wanted - below) / static_cast<double>(buckets[b]);
            return lower + (upper - lower) * within;
        }
        below += static_cast<double>(buckets[b]);
    }
    // Reached only when `wanted` is above the total, as with a fraction over 1.
    return bounds.back() * 2;
}

// The first call only stores a baseline, since a rate needs two readings. With calls at 0, 1 and 2
// seconds, the first sets the baseline, the second is ignored and the third adds a sample covering
// both seconds.
void StatusHistory::Offer(double now, const StatusTotals& totals) {
    std::lock_guard lock(mutex_);
    // An early call leaves last_ and lastAt_ alone, so the growth it saw is counted in the next
    // sample instead of being lost.
    if (last_ && now - lastAt_ < kEverySeconds) return;
    if (last_) {
        const double seconds = std::max(now - lastAt_, 1e-3);
        StatusSample s;
        s.at = now;
        // A counter never goes back; a restarted node would, and then the interval counts as nothing.
        auto grown = [](uint64_t now, uint64_t before) { return now >= before ? now - before : 0; };
        // Dividing by the time that really passed keeps the rate right when calls come late: 5000
        // bytes over 2.5 seconds is 2000 per second.
        s.bytesInPerSecond = static_cast<double>(grown(totals.bytesIn, last_->bytesIn)) / seconds;
        s.bytesOutPerSecond = static_cast<double>(grown(totals.bytesOut, last_->bytesOut)) / seconds;
        // Subtracting bucket by bucket gives a histogram of this interval alone; percentiles of
        // the raw totals would cover the whole run and hardly move.
        std::array<uint64_t, LatencyHistogram::kBoundsMs.size() + 1> interval{};
        for (size_t b = 0; b < interval.size(); ++b)
            interval[b] = grown(totals.relay[b], last_->relay[b]);
        s.p50 = PercentileMs(interval, 0.5);
        s.p90 = PercentileMs(interval, 0.9);
        s.p99 = PercentileMs(interval, 0.99);
        // Rooms and players are current levels, not counters, so they are copied without a
        // difference or a rate.
        s.rooms = totals.rooms;
        s.players = totals.players;
        samples_.push_back(s);
        while (samples_.size() > kSamples)
            samples_.pop_front();
    }
    // The baseline moves only after the sample has been computed from the old one; replacing it
    // earlier would make every difference zero.
    last_ = totals;
    lastAt_ = now;
}

// Formats under the lock, so an Offer on another thread waits until the text is built. With no
// samples yet the result is "[]".
std::string StatusHistory::Json() const {
    std::lock_guard lock(mutex_);
    auto number = [](const std::optional<double>& v) {
        return v ? fmt::format("{:.3f}", *v) : std::string("null");
    };
    std::string out = "[";
    for (const StatusSample& s : samples_) {
        // `out` starts as the single character "[", so a longer string means an object has already
        // been written and needs a comma after it.
        if (out.size() > 1) out += ',';
        out += fmt::format(
            "{{\"at\":{:.1f},\"bytesIn\":{:.0f},\"bytesOut\":{:.0f},\"p50\":{},\"p90\":{},\"p99\":{},"
            "\"rooms\":{},"
            "\"players\":{}}}",
            s.at, s.bytesInPerSecond, s.bytesOutPerSecond, number(s.p50), number(s.p90), number(s.p99),
            s.rooms, s.players);
    }
    return out + "]";
}

}  // namespace net
