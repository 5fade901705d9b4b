#include "net/server/PeerGuard.h"

#include <algorithm>

namespace net {

namespace {
// Addresses remembered at most; an attacker with more addresses than this gets nothing from the
// overflow but a fresh burst per address, which the per-address connection cap already bounds.
constexpr size_t kMaxRecords = 65536;
}  // namespace

PeerGuard::Rate PeerGuard::RateFor(const Session& s) const {
    double rate = config_.maxMessagesPerSecond + s.streamAllowance;
    return Rate{rate, 2 * rate};
}

void PeerGuard::StartBucket(Session& s, double now) {
    Rate rate = RateFor(s);
    s.tokens = rate.burst;
    s.tokensAt = now;
    auto it = records_.find(s.host);
    if (it != records_.end())
        s.tokens = std::min(rate.burst, it->second.tokens + (now - it->second.at) * rate.perSecond);
}

bool PeerGuard::TakeToken(Session& s, double now) {
    Rate rate = RateFor(s);
    s.tokens = std::min(rate.burst, s.tokens + (now - s.tokensAt) * rate.perSecond);
    s.tokensAt = now;
    if (s.tokens < 1) return false;
    s.tokens -= 1;
    return true;
}

void PeerGuard::EndSession(const Session& s, double now) {
    if (s.host.empty()) return;
    Rate rate = RateFor(s);
    double tokens = std::min(rate.burst, s.tokens + (now - s.tokensAt) * rate.perSecond);
    if (s.flooded) tokens = 0;
    bool untouched = tokens >= rate.burst && !s.flooded;
    auto it = records_.find(s.host);
    if (it == records_.end()) {
        if (untouched) return;  // nothing worth remembering
        if (records_.size() >= kMaxRecords) Expire(now);
        if (records_.size() >= kMaxRecords) return;
        it = records_.emplace(s.host, Record{}).first;
        it->second.tokens = tokens;
    } else {
        // Several sessions of one address: keep the emptiest bucket, refilled to now.
        Record& r = it->second;
        r.tokens = std::min({rate.burst, r.tokens + (now - r.at) * rate.perSecond, tokens});
    }
    Record& r = it->second;
    r.at = now;
    r.fullAt = now + (rate.perSecond > 0 ? (rate.burst - r.tokens) / rate.perSecond : 0);
    if (s.flooded) r.coolUntil = now + config_.floodCooldownSeconds;
}

bool PeerGuard::CoolingDown(const std::string& host, double now) const {
    auto it = records_.find(host);
    return it != records_.end() && it->second.coolUntil > now;
}

void PeerGuard::Expire(double now) {
    std::erase_if(records_, [&](const auto& entry) {
        const Record& r = entry.second;
        return r.coolUntil <= now && r.fullAt <= now;
    });
}

}  // namespace net
