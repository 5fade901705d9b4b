// A room server and several machines (worlds) in one process, over the in-memory network and on
// one virtual clock: every step advances the server and then each world's frame by the same
// time, so a test runs whole matches without sleeping. Each machine is assembled from the game's
// machine declaration and shipped content, has its own preferences folder, its own log (kept for
// checks) and the cluster's test scenes: a lobby and a play scene with their match controllers
// and spawn points.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/crewfall/MachineDeclaration.h"
#include "engine/core/Json.h"
#include "engine/core/World.h"
#include "net/server/Server.h"
#include "net/transport/MemoryTransport.h"

namespace game {
class NetworkManager;
class LevelManager;
class NetworkedPlayerBase;
}  // namespace game

namespace crewfall::test {

struct SceneLayout {
    int crewmatePoints = 6;
    int impostorPoints = 3;
    bool lobbyAutoStart = false;
    float lobbyCountdown = 5.f;
    // More objects placed in both the lobby and the play scene (a test's own scene objects).
    std::vector<engine::Json> extraObjects;
};

// The match flow's bare players (the networked entity alone), templates of their own beside the
// shipped CrewmatePlayer and ImpostorPlayer; the cluster's settings name them.
inline constexpr const char* kBareCrewmate = "BareCrewmate";
inline constexpr const char* kBareImpostor = "BareImpostor";

struct ClusterOptions {
    // The declared kind whose parts every machine installs: a headless machine of the game.
    MachineKind kind = MachineKind::SimHost;
    net::LinkConditions wire{5, 0, 0};  // one-way lag in ms, jitter, loss
    std::uint64_t seed = 7;
    double frame = 1.0 / 60.0;  // every machine steps this much per Step()
    SceneLayout scenes;
    double serverMessagesPerSecond = 200;  // the server's flood limit per peer
    // Changes to the shipped MainSettings (merged over DefaultMainSettings()).
    engine::Json mainSettings = engine::Json::object();
    // Runs on every new machine once the game's parts are installed (a test's own types).
    std::function<void(engine::World&)> prepare;
    // Names a file for the machine called NAME to record its room traffic into (--record).
    std::function<std::string(const std::string& machine)> recordFile;
    // The server records every room into this folder (--record-dir) when set.
    std::string serverRecordDir;
};

class Machine {
public:
    ~Machine() { world.reset(); }  // the world logs into `lines` while it ends
    engine::World& World() { return *world; }
    game::NetworkManager* Network() const;
    game::LevelManager* Level() const;
    // Lines this machine logged, oldest first.
    const std::vector<std::string>& Log() const { return lines; }
    // How many logged lines contain the text.
    int CountLog(const std::string& text) const;
    bool Logged(const std::string& text) const { return CountLog(text) > 0; }
    void ClearLog() { lines.clear(); }
    // Runs game code as this machine (its world current).
    template <class Fn>
    auto Do(Fn&& fn) {
        engine::World::Scope scope(*world);
        return fn();
    }
    // The first component of type T in this machine's open scenes.
    template <class T>
    T* Find() const {
        return world->FindObjectOfType<T>();
    }
    std::string ActiveScene() const;
    // The registered players of this machine, by id (empty when no network manager).
    std::vector<game::NetworkedPlayerBase*> Players() const;

    std::string name;
    class Cluster* cluster = nullptr;  // the cluster it belongs to
    std::unique_ptr<engine::World> world;
    std::string configDir;
    std::string joinScene = "Lobby";  // the scene a joined room walks into
    std::vector<std::string> lines;
    std::vector<std::string> hosts;  // the in-memory network hosts of its connections
};

// The shipped MainSettings as content/ holds it.
engine::Json ShippedMainSettings(engine::World& w);
// The machine's settings name the shipped player templates again, as the shipped MainSettings
// does, instead of the match flow's bare players.
void UseShippedPlayers(Machine& m);

class Cluster {
public:
    explicit Cluster(ClusterOptions options = {});
    ~Cluster();
    Cluster(const Cluster&) = delete;
    Cluster& operator=(const Cluster&) = delete;

    // A machine with the shipped game's parts and settings and the test scenes. With `storedRegion` its
    // preferences already name that region (no first-start measurement); `configDir` reuses a
    // previous machine's preferences folder.
    Machine& AddMachine(const std::string& name, const std::string& storedRegion = "eu",
                        const std::string& configDir = "");
    // Makes the machine's network manager (as the main menu's scene would) and goes online.
    game::NetworkManager& GoOnline(Machine& m);
    // Online, then creates (the first) or joins the room; joining walks into the lobby scene
    // as the online menu does. Runs until the machine's character has spawned there.
    Machine& JoinLobby(const std::string& name, const std::string& room = "ROOM",
                       const std::string& scene = "Lobby");
    // The same straight into the play scene (a room whose lobby scene is not used).
    Machine& JoinPlay(const std::string& name, const std::string& room = "ROOM") {
        return JoinLobby(name, room, "Play");
    }
    // Removes a machine: its world ends (and its connection with it).
    void RemoveMachine(Machine& m);
    // Cuts the machine off the network for `seconds` (its connections drop at once on both sides,
    // none opens until the time is over); a negative time cuts it for good.
    void Cut(Machine& m, double seconds);

    void Step();
    // Advances the clock and the server only; the caller frames the machines (benchmarks).
    void StepServer();
    double Frame() const { return options_.frame; }
    // Steps until `done` holds; false when `maxSeconds` of virtual time pass first.
    bool RunUntil(const std::function<bool()>& done, double maxSeconds = 10);
    void Run(double seconds);

    double Now() const { return now_; }
    net::Server& Server() { return *server_; }
    net::MemoryNetwork& Network() { return network_; }
    const ClusterOptions& Options() const { return options_; }
    std::vector<Machine*> Machines();

    // The lobby and play scene definitions the machines use (handy for tests of their own).
    static engine::Json LobbyScene(const SceneLayout& layout);
    static engine::Json PlayScene(const SceneLayout& layout);
    static engine::Json DefaultMainSettings();

private:
    ClusterOptions options_;
    net::MemoryNetwork network_;
    std::unique_ptr<net::Server> server_;
    std::vector<std::unique_ptr<Machine>> machines_;
    struct CutHost {
        std::string host;
        double until;
    };
    std::vector<CutHost> cuts_;
    std::string tempRoot_;
    double now_ = 0;
    int nextMachine_ = 0;
};

}  // namespace crewfall::test
