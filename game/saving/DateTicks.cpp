/*
 * Converts system clock times into the save file's local ticks.
 */
#include "game/saving/DateTicks.h"

#include <ctime>

namespace Kelvane::Saving {

std::int64_t TicksFromUnix(std::chrono::system_clock::time_point time, std::int64_t localOffsetSeconds) {
    using namespace std::chrono;
    const auto hundredNs =
        duration_cast<duration<std::int64_t, std::ratio<1, 10000000>>>(time.time_since_epoch());
    // One second past the epoch at offset 3600 gives 621355968000000000 + 10000000 + 36000000000 =
    // 621356004010000000.
    return kTicksAtUnixEpoch + hundredNs.count() + localOffsetSeconds * kTicksPerSecond;
}

std::int64_t LocalNowTicks() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_gmtoff is seconds east of UTC, daylight saving included.
    return TicksFromUnix(now, static_cast<std::int64_t>(local.tm_gmtoff));
}

}  // namespace Kelvane::Saving
