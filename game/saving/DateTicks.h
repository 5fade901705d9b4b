// The save file's time stamp: local wall-clock time in 100-nanosecond ticks since midnight at the
// start of 1 January of year 1 (proleptic Gregorian calendar, no time-zone offset applied).
#pragma once

#include <chrono>
#include <cstdint>

namespace Kelvane::Saving {

// Ticks between 0001-01-01 and 1970-01-01.
inline constexpr std::int64_t kTicksAtUnixEpoch = 621355968000000000LL;
inline constexpr std::int64_t kTicksPerSecond = 10000000LL;

// The tick count of a Unix time (seconds since 1970, UTC) shifted by a local offset in seconds.
std::int64_t TicksFromUnix(std::chrono::system_clock::time_point time, std::int64_t localOffsetSeconds);
// The local wall clock now.
std::int64_t LocalNowTicks();

}  // namespace Kelvane::Saving
