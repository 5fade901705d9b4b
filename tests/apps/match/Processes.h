// Child processes for the whole-process tests: start a built binary with its output in a file,
// wait for a line or for the exit with a timeout, and stop it (SIGTERM, then SIGKILL).
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace crewfall::test {

class Process {
public:
    Process(const std::string& binary, const std::vector<std::string>& args, const std::string& logFile)
        : logFile_(logFile) {
        std::vector<std::string> all{binary};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() { Stop(); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return pid_ > 0; }
    std::string Output() const {
        std::ifstream in(logFile_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    int Count(const std::string& text) const {
        std::string all = Output();
        int n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size()))
            ++n;
        return n;
    }
    // Polls the output until it holds `text` `times` times (or the process ends, or the time
    // runs out).
    bool WaitFor(const std::string& text, double seconds, int times = 1) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (Count(text) >= times) return true;
            if (!Running()) return Count(text) >= times;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Waits for the exit; the exit code, or -1 on a timeout or a signal.
    int Wait(double seconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (!Running()) return exitCode_;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }
    bool Running() {
        if (pid_ <= 0 || exited_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return false;
        }
        return true;
    }
    // Ends the process as a crash would: no goodbye of any kind.
    void Kill() {
        if (!Running()) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        exited_ = true;
    }
    void Stop() {
        if (!Running()) return;
        kill(pid_, SIGTERM);
        if (Wait(3.0) == -1 && Running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            exited_ = true;
        }
    }

private:
    std::string logFile_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int exitCode_ = -1;
};

// A port on 127.0.0.1 of that socket type that was free a moment ago.
inline int FreeLoopbackPort(int type) {
    int fd = socket(AF_INET, type, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    int port = ntohs(addr.sin_port);
    close(fd);
    return port;
}
inline int FreeUdpPort() { return FreeLoopbackPort(SOCK_DGRAM); }
inline int FreeTcpPort() { return FreeLoopbackPort(SOCK_STREAM); }

}  // namespace crewfall::test
