// The deck: the pool, the seed, the draws, the lines and icons, the completions and refills.
#include "game/tasks/TaskList.h"
#include "game/tasks/TaskDeckCount.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/minimap/MiniMap.h"
#include "engine/ui/Graphics.h"
#include "game/match/LevelManager.h"
#include "game/match/RoomNames.h"
#include "game/network/RoomSession.h"
#include "game/network/MatchLink.h"
#include "game/network/NetworkView.h"
#include "game/network/RoomSettings.h"
#include "game/network/WireTypes.h"
#include "game/tasks/BaseTask.h"
#include "game/tasks/HostCalls.h"
#include "game/tasks/TaskSeams.h"
#include "game/tasks/TasksManager.h"

namespace game {

namespace {
// The counter in SetupDeck is raised before it is tested, so rounds 1 to 1001 may each add a
// station, and round 1002 logs the error and stops.
constexpr int kMaxDeckRounds = 1001;
constexpr int kMaxDrawTries = 500;
const engine::Color kDoneColor{0.f, 1.f, 0.f, 1.f};

void SetLineText(engine::GameObject* line, const std::string& text) {
    if (!line) return;
    if (auto* t = line->GetComponentInChildren<engine::Text>(true)) t->SetText(text);
}
}  // namespace

// Draws again until an index lands on an id the deck lacks. With pool ids {3, 5, 9} and a deck
// holding 5, a draw of 1 is rejected and a following 2 is returned. Rejected tries use up
// generator numbers too, so two machines stay in step only while their pools, decks and generator
// states match.
std::optional<std::size_t> DrawFromPool(const std::vector<std::uint32_t>& poolIds,
                                        const std::vector<std::uint32_t>& deckIds,
                                        PredictableRandomNumberGenerator& rng) {
    // Returning here leaves the generator untouched and keeps length - 1 below from becoming -1.
    if (poolIds.empty()) return std::nullopt;
    const auto length = static_cast<std::int32_t>(poolIds.size());
    for (int tries = 0; tries < kMaxDrawTries; ++tries) {
        // The generator reaches its maximum only at its top state; that draw reads as the last
        // station rather than one past the pool.
        const std::int32_t drawn = std::min(rng.Next(0, length), length - 1);
        // A negative draw would turn into a huge index once converted to an unsigned type.
        const auto index = static_cast<std::size_t>(std::max(drawn, 0));
        if (std::find(deckIds.begin(), deckIds.end(), poolIds[index]) == deckIds.end()) return index;
    }
    return std::nullopt;
}

TaskList* TaskList::Instance(engine::World& world) {
    return world.Registry().Get<TaskList>();
}

// Both pointers must be valid. BuildPool uses this order to give a pool index the same meaning on
// each machine.
bool TaskList::TasksSorter(const BaseTask* a, const BaseTask* b) {
    return a->Id() < b->Id();
}

// ---- read-only views ----

std::vector<BaseTask*> TaskList::TaskPool() const {
    std::vector<BaseTask*> out;
    for (const auto& t : _taskPool)
        if (t) out.push_back(t.Get());
    return out;
}

std::vector<BaseTask*> TaskList::ChosenTasks() const {
    std::vector<BaseTask*> out;
    for (const auto& e : _chosenTasks)
        if (e.task) out.push_back(e.task.Get());
    return out;
}

std::vector<BaseTask*> TaskList::ChallengeTasks() const {
    std::vector<BaseTask*> out;
    for (const auto& t : _challengeTasks)
        if (t) out.push_back(t.Get());
    return out;
}

// Entries without a line are skipped, so a position in this result need not match the same
// position in ChosenTasks. A refill still waiting in deferredArms_ is one such entry.
std::vector<engine::GameObject*> TaskList::TaskLines() const {
    std::vector<engine::GameObject*> out;
    for (const auto& e : _chosenTasks)
        if (e.line) out.push_back(e.line.Get());
    return out;
}

std::vector<engine::GameObject*> TaskList::MiniMapIconObjects() const {
    std::vector<engine::GameObject*> out;
    for (const auto& e : _chosenTasks)
        if (e.icon) out.push_back(e.icon.Get());
    return out;
}

// ---- creation and first frame ----

void TaskList::Awake() {
    engine::World& world = GetWorld();
    // A second list gives up while another one lives, and takes its whole game object with it. The
    // duplicate_ flag then makes Start and OnDestroy return at once, so no second deck is built. A
    // registered list that is already being destroyed does not count and is replaced.
    if (TaskList* other = Instance(world); other && other != this && !other->IsDestroying()) {
        duplicate_ = true;
        world.Destroy(&GetGameObject());
        return;
    }
    world.Registry().Set<TaskList>(this);
    world.Registry().Set<ICampaignDeck>(this);
    _view = GetComponent<NetworkView>();
}

void TaskList::Start() {
    if (duplicate_) return;
    engine::World& world = GetWorld();
    TaskDeckCount::Attach(*this);  // the HUD's "tasks left"
    // The deck's lines go into the HUD's panel, which may not exist before this first frame.
    if (TasksManager* manager = TasksManager::Instance(world)) manager->BuildHud();
    // The room's total replaces the scene's TaskCount only in an online match with custom settings
    // on. This has to come before GenerateTasks, since SetupDeck sizes the deck from TaskCount.
    if (InOnlineMatch(world))
        if (RoomSession* network = RoomSession::Of(world))
            if (RoomSettings* room = network->GetRoomSettings(); room && room->CustomSettings().Get())
                TaskCount = room->TotalTasks().Get();
    if (LevelManager* level = LevelManager::Instance(world)) {
        // The level is remembered so that OnDestroy can unsubscribe from the same object. The
        // callback captures this list and must not outlive it.
        levelSource_ = level;
        spawnSubscription_ =
            level->OnPlayerSpawned.Add([this](engine::GameObject& p) { OnPlayerSpawned(p); });
    }
    BuildPool();
    IMatchController* match = world.Registry().Get<IMatchController>();
    // Without a registered match controller the campaign rules apply: the deck is dealt locally
    // and waits for no seed.
    const gameMode mode = match ? match->GetGameMode() : gameMode::Campaing;
    RoomSession* network = RoomSession::Of(world);
    if (mode == gameMode::Campaing) {
        _tasksSeed = DrawSeed();
        _taskRNG.emplace(_tasksSeed);
        _ready = true;
        GenerateTasks();
    } else if (mode == gameMode::Multiplayer) {
        // The host sends the seed rather than the deck. It deals its own hand without waiting for
        // a player to spawn, because _ready is set here; the others rebuild the same hand in
        // ReceiveSeedRoutine. The call is buffered so that players who join later receive the seed
        // as well.
        if (network && network->IsHost()) {
            _tasksSeed = DrawSeed();
            _taskRNG.emplace(_tasksSeed);
            _ready = true;
            GenerateTasks();
            if (NetworkView* view = _view.Get())
                view->RPC("BroadcastTasks", net::RpcTarget::OthersBuffered, {MakeUIntValue(_tasksSeed)});
        } else {
            world.Logger().Info("Is not master, waiting for tasks");
        }
    }
    if (TasksManager* manager = TasksManager::Instance(world)) {
        managerSource_ = manager;
        lockedSubscription_ = manager->_onTasksLocked.AddListener([this] { OnTasksLocked(); });
        lockedSpecificSubscription_ =
            manager->_onTasksLockedSpecific.AddListener([this](std::uint8_t i) { OnTasksLockedSpecific(i); });
        unlockedSubscription_ = manager->_onTasksUnlocked.AddListener([this] { OnTasksUnlocked(); });
    }
}

void TaskList::OnDestroy() {
    if (duplicate_) return;
    engine::World& world = GetWorld();
    world.Registry().Clear<TaskList>(this);
    world.Registry().Clear<ICampaignDeck>(this);
    if (auto* level = dynamic_cast<LevelManager*>(levelSource_.Get()))
        level->OnPlayerSpawned.Remove(spawnSubscription_);
    if (auto* manager = dynamic_cast<TasksManager*>(managerSource_.Get())) {
        manager->_onTasksLocked.RemoveListener(lockedSubscription_);
        manager->_onTasksLockedSpecific.RemoveListener(lockedSpecificSubscription_);
        manager->_onTasksUnlocked.RemoveListener(unlockedSubscription_);
    }
}

// Sabotage stations are left out so that an ordinary draw cannot deal one; they are reached
// through _challengeTasks instead.
void TaskList::BuildPool() {
    _taskPool.clear();
    std::vector<BaseTask*> found;
    for (BaseTask* task : GetWorld().FindObjectsOfType<BaseTask>(false)) {
        if (!task->Enabled() || task->IsDestroying()) continue;
        const bool challenge =
            std::any_of(_challengeTasks.begin(), _challengeTasks.end(),
                        [task](const engine::Ref<BaseTask>& c) { return c.Get() == task; });
        if (!challenge) found.push_back(task);
    }
    // Draws pick by index, so the pool needs the same order on every machine, whatever order the
    // scene search returns. Stations found as 9, 3, 5 become 3, 5, 9, and a draw of 2 then means
    // station 9 everywhere.
    std::stable_sort(found.begin(), found.end(), TasksSorter);
    for (BaseTask* task : found)
        _taskPool.emplace_back(task);
}

std::uint32_t TaskList::DrawSeed() {
    // The upper end of the range, 4294967296, does not fit in 32 bits, and converting it would be
    // undefined. Anything from 4294967295 up is therefore held at 4294967295.
    const double seed = GetWorld().Random().Range(0.f, 4294967296.f);
    return seed >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(seed);
}

void TaskList::OnPlayerSpawned(engine::GameObject&) {
    // Setting this releases the loops waiting in GenerateRoutine and ReceiveSeedRoutine.
    _ready = true;
    if (InOnlineMatch(GetWorld()) && !MachineShowsTasks(GetWorld())) CreateSabotageIcons();
}

// ---- building ----

void TaskList::GenerateTasks() {
    StartRoutine(GenerateRoutine());
}

// Running this again replaces the deck but goes on from the generator's current state. To get the
// same hand again, _taskRNG must first be emplaced anew from the seed.
engine::Routine TaskList::GenerateRoutine() {
    while (!_ready)
        co_await engine::NextFrame{};
    ClearDeck();
    SetupDeck();
}

void TaskList::BroadcastTasks(const RpcInfo& info, net::Value seed) {
    if (!SentByHost(GetWorld(), info, "BroadcastTasks")) return;
    StartRoutine(ReceiveSeedRoutine(ReadUInt(seed).value_or(0)));
}

engine::Routine TaskList::ReceiveSeedRoutine(std::uint32_t seed) {
    engine::Log& log = GetWorld().Logger();
    log.Info("Received tasks from server. Waiting to spawn player...");
    // Stored before the wait, so Seed() already answers while the player has yet to spawn.
    _tasksSeed = seed;
    while (!_ready)
        co_await engine::NextFrame{};
    log.Info("Player spawned, setup tasks");
    // A fresh generator starts the draws where the host's began and drops any state left by an
    // earlier deck.
    _taskRNG.emplace(_tasksSeed);
    GenerateTasks();
}

// Icons hang on their stations rather than in Container, so they have to be destroyed through the
// entries. The sweep of Container afterwards also removes lines that no entry owns, such as the
// sabotage line.
void TaskList::ClearDeck() {
    engine::World& world = GetWorld();
    for (auto& e : _chosenTasks) {
        if (e.line) world.Destroy(e.line.Get());
        if (e.icon) world.Destroy(e.icon.Get());
    }
    _chosenTasks.clear();
    if (engine::Transform* container = Container.Get())
        for (engine::Transform* child : container->Children())
            world.Destroy(&child->GetGameObject());
}

BaseTask* TaskList::GetNextTaskFromPool() {
    if (!_taskRNG) return nullptr;
    std::vector<std::uint32_t> pool, deck;
    // A station that is gone is passed as id 0 instead of being skipped, so that indices into this
    // list still match _taskPool. If the draw lands on it, the result is null and callers treat it
    // as a failed draw.
    for (const auto& t : _taskPool)
        pool.push_back(t ? t->Id() : 0);
    for (const auto& e : _chosenTasks)
        deck.push_back(e.task ? e.task->Id() : 0);
    std::optional<std::size_t> index = DrawFromPool(pool, deck, *_taskRNG);
    return index ? _taskPool[*index].Get() : nullptr;
}

void TaskList::SetupDeck() {
    if (TaskCount <= 0) return;
    engine::World& world = GetWorld();
    world.Logger().Info("Generating tasks from pool");
    // Only the first hand is dealt here. A TaskCount of 10 with a limit of 6 gives 6 entries; in
    // an online match the other 4 come one at a time through AddNextTask.
    const std::int64_t target = std::min<std::int64_t>(TaskCount, _maxConcurrentTasks);
    int rounds = 0;
    while (static_cast<std::int64_t>(_chosenTasks.size()) < target) {
        if (++rounds > kMaxDeckRounds) {
            world.Logger().Error("BREAKING OUT OF INFINITE LOOP");
            break;
        }
        // A pool with fewer distinct stations than the target leaves the deck shorter: a failed
        // draw adds no empty entry, and no later draw could succeed either.
        BaseTask* drawn = GetNextTaskFromPool();
        if (!drawn) break;
        // The entry must join the deck before the next draw, which rejects the ids already in it.
        // Its line and icon are made in the loop below.
        _chosenTasks.push_back(DeckEntry{drawn, {}, {}});
    }
    bool showTasks = true;
    for (auto& entry : _chosenTasks) {
        BaseTask* task = entry.task.Get();
        if (!task) continue;
        task->ResetStatus();
        showTasks = showTasks && MachineShowsTasks(world);
        // Listeners of an earlier deal go before DealEntry adds the new one; the other way round
        // the fresh listener would be removed too.
        task->OnComplete().RemoveAllListeners();
        DealEntry(*task, showTasks);
    }
    // Stations outside the first hand are marked completed. ArmRefill resets the status if one of
    // them is dealt later.
    for (const auto& pooled : _taskPool) {
        BaseTask* task = pooled.Get();
        if (!task) continue;
        const bool dealt = std::any_of(_chosenTasks.begin(), _chosenTasks.end(),
                                       [task](const DeckEntry& e) { return e.task.Get() == task; });
        if (!dealt) task->SetAsCompletedNoFeedback();
    }
}

// A missing template gives a null line and the deck carries on without it, so code that uses a
// line has to check for null.
engine::GameObject* TaskList::MakeLine(const std::string& text) {
    engine::World& world = GetWorld();
    if (TaskTextPrefab.empty() || !world.Templates().Has(TaskTextPrefab)) {
        world.Logger().Warning("TaskList: no task line template '" + TaskTextPrefab + "'");
        return nullptr;
    }
    engine::GameObject* line = world.Instantiate(TaskTextPrefab, engine::Vector3{0.f},
                                                 engine::Quaternion{1, 0, 0, 0}, Container.Get());
    SetLineText(line, text);
    return line;
}

engine::GameObject* TaskList::MakeIcon(BaseTask& task) {
    engine::World& world = GetWorld();
    if (MiniMapIconPrefab.empty() || !world.Templates().Has(MiniMapIconPrefab)) return nullptr;
    // On the station itself: placed where the station stands, then held at its local origin.
    engine::GameObject* icon = world.Instantiate(MiniMapIconPrefab, task.GetTransform().Position(),
                                                 task.GetTransform().Rotation(), &task.GetTransform());
    if (icon) {
        icon->GetTransform().SetLocalPosition(engine::Vector3{0.f});
        icon->GetTransform().SetLocalRotation(engine::Quaternion{1, 0, 0, 0});
    }
    return icon;
}

// The entry's line, icon (where tasks are shown) and completion listener; the last entry of the
// deck is the one being dealt.
void TaskList::DealEntry(BaseTask& task, bool showTasks) {
    DeckEntry* entry = nullptr;
    for (auto& e : _chosenTasks)
        if (e.task.Get() == &task) entry = &e;
    if (!entry) return;
    if (showTasks) entry->icon = MakeIcon(task);
    // The line names the room too, so a newcomer knows where to walk.
    entry->line = MakeLine(task.Name().empty() ? std::string() : NameInRoom(GetWorld(), task.Name(), task.GetTransform().Position()));
    // A station without a name keeps its blank line but gets no listener, so its completion is not
    // counted.
    if (task.Name().empty()) return;
    // The listener holds its own references instead of the entry pointer, because refills erase
    // and append entries and so move them within the vector.
    engine::Ref<engine::GameObject> line = entry->line, icon = entry->icon;
    engine::Ref<BaseTask> taskRef(&task);
    // One deal counts once: a station finished again before it is dealt anew (a follow-up's
    // parent finishing its stage twice, a completion heard twice) adds nothing. The listener
    // goes with the deal, so a later deal counts again.
    auto counted = std::make_shared<bool>(false);
    task.OnComplete().AddListener([this, line, icon, taskRef, counted] {
        if (*counted) return;
        *counted = true;
        OnTaskCompleted(line, icon, taskRef);
    });
}

// ---- completions ----

void TaskList::OnTaskCompleted(engine::Ref<engine::GameObject> line, engine::Ref<engine::GameObject> icon,
                               engine::Ref<BaseTask> task) {
    engine::World& world = GetWorld();
    if (engine::GameObject* l = line.Get())
        if (auto* text = l->GetComponentInChildren<engine::Text>(true)) text->SetColor(kDoneColor);
    if (engine::GameObject* i = icon.Get())
        if (auto* item = i->GetComponent<engine::MapItem>()) item->Hide();
    // Logged before the count goes up, so the number does not yet include this completion.
    world.Logger().Info("Tasks left in deck: " + std::to_string(TasksLeftInDeck()));
    ++CompletedTasksCount;
    if (InOnlineMatch(world)) {
        // With a TaskCount of 10 and a limit of 6, spare is 4: completions 1 to 4 each bring a
        // refill, 5 to 9 bring none, and the 10th ends the match. The 64-bit casts matter when the
        // limit is larger: 3 minus 6 must give -3, not wrap around as unsigned arithmetic would.
        const std::int64_t spare =
            static_cast<std::int64_t>(TaskCount) - static_cast<std::int64_t>(_maxConcurrentTasks);
        if (CompletedTasksCount < TaskCount && spare >= CompletedTasksCount) {
            // The finished station leaves the deck before the draw, which makes its id eligible
            // again. The order affects which draws are accepted, so it has to be the same on every
            // machine.
            std::erase_if(_chosenTasks, [&](const DeckEntry& e) { return e.task.Get() == task.Get(); });
            if (line) world.Destroy(line.Get());
            if (icon) world.Destroy(icon.Get());
            completing_ = task;
            AddNextTask();
            completing_.Reset();
        } else if (CompletedTasksCount >= TaskCount) {
            // Every machine may reach the total, but only the host announces the winners.
            RoomSession* network = RoomSession::Of(world);
            if (network && network->IsHost())
                if (LevelManager* level = LevelManager::Instance(world))
                    level->SendWinnersEvent(playerType::Crewmate);
        }
    } else if (CompletedTasksCount >= TaskCount) {
        StartRoutine(FinishRoutine());
    }
    // Raised last, so listeners see the new count and the refilled deck. A station dealt again
    // straight away still lacks its line until SettleDeals runs.
    OnTaskComplete.Invoke();
}

std::int64_t TaskList::TasksLeftInDeck() const {
    // Once the refills are spent the remaining completions only turn lines green: none is left
    // to deal, however many the crew still has to finish.
    const std::int64_t left = static_cast<std::int64_t>(TaskCount) -
                              static_cast<std::int64_t>(_maxConcurrentTasks) -
                              static_cast<std::int64_t>(CompletedTasksCount);
    // For 10 tasks and a limit of 6 the sum is 4 before the first completion, 0 after the fourth
    // and -1 after the fifth, which is raised to 0.
    return std::max<std::int64_t>(left, 0);
}

engine::Routine TaskList::FinishRoutine() {
    // The frame's wait lets the OnTaskComplete call for the last completion go first.
    co_await engine::NextFrame{};
    OnFinishedTasks.Invoke();
    allTasksDone_.Invoke();
}

void TaskList::AddNextTask() {
    BaseTask* task = GetNextTaskFromPool();
    // Nothing left to draw: the deck stays shorter.
    if (!task) return;
    // The entry counts as dealt from here on, even if its arming is put off: later draws reject
    // its id and Dealt finds it, while its line and icon are still empty.
    _chosenTasks.push_back(DeckEntry{task, {}, {}});
    GetWorld().Logger().Info("Adding next task from pool: " + task->Describe());
    // The station that just completed may come up again; it is reset once its completion is
    // over, or that same completion would count it a second time and switch its highlight off.
    if (task == completing_.Get()) {
        deferredArms_.emplace_back(task);
        return;
    }
    ArmRefill(*task);
}

void TaskList::ArmRefill(BaseTask& task) {
    task.ResetStatus();
    task.OnComplete().RemoveAllListeners();
    const bool show = MachineShowsTasks(GetWorld());
    DealEntry(task, show);
    TasksManager* manager = TasksManager::Instance(GetWorld());
    // A refill that arrives during a sabotage must not show through the lock. Its line and icon
    // are made anyway and then hidden, and OnTasksUnlocked brings them back.
    if (!manager || !manager->TasksLocked()) return;
    for (auto& e : _chosenTasks) {
        if (e.task.Get() != &task) continue;
        if (engine::GameObject* i = e.icon.Get())
            if (auto* item = i->GetComponent<engine::MapItem>()) item->Hide();
        if (engine::GameObject* l = e.line.Get(); l && !task.Name().empty()) l->SetActive(false);
    }
}

void TaskList::Update() {
    SettleDeals();
}

void TaskList::SettleDeals() {
    if (deferredArms_.empty() || completing_) return;
    // The list is emptied before any station is armed, so one added meanwhile waits for the next
    // call instead of changing the list being walked.
    auto arms = std::move(deferredArms_);
    deferredArms_.clear();
    for (auto& t : arms)
        if (BaseTask* task = t.Get()) ArmRefill(*task);
}

// ---- lookups ----

BaseTask* TaskList::GetTaskById(std::uint32_t id) const {
    for (const auto& t : _taskPool)
        if (t && t->Id() == id) return t.Get();
    for (const auto& c : _challengeTasks) {
        if (!c) continue;
        if (c->Id() == id) return c.Get();
        if (BaseTask* pair = c->PairTask(); pair && pair->Id() == id) return pair;
    }
    auto followUp = [id](BaseTask* from) -> BaseTask* {
        // Bounded: a chain that loops back must not hang the lookup.
        for (int depth = 0; from && depth < 32; ++depth) {
            from = from->SubTask();
            if (from && from->Id() == id) return from;
        }
        return nullptr;
    };
    // Follow-ups are searched only after every direct match has failed, so a station in the pool
    // or a sabotage pair wins over a follow-up with the same id.
    for (const auto& t : _taskPool)
        if (BaseTask* found = followUp(t.Get())) return found;
    for (const auto& c : _challengeTasks) {
        if (BaseTask* found = followUp(c.Get())) return found;
        if (BaseTask* found = followUp(c ? c->PairTask() : nullptr)) return found;
    }
    return nullptr;
}

// Compares the objects themselves, whereas DrawFromPool compares ids.
bool TaskList::Dealt(const BaseTask& task) const {
    return std::any_of(_chosenTasks.begin(), _chosenTasks.end(),
                       [&task](const DeckEntry& e) { return e.task.Get() == &task; });
}

BaseTask* TaskList::GetRandomTask() const {
    std::vector<BaseTask*> open;
    for (const auto& e : _chosenTasks) {
        BaseTask* task = e.task.Get();
        if (!task) continue;
        if (task->Active()) open.push_back(task);
        if (BaseTask* pair = task->PairTask(); pair && pair->Active()) open.push_back(pair);
    }
    if (open.empty()) return nullptr;
    // The pick uses the world's random source, not _taskRNG; an extra number taken from the deck's
    // generator would put this machine's later draws out of step with the others.
    return open[GetWorld().Random().Range(0, static_cast<int>(open.size()))];
}

BaseTask* TaskList::GetRandomSabotageTask() const {
    std::vector<BaseTask*> open;
    for (const auto& c : _challengeTasks) {
        BaseTask* task = c.Get();
        if (!task) continue;
        // A station and its pair are separate candidates, so a sabotage with both halves active
        // has two chances of being picked.
        if (task->Active()) open.push_back(task);
        if (BaseTask* pair = task->PairTask(); pair && pair->Active()) open.push_back(pair);
    }
    if (open.empty()) return nullptr;
    return open[GetWorld().Random().Range(0, static_cast<int>(open.size()))];
}

}  // namespace game
