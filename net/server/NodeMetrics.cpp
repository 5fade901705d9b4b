/*
 * Files each latency under the first bound it does not exceed, so 0.3 ms counts under 0.5, and
 * copies cause counts out under their lock.
 */
#include "net/server/NodeMetrics.h"

namespace net {

void LatencyHistogram::Observe(double ms, uint64_t times) {
    size_t i = 0;
    while (i < kBoundsMs.size() && ms > kBoundsMs[i])
        ++i;
    Bump(buckets[i], times);
    Bump(count, times);
    Bump(sumMicros, static_cast<uint64_t>(ms * 1000) * times);
}

void CauseCounts::Add(const std::string& cause) {
    std::lock_guard lock(mutex_);
    ++counts_[cause];
}

std::map<std::string, uint64_t> CauseCounts::Snapshot() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

}  // namespace net
