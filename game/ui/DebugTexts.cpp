/*
 * Formats traffic figures and the local time into the debug window's text. The functions keep no
 * state: the caller supplies the per-second counts and the elapsed seconds, which should come from
 * TrafficSeconds because TrafficAverageLine divides by them.
 */
#include "game/ui/DebugTexts.h"

#include <cinttypes>
#include <cstdio>

#include "net/client/TrafficStats.h"

namespace game::ui {

namespace {
std::string Printf(const char* format, auto... args) {
    // Longer text is cut to 511 characters plus the terminator.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}
// Drops the fraction: 12.9 becomes 12.
long long Whole(double ms) { return static_cast<long long>(ms); }
}  // namespace

std::string TrafficTotalsLine(const net::TrafficStats& s, std::int64_t messagesPerSecond) {
    return Printf("Out %4llu | In %4llu | Sum %4llu | Avr %lld/s", (unsigned long long)s.outgoing.messages,
                  (unsigned long long)s.incoming.messages, (unsigned long long)s.TotalMessages(),
                  (long long)messagesPerSecond);
}

std::int64_t TrafficSeconds(double elapsedMs) {
    // 2999 ms counts as 2 seconds; 400 ms gives 0, which the next line raises to 1.
    const auto s = static_cast<std::int64_t>(elapsedMs) / 1000;
    return s > 0 ? s : 1;
}

std::string TrafficElapsedLine(std::int64_t seconds) { return std::to_string(seconds) + "sec"; }

std::string TrafficAverageLine(const net::TrafficStats& s, std::int64_t seconds) {
    // Integer division rounds down, so 7 messages over 2 seconds show as 3.
    const auto per = [seconds](std::uint64_t n) { return (long long)(n / std::uint64_t(seconds)); };
    return Printf("Out %4lld | In %4lld | Sum %4lld", per(s.outgoing.messages), per(s.incoming.messages),
                  per(s.TotalMessages()));
}

std::string HealthLine(const net::TrafficStats& s, const ConnectionHealth& h) {
    return Printf(
        "ping: %lld[+/-%lld]ms resent:%llu \n\nmax ms between\nsend: %4lld \ndispatch: %4lld \n\n"
        "longest dispatch for: \nev(%d):%3lldms \nop(%d):%3lldms",
        Whole(h.rttMs), Whole(h.rttVarianceMs), (unsigned long long)h.resent, Whole(s.longestSendGapMs),
        Whole(s.longestDispatchGapMs), int(s.longestEventCallbackCode), Whole(s.longestEventCallbackMs),
        int(s.longestOpResponseCallbackOp), Whole(s.longestOpResponseCallbackMs));
}

std::string ScreenshotName(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char buffer[64];
    // The C locale's date and time form: "12/25/26 21:05:09".
    std::strftime(buffer, sizeof buffer, "%x %X", &local);
    std::string name = buffer;
    for (char& c : name) {
        // A slash would split the name into folders once it is joined to a path; the example above
        // becomes "12-25-26_21-05-09".
        if (c == '/' || c == ':') c = '-';
        else if (c == ' ') c = '_';
    }
    return name;
}

}  // namespace game::ui
