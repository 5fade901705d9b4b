#include "engine/core/Log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace engine {

// Matching is exact and case-sensitive, so "Error" falls through to Info.
LogLevel ParseLogLevel(std::string_view text) {
    if (text == "warning" || text == "warn") return LogLevel::Warning;
    if (text == "error") return LogLevel::Error;
    if (text == "off") return LogLevel::Off;
    return LogLevel::Info;
}

Log::Log(std::string name) {
    // A logger object of our own, not spdlog's global registry: each world logs on its own.
    auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    logger_ = std::make_shared<spdlog::logger>(std::move(name), std::move(sink));
    // The room server's lines read the same (net::MakeServerLogger): date, time with its offset
    // from UTC, level, which program or part wrote it.
    logger_->set_pattern("%Y-%m-%d %H:%M:%S.%e %z [%^%l%$] [%n] %v");
    logger_->set_level(spdlog::level::info);
}

Log::~Log() = default;

void Log::SetLevel(LogLevel level) {
    level_ = level;
    switch (level) {
        case LogLevel::Info: logger_->set_level(spdlog::level::info); break;
        case LogLevel::Warning: logger_->set_level(spdlog::level::warn); break;
        case LogLevel::Error: logger_->set_level(spdlog::level::err); break;
        case LogLevel::Off: logger_->set_level(spdlog::level::off); break;
    }
}

void Log::Write(LogLevel level, std::string_view text) {
    switch (level) {
        case LogLevel::Info: logger_->info(text); break;
        case LogLevel::Warning: logger_->warn(text); break;
        case LogLevel::Error: logger_->error(text); break;
        // A line written at level Off returns here, before the listeners are reached.
        case LogLevel::Off: return;
    }
    // Checking for listeners first avoids building a string that nobody would read.
    if (!OnLine.Empty()) OnLine.Invoke(level, std::string(text));
}

}  // namespace engine
