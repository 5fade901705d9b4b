// The room service as an operator runs it across machines, on network namespaces of this one: a
// bridge, one namespace for Redis, three for crewfall-server processes and four for players, each
// with its own address on the bridge. Players join through whichever host they were given; a
// host is killed, another cut off its network, and Redis restarted: the lobby on the hosts that
// are left must follow within the directory's time to live, and the players of the lost hosts go
// by themselves to a surviving host's lobby. A match played over a link that loses a fifth of the
// packets it sends must end with one winner on every machine.
//
// Needs root and `ip` (iproute2); skipped with the reason otherwise. Cutting a host off and losing
// packets use nftables when it is installed (else the cut takes the host's link down, and the lossy
// match is skipped). `scripts/test --hosts` runs it and prints its RESULT lines.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "net/client/RoomClient.h"
#include "net/transport/EnetTransport.h"
#include "tests/net/server/ChildProcess.h"

namespace net {
namespace {

using testing::ChildProcess;

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr double kTtl = 2;  // the servers' --directory-ttl
constexpr uint16_t kNameServer = 27015;
constexpr uint16_t kMaster = 27016;
constexpr uint16_t kRedis = 6379;

bool Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool HaveNft() {
    return Shell("nft --version");
}

// The namespaces, the bridge and the links between them; everything is taken down at the end.
class Region {
public:
    explicit Region(std::string tag) : tag_(std::move(tag)) {}
    ~Region() {
        for (const auto& [name, address] : spaces_)
            Shell("ip netns del " + name);
        Shell("ip link del " + Bridge());
    }
    std::string Bridge() const { return tag_ + "br"; }
    bool Build() {
        if (!Shell("ip link add " + Bridge() + " type bridge") || !Shell("ip link set " + Bridge() + " up"))
            return false;
        return true;
    }
    // A namespace named `name` with `address` on the bridge (10.77.0.x/24).
    bool Add(const std::string& name, int host) {
        std::string ns = tag_ + name;
        std::string address = "10.77.0." + std::to_string(host);
        std::string outer = tag_ + "v" + std::to_string(host);
        spaces_[ns] = address;
        return Shell("ip netns add " + ns) &&
               Shell("ip link add " + outer + " type veth peer name eth0 netns " + ns) &&
               Shell("ip link set " + outer + " master " + Bridge() + " up") &&
               Shell("ip netns exec " + ns + " ip addr add " + address + "/24 dev eth0") &&
               Shell("ip netns exec " + ns + " ip link set eth0 up") &&
               Shell("ip netns exec " + ns + " ip link set lo up");
    }
    std::string Space(const std::string& name) const { return tag_ + name; }
    std::string Address(const std::string& name) const { return spaces_.at(tag_ + name); }
    // Cuts the namespace off the network, or joins it again: with nftables every packet in and out
    // of its link is dropped (the host runs on, silent to everybody); without, its link goes down.
    bool Link(const std::string& name, bool up) {
        if (!HaveNft())
            return Shell("ip netns exec " + Space(name) + " ip link set eth0 " + (up ? "up" : "down"));
        if (up) return Shell("ip netns exec " + Space(name) + " nft delete table inet cut");
        return Rules(
            name,
            "table inet cut {\n"
            "  chain in { type filter hook input priority 0; policy accept; iifname \"eth0\" drop; }\n"
            "  chain out { type filter hook output priority 0; policy accept; oifname \"eth0\" drop; }\n"
            "}\n");
    }
    // Drops `percent` of the packets the namespace sends on its link (nftables; what netem's loss
    // on the link's egress does, which this kernel lacks).
    bool Loss(const std::string& name, int percent) {
        return Rules(name,
                     "table inet loss {\n"
                     "  chain out { type filter hook output priority 0; policy accept; oifname \"eth0\" "
                     "numgen random mod 100 < " +
                         std::to_string(percent) +
                         " drop; }\n"
                         "}\n");
    }

private:
    bool Rules(const std::string& name, const std::string& ruleset) {
        const std::string file = "/tmp/" + Space(name) + ".nft";
        if (FILE* f = std::fopen(file.c_str(), "w")) {
            std::fputs(ruleset.c_str(), f);
            std::fclose(f);
        }
        bool ok = Shell("ip netns exec " + Space(name) + " nft -f " + file);
        std::remove(file.c_str());
        return ok;
    }
    std::string tag_;
    std::map<std::string, std::string> spaces_;
};

class RegionHosts : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "not root: the region of several hosts needs network namespaces";
        if (!Shell("ip -V")) GTEST_SKIP() << "ip (iproute2) is not installed: no network namespaces";
        redisProgram_ = testing::FindProgram({"/usr/bin/redis-server", "/usr/local/bin/redis-server"});
        if (redisProgram_.empty())
            GTEST_SKIP() << "redis-server is not installed (scripts/setup installs it)";
        region_ = std::make_unique<Region>("cf" + std::to_string(getpid() % 100000));
        if (!region_->Build() || !region_->Add("redis", 2))
            GTEST_SKIP() << "network namespaces cannot be made here (a container without them?)";
        for (int h = 1; h <= 3; ++h)
            ASSERT_TRUE(region_->Add("h" + std::to_string(h), 10 + h));
        for (int c = 1; c <= 4; ++c)
            ASSERT_TRUE(region_->Add("c" + std::to_string(c), 20 + c));
        home_ = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(home_, 0);
        StartRedis();
        ASSERT_TRUE(RedisAnswers(5)) << "redis-server did not start in its namespace";
        for (int h = 1; h <= 3; ++h)
            StartHost(h);
    }
    void TearDown() override {
        clients_.clear();
        for (auto& [h, p] : hosts_)
            p->Kill(SIGKILL);
        redis_.Kill(SIGKILL);
        region_.reset();
        if (home_ >= 0) close(home_);
    }

    void StartRedis() {
        redis_.Start({"/usr/sbin/ip", "netns", "exec", region_->Space("redis"), redisProgram_, "--bind",
                      region_->Address("redis"), "--port", std::to_string(kRedis), "--protected-mode", "no",
                      "--save", "", "--appendonly", "no", "--loglevel", "warning"},
                     "/dev/null", "/dev/null");
    }
    // Whether Redis takes a connection from a player's namespace within `seconds` (a host started
    // before it would refuse to start).
    bool RedisAnswers(double seconds) {
        int ns = open(("/run/netns/" + region_->Space("c1")).c_str(), O_RDONLY | O_CLOEXEC);
        if (ns < 0 || setns(ns, CLONE_NEWNET) != 0) return false;
        bool up = false;
        for (double end = WallSeconds() + seconds; !up && WallSeconds() < end;) {
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(kRedis);
            inet_pton(AF_INET, region_->Address("redis").c_str(), &a.sin_addr);
            up = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            close(fd);
            if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        setns(home_, CLONE_NEWNET);
        close(ns);
        return up;
    }
    void StartHost(int h) {
        std::string name = "h" + std::to_string(h);
        std::string address = region_->Address(name);
        auto& p = hosts_[h];
        p = std::make_unique<ChildProcess>();
        p->Start(
            {"/usr/sbin/ip", "netns", "exec", region_->Space(name), CREWFALL_SERVER_BINARY, "--host", address,
             "--port", std::to_string(kNameServer), "--regions", "eu:" + std::to_string(kMaster), "--redis",
             region_->Address("redis") + ":" + std::to_string(kRedis), "--directory-ttl",
             std::to_string(kTtl), "--process-id", name, "--log-level", "warning"},
            "/tmp/" + region_->Space(name) + ".log");
    }

    // A player in its own namespace (the socket is made there and stays there), given host `h`.
    RoomClient& Player(const std::string& space, int h, const std::string& nickname) {
        int ns = open(("/run/netns/" + region_->Space(space)).c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(ns, 0);
        EXPECT_EQ(setns(ns, CLONE_NEWNET), 0);
        auto transport = OpenEnet();
        // Bind the socket inside the namespace now: ENet binds a client host on its first send.
        auto client = std::make_unique<RoomClient>(std::move(transport), clients_.size() + 1);
        RoomClient& c = *client;
        clients_.push_back(std::move(client));
        AppSettings settings;
        settings.appVersion = "1";
        settings.nameServer = {region_->Address("h" + std::to_string(h)), kNameServer};
        settings.fixedRegion = "eu";
        settings.nickname = nickname;
        c.Connect(settings);
        c.Service(WallSeconds());
        EXPECT_EQ(setns(home_, CLONE_NEWNET), 0);
        close(ns);
        return c;
    }
    // Services every player; one whose link dropped in a room that holds its seat tries to take
    // it back every half second, as the game does.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        for (double end = WallSeconds() + seconds; !done() && WallSeconds() < end;) {
            for (auto& c : clients_) {
                c->Service(WallSeconds());
                double& next = nextRejoin_[c.get()];
                if (c->State() == ClientState::Disconnected && c->Rejoin() && WallSeconds() >= next) {
                    next = WallSeconds() + 0.5;
                    c->RejoinRoom();
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Until every player of `players` has heard of `n` lobbies in the region.
    bool KnowLobbies(const std::vector<RoomClient*>& players, size_t n) {
        return RunUntil(
            [&] {
                for (RoomClient* c : players)
                    if (c->RegionLobbies().size() != n) return false;
                return true;
            },
            12);
    }
    std::string Lobby(int h) const {
        return region_->Address("h" + std::to_string(h)) + ":" + std::to_string(kMaster);
    }
    // Connects, retrying while the host is still starting.
    bool Ready(RoomClient& c) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (RunUntil([&] { return c.State() == ClientState::ConnectedToMaster || !c.IsConnected(); },
                         3) &&
                c.State() == ClientState::ConnectedToMaster)
                return true;
            AppSettings settings = c.Settings();
            c.Disconnect();
            RunUntil([] { return false; }, 0.3);
            c.Connect(settings);
        }
        return false;
    }
    static bool Lists(const RoomClient& c, const std::string& room) {
        auto it = c.RoomList().find(room);
        return it != c.RoomList().end() && !it->second.removed;
    }

    std::string redisProgram_;
    std::unique_ptr<Region> region_;
    int home_ = -1;
    ChildProcess redis_;
    std::map<int, std::unique_ptr<ChildProcess>> hosts_;
    std::vector<std::unique_ptr<RoomClient>> clients_;
    std::map<RoomClient*, double> nextRejoin_;
};

TEST_F(RegionHosts, RoomsAreSharedAcrossHostsAndTheLobbyFollowsHostsThatDieOrAreCutOff) {
    RoomOptions four;
    four.maxPlayers = 4;
    four.playerTtlMs = 30'000;  // the game's held seats
    // Watchers in the lobby of each host, from a namespace of their own.
    RoomClient& watch2 = Player("c4", 2, "watch-2");
    RoomClient& watch3 = Player("c4", 3, "watch-3");
    ASSERT_TRUE(Ready(watch2) && Ready(watch3));
    watch2.JoinLobby();
    watch3.JoinLobby();

    // A room made through host 1 is listed on host 2 and joined through it.
    RoomClient& ann = Player("c1", 1, "ann");
    ASSERT_TRUE(Ready(ann));
    ann.CreateRoom("DECK", four);
    ASSERT_TRUE(RunUntil([&] { return ann.InRoom(); }, 5));
    ASSERT_TRUE(RunUntil([&] { return Lists(watch2, "DECK") && Lists(watch3, "DECK"); }, 5))
        << "a room of host 1 is not in the other hosts' lobbies";
    RoomClient& bob = Player("c2", 2, "bob");
    ASSERT_TRUE(Ready(bob));
    bob.JoinRoom("DECK");
    ASSERT_TRUE(RunUntil([&] { return bob.InRoom(); }, 5)) << "joined through host 2, the room on host 1";

    // Join-random through hosts 3 and 1 fills a room of host 2 and the rest of host 1's.
    RoomClient& cat = Player("c2", 2, "cat");
    ASSERT_TRUE(Ready(cat));
    RoomOptions two;
    two.maxPlayers = 2;
    two.playerTtlMs = 30'000;
    cat.CreateRoom("HOLD", two);
    ASSERT_TRUE(RunUntil([&] { return cat.InRoom(); }, 5));
    ASSERT_TRUE(RunUntil([&] { return Lists(watch3, "HOLD"); }, 5));
    std::vector<RoomClient*> randoms;
    for (int i = 0; i < 3; ++i) {
        RoomClient& r = Player("c3", i % 2 ? 1 : 3, "rand-" + std::to_string(i));
        ASSERT_TRUE(Ready(r));
        r.JoinRandomRoom();
        ASSERT_TRUE(RunUntil([&] { return r.InRoom(); }, 5)) << "join-random " << i;
        randoms.push_back(&r);
        RunUntil([] { return false; }, 1.2);  // the lobbies hear the new count before the next join
    }
    std::map<std::string, int> filled;
    for (RoomClient* c : {&ann, &bob, &cat, randoms[0], randoms[1], randoms[2]})
        ++filled[c->CurrentRoom()->name];
    EXPECT_EQ(filled["DECK"], 4);
    EXPECT_EQ(filled["HOLD"], 2);

    // Host 1 is killed: its room leaves the lobby within the time to live, and its players, told
    // at once that the process is gone, go by themselves to the lobby of a surviving host.
    std::vector<RoomClient*> onDeck;
    for (RoomClient* c : {&ann, &bob, &cat, randoms[0], randoms[1], randoms[2]})
        if (c->CurrentRoom()->name == "DECK") onDeck.push_back(c);
    ASSERT_TRUE(KnowLobbies(onDeck, 3)) << "the players do not know the region's three lobbies";
    std::vector<std::optional<DisconnectCause>> movedFor(onDeck.size()), lostFor(onDeck.size());
    double lastMoved = 0;
    for (size_t i = 0; i < onDeck.size(); ++i) {
        onDeck[i]->Callbacks().onMovedToAnotherProcess = [&movedFor, &lastMoved, i](DisconnectCause cause) {
            movedFor[i] = cause;
            lastMoved = WallSeconds();
        };
        onDeck[i]->Callbacks().onDisconnected = [&lostFor, i](DisconnectCause cause) { lostFor[i] = cause; };
    }
    hosts_[1]->Kill(SIGKILL);
    double killed = WallSeconds();
    ASSERT_TRUE(RunUntil([&] { return !Lists(watch2, "DECK") && !Lists(watch3, "DECK"); }, kTtl + 3))
        << "a dead host's room stays in the lobby";
    double removed = WallSeconds() - killed;
    EXPECT_LE(removed, kTtl + 1.5);
    auto allMoved = [&](const std::vector<RoomClient*>& players) {
        for (RoomClient* c : players)
            if (!c->InLobby() || !c->MovedToAnotherProcess()) return false;
        return true;
    };
    ASSERT_TRUE(RunUntil([&] { return allMoved(onDeck); }, 10)) << "the players of a killed host stayed lost";
    double moveTook = lastMoved - killed;
    int moved = 0;
    for (size_t i = 0; i < onDeck.size(); ++i) {
        SCOPED_TRACE(onDeck[i]->Settings().nickname);
        RoomClient& c = *onDeck[i];
        ASSERT_TRUE(movedFor[i].has_value());
        EXPECT_EQ(*movedFor[i], DisconnectCause::ServerGone) << DisconnectCauseName(*movedFor[i]);
        EXPECT_FALSE(lostFor[i].has_value()) << "told of a loss it got over";
        EXPECT_FALSE(c.Rejoin()) << "no seat is waited for in a room that is gone";
        EXPECT_TRUE(c.ServerAddress() == Lobby(2) || c.ServerAddress() == Lobby(3)) << c.ServerAddress();
        c.Callbacks().onMovedToAnotherProcess = nullptr;
        c.Callbacks().onDisconnected = nullptr;
    }
    ASSERT_TRUE(RunUntil(
        [&] {
            for (RoomClient* c : onDeck)
                if (Lists(*c, "DECK")) return false;
            return true;
        },
        kTtl + 3));
    for (RoomClient* c : onDeck)
        moved += c->InLobby() && !Lists(*c, "DECK");
    EXPECT_EQ(moved, static_cast<int>(onDeck.size()));
    std::printf("RESULT hosts_killed_rooms_removed_seconds %.2f s\n", removed);
    std::printf("RESULT hosts_killed_players_moved_seconds %.2f s\n", moveTook);
    std::printf("RESULT hosts_killed_players_moved %d of %zu count\n", moved, onDeck.size());

    // Host 2 is cut off the network: its room leaves host 3's lobby within the time to live. Its
    // players hear nothing (a silent link is not a gone process): once the transport gives up they
    // try for their seat, the room's host does not answer, host 3 does, and there they go.
    std::vector<RoomClient*> onHold;
    for (RoomClient* c : {&cat, randoms[0], randoms[1], randoms[2]})
        if (c->InRoom() && c->CurrentRoom()->name == "HOLD") onHold.push_back(c);
    ASSERT_EQ(onHold.size(), 2u);
    ASSERT_TRUE(KnowLobbies(onHold, 2)) << "the killed host is still listed to the players of host 2";
    ASSERT_TRUE(region_->Link("h2", false));
    double cut = WallSeconds();
    ASSERT_TRUE(RunUntil([&] { return !Lists(watch3, "HOLD"); }, kTtl + 3)) << "a cut-off host's room stays";
    double cutRemoved = WallSeconds() - cut;
    EXPECT_LE(cutRemoved, kTtl + 1.5);
    ASSERT_TRUE(RunUntil([&] { return allMoved(onHold); }, 25))
        << "the players of a cut-off host stayed lost";
    double cutMoved = WallSeconds() - cut;
    int movedCut = 0;
    for (RoomClient* c : onHold) {
        EXPECT_EQ(c->ServerAddress(), Lobby(3));
        EXPECT_FALSE(c->Rejoin());
        movedCut += c->InLobby() && !Lists(*c, "HOLD");
    }
    EXPECT_EQ(movedCut, 2);
    std::printf("RESULT hosts_cut_rooms_removed_seconds %.2f s\n", cutRemoved);
    std::printf("RESULT hosts_cut_players_moved_seconds %.2f s\n", cutMoved);
    std::printf("RESULT hosts_cut_players_moved %d of %zu count\n", movedCut, onHold.size());

    // Host 2 comes back; a room is made on host 3; Redis is restarted empty: every host publishes
    // its rooms again and the directory is whole within a round or two.
    ASSERT_TRUE(region_->Link("h2", true));
    RoomClient& dan = Player("c1", 3, "dan");
    ASSERT_TRUE(Ready(dan));
    dan.CreateRoom("BRIDGE", four);
    ASSERT_TRUE(RunUntil([&] { return dan.InRoom(); }, 5));
    RoomClient& eve = Player("c3", 2, "eve");
    ASSERT_TRUE(Ready(eve));
    eve.JoinLobby();
    ASSERT_TRUE(RunUntil([&] { return Lists(eve, "BRIDGE"); }, 5));
    // While Redis is away, host 2 drops the others' rooms once the time to live has passed (it cannot
    // tell they live); once Redis is back, empty, the directory is rebuilt from the hosts' own rooms.
    redis_.Kill(SIGKILL);
    ASSERT_TRUE(RunUntil([&] { return !Lists(eve, "BRIDGE"); }, kTtl + 3))
        << "host 2 kept listing another host's room with Redis gone";
    StartRedis();
    double restarted = WallSeconds();
    ASSERT_TRUE(RunUntil([&] { return Lists(eve, "BRIDGE"); }, kTtl + 8))
        << "the directory was not rebuilt after Redis came back";
    RoomClient& fay = Player("c4", 2, "fay");
    ASSERT_TRUE(Ready(fay));
    fay.JoinRoom("BRIDGE");
    ASSERT_TRUE(RunUntil([&] { return fay.InRoom(); }, 5))
        << "a room of host 3 joined through host 2 after Redis came back";
    std::printf("RESULT hosts_redis_rebuilt_seconds %.2f s\n", WallSeconds() - restarted);
}

// A match of bots and three headless game machines on the players' machine c1, whose link loses a
// fifth of the packets it sends, through host 3: every machine ends it with the same winners.
TEST_F(RegionHosts, AMatchOverALinkLosingAFifthOfItsPacketsAgreesOnItsWinners) {
    if (!HaveNft()) GTEST_SKIP() << "nftables is not installed (scripts/setup installs it): no packet loss";
    ASSERT_TRUE(region_->Loss("c1", 20));
    const std::string out = "/tmp/" + region_->Space("c1") + "-sim.txt";
    const std::string log =
        "/tmp/" + region_->Space("c1") + "-sim.log";  // the machines' warnings, kept on a failure
    ChildProcess sim;
    sim.Start({"/usr/sbin/ip", "netns", "exec", region_->Space("c1"), CREWFALL_SIM_BINARY, "--server",
               region_->Address("h3") + ":" + std::to_string(kNameServer), "--region", "eu", "--matches", "1",
               "--clients", "2", "--time-limit", "1", "--machine-log-level", "warning"},
              log, out);
    std::optional<int> code = sim.WaitExit(240);
    ASSERT_TRUE(code.has_value()) << "the match did not end in 4 minutes";
    std::string text;
    if (FILE* f = std::fopen(out.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            text.append(buffer, n);
        std::fclose(f);
    }
    std::remove(out.c_str());
    EXPECT_EQ(*code, 0) << text;
    auto result = [&](const std::string& key) {
        size_t at = text.find("RESULT " + key + " ");
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size() + 8);
    };
    EXPECT_EQ(result("matches_finished"), 1) << text;
    EXPECT_EQ(result("winner_disagreements"), 0) << text;
    EXPECT_EQ(result("failures"), 0) << text;
    std::printf("RESULT hosts_lossy_matches_agreed %d of %d count\n",
                result("matches_finished") - std::max(0, result("winner_disagreements")), 1);
    if (!HasFailure()) std::remove(log.c_str());
}

}  // namespace
}  // namespace net
