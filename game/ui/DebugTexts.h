// The debug window's lines, from a room client's traffic figures: the totals, the per-second
// averages, the connection's health and the screenshot file names. Kept apart from the window so
// their exact wording is checked without a screen.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace net {
struct TrafficStats;
}

namespace game::ui {

// "Out {0,4} | In {1,4} | Sum {2,4} | Avr {3}/s" (messages so far, this second's messages).
std::string TrafficTotalsLine(const net::TrafficStats& stats, std::int64_t messagesPerSecond);
// The whole seconds the statistics have run, never 0 (the averages divide by it).
std::int64_t TrafficSeconds(double elapsedMs);
// "{0}sec".
std::string TrafficElapsedLine(std::int64_t seconds);
// "Out {0,4} | In {1,4} | Sum {2,4}": each total over the seconds, whole messages.
std::string TrafficAverageLine(const net::TrafficStats& stats, std::int64_t seconds);

struct ConnectionHealth {
    double rttMs = 0, rttVarianceMs = 0;
    std::uint64_t resent = 0;
};
// The ping, resends, the longest gaps between sends and dispatches and the slowest callbacks.
std::string HealthLine(const net::TrafficStats& stats, const ConnectionHealth& health);

// A screenshot's file name from the local date and time: the system's default form with "/" and
// ":" as "-" and spaces as "_" (two pictures in one second share it).
std::string ScreenshotName(std::time_t when);

}  // namespace game::ui
