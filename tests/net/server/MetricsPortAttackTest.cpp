// The real crewfall-server's metrics port under the attacks it used to fall to: posts of 200 MB
// bodies, clients that send their request a byte at a time, and thousands of connections that
// send nothing. /health keeps answering within a second, the process's memory and descriptors stay
// bounded; and a second server asked for a port the first one holds does not start.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/net/server/ChildProcess.h"

namespace net {
namespace {

using testing::ChildProcess;
using testing::FreePort;

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A TCP connection to the loopback port, or -1. `wait`: block until connected.
int Connect(uint16_t port, bool wait = true) {
    int fd = socket(AF_INET, SOCK_STREAM | (wait ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

// One request on a fresh connection; the whole answer (empty when there was none), read within
// `seconds`.
std::string Ask(uint16_t port, const std::string& request, double seconds = 5) {
    int fd = Connect(port);
    if (fd < 0) return {};
    timeval timeout{static_cast<time_t>(seconds), 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    ssize_t n;
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0)
        answer.append(buffer, static_cast<size_t>(n));
    close(fd);
    return answer;
}

const std::string kHealth = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// A number from /proc/PID/status ("VmRSS:" in kB), or -1.
long StatusField(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    return -1;
}

size_t OpenDescriptors(pid_t pid) {
    std::error_code error;
    auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
    return error ? 0 : static_cast<size_t>(std::distance(it, std::filesystem::directory_iterator()));
}

struct ServerProcess {
    uint16_t nameServerPort = FreePort(SOCK_DGRAM);
    uint16_t masterPort = FreePort(SOCK_DGRAM);
    std::string errors = ::testing::TempDir() + "metrics-attack-" + std::to_string(getpid()) + "-" +
                         std::to_string(nameServerPort) + ".log";
    ChildProcess process;
    void Start(uint16_t metricsPort) {
        process.Start({CREWFALL_SERVER_BINARY, "--host", "127.0.0.1", "--port", std::to_string(nameServerPort),
                       "--regions", "local:" + std::to_string(masterPort), "--metrics-port",
                       std::to_string(metricsPort), "--log-level", "warning"},
                      errors);
    }
    std::string Errors() const {
        std::ifstream in(errors);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    ~ServerProcess() { std::remove(errors.c_str()); }
};

bool Healthy(uint16_t port, double seconds = 5) {
    double end = WallSeconds() + seconds;
    while (WallSeconds() < end) {
        if (Ask(port, kHealth, 1).find("200 OK") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(MetricsPortAttack, HealthAnswersWithinASecondAndMemoryStaysBounded) {
    // The attack needs more descriptors than a test is given by default.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    const size_t idleCount = std::min<size_t>(5000, files.rlim_cur > 600 ? files.rlim_cur - 500 : 100);

    uint16_t port = FreePort(SOCK_STREAM);
    ServerProcess server;
    server.Start(port);
    ASSERT_TRUE(Healthy(port)) << server.Errors();
    const pid_t pid = server.process.Pid();
    const long rssBefore = StatusField(pid, "VmRSS:");
    const size_t descriptorsBefore = OpenDescriptors(pid);

    // The endpoint takes no body: one announced is refused without being read.
    std::string refused = Ask(port, "POST /health HTTP/1.1\r\nContent-Length: 209715200\r\n\r\n");
    EXPECT_NE(refused.find("413"), std::string::npos) << refused;
    std::string huge = Ask(port, "GET /health HTTP/1.1\r\nX-Long: " + std::string(20000, 'a') + "\r\n\r\n");
    EXPECT_NE(huge.find("431"), std::string::npos) << huge.substr(0, 200);

    std::atomic<bool> stop{false};
    std::vector<std::thread> attackers;
    // Four clients posting 200 MB bodies, again and again.
    for (int i = 0; i < 4; ++i)
        attackers.emplace_back([&] {
            std::vector<char> chunk(256 * 1024, 'x');
            while (!stop) {
                int fd = Connect(port);
                if (fd < 0) continue;
                std::string head = "POST /metrics HTTP/1.1\r\nContent-Length: 209715200\r\n\r\n";
                send(fd, head.data(), head.size(), MSG_NOSIGNAL);
                timeval timeout{0, 200'000};
                setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
                for (size_t sent = 0; !stop && sent < 200u * 1024 * 1024;) {
                    ssize_t n = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
                    if (n <= 0) break;
                    sent += static_cast<size_t>(n);
                }
                close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    // Twenty clients sending their request a byte every 200 ms, reconnecting when cut off.
    for (int i = 0; i < 20; ++i)
        attackers.emplace_back([&] {
            while (!stop) {
                int fd = Connect(port);
                if (fd < 0) continue;
                std::string slow = "GET /health HTTP/1.1\r\nX-Slow: " + std::string(1000, 'y');
                for (char c : slow) {
                    if (stop || send(fd, &c, 1, MSG_NOSIGNAL) != 1) break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                }
                close(fd);
            }
        });
    // Thousands of connections that never send anything.
    std::vector<int> idle;
    for (size_t i = 0; i < idleCount; ++i)
        if (int fd = Connect(port, false); fd >= 0) idle.push_back(fd);

    // Scrapes during the attack, past the time the slow clients are cut off and come back.
    double slowest = 0;
    long rssPeak = rssBefore;
    size_t descriptorsPeak = descriptorsBefore;
    int answered = 0;
    for (int probe = 0; probe < 16; ++probe) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        double started = WallSeconds();
        std::string answer = Ask(port, kHealth, 5);
        slowest = std::max(slowest, WallSeconds() - started);
        if (answer.find("200 OK") != std::string::npos && answer.find("\r\n\r\nok\n") != std::string::npos)
            ++answered;
        rssPeak = std::max(rssPeak, StatusField(pid, "VmRSS:"));
        descriptorsPeak = std::max(descriptorsPeak, OpenDescriptors(pid));
    }
    stop = true;
    for (std::thread& t : attackers)
        t.join();
    for (int fd : idle)
        close(fd);

    std::printf("slowest /health %.3f s; memory %ld -> %ld kB; descriptors %zu -> %zu; %zu idle connections\n",
                slowest, rssBefore, rssPeak, descriptorsBefore, descriptorsPeak, idle.size());
    EXPECT_EQ(answered, 16);
    EXPECT_LT(slowest, 1.0) << "the slowest /health took " << slowest << " s";
    // The body is never read, a request's head is at most 8 KiB, and 64 connections are held.
    EXPECT_LT(rssPeak - rssBefore, 32 * 1024) << "kB: " << rssBefore << " before, " << rssPeak << " at the peak";
    EXPECT_LE(descriptorsPeak, descriptorsBefore + 64 + 2) << "the metrics port held more than its connections";
    EXPECT_TRUE(server.process.Running());
    EXPECT_TRUE(Healthy(port, 2));
    std::string metrics = Ask(port, "GET /metrics HTTP/1.1\r\n\r\n");
    size_t at = metrics.find("\ncrewfall_metrics_connections_closed_total ");
    ASSERT_NE(at, std::string::npos) << metrics.substr(0, 300);
    EXPECT_GT(std::stod(metrics.substr(at + 43)), 0) << "the cut-off connections are counted";
}

TEST(MetricsPortAttack, ASecondServerOnAHeldMetricsPortDoesNotStart) {
    uint16_t port = FreePort(SOCK_STREAM);
    ServerProcess first;
    first.Start(port);
    ASSERT_TRUE(Healthy(port)) << first.Errors();

    ServerProcess second;
    second.Start(port);
    std::optional<int> code = second.process.WaitExit(10);
    ASSERT_TRUE(code.has_value()) << "the second server is serving on a port the first one holds";
    EXPECT_EQ(*code, 1);
    EXPECT_NE(second.Errors().find(fmt::format("cannot listen on 127.0.0.1:{} for the metrics endpoint: address "
                                               "already in use",
                                               port)),
              std::string::npos)
        << second.Errors();
    EXPECT_TRUE(Healthy(port, 2)) << "the first server still answers";
}

}  // namespace
}  // namespace net
