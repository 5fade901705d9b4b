// Programs a test starts and owns: a private redis-server, crewfall-server processes. Each is
// killed when its object goes, so a failed assertion leaves nothing running.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace net::testing {

class ChildProcess {
public:
    ChildProcess() = default;
    explicit ChildProcess(const std::vector<std::string>& argv) { Start(argv); }
    ~ChildProcess() { Kill(SIGKILL); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // `stderrPath`, `stdoutPath`: where the program's standard error and output go (empty: the
    // test's own).
    bool Start(const std::vector<std::string>& argv, const std::string& stderrPath = {},
               const std::string& stdoutPath = {}) {
        pid_ = fork();
        if (pid_ == 0) {
            if (!stderrPath.empty()) {
                int fd = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd >= 0) dup2(fd, 2);
            }
            if (!stdoutPath.empty()) {
                int fd = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd >= 0) dup2(fd, 1);
            }
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        return pid_ > 0;
    }
    // Sends the signal and waits for the process to end.
    void Kill(int signal) {
        if (pid_ <= 0) return;
        ::kill(pid_, signal);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // Waits up to `seconds` for the process to end by itself: its exit code (128 + the signal when
    // a signal ended it), or none while it still runs.
    std::optional<int> WaitExit(double seconds) {
        for (double waited = 0; pid_ > 0 && (waited == 0 || waited < seconds); waited += 0.01) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(10'000);
        }
        return std::nullopt;
    }
    pid_t Pid() const { return pid_; }
    bool Running() {
        if (pid_ <= 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        return true;
    }

private:
    pid_t pid_ = -1;
};

// A loopback port nobody holds right now, for `type` (SOCK_STREAM or SOCK_DGRAM).
inline uint16_t FreePort(int type) {
    int fd = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    uint16_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

// The first of these paths that can be run, or empty.
inline std::string FindProgram(const std::vector<std::string>& candidates) {
    for (const std::string& path : candidates)
        if (access(path.c_str(), X_OK) == 0) return path;
    return {};
}

}  // namespace net::testing
