// The kill test: the game saving every frame is killed (SIGKILL) at random moments, hundreds of
// times, and every next start must load the last save that completed: nothing lost, nothing torn,
// no damaged copy ever set aside. A second process on the same folder must not write at all.
// CREWFALL_KILL_ROUNDS and CREWFALL_KILL_SEED change the number of kills and the seed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/saving/SaveFileRecovery.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Folders {
    std::string data, config, logs;
};

Folders FreshFolders(const std::string& name) {
    const fs::path root =
        fs::temp_directory_path() / ("crewfall-kill-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(root);
    Folders f{(root / "data").string(), (root / "config").string(), (root / "logs").string()};
    fs::create_directories(f.logs);
    return f;
}

// Starts the save writer with its stdout in `out` and its log in `out`.err.
pid_t Start(const Folders& f, const std::string& out, std::vector<std::string> extra = {},
            const std::string& logLevel = "error") {
    std::vector<std::string> args = {CREWFALL_SAVE_WRITER_BINARY,
                                     "--headless",
                                     "--no-hud",
                                     "--scene",
                                     "Lobby",
                                     "--data-dir",
                                     f.data,
                                     "--config-dir",
                                     f.config,
                                     "--log-level",
                                     logLevel};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void Kill(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// The exit code, or -1 after `seconds` (the process is then killed).
int WaitExit(pid_t pid, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Kill(pid);
    return -1;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What one run of the writer said before it ended.
struct Report {
    long loaded = -1;     // -1: killed before the boot finished
    long lastSaved = -1;  // -1: no write returned
    int saves = 0;
    bool readOnly = false;
};

Report Read(const std::string& out) {
    Report r;
    std::istringstream in(ReadText(out));
    std::string word;
    long value = 0;
    while (in >> word) {
        if (word == "read-only") {
            r.readOnly = true;
            continue;
        }
        if (!(in >> value)) break;  // a line cut by the kill cannot happen (one write each), but be safe
        if (word == "loaded") r.loaded = value;
        if (word == "saved") {
            r.lastSaved = value;
            ++r.saves;
        }
    }
    return r;
}

bool WaitFor(const std::string& out, const std::string& text, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (ReadText(out).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

long EnvNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

TEST(SaveKillTest, KilledAtRandomMomentsTheNextStartLoadsTheLastCompleteSave) {
    const Folders f = FreshFolders("random");
    const std::string save = f.data + "/company.dat";
    const long rounds = EnvNumber("CREWFALL_KILL_ROUNDS", 300);
    const unsigned seed = static_cast<unsigned>(EnvNumber("CREWFALL_KILL_SEED", 20250611));
    std::mt19937 random(seed);
    // Up to 80 ms: the boot (with its start-up write) takes about 40 ms, so kills land in the
    // load, the start-up write and the writes of every frame alike.
    std::uniform_int_distribution<int> delayMs(0, 80);

    long known = 0;  // the coins of the last save known to be complete: a fresh folder has none
    int lost = 0, duringBoot = 0, afterWrites = 0;
    long writes = 0;
    const auto started = std::chrono::steady_clock::now();
    for (long round = 0; round < rounds; ++round) {
        const std::string out = f.logs + "/run.out";
        const pid_t pid = Start(f, out);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        Kill(pid);
        const Report r = Read(out);
        if (r.loaded >= 0) {
            // Each write adds one coin, so the start may also see one write whose report the
            // kill cut off, but never less than the last reported save.
            if (r.loaded < known || r.loaded > known + 1) {
                ++lost;
                ADD_FAILURE() << "round " << round << " (seed " << seed << "): loaded " << r.loaded
                              << " coins, the last complete save held " << known << "\n"
                              << ReadText(out + ".err");
            }
            known = r.loaded;
        } else {
            ++duringBoot;
        }
        if (r.lastSaved >= 0) {
            known = r.lastSaved;
            writes += r.saves;
            ++afterWrites;
        }
        ASSERT_TRUE(Kelvane::Saving::DamagedSaveCopies(save).empty())
            << "round " << round << " left a damaged save\n"
            << ReadText(out + ".err");
        if (lost > 3) break;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // An orderly run at the end: it loads the last save, writes, quits, and leaves no temporary
    // file of the killed runs behind.
    const std::string out = f.logs + "/last.out";
    const pid_t pid = Start(f, out, {"--frames", "3"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitExit(pid, 30.0), 0) << ReadText(out + ".err");
    const Report last = Read(out);
    EXPECT_GE(last.loaded, known);
    EXPECT_LE(last.loaded, known + 1);
    for (const auto& entry : fs::directory_iterator(f.data))
        EXPECT_NE(entry.path().filename().string().rfind("company.dat.tmp", 0), 0u)
            << "left behind: " << entry.path();

    EXPECT_EQ(lost, 0);
    std::cout << "RESULT save_kill_rounds " << rounds << " kills\n"
              << "RESULT save_kill_lost " << lost << " saves\n"
              << "RESULT save_kill_during_boot " << duringBoot << " kills\n"
              << "RESULT save_kill_after_writes " << afterWrites << " kills\n"
              << "RESULT save_kill_writes " << writes << " writes\n"
              << "RESULT save_kill_seconds " << seconds << " s\n"
              << "(seed " << seed << ")\n";
    fs::remove_all(fs::path(f.data).parent_path());
}

// The README's two-client example on one data folder: the second game says so and never writes,
// so the first one's progress is what the next start loads.
TEST(SaveKillTest, ASecondProcessOnTheSameFolderPlaysWithoutWriting) {
    const Folders f = FreshFolders("second");
    const std::string outA = f.logs + "/a.out", outB = f.logs + "/b.out";
    const pid_t a = Start(f, outA);
    ASSERT_GT(a, 0);
    ASSERT_TRUE(WaitFor(outA, "saved", 30.0)) << ReadText(outA + ".err");
    const pid_t b = Start(f, outB, {}, "warning");
    ASSERT_GT(b, 0);
    ASSERT_TRUE(WaitFor(outB, "loaded", 30.0)) << ReadText(outB + ".err");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Kill(b);
    Kill(a);
    const Report ra = Read(outA), rb = Read(outB);
    EXPECT_FALSE(ra.readOnly);
    EXPECT_TRUE(rb.readOnly);
    EXPECT_EQ(rb.saves, 0);
    EXPECT_NE(ReadText(outB + ".err").find("Another Crewfall is using the data folder"), std::string::npos)
        << ReadText(outB + ".err");

    const std::string outC = f.logs + "/c.out";
    const pid_t c = Start(f, outC, {"--frames", "2"});
    ASSERT_GT(c, 0);
    EXPECT_EQ(WaitExit(c, 30.0), 0) << ReadText(outC + ".err");
    const Report rc = Read(outC);
    EXPECT_GE(rc.loaded, ra.lastSaved);
    EXPECT_LE(rc.loaded, ra.lastSaved + 1);
    fs::remove_all(fs::path(f.data).parent_path());
}

}  // namespace
