// A world's log at three levels (information, warning, error) on spdlog. Listeners see every
// line, which is how tests read what the game logged. On stderr a line reads
// "2027-01-03 15:16:16.901 +00:00 [info] [crewfall] Opened scene MainMenu", like the room server's.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "engine/core/Callback.h"

namespace spdlog {
class logger;
}

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2, Off = 3 };

// Parses "info", "warning", "error" or "off"; Info for anything else.
LogLevel ParseLogLevel(std::string_view text);

class Log {
public:
    explicit Log(std::string name);
    ~Log();

    void Info(std::string_view text) { Write(LogLevel::Info, text); }
    void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    void Error(std::string_view text) { Write(LogLevel::Error, text); }
    template <class... A>
    void Infof(fmt::format_string<A...> f, A&&... a) {
        Write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A>
    void Warningf(fmt::format_string<A...> f, A&&... a) {
        Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A>
    void Errorf(fmt::format_string<A...> f, A&&... a) {
        Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
    }
    void Write(LogLevel level, std::string_view text);

    // Lines below this level are not printed (listeners still get them).
    void SetLevel(LogLevel level);
    LogLevel Level() const { return level_; }

    Callback<LogLevel, const std::string&> OnLine;

private:
    std::shared_ptr<spdlog::logger> logger_;
    LogLevel level_ = LogLevel::Info;
};

}  // namespace engine
