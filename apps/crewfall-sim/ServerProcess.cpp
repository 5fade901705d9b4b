/*
 * Holds one child process by its pid, with -1 for none. Start spawns it and succeeds only if it
 * still lives after 300 ms; it overwrites the pid, so no child should be held when it is called.
 * Stop and Kill signal the child, wait for it and reset the pid, which makes a second call, or the
 * destructor's, do nothing.
 */
#include "apps/crewfall-sim/ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace crewfall::sim {

bool ServerProcess::Start(const std::string& binary, int port, const std::vector<std::string>& extra,
                          std::ostream& log, const std::string& logFile) {
    std::vector<std::string> args{binary, "--host", "127.0.0.1", "--port", std::to_string(port),
                                  "--regions", "local:" + std::to_string(port + 1)};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    // These point into the strings of `args`, which must not change or go away before the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The order matters: stdout is opened on the log file first, then stderr is made a copy of it,
    // so both share one file position.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int failed = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        log << "could not start " << binary << '\n';
        pid_ = -1;
        return false;
    }
    // Its ports are bound within a moment; the clients' first connection retries anyway.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    // WNOHANG returns 0 while the child lives. Getting its pid means it has ended and is already
    // reaped, so the pid must be forgotten.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        log << binary << " ended at once (is port " << port << " taken?)\n";
        pid_ = -1;
        return false;
    }
    return true;
}

std::size_t ServerProcess::ResidentBytes() const {
    if (pid_ <= 0) return 0;
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            std::size_t kb = 0;
            in >> kb;
            return kb * 1024;
        }
        std::getline(in, key);
    }
    return 0;
}

void ServerProcess::Stop() {
    // Passing -1 to kill would signal every process this user may signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

void ServerProcess::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string ServerProcess::BesideThisProgram() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Installed, both programs share one folder; in the build each has its own.
    std::filesystem::path installed = self.parent_path() / "crewfall-server";
    if (std::filesystem::is_regular_file(installed, ec)) return installed.string();
    return (self.parent_path().parent_path() / "crewfall-server" / "crewfall-server").string();
}

int ServerProcess::PortForThisProcess(int slot) {
    // Every process id gets a block of 8 ports, so slots 0 to 3 have a pair each. Pid 12345 gives
    // 345 * 8 + 20000 = 22760, and slot 1 gives 22762.
    return 20000 + static_cast<int>(getpid() % 4000) * 8 + slot * 2;
}

}  // namespace crewfall::sim
