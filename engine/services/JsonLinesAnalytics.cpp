#include "engine/services/JsonLinesAnalytics.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace engine {

JsonLinesAnalytics::JsonLinesAnalytics(std::string path, Log& log) : path_(std::move(path)), log_(log) {
    clock_ = [] {
        using namespace std::chrono;
        return static_cast<long long>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    };
}

std::string JsonLinesAnalytics::Line(const std::string& name, const AnalyticsParameters& parameters, long long unixMs) {
    // Parameters keep the order the game gave them, as the events are defined.
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const auto& [key, value] : parameters) {
        if (const auto* i = std::get_if<std::int32_t>(&value))
            params[key] = *i;
        else
            params[key] = std::get<std::string>(value);
    }
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["time"] = unixMs;
    line["event"] = name;
    line["parameters"] = std::move(params);
    // Text that is not UTF-8 is replaced rather than refused: an event is never lost for a name.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool JsonLinesAnalytics::CustomEvent(const std::string& name, const AnalyticsParameters& parameters) {
    const std::string text = Line(name, parameters, clock_()) + "\n";
    std::string problem;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    // One write of a whole line in append mode: two processes, or a kill mid-event, never
    // interleave or cut another line.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        problem = std::strerror(errno);
    } else {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written != static_cast<ssize_t>(text.size()))
            problem = written < 0 ? std::strerror(errno) : "the disk took only part of the line";
        ::close(fd);
    }
    if (problem.empty()) {
        if (!lastProblem_.empty()) log_.Info("Analytics events are written to " + path_ + " again");
        lastProblem_.clear();
        return true;
    }
    if (problem != lastProblem_)
        log_.Warning("The analytics event '" + name + "' could not be written to " + path_ + ": " + problem);
    lastProblem_ = problem;
    return false;
}

}  // namespace engine
