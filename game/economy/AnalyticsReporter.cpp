/*
 * Turns level milestones and hat purchases into named analytics events. The parameterless methods
 * take the level number from the LevelManager and LevelEvent takes it from its caller; both lead
 * to ReportLevel, which gathers the figures and hands them to Send. A level start has to be
 * reported before the events that follow it, because it stores the time from which their playtime
 * is measured. Awake puts the object in the registry under its own type and as ILevelAnalytics,
 * and OnDestroy takes both entries out.
 */
#include "game/economy/AnalyticsReporter.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/match/LevelManager.h"
#include "game/network/MatchLink.h"
#include "game/tasks/TaskList.h"

namespace game {

// The first matching limit wins, so the checks must stay in rising order. Below a minute the
// integer division drops the last digit: 47 / 10 * 10 gives "40 Seconds". Exactly 300 already
// falls in the last bucket.
std::string PlaytimeBucket(int t) {
    if (t < 10) return "Less than 10 Seconds";
    if (t < 60) return std::to_string(t / 10 * 10) + " Seconds";
    if (t < 90) return "1 Minute";
    if (t < 120) return "1 and half Minute";
    if (t < 180) return "2 Minutes";
    if (t < 240) return "3 Minutes";
    if (t < 300) return "4 Minutes";
    return "More than 5 minutes";
}

void AnalyticsReporter::Register(engine::World& world) {
    world.Types()
        .Register<AnalyticsReporter>("AnalyticsReporter")
        .Field("_provider", &AnalyticsReporter::_provider)
        .Method("StartLevel", &AnalyticsReporter::StartLevel)
        .Method("RestartLevel", &AnalyticsReporter::RestartLevel)
        .Method("Gameover", &AnalyticsReporter::Gameover)
        .Method("Win", &AnalyticsReporter::Win);
}

AnalyticsReporter* AnalyticsReporter::Instance(engine::World& world) {
    return world.Registry().Get<AnalyticsReporter>();
}

void AnalyticsReporter::Awake() {
    engine::World& world = GetWorld();
    if (AnalyticsReporter* other = Instance(world); other && other != this) {
        // Set before the destruction so that OnDestroy of this copy leaves the registry entries of
        // the first reporter alone.
        duplicate_ = true;
        world.Destroy(&GetGameObject());
        return;
    }
    world.Registry().Set<AnalyticsReporter>(this);
    world.Registry().Set<ILevelAnalytics>(this);
    GetTransform().SetParent(nullptr);
    world.DontDestroyOnLoad(&GetGameObject());
    // A service handed over through SetService before Awake is kept; the provider name is used
    // only when there is none.
    if (!service_) service_ = engine::AnalyticsProviders::Of(world).Make(world, _provider);
}

void AnalyticsReporter::OnDestroy() {
    if (duplicate_) return;
    GetWorld().Registry().Clear<AnalyticsReporter>(this);
    GetWorld().Registry().Clear<ILevelAnalytics>(this);
}

bool AnalyticsReporter::Online() const {
    const IMatchController* match = GetWorld().Registry().Get<IMatchController>();
    // Without a match controller the game counts as offline, so level events are still sent.
    return match && match->GetGameMode() == gameMode::Multiplayer;
}

void AnalyticsReporter::Send(const std::string& name, const engine::AnalyticsParameters& parameters) {
    // A failed send is the service's to log; the game plays on.
    if (service_) (void)service_->CustomEvent(name, parameters);
}

std::string AnalyticsReporter::GetFormattedPlaytime() const {
    const float now = static_cast<float>(GetWorld().Time().TimeSinceLevelLoad());
    // With a start stored at 2.5 s and a call at 50 s, 47.5 is cut to 47 and reported as "40
    // Seconds".
    return PlaytimeBucket(static_cast<int>(now - _playStartTime));
}

void AnalyticsReporter::ReportLevel(Kind kind, int level) {
    // Leaving here also skips the start time, so an online match does not move _playStartTime.
    if (Online()) return;
    engine::World& world = GetWorld();
    LevelManager* match = LevelManager::Instance(world);
    TaskList* tasks = TaskList::Instance(world);
    // A missing level manager or task list gives zeros instead of holding the event back.
    const std::int32_t enemies = match ? match->GetLevelData().enemies : 0;
    const std::int32_t completed = tasks ? tasks->GetCompletedTasks() : 0;
    const std::int32_t challenges = tasks ? tasks->ChallengeTasksCount() : 0;
    using K = EventKeys;
    switch (kind) {
        case Kind::Start:
            // Only this case moves the start time; a restart reports the playtime so far and
            // leaves the time as it was.
            _playStartTime = static_cast<float>(world.Time().TimeSinceLevelLoad());
            Send("Start Level", {{K::LEVEL, level}, {K::ENEMIES, enemies}});
            world.Logger().Info("Reported start level: " + std::to_string(level));
            break;
        case Kind::Restart:
        case Kind::GameOver:
            Send(kind == Kind::Restart ? "Restart Level" : "Game Over",
                 {{K::LEVEL, level},
                  {K::ENEMIES, enemies},
                  {K::COMPLETEDTASKS, completed},
                  {K::CHALLENGETASKS, challenges},
                  {K::PLAYTIME, GetFormattedPlaytime()}});
            break;
        case Kind::Win:
            Send("Win", {{K::LEVEL, level},
                         {K::ENEMIES, enemies},
                         {K::CHALLENGETASKS, challenges},
                         {K::PLAYTIME, GetFormattedPlaytime()}});
            world.Logger().Info("Reported win level: " + std::to_string(level));
            break;
    }
}

namespace {
int CurrentLevel(engine::World& world) {
    LevelManager* match = LevelManager::Instance(world);
    return match ? match->CurrentLevel() : 0;
}
}  // namespace

void AnalyticsReporter::StartLevel() { ReportLevel(Kind::Start, CurrentLevel(GetWorld())); }
void AnalyticsReporter::RestartLevel() { ReportLevel(Kind::Restart, CurrentLevel(GetWorld())); }
void AnalyticsReporter::Gameover() { ReportLevel(Kind::GameOver, CurrentLevel(GetWorld())); }
void AnalyticsReporter::Win() { ReportLevel(Kind::Win, CurrentLevel(GetWorld())); }

// Goes straight to Send, past the game mode check that ReportLevel makes.
void AnalyticsReporter::PurchaseHat(const std::string& hatName) {
    Send("Purchase Hat", {{EventKeys::PURCHASEDHAT, hatName}});
}

// The names must match exactly, case and spaces included, and are the same strings ReportLevel
// sends. An unknown name is logged and sends nothing.
void AnalyticsReporter::LevelEvent(const std::string& event, int level) {
    if (event == "Start Level")
        ReportLevel(Kind::Start, level);
    else if (event == "Restart Level")
        ReportLevel(Kind::Restart, level);
    else if (event == "Game Over")
        ReportLevel(Kind::GameOver, level);
    else if (event == "Win")
        ReportLevel(Kind::Win, level);
    else
        GetWorld().Logger().Warning("Analytics: no level event named '" + event + "'");
}

}  // namespace game
