/*
 * Runs several game machines and one server inside the test process, joined by a simulated network
 * and a clock that moves only when the cluster steps it. AddMachine builds a world with its own
 * settings, scenes and log capture; GoOnline gives it a network manager, and JoinLobby carries it
 * on into a room. Step then advances time, ends cuts that are due, steps the server and gives each
 * world a frame, in that order. Tests wait through Run and RunUntil, which are loops over Step.
 * Destruction runs the other way round, worlds first.
 */
#include "tests/integration/Cluster.h"

#include <spdlog/sinks/null_sink.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/render/RenderSystem.h"
#include "game/match/LevelManager.h"
#include "game/network/NetworkEnvironment.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/settings/MainSettings.h"

namespace crewfall::test {

namespace fs = std::filesystem;

game::NetworkManager* Machine::Network() const {
    return game::NetworkManager::Instance(*world);
}

game::LevelManager* Machine::Level() const {
    return game::LevelManager::Instance(*world);
}

// Counts lines, not occurrences: a line that holds the text twice adds one, as the comparison is
// added as 0 or 1.
int Machine::CountLog(const std::string& text) const {
    int n = 0;
    for (const std::string& line : lines)
        n += line.find(text) != std::string::npos;
    return n;
}

std::string Machine::ActiveScene() const {
    engine::Scene* s = world->Scenes().GetActiveScene();
    return s ? s->Name() : std::string();
}

// Empty until the machine has a network manager, so tests can ask at any time. The players belong
// to the machine's world.
std::vector<game::NetworkedPlayerBase*> Machine::Players() const {
    game::NetworkManager* n = Network();
    return n ? n->PlayerInstances() : std::vector<game::NetworkedPlayerBase*>{};
}

// What the cluster changes in the shipped MainSettings: its own scenes, the match flow's bare
// players (templates of their own names), no match HUD (the lobby window would put its own room
// settings in force over the room's defaults these tests read) and rooms of ten.
engine::Json Cluster::DefaultMainSettings() {
    return engine::Json{{"_playerPrefab", kBareCrewmate},
                        {"_impostorPlayerPrefab", kBareImpostor},
                        {"_mainMenuScene", "Menu"},
                        {"_playScene", "Play"},
                        {"_lobbyScene", "Lobby"},
                        {"_connectionLostScene", "Lost"},
                        {"_multiplayerUI", ""},
                        {"_multiplayerMaxPlayers", 10}};
}

engine::Json ShippedMainSettings(engine::World& w) {
    std::ifstream in(w.GetPaths().contentPath + "/settings/MainSettings.json");
    // The last argument turns exceptions off: a missing or malformed file parses to a value that
    // is not an object, and the caller gets an empty object instead.
    engine::Json shipped = engine::Json::parse(in, nullptr, false);
    return shipped.is_object() ? shipped : engine::Json::object();
}

// Puts the two shipped player prefabs back over the bare ones and leaves the cluster's other
// settings in force. A key the shipped file lacks is not written, so the bare player stays for it.
void UseShippedPlayers(Machine& m) {
    engine::World& w = m.World();
    const engine::Json shipped = ShippedMainSettings(w);
    engine::Json players = engine::Json::object();
    for (const char* key : {"_playerPrefab", "_impostorPlayerPrefab"})
        if (shipped.contains(key)) players[key] = shipped[key];
    game::MainSettings::Instance(w)->ReadJson(players, w);
}

namespace {
engine::Json Point(const std::string& name, float x, float z) {
    return engine::Json{{"name", name}, {"position", {x, 0.f, z}}};
}

// Builds one group of spawn points and appends the scene path of each to paths, for the components
// that refer to them. For root Play, kind Impostor, prefix Imp, count 2 and z 20 it makes Imp1 at
// x 0 and Imp2 at x 2, with Play/SpawnPoints/Impostor/Imp1 as the first path. The root has to
// match the name of the object the group is placed under, or the paths lead nowhere.
engine::Json Points(const std::string& root, const std::string& kind, const std::string& prefix, int count,
                    float z, engine::Json& paths) {
    engine::Json container{{"name", kind}, {"children", engine::Json::array()}};
    for (int i = 0; i < count; ++i) {
        std::string name = prefix + std::to_string(i + 1);
        container["children"].push_back(Point(name, 2.f * static_cast<float>(i), z));
        paths.push_back(root + "/SpawnPoints/" + kind + "/" + name);
    }
    return container;
}
}  // namespace

engine::Json Cluster::LobbyScene(const SceneLayout& layout) {
    engine::Json crew = engine::Json::array();
    engine::Json imp = engine::Json::array();
    engine::Json spawn{{"name", "SpawnPoints"},
                       {"children", {Points("Lobby", "Crewmate", "Crew", layout.crewmatePoints, 0.f, crew)}}};
    engine::Json root{{"name", "Lobby"}, {"children", {spawn}}};
    // Comes after the spawn object because Points fills crew as it builds; made earlier, the
    // controller would copy an empty list.
    engine::Json controller{{"name", "MatchController"},
                            {"components",
                             {{{"type", "LevelManager"}, {"_playerSpawnPoints", crew}},
                              {{"type", "LobbyCountdown"},
                               {"_autoStart", layout.lobbyAutoStart},
                               {"_countdownSeconds", layout.lobbyCountdown}}}}};
    engine::Json objects{root, controller};
    for (const engine::Json& extra : layout.extraObjects) objects.push_back(extra);
    return engine::Json{{"name", "Lobby"}, {"objects", objects}};
}

// Like the lobby, but with a second row of points 20 units away along z for the impostors. The
// crew's paths go to the LevelManager and the impostors' to the AISpawner.
engine::Json Cluster::PlayScene(const SceneLayout& layout) {
    engine::Json crew = engine::Json::array();
    engine::Json imp = engine::Json::array();
    engine::Json spawn{{"name", "SpawnPoints"},
                       {"children",
                        {Points("Play", "Crewmate", "Crew", layout.crewmatePoints, 0.f, crew),
                         Points("Play", "Impostor", "Imp", layout.impostorPoints, 20.f, imp)}}};
    engine::Json root{{"name", "Play"}, {"children", {spawn}}};
    engine::Json controller{{"name", "MatchController"},
                            {"components",
                             {{{"type", "AISpawner"}, {"_spawnPoints", imp}},
                              {{"type", "LevelManager"}, {"_playerSpawnPoints", crew}}}}};
    engine::Json objects{root, controller};
    for (const engine::Json& extra : layout.extraObjects) objects.push_back(extra);
    return engine::Json{{"name", "Play"}, {"objects", objects}};
}

Cluster::Cluster(ClusterOptions options)
    : options_(std::move(options)), network_(options_.seed, options_.wire) {
    // Process id plus this object's address: no two clusters alive at the same time share a
    // folder, within one process or across several.
    tempRoot_ = (fs::temp_directory_path() / ("crewfall-cluster-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(reinterpret_cast<std::uintptr_t>(this))))
                    .string();
    fs::create_directories(tempRoot_);
    net::ServerConfig config;
    config.host = "server";
    config.regions = {{"eu", 5056}, {"us", 5057}};
    config.maxMessagesPerSecond = options_.serverMessagesPerSecond;
    config.recordDir = options_.serverRecordDir;
    auto log =
        std::make_shared<spdlog::logger>("cluster-server", std::make_shared<spdlog::sinks::null_sink_mt>());
    // The server opens its sockets through the simulated network, so network_ has to outlive it.
    server_ = std::make_unique<net::Server>(
        config, [this](const net::Address& a) { return network_.Listen(a); }, log);
    server_->Start();
}

Cluster::~Cluster() {
    // Worlds go first (their connections close), then the server and the network.
    while (!machines_.empty())
        machines_.pop_back();
    server_.reset();
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(tempRoot_, ec);
}

std::vector<Machine*> Cluster::Machines() {
    std::vector<Machine*> out;
    for (auto& m : machines_)
        out.push_back(m.get());
    return out;
}

// A given configDir lets a machine start from the preferences another one left behind; otherwise
// the folder is new, because the counter in its name goes up with each machine.
Machine& Cluster::AddMachine(const std::string& name, const std::string& storedRegion,
                             const std::string& configDir) {
    auto m = std::make_unique<Machine>();
    m->name = name;
    m->cluster = this;
    m->configDir = configDir.empty()
                       ? (fs::path(tempRoot_) / (name + "-" + std::to_string(nextMachine_))).string()
                       : configDir;
    engine::WorldOptions wo;
    wo.name = name;
    // Each machine gets its own repeatable seed: options seed 7 and a counter that becomes 3 give
    // 7 * 31 + 3 = 220.
    wo.seed = static_cast<std::uint32_t>(options_.seed * 31 + static_cast<std::uint64_t>(++nextMachine_));
    wo.configDir = m->configDir;
    wo.dataDir = m->configDir;
    wo.logLevel = engine::LogLevel::Off;
    m->world = std::make_unique<engine::World>(wo);
    engine::World& w = *m->world;
    engine::World::Scope scope(w);
    Machine* raw = m.get();
    // The raw pointer stays good after the move into machines_ below, since only the owning
    // pointer moves and the machine keeps its address.
    w.Logger().OnLine.Add([raw](engine::LogLevel, const std::string& line) { raw->lines.push_back(line); });

    // The shipped game's types, settings and providers, from the machine declaration; the
    // renderer's types without a window.
    engine::RegisterRenderTypes(w);
    AssembleGameParts(w, options_.kind);
    engine::Json settings = DefaultMainSettings();
    // Later settings win: the test's own keys replace the cluster's defaults whole, and prepare
    // gets the world after both.
    settings.update(options_.mainSettings);
    game::MainSettings::Instance(w)->ReadJson(settings, w);
    if (options_.prepare) options_.prepare(w);

    game::NetworkEnvironment env;
    env.makeTransport = [this, raw] {
        std::unique_ptr<net::Transport> transport = network_.Open();
        // Each transport the machine opens adds its host here, which is how Cut finds the
        // addresses to block.
        raw->hosts.push_back(transport->LocalAddress().host);
        return transport;
    };
    env.nameServer = server_->NameServerAddress();
    env.nickname = name;
    // The game's network code reads the cluster's time, not the wall clock, so timeouts pass only
    // as steps are taken.
    env.clock = [this] { return now_; };
    env.seed = wo.seed;
    if (options_.recordFile) env.recordFile = options_.recordFile(name);
    game::InstallNetworkEnvironment(w, std::move(env));

    // The match flow's own players beside the shipped ones: the bare networked entity, so these
    // machines test the match and the network without the full player.
    for (int role : {0, 1}) {
        // The role is both the choice of template and the _type written into it: 0 for the
        // crewmate, 1 for the impostor.
        const char* name = role == 0 ? kBareCrewmate : kBareImpostor;
        w.Templates().Register(name, engine::Json{{"name", name},
                                                  {"components",
                                                   {{{"type", "NetworkView"}},
                                                    {{"type", "NetworkedPlayerBase"}, {"_type", role}}}}});
    }
    w.Scenes().RegisterScene("Menu", engine::Json{{"name", "Menu"}, {"objects", engine::Json::array()}});
    w.Scenes().RegisterScene("Lost", engine::Json{{"name", "Lost"}, {"objects", engine::Json::array()}});
    w.Scenes().RegisterScene("Lobby", LobbyScene(options_.scenes));
    w.Scenes().RegisterScene("Play", PlayScene(options_.scenes));
    w.Scenes().LoadSceneNow("Menu");
    // The region must be stored before GoOnline creates the network manager, which can then find
    // it in the preferences.
    if (!storedRegion.empty()) w.Prefs().SetString(game::NetworkManager::_preferedRegionPath, storedRegion);
    machines_.push_back(std::move(m));
    return *raw;
}

game::NetworkManager& Cluster::GoOnline(Machine& m) {
    engine::World::Scope scope(*m.world);
    engine::GameObject* go = m.world->CreateObject("NetworkManager");
    auto* network = go->AddComponent<game::NetworkManager>();
    // What the online menu does with a joined room: walk into the lobby.
    network->OnRoomJoined.Add([&m] {
        if (game::NetworkManager* n = m.Network()) n->LoadLevel(m.joinScene);
    });
    network->GoOnline();
    return *network;
}

Machine& Cluster::JoinLobby(const std::string& name, const std::string& room, const std::string& scene) {
    Machine& m = AddMachine(name);
    m.joinScene = scene;
    game::NetworkManager& network = GoOnline(m);
    RunUntil([&] { return network.Client().State() == net::ClientState::ConnectedToMaster; });
    // The machine creates the room only if no other machine is in one; otherwise it joins. The
    // scan does not compare room names, so a test's machines are expected to share one room.
    bool first = true;
    for (auto& other : machines_)
        if (other.get() != &m && other->Network() && other->Network()->Client().InRoom()) first = false;
    {
        engine::World::Scope scope(*m.world);
        if (first)
            network.CreateRoom(room);
        else
            network.JoinRoom(room);
    }
    // Joining, loading the scene and spawning the player spread over several steps, so both the
    // player and the level are awaited before the machine is handed back.
    RunUntil([&] { return network.LocalPlayer() != nullptr && m.Level() != nullptr; });
    Run(0.1);
    return m;
}

// Destroys the machine and its world at once, so the reference passed in is dead afterwards.
void Cluster::RemoveMachine(Machine& m) {
    std::erase_if(machines_, [&](const std::unique_ptr<Machine>& p) { return p.get() == &m; });
}

// Blocks the hosts the machine has used so far. At time 12, a cut of 3 seconds ends at 15; a
// negative length stands for one that never ends.
void Cluster::Cut(Machine& m, double seconds) {
    for (const std::string& host : m.hosts) {
        network_.Cut(host);
        cuts_.push_back({host, seconds < 0 ? 1e300 : now_ + seconds});
    }
}

// Time and the server move on while the worlds get no frame, as if all machines had frozen. Cuts
// that fall due meanwhile are lifted by the next Step.
void Cluster::StepServer() {
    now_ += options_.frame;
    server_->Step(now_);
}

void Cluster::Step() {
    now_ += options_.frame;
    // The predicate also restores the host, so a cut leaves the list in the same pass that ends
    // it. This happens before the server steps, so traffic can flow again within this step.
    std::erase_if(cuts_, [&](const CutHost& cut) {
        if (now_ < cut.until) return false;
        network_.Restore(cut.host);
        return true;
    });
    server_->Step(now_);
    for (auto& m : machines_) {
        engine::World::Scope scope(*m->world);
        m->world->Frame(static_cast<float>(options_.frame));
    }
}

// Asks before each step, so a condition that already holds costs no time, and once more after the
// last step, so one met at the very end still counts.
bool Cluster::RunUntil(const std::function<bool()>& done, double maxSeconds) {
    for (double t = 0; t < maxSeconds; t += options_.frame) {
        if (done()) return true;
        Step();
    }
    return done();
}

// Rounds up to whole frames: 0.1 seconds at a frame of 0.04 takes three steps, which is 0.12.
void Cluster::Run(double seconds) {
    for (double t = 0; t < seconds; t += options_.frame)
        Step();
}

}  // namespace crewfall::test
