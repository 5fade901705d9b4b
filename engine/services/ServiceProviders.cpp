/*
 * Keeps two tables of named factories per world, one for adverts and one for analytics, from which
 * a service is made by name. Of puts the table in the world's registry on its first call and adds
 * the built-in entry there, so later callers get that same table. Add files further factories
 * under their names, and Make runs the factory found for a name and hands the new service to the
 * caller.
 */
#include <filesystem>

#include "engine/core/World.h"
#include "engine/services/AdsService.h"
#include "engine/services/AnalyticsService.h"
#include "engine/services/HouseAds.h"
#include "engine/services/JsonLinesAnalytics.h"

namespace engine {

namespace {

// The separator goes in front of each name but the first, so a and b give 'a', 'b'. An empty list
// gives the bare word none, which keeps the error text readable.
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

// A value that matches no case falls through to "unknown", so the result is never null.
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

// A name that is already taken has its factory replaced, the built-in one included.
void AdsProviders::Add(const std::string& name, Factory factory) { factories_[name] = std::move(factory); }

std::vector<std::string> AdsProviders::Names() const { return KeysOf(factories_); }

std::unique_ptr<IAdsService> AdsProviders::Make(World& world, const std::string& name) const {
    auto it = factories_.find(name);
    // An unknown name is not fatal: it is logged and the result is null, so the caller must check
    // the pointer.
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
        // The path is worked out when the factory runs, not when it is added, so it follows the
        // data folder the world has at that moment.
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

}  // namespace engine
