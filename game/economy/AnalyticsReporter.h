// The analytics reports: campaign progress (a level started, restarted, ended) and hat purchases,
// sent as named events through the analytics service the scene picks (the local file by
// default, so nothing leaves the machine). Online matches report nothing; a hat purchase is
// reported in every mode. One reporter survives scene loads; a later copy destroys itself.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/services/AnalyticsService.h"
#include "game/match/CampaignProviders.h"

namespace engine {
class World;
}

namespace game {

// The playtime bucket of the events: whole seconds (truncated toward zero) into the game's steps.
std::string PlaytimeBucket(int seconds);

class AnalyticsReporter : public engine::Component, public ILevelAnalytics {
public:
    // The parameter names of the events.
    struct EventKeys {
        static constexpr const char* LEVEL = "Level";
        static constexpr const char* ENEMIES = "Enemies";
        static constexpr const char* COMPLETEDTASKS = "Completed Tasks";
        static constexpr const char* CHALLENGETASKS = "Challenge Tasks";
        static constexpr const char* PLAYTIME = "Playtime";
        static constexpr const char* PURCHASEDHAT = "Purchased Hat";
    };

    static void Register(engine::World& world);
    static AnalyticsReporter* Instance(engine::World& world);

    void StartLevel();
    void RestartLevel();
    void Gameover();
    void Win();
    void PurchaseHat(const std::string& hatName);
    // The bucket of the time since the level started.
    std::string GetFormattedPlaytime() const;
    float PlayStartTime() const { return _playStartTime; }

    // The match controller's and end of game's reports, by event name.
    void LevelEvent(const std::string& event, int level) override;

    // The service in use (tests swap in their own).
    engine::IAnalyticsService* Service() const { return service_.get(); }
    void SetService(std::unique_ptr<engine::IAnalyticsService> service) { service_ = std::move(service); }

    void Awake() override;
    void OnDestroy() override;

    std::string _provider = "local-file";  // the analytics provider, by name (engine::AnalyticsProviders)

private:
    enum class Kind { Start, Restart, GameOver, Win };
    void ReportLevel(Kind kind, int level);
    bool Online() const;
    void Send(const std::string& name, const engine::AnalyticsParameters& parameters);

    float _playStartTime = 0.f;
    std::unique_ptr<engine::IAnalyticsService> service_;
    bool duplicate_ = false;
};

}  // namespace game
