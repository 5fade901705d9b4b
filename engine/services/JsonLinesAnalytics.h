// The local analytics provider: every event is appended as one JSON line to a file in the
// persistent-data folder ("analytics.jsonl"), and nothing leaves the machine. docs/analytics.md
// describes the lines.
#pragma once

#include <functional>
#include <string>

#include "engine/services/AnalyticsService.h"

namespace engine {

class Log;

class JsonLinesAnalytics final : public IAnalyticsService {
public:
    static constexpr const char* kFileName = "analytics.jsonl";

    JsonLinesAnalytics(std::string path, Log& log);

    bool CustomEvent(const std::string& name, const AnalyticsParameters& parameters) override;
    const std::string& Path() const { return path_; }

    // Where each line takes its time stamp (milliseconds since 1970, UTC); the wall clock unless
    // a test sets one.
    void SetClock(std::function<long long()> clock) { clock_ = std::move(clock); }

    // The line an event is written as (without the line end).
    static std::string Line(const std::string& name, const AnalyticsParameters& parameters, long long unixMs);

private:
    std::string path_;
    Log& log_;
    std::function<long long()> clock_;
    std::string lastProblem_;  // a failing file is logged once per cause, not once per event
};

}  // namespace engine
