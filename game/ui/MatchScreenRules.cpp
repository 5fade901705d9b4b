/*
 * Computes the lobby's slider limits, the HUD's time texts and bar fills, the match reward, the
 * podium order and the rematch countdown. The functions depend on their arguments alone and keep
 * no state, so callers pass in the current counts and times on every call. The seat limits build
 * on one another: the crewmate-bot limit expects counts that already respect the other two.
 */
#include "game/ui/MatchScreenRules.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

namespace game::ui {

int ImpostorBotsMax(const SeatCounts& s) {
    // With 2 impostors, 3 crewmates and 4 players one seat is free, so the limit is min(2, 1) = 1.
    return std::max(0, std::min(s.impostors, s.impostors + s.crewmates - s.players));
}

int CrewmateBotsMax(const SeatCounts& s) {
    // The seats left, as the byte the room keeps (the other two limits hold it at 0 or more).
    const auto free = static_cast<std::uint8_t>(s.impostors + s.crewmates - s.players - s.impostorBots);
    // A count of -1 would wrap to 255 and the result would be s.crewmates, so apply the other
    // limits first.
    return std::min(s.crewmates, static_cast<int>(free));
}

int CrewmatesMin(const SeatCounts& s) {
    const int need = s.players - s.impostors;
    return need >= 2 ? need : 1;
}

std::string TimeLeftText(double secondsLeft, const std::string& timeUp) {
    if (secondsLeft <= 0.0) return timeUp;
    const double minutes = std::floor(secondsLeft / 60.0);
    // Both parts are floored because the format rounds: 119.7 seconds gives 1:59, not 1:60.
    const double seconds = std::floor(secondsLeft - minutes * 60.0);
    return fmt::format("{:.0f}:{:02.0f}", minutes, seconds);
}

float CooldownFill(float remaining, float full) {
    // Also avoids a division by zero.
    if (full <= 0.f) return 1.f;
    return std::clamp(1.f - remaining / full, 0.f, 1.f);
}

AbilityBar InvisibilityBar(float durationLeft, float durationFull, float cooldownLeft, float cooldownFull) {
    if (durationLeft > 0.f)
        return {durationFull > 0.f ? std::clamp(durationLeft / durationFull, 0.f, 1.f) : 1.f, true};
    return {CooldownFill(cooldownLeft, cooldownFull), false};
}

int MatchReward(int score, int perScore, int cap) {
    // The product is taken in 64 bits, so a large score cannot overflow before the cap applies.
    const long long reward = static_cast<long long>(score) * perScore;
    return static_cast<int>(std::min<long long>(reward, cap));
}

std::vector<int> PodiumOrder(const std::vector<int>& scores, int spots) {
    std::vector<int> order(scores.size());
    std::iota(order.begin(), order.end(), 0);
    // Equal scores keep their index order: {5, 9, 5} gives 1, 0, 2. A negative spots value cuts
    // nothing.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return scores[a] > scores[b]; });
    if (spots >= 0 && order.size() > static_cast<size_t>(spots)) order.resize(static_cast<size_t>(spots));
    return order;
}

std::string ReconnectingText(double secondsLeft) {
    const int seconds = secondsLeft > 0.0 ? static_cast<int>(std::ceil(secondsLeft)) : 0;
    return "Reconnecting... " + std::to_string(seconds) + " s";
}

int RematchSecondsLeft(double now, double requestTime, double limit) {
    const double left = limit - (now - requestTime);
    // The fraction is dropped, so 27.5 seconds left shows 27.
    return left > 0.0 ? static_cast<int>(left) : 0;
}

}  // namespace game::ui
