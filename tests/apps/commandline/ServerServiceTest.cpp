// The room server as a service: the sample config it ships starts it as it stands, the health
// check answers for it, and a service manager hears READY once it serves and STOPPING as it goes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdlib>
#include <filesystem>

#include "tests/apps/match/Processes.h"

namespace crewfall::test {
namespace {

namespace fs = std::filesystem;

// A service manager's notification socket, as systemd hands one to a Type=notify service.
class NotifySocket {
public:
    explicit NotifySocket(const std::string& path) : path_(path) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        ::unlink(path.c_str());
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~NotifySocket() {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    bool Bound() const { return bound_; }
    // Everything received so far, one message a line.
    std::string Received() {
        char buffer[512];
        for (ssize_t n; (n = ::recv(fd_, buffer, sizeof(buffer), 0)) > 0;) received_ += std::string(buffer, n) + "\n";
        return received_;
    }
    bool WaitFor(const std::string& text, double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (Received().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    std::string path_;
    std::string received_;
    int fd_ = -1;
    bool bound_ = false;
};

struct Folder {
    Folder() : path(fs::temp_directory_path() / ("crewfall-service-" + std::to_string(::getpid()))) {
        fs::create_directories(path);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    fs::path path;
};

TEST(ServerService, TheSampleConfigStartsTheServerAndTheHealthCheckAndServiceManagerHearOfIt) {
    Folder dir;
    NotifySocket manager(dir / "notify");
    ASSERT_TRUE(manager.Bound());
    const std::string metrics = std::to_string(FreeTcpPort());
    // The sample as shipped, with ports of this test's own (the command line wins over the file).
    const std::vector<std::string> config{"--config", CREWFALL_SAMPLE_SERVER_CONFIG, "--metrics-port", metrics};
    std::vector<std::string> serve = config;
    for (std::string a : {std::string("--port"), std::to_string(FreeUdpPort()), std::string("--regions"), std::string("eu:0")})
        serve.push_back(a);

    ::setenv("NOTIFY_SOCKET", (dir / "notify").c_str(), 1);
    ::setenv("WATCHDOG_USEC", "200000", 1);
    Process server(CREWFALL_SERVER_BINARY, serve, dir / "server.log");
    ::unsetenv("NOTIFY_SOCKET");
    ::unsetenv("WATCHDOG_USEC");
    ASSERT_TRUE(manager.WaitFor("READY=1", 10)) << server.Output();
    EXPECT_TRUE(server.Output().find("serving") != std::string::npos) << "READY comes once it serves";
    EXPECT_TRUE(manager.WaitFor("WATCHDOG=1", 2)) << manager.Received();

    std::vector<std::string> check = config;
    check.push_back("--check-health");
    Process healthy(CREWFALL_SERVER_BINARY, check, dir / "healthy.log");
    EXPECT_EQ(healthy.Wait(10), 0) << healthy.Output();
    EXPECT_NE(healthy.Output().find("/health: 200 ok"), std::string::npos) << healthy.Output();

    server.Stop();
    EXPECT_TRUE(manager.WaitFor("STOPPING=1", 5)) << manager.Received();
    Process gone(CREWFALL_SERVER_BINARY, check, dir / "gone.log");
    EXPECT_EQ(gone.Wait(10), 1) << gone.Output();
    EXPECT_NE(gone.Output().find("nothing answers"), std::string::npos) << gone.Output();
}

}  // namespace
}  // namespace crewfall::test
