// The ads service as the game sees it: placements that load, report ready, play full screen and
// report how they ended. A provider (the house adverts here, an ad network later) implements
// IAdsService; the game's ads manager is its single listener. Providers are made by name from a
// per-world table, so the game picks one with a setting and a new one plugs in without code in
// the game.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class World;

// How a shown advert ended: not shown to the end by a fault, skipped by the viewer, or watched
// to the end.
enum class AdResult { Failed = 0, Skipped = 1, Finished = 2 };

const char* AdResultName(AdResult result);

// The reports of an ads service. A provider may call them from any thread; the listener is
// responsible for handing them to the main thread.
class IAdsListener {
public:
    virtual ~IAdsListener() = default;
    virtual void OnAdReady(const std::string& placement) = 0;
    virtual void OnAdError(const std::string& message) = 0;
    virtual void OnAdStarted(const std::string& placement) = 0;
    virtual void OnAdFinished(const std::string& placement, AdResult result) = 0;
};

class IAdsService {
public:
    virtual ~IAdsService() = default;
    // The one listener; null stops the reports.
    virtual void SetListener(IAdsListener* listener) = 0;
    // Starts loading the placements for the game's id at the service; test mode shows test
    // adverts only.
    virtual void Initialize(const std::string& gameId, bool testMode) = 0;
    // Whether any placement can be shown now.
    virtual bool IsReady() const = 0;
    virtual bool IsReady(const std::string& placement) const = 0;
    // Shows the placement; a placement that is not ready is reported as an error.
    virtual void Show(const std::string& placement) = 0;
};

// The ads providers a world knows, by name ("house" is the built-in one).
class AdsProviders {
public:
    using Factory = std::function<std::unique_ptr<IAdsService>(World&)>;

    static AdsProviders& Of(World& world);

    void Add(const std::string& name, Factory factory);
    // A new service of that provider, or none (logged as an error naming the known providers).
    std::unique_ptr<IAdsService> Make(World& world, const std::string& name) const;
    std::vector<std::string> Names() const;

private:
    std::map<std::string, Factory> factories_;
};

}  // namespace engine
