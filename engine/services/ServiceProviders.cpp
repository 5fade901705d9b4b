#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "engine/core/Json.h"
#include "engine/core/World.h"
#include "engine/services/AdsService.h"
#include "engine/services/AnalyticsService.h"
#include "engine/services/HouseAds.h"
#include "engine/services/JsonLinesAnalytics.h"

namespace engine {

namespace {

std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + ("'" + n + "'");
    return out.empty() ? "none" : out;
}

template <class Map>
std::vector<std::string> KeysOf(const Map& map) {
    std::vector<std::string> names;
    for (const auto& [name, factory] : map) names.push_back(name);
    return names;
}

}  // namespace

const char* AdResultName(AdResult result) {
    switch (result) {
        case AdResult::Failed: return "failed";
        case AdResult::Skipped: return "skipped";
        case AdResult::Finished: return "finished";
    }
    return "unknown";
}

// ---- ads providers ----

AdsProviders& AdsProviders::Of(World& world) {
    if (auto* table = world.Registry().Get<AdsProviders>()) return *table;
    auto& table = world.Registry().Emplace<AdsProviders>();
    // The house adverts are always there: they play on this machine with nothing fetched.
    table.Add("house", [](World& w) { return std::make_unique<HouseAdsService>(w); });
    return table;
}

void AdsProviders::Add(const std::string& name, Factory factory) { factories_[name] = std::move(factory); }

std::vector<std::string> AdsProviders::Names() const { return KeysOf(factories_); }

std::unique_ptr<IAdsService> AdsProviders::Make(World& world, const std::string& name) const {
    auto it = factories_.find(name);
    if (it == factories_.end()) {
        world.Logger().Error("There is no ads provider named '" + name + "' (known: " + JoinNames(Names()) +
                             "); no adverts will be shown");
        return nullptr;
    }
    return it->second(world);
}

// ---- analytics providers ----

AnalyticsProviders& AnalyticsProviders::Of(World& world) {
    if (auto* table = world.Registry().Get<AnalyticsProviders>()) return *table;
    auto& table = world.Registry().Emplace<AnalyticsProviders>();
    // The local file is always there: it needs nothing but the data folder.
    table.Add("local-file", [](World& w) {
        const std::string path =
            (std::filesystem::path(w.GetPaths().persistentDataPath) / JsonLinesAnalytics::kFileName).string();
        return std::make_unique<JsonLinesAnalytics>(path, w.Logger());
    });
    return table;
}

void AnalyticsProviders::Add(const std::string& name, Factory factory) { factories_[name] = std::move(factory); }

std::vector<std::string> AnalyticsProviders::Names() const { return KeysOf(factories_); }

std::unique_ptr<IAnalyticsService> AnalyticsProviders::Make(World& world, const std::string& name) const {
    auto it = factories_.find(name);
    if (it == factories_.end()) {
        world.Logger().Error("There is no analytics provider named '" + name + "' (known: " + JoinNames(Names()) +
                             "); no events will be kept");
        return nullptr;
    }
    return it->second(world);
}

// ---- the local file ----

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
