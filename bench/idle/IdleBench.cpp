// What an idle game costs the machine: starts the real crewfall binary headless, waits until it
// sits where it will idle, lets it settle and then samples its CPU time (utime + stime of
// /proc/PID/stat, and of every thread in /proc/PID/task) over a stretch of wall time.
//
// Two runs, one after the other:
//   auto: `crewfall --auto --headless --bot-fill-wait never`, alone in the lobby of its own room
//         on the embedded room server, waiting for players (the bot fill never starts a match);
//   menu: `crewfall --headless`, on the main menu (the embedded room server runs there too).
//
// Prints RESULT idle_auto_cpu_share and idle_menu_cpu_share (the share of one core: 0.02 is 2%)
// and one RESULT line per thread name (idle_auto_thread_<name>_cpu_share). Options:
//   --seconds S   sampling time of each run (20)
//   --settle S    wait after the game is ready before sampling (3)
//   --only auto|menu
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// utime + stime of a /proc stat file, in seconds; negative when it cannot be read. The command
// name in parentheses may hold spaces, so the fields are counted after its closing parenthesis.
double CpuSeconds(const fs::path& stat) {
    std::ifstream in(stat);
    std::string line;
    if (!std::getline(in, line)) return -1.0;
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return -1.0;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // After the name: state is field 3, utime field 14, stime field 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
        if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Sample {
    double process = -1.0;
    std::map<std::string, double> threads;  // task id -> cpu seconds
    std::map<std::string, std::string> names;  // task id -> thread name
};

Sample Take(pid_t pid) {
    Sample s;
    const fs::path proc = "/proc/" + std::to_string(pid);
    s.process = CpuSeconds(proc / "stat");
    std::error_code ec;
    for (const auto& task : fs::directory_iterator(proc / "task", ec)) {
        const std::string id = task.path().filename().string();
        const double cpu = CpuSeconds(task.path() / "stat");
        if (cpu < 0) continue;
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        s.threads[id] = cpu;
        s.names[id] = name.empty() ? "unnamed" : name;
    }
    return s;
}

// A thread name as a RESULT key: letters, digits and underscores.
std::string Key(std::string name) {
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

bool LogHas(const fs::path& log, const std::string& text) {
    std::ifstream in(log);
    std::stringstream all;
    all << in.rdbuf();
    return all.str().find(text) != std::string::npos;
}

struct Game {
    pid_t pid = -1;
    ~Game() { Stop(); }
    bool Start(const std::vector<std::string>& argv, const fs::path& log) {
        pid = fork();
        if (pid == 0) {
            int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, STDOUT_FILENO);
                dup2(fd, STDERR_FILENO);
                close(fd);
            }
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        return pid > 0;
    }
    bool Running() {
        if (pid <= 0) return false;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        return true;
    }
    void Stop() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);  // the game quits in order on SIGTERM
        for (int i = 0; i < 100 && Running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
};

struct Scenario {
    std::string name;
    std::vector<std::string> flags;
    std::string ready;    // the log line that says the game sits where it idles
    std::string refused;  // a log line that says it left the idle state
};

// Returns false when the game did not reach its idle state or left it while sampled.
bool Measure(const Scenario& s, double seconds, double settle) {
    const fs::path dir = fs::temp_directory_path() / ("crewfall-idle-bench-" + std::to_string(::getpid()) + "-" + s.name);
    fs::create_directories(dir);
    const fs::path log = dir / "game.log";
    std::vector<std::string> argv = {CREWFALL_GAME_BINARY, "--data-dir", (dir / "data").string(), "--config-dir",
                                     (dir / "config").string(), "--log-level", "info"};
    argv.insert(argv.end(), s.flags.begin(), s.flags.end());
    bool ok = false;
    {
        Game game;
        if (!game.Start(argv, log)) {
            std::fprintf(stderr, "%s: could not start %s\n", s.name.c_str(), CREWFALL_GAME_BINARY);
            return false;
        }
        const auto started = Clock::now();
        while (game.Running() && !LogHas(log, s.ready) && Since(started) < 60)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!game.Running() || !LogHas(log, s.ready)) {
            std::fprintf(stderr, "%s: the game never logged '%s' (log: %s)\n", s.name.c_str(), s.ready.c_str(),
                         log.c_str());
            return false;
        }
        const double readyAfter = Since(started);
        std::this_thread::sleep_for(std::chrono::duration<double>(settle));
        const Sample before = Take(game.pid);
        const auto from = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const Sample after = Take(game.pid);
        const double wall = Since(from);
        if (!game.Running() || before.process < 0 || after.process < 0) {
            std::fprintf(stderr, "%s: the game ended while it was sampled (log: %s)\n", s.name.c_str(), log.c_str());
            return false;
        }
        if (!s.refused.empty() && LogHas(log, s.refused)) {
            std::fprintf(stderr, "%s: the game left the idle state ('%s'; log: %s)\n", s.name.c_str(),
                         s.refused.c_str(), log.c_str());
            return false;
        }
        std::printf("%s: ready after %.1f s, sampled %.1f s of wall time\n", s.name.c_str(), readyAfter, wall);
        // Threads by name: the game's main thread is "crewfall", the embedded room server's
        // "room-names", "room-master" and "room-game".
        std::map<std::string, double> byName;
        for (const auto& [id, cpu] : after.threads) {
            auto was = before.threads.find(id);
            byName[after.names.at(id)] += cpu - (was == before.threads.end() ? 0.0 : was->second);
        }
        for (const auto& [name, cpu] : byName)
            std::printf("RESULT idle_%s_thread_%s_cpu_share %.4f core\n", s.name.c_str(), Key(name).c_str(),
                        cpu / wall);
        std::printf("RESULT idle_%s_cpu_share %.4f core\n", s.name.c_str(), (after.process - before.process) / wall);
        std::fflush(stdout);
        ok = true;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 20.0, settle = 3.0;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (a == "--settle" && i + 1 < argc) {
            settle = std::atof(argv[++i]);
        } else if (a == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else {
            std::fprintf(stderr, "usage: bench_idle [--seconds S] [--settle S] [--only auto|menu]\n");
            return 2;
        }
    }
    if (seconds <= 0) seconds = 20.0;
    const Scenario scenarios[] = {
        {"auto", {"--headless", "--auto", "--bot-fill-wait", "never"}, "Match controller ready in",
         "Nobody else came"},
        {"menu", {"--headless"}, "Connected to Master!", ""},
    };
    bool ok = true;
    for (const Scenario& s : scenarios)
        if (only.empty() || only == s.name) ok = Measure(s, seconds, settle) && ok;
    return ok ? 0 : 1;
}
