// A hat bought in the store is kept however the game ends soon after: quit half a second later,
// or killed (SIGKILL) a second later, the next start has the coins paid, the hat owned and worn.
// Each case runs the real game three times on a fresh data folder: prepare, buy, report.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Game {
    explicit Game(const std::string& name) {
        root = fs::temp_directory_path() / ("crewfall-purchase-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    ~Game() { fs::remove_all(root); }

    // Starts one step of the writer; its stdout goes to <step>.out.
    pid_t Start(const std::string& step, const std::string& quitAfter = "") {
        std::vector<std::string> args = {CREWFALL_PURCHASE_WRITER_BINARY, "--headless", "--scene", "MainMenu",
                                         "--data-dir", (root / "data").string(), "--config-dir",
                                         (root / "config").string(), "--log-level", "error"};
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back("CREWFALL_PURCHASE_STEP=" + step);
        if (!quitAfter.empty()) env.push_back("CREWFALL_PURCHASE_QUIT_AFTER=" + quitAfter);
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string out = Out(step);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    std::string Out(const std::string& step) const { return (root / (step + ".out")).string(); }
    // The exit code, or -1 (killed) after `seconds`.
    static int WaitExit(pid_t pid, double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    bool WaitFor(const std::string& step, const std::string& text, double seconds) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (ReadText(Out(step)).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Runs a step to its end and gives its stdout.
    std::string Run(const std::string& step) {
        const pid_t pid = Start(step);
        EXPECT_GT(pid, 0);
        EXPECT_EQ(WaitExit(pid, 60.0), 0) << ReadText(Out(step) + ".err");
        return ReadText(Out(step));
    }
    fs::path root;
};

TEST(PurchaseTest, ABoughtHatOutlivesAQuitOrAKillSoonAfter) {
    struct Case {
        const char* name;
        double quitAfter;  // < 0: killed instead
        double killAfter;
    };
    // Killed at once, the purchase must be on the disk already (nothing waits for the cooldown).
    const Case cases[] = {{"quit 0.5 s later", 0.5, 0.0}, {"SIGKILL 1 s later", -1.0, 1.0},
                          {"SIGKILL 0.1 s later", -1.0, 0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game("case");
        ASSERT_EQ(game.Run("prepare"), "prepared\n");
        const pid_t pid = game.Start("buy", c.quitAfter >= 0 ? std::to_string(c.quitAfter) : "");
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(game.WaitFor("buy", "bought", 60.0)) << ReadText(game.Out("buy") + ".err");
        if (c.quitAfter >= 0) {
            EXPECT_EQ(Game::WaitExit(pid, 30.0), 0) << ReadText(game.Out("buy") + ".err");
        } else {
            std::this_thread::sleep_for(std::chrono::duration<double>(c.killAfter));
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        // The shipped catalogue: the Top Hat (250 coins) is the first locked hat, item 1.
        EXPECT_EQ(game.Run("report"), "coins 50 hat 1 owned 1 1 0 1 0 0 0 0\n");
    }
}

}  // namespace
