// The analytics service as the game sees it: named custom events with a list of parameters, kept
// in the order the game gave them. A provider implements IAnalyticsService; providers are made by
// name from a per-world table ("local-file", built in, keeps every event on this machine).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class World;

using AnalyticsValue = std::variant<std::int32_t, std::string>;
using AnalyticsParameters = std::vector<std::pair<std::string, AnalyticsValue>>;

class IAnalyticsService {
public:
    virtual ~IAnalyticsService() = default;
    // Sends one event; false when the provider could not take it (callers may ignore it).
    virtual bool CustomEvent(const std::string& name, const AnalyticsParameters& parameters) = 0;
};

class AnalyticsProviders {
public:
    using Factory = std::function<std::unique_ptr<IAnalyticsService>(World&)>;

    static AnalyticsProviders& Of(World& world);

    void Add(const std::string& name, Factory factory);
    // A new service of that provider, or none (logged as an error naming the known providers).
    std::unique_ptr<IAnalyticsService> Make(World& world, const std::string& name) const;
    std::vector<std::string> Names() const;

private:
    std::map<std::string, Factory> factories_;
};

}  // namespace engine
