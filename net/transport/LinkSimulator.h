// Seeded lag, jitter and loss for one direction of traffic. The in-memory network uses it for its
// wire, and the room client for its network simulation (the debug window's sliders).
#pragma once

#include <cstdint>
#include <random>

namespace net {

struct LinkConditions {
    double lagMs = 0;
    double jitterMs = 0;     // extra delay drawn uniformly from [0, jitterMs]
    double lossPercent = 0;  // unreliable packets dropped; reliable ones resent (delayed)
    bool operator==(const LinkConditions&) const = default;
};

class LinkSimulator {
public:
    explicit LinkSimulator(uint64_t seed) : rng_(seed) {}
    void SetConditions(const LinkConditions& c) { conditions_ = c; }
    const LinkConditions& Conditions() const { return conditions_; }
    // One packet's delay in seconds.
    double DelaySeconds() {
        double jitter = conditions_.jitterMs > 0 ? Uniform() * conditions_.jitterMs : 0;
        return (conditions_.lagMs + jitter) / 1000.0;
    }
    bool Lose() { return conditions_.lossPercent > 0 && Uniform() * 100.0 < conditions_.lossPercent; }

private:
    double Uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_); }
    std::mt19937_64 rng_;
    LinkConditions conditions_;
};

}  // namespace net
