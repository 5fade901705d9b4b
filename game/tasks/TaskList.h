// The crew's task deck: which stations are in play and in which order new ones come up, the lines
// of the task list panel and the minimap icons that point to them, and the count of completed
// tasks that ends the match for the crew. Every machine builds the same deck from one seed (the
// host draws it online) and advances it in step as completions arrive. It also carries the
// sabotage request to the host and shows the lock on the panel and the map. It shares its scene
// object and network view with the tasks manager.
#pragma once

#include "game/match/CampaignProviders.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneEvent.h"
#include "game/network/RemoteCalls.h"
#include "game/player/PredictableRandomNumberGenerator.h"

namespace engine {
class GameObject;
class Transform;
class World;
}  // namespace engine

namespace game {

class BaseTask;
class NetworkView;

// One draw of the deck: an index into the pool from the deck's generator, accepted when no deck
// entry has the same id; at most 500 tries. None when every try hit a station already dealt.
std::optional<std::size_t> DrawFromPool(const std::vector<std::uint32_t>& poolIds,
                                        const std::vector<std::uint32_t>& deckIds,
                                        PredictableRandomNumberGenerator& rng);

class TaskList : public engine::Component, public ICampaignDeck {
public:
    // The campaign's end of game waits for this (the same moment as OnFinishedTasks).
    engine::Callback<>& OnAllTasksDone() override { return allTasksDone_; }
    static void Register(engine::World& world);
    static TaskList* Instance(engine::World& world);

    // ---- read-only ----
    int GetCompletedTasks() const { return CompletedTasksCount; }
    int ChallengeTasksCount() const { return _challengeTasksCount; }
    std::vector<BaseTask*> TaskPool() const;
    std::vector<BaseTask*> ChosenTasks() const;
    std::vector<BaseTask*> ChallengeTasks() const;
    std::uint32_t MaxConcurrentTasks() const { return _maxConcurrentTasks; }
    std::uint32_t Seed() const { return _tasksSeed; }
    bool Ready() const { return _ready; }
    BaseTask* ChosenChallengeTask() const { return _chosenChallengeTask.Get(); }
    // The panel lines and map icons of the deck, in deck order (no icons where tasks are hidden).
    std::vector<engine::GameObject*> TaskLines() const;
    std::vector<engine::GameObject*> MiniMapIconObjects() const;
    engine::GameObject* ChallengeTaskLine() const { return _challengeTaskText.Get(); }
    engine::GameObject* ChallengeTaskMapIcon() const { return _challengeTaskMapIcon.Get(); }

    // ---- the deck ----
    void GenerateTasks();
    // The pool, then each challenge station with its pair, then the follow-ups of them all (a
    // follow-up starts switched off, so it is in no pool, yet its holder closes it by id).
    BaseTask* GetTaskById(std::uint32_t id) const;
    // The station is in the deck now.
    bool Dealt(const BaseTask& task) const;
    // Arms now the stations a refill dealt again while their last completion was being counted.
    void SettleDeals();
    BaseTask* GetRandomTask() const;
    BaseTask* GetRandomSabotageTask() const;
    static bool TasksSorter(const BaseTask* a, const BaseTask* b);

    // ---- sabotage ----
    void TrySabotageTask(std::uint32_t id);
    void TrySabotageRandomTask();

    // ---- remote calls ----
    void BroadcastTasks(const RpcInfo& info, net::Value seed);
    void RequestSabotageServer(const RpcInfo& info, std::uint8_t taskIndex);
    void ResponseSabotageClient(const RpcInfo& info, std::uint8_t taskIndex);

    // Raised after every counted completion.
    engine::Callback<> OnTaskComplete;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // ---- scene values ----
    std::string TaskTextPrefab;
    std::string MiniMapIconPrefab;
    std::string _minimapSabotageTaskItem;
    engine::Ref<engine::Transform> Container;
    std::vector<engine::Ref<BaseTask>> _challengeTasks;
    std::int32_t TaskCount = 6;
    std::uint32_t _maxConcurrentTasks = 6;
    engine::SceneEvent<> OnFinishedTasks;

private:
    engine::Callback<> allTasksDone_;
    // One deck entry with its panel line and (where tasks are shown) its map icon.
    struct DeckEntry {
        engine::Ref<BaseTask> task;
        engine::Ref<engine::GameObject> line;
        engine::Ref<engine::GameObject> icon;
    };

    void OnPlayerSpawned(engine::GameObject& player);
    void BuildPool();
    std::uint32_t DrawSeed();
    engine::Routine GenerateRoutine();
    engine::Routine ReceiveSeedRoutine(std::uint32_t seed);
    engine::Routine FinishRoutine();
    void SetupDeck();
    BaseTask* GetNextTaskFromPool();
    void DealEntry(BaseTask& task, bool showTasks);
    void OnTaskCompleted(engine::Ref<engine::GameObject> line, engine::Ref<engine::GameObject> icon,
                         engine::Ref<BaseTask> task);
    // "Tasks left in deck": the stations still to be dealt, never below none.
    std::int64_t TasksLeftInDeck() const;
    void AddNextTask();
    engine::GameObject* MakeLine(const std::string& text);
    engine::GameObject* MakeIcon(BaseTask& task);
    void ClearDeck();

    // Lock display (TaskListSabotage.cpp).
    void OnTasksLocked();
    void OnTasksLockedSpecific(std::uint8_t index);
    void OnTasksUnlocked();
    void CreateSabotageIcons();

    std::vector<engine::Ref<BaseTask>> _taskPool;
    std::vector<DeckEntry> _chosenTasks;
    engine::Ref<BaseTask> _chosenChallengeTask;
    engine::Ref<engine::GameObject> _challengeTaskText;
    engine::Ref<engine::GameObject> _challengeTaskMapIcon;
    std::vector<engine::Ref<engine::GameObject>> _sabotageIcons;
    std::uint32_t _tasksSeed = 0;
    std::optional<PredictableRandomNumberGenerator> _taskRNG;
    std::int32_t CompletedTasksCount = 0;
    std::int32_t _challengeTasksCount = 0;
    engine::Ref<NetworkView> _view;
    bool _ready = false;
    // The station whose completion is being counted, and refills that drew it again: they are
    // reset on the next frame, once that completion is over (see AddNextTask).
    engine::Ref<BaseTask> completing_;
    std::vector<engine::Ref<BaseTask>> deferredArms_;
    void ArmRefill(BaseTask& task);

    bool duplicate_ = false;
    engine::Ref<engine::Component> levelSource_;
    engine::SubscriptionId spawnSubscription_ = 0;
    engine::Ref<engine::Component> managerSource_;
    engine::SubscriptionId lockedSubscription_ = 0, lockedSpecificSubscription_ = 0,
                           unlockedSubscription_ = 0;
};

}  // namespace game
