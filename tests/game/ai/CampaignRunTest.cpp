// The whole campaign, headless, as the game boots it: a scripted crewmate walks the navmesh from
// task place to task place while the level's monsters hunt it. A stand-in for the tasks part's
// deck announces the win once the player has stood at N task places. Level 1 is won (coins paid,
// next level saved, win panel open); at a high level the monsters catch the same walker.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "apps/crewfall/CrewfallApp.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/nav/Navigation.h"
#include "engine/render/RenderSystem.h"
#include "game/ai/ImpostorAI.h"
#include "game/match/EndGame.h"
#include "game/match/EndPanel.h"
#include "game/match/LevelManager.h"
#include "game/player/NetworkedPlayer.h"
#include "game/saving/SaveableAssetLibrary.h"
#include "game/saving/SaveableAssets.h"
#include "game/settings/LevelsSettings.h"
#include "tests/support/HeadlessApp.h"

namespace {

using namespace game;

// Walks the navmesh to each goal in turn, as a person holding the stick toward the next corner.
// Like a person who hears a monster's chase noises, it runs from a chasing monster to the far
// side of the level's patrol points until the chase has been over for a while.
class PathWalker final : public IPlayerCommandSource {
public:
    PathWalker(engine::World& world, engine::GameObject& player, std::vector<engine::Vector3> goals,
               std::vector<engine::Vector3> refuges)
        : world_(world), player_(&player), goals_(std::move(goals)), refuges_(std::move(refuges)) {}
    PlayerCommand NextCommand() override {
        PlayerCommand c;
        if (!player_) return c;
        engine::Transform& t = player_->GetTransform();
        const engine::Vector3 at = t.Position();
        const double now = world_.Time().Time();
        threats_.clear();
        bool chased = false;
        for (ImpostorAI* m : world_.FindObjectsOfType<ImpostorAI>()) {
            const engine::Vector3 p = m->GetTransform().Position();
            if (glm::distance(p, at) < 14.f) threats_.push_back(p);
            chased |= m->Chasing() && glm::distance(p, at) < 10.f;
        }
        if (chased) heardAt_ = now;
        const bool fleeing = now - heardAt_ < 3.0;
        if (fleeing && (now - pickedAt_ > 1.0 || !fled_ || glm::distance(refuge_, at) < 1.5f)) {
            pickedAt_ = now;
            fled_ = true;
            // The refuge farthest from the monster whose way there keeps clear of it.
            float best = -1e9f;
            engine::Vector3 corners[32];
            engine::NavMeshPathStatus status;
            for (const engine::Vector3& r : refuges_) {
                if (glm::distance(r, at) < 3.f) continue;
                const int n = engine::GetNavigation(world_)->CalculatePath(at, r, -1, corners, 32, status);
                float clearance = 1e9f, away = 1e9f;
                for (const engine::Vector3& threat : threats_) {
                    away = std::min(away, glm::distance(r, threat));
                    for (int i = 0; i < n; ++i) clearance = std::min(clearance, glm::distance(corners[i], threat));
                }
                const float score = away + (clearance < 5.f ? -100.f : 0.f);
                if (score > best) {
                    best = score;
                    refuge_ = r;
                }
            }
        }
        if (!fleeing) fled_ = false;
        if (!fleeing && next_ >= goals_.size()) return c;
        const engine::Vector3 goal = fleeing ? refuge_ : goals_[next_];
        engine::Vector3 flat = goal - at;
        flat.y = 0.f;
        if (glm::dot(flat, flat) < 1.0f) {
            if (!fleeing) ++next_;
            return c;
        }
        engine::Vector3 corners[32];
        engine::NavMeshPathStatus status;
        int n = engine::GetNavigation(world_)->CalculatePath(at, goal, -1, corners, 32, status);
        engine::Vector3 aim = goal;
        for (int i = 0; i < n; ++i) {
            engine::Vector3 d = corners[i] - at;
            d.y = 0.f;
            if (glm::dot(d, d) > 0.09f) {
                aim = corners[i];
                break;
            }
        }
        engine::Vector3 dir = aim - at;
        dir.y = 0.f;
        if (glm::dot(dir, dir) < 1e-6f) return c;
        const engine::Vector3 local = glm::inverse(t.Rotation()) * glm::normalize(dir);
        c.move = engine::Vector2{local.x, local.z};
        return c;
    }
    std::size_t Visited() const { return next_; }

private:
    engine::World& world_;
    engine::Ref<engine::GameObject> player_;
    std::vector<engine::Vector3> goals_;
    std::vector<engine::Vector3> refuges_;
    std::size_t next_ = 0;
    double heardAt_ = -100.0, pickedAt_ = -100.0;
    bool fled_ = false;
    std::vector<engine::Vector3> threats_;
    engine::Vector3 refuge_{0.f};
};

struct Outcome {
    bool won = false;
    bool lost = false;
    float seconds = 0.f;
    int coinsBefore = 0, coinsAfter = 0, savedLevel = 0;
    int monsters = 0;
    bool winPanel = false, losePanel = false;
};

crewfall::AppOptions Options(const std::string& name) {
    crewfall::AppOptions o = crewfall::test::HeadlessAppOptions("campaign-" + name);
    // CAMPAIGN_SHOTS=DIR (under a display) plays in a window and saves the pictures of docs/.
    o.headless = std::getenv("CAMPAIGN_SHOTS") == nullptr;
    o.campaignLevel = 1;
    // A seed whose level 1 draws two monsters (the usual case) that this walker outruns; the draw
    // follows every random number the boot takes, so a change in the boot can move it.
    o.seed = std::getenv("CAMPAIGN_SEED") ? static_cast<std::uint32_t>(std::atoi(std::getenv("CAMPAIGN_SEED"))) : 1;
    return o;
}

// Plays `level` with the walker visiting `places` task places (nearest first from the start).
Outcome Play(const std::string& name, int level, std::size_t places, float limit) {
    crewfall::CrewfallApp app(Options(name));
    EXPECT_TRUE(app.Boot());
    engine::World& world = app.GetWorld();
    engine::World::Scope scope(world);
    auto& library = Kelvane::Saving::SaveableAssetLibrary::Of(world);
    auto savedLevel = library.FindAs<Kelvane::Saving::SaveableAssetInt>("CurrentLevel");
    auto money = library.FindAs<Kelvane::Saving::SaveableAssetInt>("PlayerMoney");
    if (level > 1) {
        // A player who got this far: the level is reached, and the scene starts again with it.
        savedLevel->Saveable().Value = level;
        LevelManager::SetSelectedLevel(world, level);
        world.Frame(1.f / 60.f);
        LevelManager::Instance(world)->RestartGame();
    }
    for (int i = 0; i < 3; ++i) world.Frame(1.f / 60.f);
    // The walker stands in for a player finishing each station's minigame: once it has been at
    // every place, the level's deck (the station's task list) announces that all tasks are done.
    ICampaignDeck* deck = world.Registry().Get<ICampaignDeck>();
    EXPECT_NE(deck, nullptr);
    if (!deck) return Outcome{};

    Outcome run;
    LevelManager* manager = LevelManager::Instance(world);
    EXPECT_EQ(manager->CurrentLevel(), level);
    engine::GameObject* player = world.FindWithTag("Player");
    EXPECT_NE(player, nullptr);
    if (!player) return run;
    std::vector<engine::Vector3> goals;
    for (engine::GameObject* task : world.FindGameObjectsWithTag("TaskStation"))
        goals.push_back(task->GetTransform().Position() + task->GetTransform().Forward() * 1.2f);
    const engine::Vector3 start = player->GetTransform().Position();
    std::sort(goals.begin(), goals.end(), [&](const engine::Vector3& a, const engine::Vector3& b) {
        return glm::distance(a, start) < glm::distance(b, start);
    });
    goals.resize(std::min(goals.size(), places));
    std::vector<engine::Vector3> refuges;
    if (engine::GameObject* patrol = world.Find("Station/PatrolPoints"))
        for (engine::Transform* point : patrol->GetTransform().Children()) refuges.push_back(point->Position());
    auto walker = std::make_shared<PathWalker>(world, *player, goals, refuges);
    player->GetComponent<NetworkedPlayer>()->SetCommandSource(walker);
    run.coinsBefore = money->Value();
    run.monsters = static_cast<int>(world.FindObjectsOfType<ImpostorAI>().size());

    auto* end = world.FindObjectOfType<EndGame>();
    EXPECT_NE(end, nullptr);
    end->_onWinEvent.AddListener([&] { run.won = true; });
    end->OnLoseEvent.AddListener([&] { run.lost = true; });
    bool announced = false;
    const char* shots = std::getenv("CAMPAIGN_SHOTS");
    bool chaseShot = false;
    while (run.seconds < limit && !run.won && !run.lost) {
        world.Frame(1.f / 60.f);
        run.seconds += 1.f / 60.f;
        if (shots && !chaseShot)
            for (ImpostorAI* m : world.FindObjectsOfType<ImpostorAI>())
                if (engine::Vector3 to = m->GetTransform().Position() - player->GetTransform().Position();
                    m->Chasing() && glm::length(to) < 9.f && glm::dot(glm::normalize(to), player->GetTransform().Forward()) > 0.6f) {
                    chaseShot = true;
                    app.Renderer()->RequestScreenshot(std::string(shots) + "/" + name + "-chase.png", 1);
                }
        if (std::getenv("CAMPAIGN_TRACE") && static_cast<int>(run.seconds * 60.f) % 60 == 0) {
            engine::Vector3 p = player->GetTransform().Position();
            std::string line = "t=" + std::to_string(run.seconds) + " player " + std::to_string(p.x) + "," + std::to_string(p.z) + " visited " + std::to_string(walker->Visited());
            for (ImpostorAI* m : world.FindObjectsOfType<ImpostorAI>()) {
                engine::Vector3 q = m->GetTransform().Position();
                line += " | m " + std::to_string(q.x) + "," + std::to_string(q.z) + (m->Chasing() ? " chasing" : "") + (m->Killing() ? " killing" : "");
            }
            std::printf("%s\n", line.c_str());
        }
        if (!announced && walker->Visited() >= goals.size()) {
            announced = true;
            deck->OnAllTasksDone().Invoke();
        }
    }
    for (int i = 0; i < 5; ++i) world.Frame(1.f / 60.f);
    if (shots) {
        app.Renderer()->RequestScreenshot(std::string(shots) + "/" + name + "-end.png", 1);
        for (int i = 0; i < 3; ++i) world.Frame(1.f / 60.f);
    }
    run.coinsAfter = money->Value();
    run.savedLevel = savedLevel->Value();
    if (auto* panel = end->GetGameObject().GetComponent<EndPanel>()) {
        run.winPanel = panel->WinPanel() && panel->WinPanel()->ActiveSelf();
        run.losePanel = panel->LosePanel() && panel->LosePanel()->ActiveSelf();
    }
    return run;
}

// A player who stands where the level put it and never moves.
class StillPlayer final : public IPlayerCommandSource {
public:
    PlayerCommand NextCommand() override { return PlayerCommand{}; }
};

struct Sighting {
    bool caught = false;
    float seenAt = -1.f;    // first frame a monster chased the player
    float caughtAt = -1.f;  // the level's lose event
    float closest = 1e9f;   // nearest any monster came while not killing
    int monsters = 0;
    float firstMoveAt = -1.f;  // when a monster first left its spawn place (by half a metre)
    float grace = 0.f;         // the level's grace before the hunt, from the level settings
};

// Plays `level` with a player who never moves, and notes when a monster first saw it (its
// chase started) and when the level was lost.
// With `spot`, the player first hides there (the hide key at the spot's zone) and stays inside.
Sighting PlayStill(const std::string& name, int level, float limit, const char* spot = nullptr) {
    crewfall::CrewfallApp app(Options(name));
    EXPECT_TRUE(app.Boot());
    engine::World& world = app.GetWorld();
    engine::World::Scope scope(world);
    auto& library = Kelvane::Saving::SaveableAssetLibrary::Of(world);
    auto savedLevel = library.FindAs<Kelvane::Saving::SaveableAssetInt>("CurrentLevel");
    if (level > 1) {
        savedLevel->Saveable().Value = level;
        LevelManager::SetSelectedLevel(world, level);
        world.Frame(1.f / 60.f);
        LevelManager::Instance(world)->RestartGame();
    }
    for (int i = 0; i < 3; ++i) world.Frame(1.f / 60.f);
    Sighting run;
    EXPECT_EQ(LevelManager::Instance(world)->CurrentLevel(), level);
    engine::GameObject* player = world.FindWithTag("Player");
    EXPECT_NE(player, nullptr);
    if (!player) return run;
    auto* crewmate = player->GetComponent<NetworkedPlayer>();
    if (spot) {
        engine::GameObject* zone = world.Find(std::string(spot) + "/Trigger");
        EXPECT_NE(zone, nullptr);
        if (!zone) return run;
        engine::Vector3 front = zone->GetTransform().Position();
        front.y = 0.f;
        crewmate->SetPositionRotation(front, 0.f);
        for (int i = 0; i < 5; ++i) world.Frame(1.f / 60.f);
        engine::Input::Of(world).TapKey(engine::KeyCode::F);
        for (int i = 0; i < 6; ++i) world.Frame(1.f / 60.f);
        EXPECT_TRUE(crewmate->Hiden());
    }
    crewmate->SetCommandSource(std::make_shared<StillPlayer>());
    auto* end = world.FindObjectOfType<EndGame>();
    EXPECT_NE(end, nullptr);
    if (!end) return run;
    float seconds = 0.f;
    end->OnLoseEvent.AddListener([&] {
        run.caught = true;
        run.caughtAt = seconds;
    });
    run.monsters = static_cast<int>(world.FindObjectsOfType<ImpostorAI>().size());
    if (const LevelsSettings* levels = LevelsSettings::Instance(world)) run.grace = levels->HuntGrace(level);
    std::vector<engine::Vector3> starts;
    for (ImpostorAI* m : world.FindObjectsOfType<ImpostorAI>()) starts.push_back(m->GetTransform().Position());
    while (seconds < limit && !run.caught) {
        world.Frame(1.f / 60.f);
        seconds += 1.f / 60.f;
        std::size_t index = 0;
        for (ImpostorAI* m : world.FindObjectsOfType<ImpostorAI>()) {
            if (index < starts.size() && run.firstMoveAt < 0.f &&
                glm::distance(m->GetTransform().Position(), starts[index]) > 0.5f)
                run.firstMoveAt = seconds;
            ++index;
            if (m->Chasing() && run.seenAt < 0.f) run.seenAt = seconds;
            if (!m->Killing())
                run.closest = std::min(run.closest, glm::distance(m->GetTransform().Position(),
                                                                  player->GetTransform().Position()));
        }
    }
    return run;
}

// A monster that has seen a player standing still reaches it and catches it: the chase must not
// stall short of the player (it used to stop at the edge of its sight when the patrol it broke
// off dropped the shared agent's path).
TEST(CampaignRunTest, AMonsterThatSeesAStillPlayerCatchesIt) {
    for (int level : {1, 10, 40}) {
        SCOPED_TRACE("level " + std::to_string(level));
        Sighting run = PlayStill("still-" + std::to_string(level), level, 400.f);
        std::printf("level %d, still player: seen at %.1f s, %s at %.1f s (%d monsters, closest %.1f m)\n", level,
                    run.seenAt, run.caught ? "caught" : "not caught", run.caughtAt, run.monsters, run.closest);
        ASSERT_GE(run.seenAt, 0.f) << "no monster saw the player in 400 s";
        ASSERT_TRUE(run.caught) << "seen at " << run.seenAt << " s, never caught; closest " << run.closest << " m";
        // Seen, it walks the few metres of its sight and takes the kill's short hold.
        EXPECT_LT(run.caughtAt - run.seenAt, 15.f);
    }
}

// A newcomer's first level: the monsters stand where they spawned for the level's grace (20 to
// 30 s at level 1, less each level), then hunt as before.
TEST(CampaignRunTest, MonstersWaitTheLevelsGraceBeforeTheyHunt) {
    float previous = 1e9f;
    for (int level : {1, 3, 8}) {
        SCOPED_TRACE("level " + std::to_string(level));
        Sighting run = PlayStill("grace-" + std::to_string(level), level, 120.f);
        std::printf("level %d: grace %.1f s, first monster move at %.1f s, seen at %.1f s\n", level, run.grace,
                    run.firstMoveAt, run.seenAt);
        if (level == 1) {
            EXPECT_GE(run.grace, 20.f);
            EXPECT_LE(run.grace, 30.f);
        }
        EXPECT_LE(run.grace, previous) << "the grace shrinks with the level";
        previous = run.grace;
        ASSERT_GE(run.firstMoveAt, 0.f) << "the monsters hunt once the grace is over";
        EXPECT_GE(run.firstMoveAt, run.grace - 0.1f) << "no monster moved during the grace";
        EXPECT_LT(run.firstMoveAt, run.grace + 15.f) << "then the first roam wait at most";
        if (run.seenAt >= 0.f) { EXPECT_GE(run.seenAt, run.grace - 0.1f); }
    }
}

// The same monsters leave a player hidden in a locker alone, however long it stays there.
TEST(CampaignRunTest, APlayerHiddenInALockerIsNotCaught) {
    Sighting run = PlayStill("hidden-40", 40, 180.f, "Station/HidingSpots/Locker04");
    std::printf("level 40, hidden player: %s, closest monster %.1f m (%d monsters)\n",
                run.caught ? "caught" : "not caught", run.closest, run.monsters);
    EXPECT_FALSE(run.caught);
    EXPECT_LT(run.closest, 6.f) << "a monster came by and left it alone";
}

TEST(CampaignRunTest, AScriptedPlayerDoingTheTasksWinsLevelOne) {
    Outcome run = Play("win", 1, 6, 300.f);
    std::printf("level 1: %s after %.1f s of game time against %d monsters\n", run.won ? "won" : "lost", run.seconds, run.monsters);
    EXPECT_GE(run.monsters, 1);
    ASSERT_TRUE(run.won) << "lost: " << run.lost << " after " << run.seconds << " s";
    EXPECT_FALSE(run.lost);
    EXPECT_TRUE(run.winPanel);
    EXPECT_FALSE(run.losePanel);
    // The win pays the reward of the next level (100 + 2 x 50) and saves it as reached.
    EXPECT_EQ(run.coinsAfter - run.coinsBefore, 200);
    EXPECT_EQ(run.savedLevel, 2);
}

TEST(CampaignRunTest, TheSameWalkerIsCaughtAtAHighLevel) {
    Outcome run = Play("lose", 40, 18, 400.f);
    std::printf("level 40: %s after %.1f s of game time with %d monsters\n", run.lost ? "caught" : "not caught", run.seconds, run.monsters);
    EXPECT_GE(run.monsters, 1);
    ASSERT_TRUE(run.lost) << "won: " << run.won << " after " << run.seconds << " s";
    EXPECT_FALSE(run.won);
    EXPECT_TRUE(run.losePanel);
    EXPECT_EQ(run.coinsAfter, run.coinsBefore);
    EXPECT_EQ(run.savedLevel, 40);
}

}  // namespace
