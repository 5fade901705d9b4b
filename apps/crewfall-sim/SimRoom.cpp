#include "apps/crewfall-sim/SimRoom.h"

#include <spdlog/sinks/null_sink.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "apps/crewfall-sim/BehaviourCounter.h"
#include "apps/crewfall/CrewfallApp.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "game/meetings/MeetingService.h"
#include "game/network/MatchHold.h"
#include "game/match/GameInstall.h"
#include "game/match/LevelManager.h"
#include "game/network/NetworkEnvironment.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkProviders.h"
#include "game/player/NetworkedPlayer.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/RoomSettings.h"
#include "game/tasks/TaskList.h"
#include "game/tasks/TasksManager.h"
#include "game/settings/MainSettings.h"
#include "engine/ui/Graphics.h"
#include "net/server/Server.h"
#include "net/transport/MemoryTransport.h"

namespace crewfall::sim {

namespace fs = std::filesystem;

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kSampleEvery = 0.25;      // stuck-time samples, room clock
constexpr double kStartWithin = 120.0;     // boot to the play scene
constexpr double kEndSlack = 60.0;         // past the time limit before a match counts as hung
constexpr double kLinger = 1.0;            // after the winners, so every machine hears them
constexpr double kLostWithin = 30.0;       // a killed server noticed and said on every machine

thread_local double tLastRoomSeconds = 0;

// This thread's CPU time: a step's cost on a shared machine, without the time others took.
double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

Winner FromPlayerType(game::playerType t) {
    return t == game::playerType::Crewmate ? Winner::Crew : Winner::Impostors;
}

struct Machine {
    std::string name;
    std::string folder;
    std::unique_ptr<CrewfallApp> app;
    bool host = false;  // started as the room's host
    bool gone = false;  // quit or never booted
    bool frozen = false;  // killed: never framed again, never says goodbye
    std::optional<double> lostAt;  // reached the connection-lost scene with words on screen
    engine::Ref<game::LevelManager> watched;  // a Ref: the next scene's may reuse the address
    std::optional<Winner> winner;
    bool subscribedNetwork = false;
    bool subscribedMeetings = false;

    engine::World& World() { return app->GetWorld(); }
    game::NetworkManager* Network() { return game::NetworkManager::Instance(World()); }
    game::LevelManager* Level() { return game::LevelManager::Instance(World()); }
};

class Room {
public:
    explicit Room(const RoomPlan& plan) : plan_(plan), network_(plan.seed, net::LinkConditions{1, 0, 0}) {}

    MatchRecord Play();

private:
    bool StartServer();
    bool Boot(Machine& m, bool host);
    void Frame();
    double Now() const { return now_; }
    void Observe(Machine& m);
    Machine* CurrentHost();
    void SampleBots(Machine& host);
    void EndMachine(Machine& m);
    void ConfigureSeats(Machine& host);
    bool AllAnnounced() const;
    std::string Unheard();
    MatchRecord Finish(std::string failure);

    RoomPlan plan_;
    net::MemoryNetwork network_;
    std::unique_ptr<net::Server> server_;
    net::Address nameServer_;
    std::string roomName_;
    std::vector<std::unique_ptr<Machine>> machines_;
    double now_ = 0;
    std::chrono::steady_clock::time_point wallStart_;
    std::chrono::steady_clock::time_point nextWallFrame_;

    // What the room saw.
    MatchRecord record_;
    std::optional<double> matchStart_;
    std::optional<double> winnersAt_;
    double timeLimit_ = 0;
    double heldSeconds_ = 0;  // the meetings' share of the match, on the host's clock
    bool hostQuit_ = false;
    std::optional<double> killedAt_;
    bool locked_ = false;
    double nextSample_ = 0;
    BehaviourCounter behaviours_;
    std::map<int, StuckMeter> meters_;  // by player id
    std::map<int, bool> watchedBots_;
};

bool Room::StartServer() {
    if (plan_.server) {
        nameServer_ = *plan_.server;
        return true;
    }
    net::ServerConfig config;
    config.host = "server";
    config.regions = {{"local", 5056}};
    auto log = std::make_shared<spdlog::logger>("sim-server", std::make_shared<spdlog::sinks::null_sink_mt>());
    server_ = std::make_unique<net::Server>(
        config, [this](const net::Address& a) { return network_.Listen(a); }, log);
    if (!server_->Start()) return false;
    nameServer_ = server_->NameServerAddress();
    return true;
}

bool Room::Boot(Machine& m, bool host) {
    AppOptions options;
    options.headless = true;
    options.automatic = true;
    options.server = nameServer_.ToString();
    options.region = plan_.region;
    options.seed = plan_.seed * 131u + static_cast<std::uint32_t>(machines_.size());
    options.dataDir = m.folder + "/data";
    options.configDir = m.folder + "/config";
    options.contentDir = plan_.contentDir;
    options.logLevel = plan_.logLevel;
    options.presentationKit = false;
    options.simHost = true;
    options.meetings = plan_.meetings && host;
    m.host = host;
    m.app = std::make_unique<CrewfallApp>(options);
    const bool virtualClock = !plan_.server;
    const int seats = 1 + plan_.clients;
    m.app->onGameOptions.Add([this, &m, virtualClock, seats](game::GameOptions& go) {
        go.nickname = m.name;
        go.autoStartPlayers = seats;  // the host starts once every machine of the room is in
        if (!virtualClock) {
            // Our own loop paces the frames of every machine of the room, on the room's clock.
            go.adjustEnvironment = [this](game::NetworkEnvironment& env) {
                env.paceToWallClock = false;
                env.clock = [this] { return now_; };
            };
            return;
        }
        const std::uint64_t seed = plan_.seed * 7919u + machines_.size();
        go.adjustEnvironment = [this, seed](game::NetworkEnvironment& env) {
            env.makeTransport = [this] { return network_.Open(); };
            env.clock = [this] { return now_; };
            env.paceToWallClock = false;
            env.seed = seed;
            env.roomNameSeed = seed + 1;
        };
    });
    if (!m.app->Boot()) return false;
    engine::World::Scope scope(m.World());
    game::NetworkManager* network = m.Network();
    if (!network) return false;
    // The room by its own name: hosts of several simulated rooms on one server never meet.
    network->_autoMode = false;
    network->OnGoOnline.Add([this, &m, host] {
        engine::World::Scope inner(m.World());
        if (host)
            m.Network()->CreateRoom(roomName_);
        else
            m.Network()->JoinRoom(roomName_);
    });
    if (plan_.fault == Fault::Loss) {
        network->Client().SetNetworkSimulation(true);
        // 200 ms +- 100 ms: 100 ms of lag and up to 200 ms more, each way, and 20% lost.
        network->Client().SimulationSettings().incoming = {100, 200, 20};
        network->Client().SimulationSettings().outgoing = {100, 200, 20};
    }
    return true;
}

// Only bots play: each machine's own character gets the same brain as the bots, when the game
// has one (until then it stands still like them).
void GiveBrain(Machine& m, engine::GameObject& player) {
    engine::World::Scope scope(m.World());
    auto* brains = m.World().Provider<game::IBotBrainFactory>("the bot brain factory");
    auto* commanded = player.GetComponent<game::NetworkedPlayer>();
    if (!brains || !commanded) return;
    brains->InstallBotBrain(player);
    commanded->SetAiControlled(true);
}

Machine* Room::CurrentHost() {
    for (auto& m : machines_) {
        if (m->gone || m->frozen) continue;
        game::NetworkManager* n = m->Network();
        if (n && n->IsHost()) return m.get();
    }
    return nullptr;
}

void Room::Observe(Machine& m) {
    engine::World::Scope scope(m.World());
    game::NetworkManager* network = m.Network();
    if (network && !m.subscribedNetwork) {
        m.subscribedNetwork = true;
        network->OnPlayerKilled.Add([this, &m](game::NetworkedPlayerBase&) {
            // The host arbitrates kills: counted once, on whichever machine hosts at the time.
            if (game::NetworkManager* n = m.Network(); n && n->IsHost()) ++record_.kills;
        });
    }
    game::MeetingService* meetings = game::MeetingService::Of(m.World());
    if (meetings && plan_.meetings && !m.subscribedMeetings) {
        m.subscribedMeetings = true;
        // Counted on the host, as the kills are.
        meetings->OnOpened.Add([this, &m](const game::MeetingState&) {
            if (game::NetworkManager* n = m.Network(); n && n->IsHost()) ++record_.meetings;
        });
        meetings->OnConcluded.Add([this, &m](const game::MeetingState& meeting) {
            game::NetworkManager* n = m.Network();
            if (!n || !n->IsHost() || !meeting.outcome) return;
            ++record_.ejects;
            if (game::NetworkedPlayerBase* p = n->GetPlayerById(meeting.outcome); p && p->Type() == game::playerType::Imposter)
                ++record_.impostorEjects;
        });
    }
    game::LevelManager* level = m.Level();
    if (level && level != m.watched.Get()) {
        m.watched = level;
        if (level->GameMode() == game::gameMode::Multiplayer)
            level->OnPlayerSpawned.Add([this, &m](engine::GameObject& player) {
                GiveBrain(m, player);
                // Its brain runs on its own machine, so its behaviours are counted there.
                engine::World::Scope inner(m.World());
                behaviours_.Watch(player, {});
            });
        if (m.host && level->GameMode() == game::gameMode::Lobby)
            level->OnCountdownStarted.Add([this, &m](double) { ConfigureSeats(m); });
        level->OnWinners.Add([this, &m](game::playerType winners) {
            m.winner = FromPlayerType(winners);
            if (!winnersAt_) winnersAt_ = now_;
            if (Machine* host = CurrentHost(); host == &m) {
                engine::World::Scope inner(m.World());
                if (game::TaskList* tasks = game::TaskList::Instance(m.World()))
                    record_.tasksDone = tasks->GetCompletedTasks();
            }
        });
    }
    if (!matchStart_ && level && level->GameMode() == game::gameMode::Multiplayer && network && network->IsHost()) {
        matchStart_ = now_;
        timeLimit_ = level->TimeLimitSeconds();
        nextSample_ = now_;
    }
}

void Room::SampleBots(Machine& host) {
    engine::World::Scope scope(host.World());
    game::NetworkManager* network = host.Network();
    if (!network) return;
    game::TasksManager* tasks = game::TasksManager::Instance(host.World());
    if (tasks) {
        if (tasks->TasksLocked() && !locked_) ++record_.sabotages;
        locked_ = tasks->TasksLocked();
    }
    for (game::NetworkedPlayerBase* p : network->PlayerInstances()) {
        if (!p || !p->IsBot()) continue;
        const int id = p->Id();
        StuckMeter& meter = meters_[id];
        if (!watchedBots_[id]) {
            watchedBots_[id] = true;
            behaviours_.Watch(p->GetGameObject(), [this, id] { meters_[id].Progressed(now_); });
        }
        const game::NetworkedPlayerStats* stats = p->Stats();
        const bool hidden = stats && stats->GetHiden();
        const bool dead = p->Dead() || (stats && stats->GetDead());
        // A meeting holds every bot still on purpose: that is no stuck time.
        meter.Sample(now_, p->GetGameObject().GetTransform().Position(),
                     !hidden && !dead && !game::MatchHold::Active(host.World()));
        // Working a station stands still, and is progress all the same.
        if (tasks && tasks->GetOpenedTaskByPlayer(static_cast<std::uint8_t>(id)) != 0) meter.Progressed(now_);
    }
}

void Room::ConfigureSeats(Machine& m) {
    // What the host's lobby window would say, set when the countdown starts (after the window
    // has written its own values and the machines' players have drawn their roles): the seats,
    // a bot in every seat no machine's player takes, the time limit.
    engine::World::Scope scope(m.World());
    game::NetworkManager* network = m.Network();
    game::RoomSettings* room = network ? network->GetRoomSettings() : nullptr;
    if (!room || !network->IsHost()) return;
    if (plan_.crewmates > 0) room->TotalCrewmates().Set(static_cast<std::uint8_t>(plan_.crewmates));
    if (plan_.impostors > 0) room->TotalImpostors().Set(static_cast<std::uint8_t>(plan_.impostors));
    const int machines = 1 + plan_.clients;
    const int impostorPlayers = static_cast<int>(room->ChosenImpostors().Get().size());
    room->ImpostorBots().Set(static_cast<std::uint8_t>(std::max(0, room->TotalImpostors().Get() - impostorPlayers)));
    room->CrewmateBots().Set(
        static_cast<std::uint8_t>(std::max(0, room->TotalCrewmates().Get() - (machines - impostorPlayers))));
    if (plan_.timeLimitMinutes > 0) room->TimeLimit().Set(static_cast<std::uint8_t>(plan_.timeLimitMinutes));
    room->CustomSettings().Set(true);
    room->SaveSettings();
}

void Room::EndMachine(Machine& m) {
    if (m.gone || !m.app) return;
    m.gone = true;
    {
        // An orderly end: the room hears the machine leave. (A killed machine stays frozen until
        // the room ends, so its connection falls silent instead.)
        engine::World::Scope scope(m.World());
        m.World().Quit();
    }
    m.app.reset();
}

std::string Room::Unheard() {
    // Which machines were left without winners, where they stood and how they were connected.
    std::string out;
    for (auto& m : machines_) {
        if (m->gone || m->frozen || m->winner) continue;
        engine::World::Scope scope(m->World());
        engine::Scene* scene = m->World().Scenes().GetActiveScene();
        game::NetworkManager* n = m->Network();
        out += " (" + m->name + ": scene " + (scene ? scene->Name() : std::string("none")) + ", " +
               (n ? net::ClientStateName(n->Client().State()) : "no network") + ")";
    }
    return out;
}

bool Room::AllAnnounced() const {
    for (const auto& m : machines_)
        if (!m->gone && !m->frozen && !m->winner) return false;
    return true;
}

bool ShowsConnectionLost(Machine& m) {
    engine::World::Scope scope(m.World());
    const game::MainSettings* settings = game::MainSettings::Instance(m.World());
    engine::Scene* scene = m.World().Scenes().GetActiveScene();
    if (!settings || !scene || scene->Name() != settings->ConnectionLostScene()) return false;
    // Words on screen: some shown text that says something.
    for (engine::Text* text : m.World().FindObjectsOfType<engine::Text>())
        if (text->GetGameObject().ActiveInHierarchy() && !text->GetText().empty()) return true;
    return false;
}

void Room::Frame() {
    double dt = kFrame;
    if (plan_.server) {
        // Wall clock: one frame per 1/60 s of real time, each as long as the time that passed (a
        // late frame on a busy machine catches up, as the game's own loop does).
        std::this_thread::sleep_until(nextWallFrame_);
        const auto wall = std::chrono::steady_clock::now();
        nextWallFrame_ += std::chrono::microseconds(16667);
        if (wall > nextWallFrame_ + std::chrono::milliseconds(100)) nextWallFrame_ = wall;
        const double previous = now_;
        now_ = std::chrono::duration<double>(wall - wallStart_).count();
        dt = std::clamp(now_ - previous, 0.0, 0.1);
    } else {
        now_ += kFrame;
        server_->Step(now_);
    }
    for (auto& m : machines_) {
        if (m->gone || m->frozen) continue;
        engine::World::Scope scope(m->World());
        const bool timed = plan_.hostFrameMs && m->host && matchStart_ && !winnersAt_;
        const double before = timed ? ThreadCpuMs() : 0;
        m->World().Frame(static_cast<float>(dt));
        if (timed) plan_.hostFrameMs->push_back(ThreadCpuMs() - before);
        Observe(*m);
    }
}

MatchRecord Room::Finish(std::string failure) {
    record_.failure = std::move(failure);
    record_.finished = winnersAt_.has_value() && record_.failure.empty();
    if (matchStart_ && winnersAt_) record_.seconds = *winnersAt_ - *matchStart_;
    std::optional<Winner> first;
    for (auto& m : machines_) {
        if (m->gone && !m->winner) continue;
        if (!m->winner) continue;
        if (!first) first = m->winner;
        if (*m->winner != *first) record_.agreed = false;
    }
    record_.winner = first.value_or(Winner::None);
    for (auto& [id, meter] : meters_) {
        record_.botSeconds += meter.BotSeconds();
        record_.stuckSeconds += meter.StuckSeconds();
    }
    record_.behaviours = behaviours_.Counts();
    for (auto& m : machines_) EndMachine(*m);
    tLastRoomSeconds = now_;
    machines_.clear();
    server_.reset();
    std::error_code ec;
    fs::remove_all(plan_.folder, ec);
    return record_;
}

MatchRecord Room::Play() {
    roomName_ = plan_.runTag + "-" + std::to_string(plan_.index);
    wallStart_ = std::chrono::steady_clock::now();
    nextWallFrame_ = wallStart_;
    if (!StartServer()) return Finish("the room server could not start");
    for (int i = 0; i <= plan_.clients; ++i) {
        auto m = std::make_unique<Machine>();
        m->name = i == 0 ? "host" : "client" + std::to_string(i);
        m->folder = plan_.folder + "/" + m->name;
        fs::create_directories(m->folder);
        machines_.push_back(std::move(m));
        if (!Boot(*machines_.back(), i == 0)) return Finish(machines_.back()->name + " could not boot");
        // Clients join once the host has made the room.
        if (i == 0) {
            while (now_ < kStartWithin) {
                Frame();
                game::NetworkManager* n = machines_[0]->Network();
                if (n && n->Client().InRoom()) break;
            }
            if (now_ >= kStartWithin) return Finish("the host never made its room");
        }
    }
    while (true) {
        Frame();
        if (!matchStart_ && now_ > kStartWithin) return Finish("the match never started");
        if (!matchStart_) continue;
        if (!winnersAt_ && !hostQuit_ && plan_.fault != Fault::None && plan_.fault != Fault::Loss &&
            now_ >= *matchStart_ + timeLimit_ / 2) {
            hostQuit_ = true;
            if (plan_.fault == Fault::HostQuits) EndMachine(*machines_[0]);
            if (plan_.fault == Fault::HostKilled) machines_[0]->frozen = true;
            if (plan_.fault == Fault::ServerKilled) {
                if (plan_.killServer) plan_.killServer();
                killedAt_ = now_;
            }
        }
        if (killedAt_) {
            bool all = true;
            for (auto& m : machines_) {
                if (m->gone) continue;
                if (!m->lostAt && ShowsConnectionLost(*m)) m->lostAt = now_;
                all &= m->lostAt.has_value();
            }
            if (all) break;
            if (now_ > *killedAt_ + kLostWithin) break;
            continue;
        }
        if (!winnersAt_ && now_ >= nextSample_) {
            nextSample_ += kSampleEvery;
            if (Machine* host = CurrentHost()) SampleBots(*host);
        }
        if (winnersAt_ && AllAnnounced() && now_ >= *winnersAt_ + kLinger) break;
        // Meetings stop the match's clock: the time they held it is added to its limit.
        if (Machine* host = CurrentHost()) heldSeconds_ = std::max(heldSeconds_, game::MatchHold::HeldSeconds(host->World()));
        if (now_ > *matchStart_ + timeLimit_ + heldSeconds_ + kEndSlack) {
            return Finish((winnersAt_ ? "not every machine heard the winners" : "no winners by the time limit") +
                          Unheard());
        }
    }
    std::string failure;
    if (killedAt_) {
        int lost = 0, machines = 0;
        double slowest = 0;
        for (auto& m : machines_) {
            if (m->gone) continue;
            ++machines;
            if (m->lostAt) {
                ++lost;
                slowest = std::max(slowest, *m->lostAt - *killedAt_);
            }
        }
        record_.lostSceneSeconds = slowest;
        if (lost < machines)
            failure = std::to_string(machines - lost) + " of " + std::to_string(machines) +
                      " machines never showed the connection-lost scene with words on screen";
        MatchRecord r = Finish(failure);
        r.finished = failure.empty();
        return r;
    }
    // A match that runs to its time limit ends on time (a few frames of network late at most).
    const bool hostGone = plan_.fault == Fault::HostQuits || plan_.fault == Fault::HostKilled;
    if (hostGone && winnersAt_ && *winnersAt_ > *matchStart_ + timeLimit_ + 5)
        failure = "the match ended late under the new host";
    if (hostGone && !CurrentHost()) failure = "no machine took the host's place";
    MatchRecord r = Finish(failure);
    if (r.failure.empty() && !r.agreed) r.failure = "machines disagree on the winners";
    return r;
}

}  // namespace

MatchRecord PlayRoom(const RoomPlan& plan) {
    Room room(plan);
    return room.Play();
}

double LastRoomSeconds() {
    return tLastRoomSeconds;
}

}  // namespace crewfall::sim
