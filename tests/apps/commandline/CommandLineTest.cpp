// The programs' command lines as people and scripts use them: one version everywhere, every usage
// error is status 2 with the reason named, the room server refuses settings that cannot work
// before it binds anything, and the game and the server write one log line format.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/core/Version.h"
#include "tests/apps/match/Processes.h"

namespace crewfall::test {
namespace {

namespace fs = std::filesystem;

// A scratch folder for one test or one program run. The process id separates test processes
// running side by side, and the counter separates folders within one process, such as a test's own
// and the one RunProgram makes meanwhile.
struct TempFolder {
    TempFolder() {
        path = fs::temp_directory_path() /
               ("crewfall-cli-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // A folder left by an earlier process with the same id would otherwise bring its old files
        // into this run.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        if (!std::getenv("CREWFALL_KEEP_LOGS")) fs::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    fs::path path;
    static inline int counter = 0;
};

struct Ran {
    int status = -1;
    std::string output;
};

// Waits for a program to end and returns its status and what it wrote. The folder is declared
// before the process, so it is destroyed after it, and the output is copied into the result before
// either goes.
Ran RunProgram(const std::string& binary, const std::vector<std::string>& args, double seconds = 20) {
    TempFolder dir;
    Process p(binary, args, dir / "out.log");
    Ran r;
    r.status = p.Wait(seconds);
    r.output = p.Output();
    return r;
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

TEST(CommandLine, EveryProgramPrintsTheOneProjectVersion) {
    for (auto [binary, name] : {std::pair{CREWFALL_GAME_BINARY, "crewfall"},
                                {CREWFALL_SERVER_BINARY, "crewfall-server"},
                                {CREWFALL_SIM_BINARY, "crewfall-sim"},
                                {CREWFALL_SOAK_BINARY, "crewfall-soak"}}) {
        const Ran r = RunProgram(binary, {"--version"});
        EXPECT_EQ(r.status, 0) << name;
        // The whole output must match, so a warning or a second line beside the version fails as
        // well.
        EXPECT_EQ(r.output, std::string(name) + " " + engine::kProjectVersion + "\n") << name;
    }
}

TEST(CommandLine, UsageErrorsExitWithTwoAndNameWhatIsWrong) {
    TempFolder dir;
    // A plain file stands where a folder is expected: once as the recordings folder itself, once
    // as the parent of one, which then cannot be created.
    WriteFile(dir / "a-file", "not a folder");
    // Here port is a known key, so the expected message names only redis_host and bogus, in the
    // order of the file.
    WriteFile(dir / "unknown.toml", "port = 27999\nredis_host = \"127.0.0.1\"\nbogus = 1\n");
    // Read through --config, this value must meet the same range check and wording as --max-rooms
    // 0 given on the command line.
    WriteFile(dir / "bad-value.toml", "max-rooms = 0\n");
    struct Case {
        const char* binary;
        std::vector<std::string> args;
        std::string said;
    };
    const Case cases[] = {
        {CREWFALL_SERVER_BINARY, {"--bogus"}, "not an option: --bogus"},
        {CREWFALL_SERVER_BINARY, {"--port", "many"}, "--port"},
        {CREWFALL_SERVER_BINARY, {"--max-rooms", "0"}, "--max-rooms: Value 0 not in range"},
        {CREWFALL_SERVER_BINARY, {"--max-peers-per-address", "0"}, "--max-peers-per-address: Value 0 not in range"},
        {CREWFALL_SERVER_BINARY, {"--log-level", "loud"}, "--log-level"},
        {CREWFALL_SERVER_BINARY, {"--regions", "eu"}, "--regions: "},
        {CREWFALL_SERVER_BINARY, {"--host", "0.0.0.0"}, "add --public-host ADDRESS"},
        {CREWFALL_SERVER_BINARY, {"--host", "::"}, "add --public-host ADDRESS"},
        {CREWFALL_SERVER_BINARY, {"--record-dir", dir / "a-file/recordings"}, "--record-dir " + (dir / "a-file/recordings") + " cannot be made"},
        {CREWFALL_SERVER_BINARY, {"--record-dir", dir / "a-file"}, "--record-dir " + (dir / "a-file") + " is not a folder"},
        {CREWFALL_SERVER_BINARY, {"--config", dir / "unknown.toml"},
         "--config " + (dir / "unknown.toml") + ": unknown keys redis_host, bogus"},
        {CREWFALL_SERVER_BINARY, {"--config", dir / "bad-value.toml"}, "--max-rooms: Value 0 not in range"},
        {CREWFALL_SERVER_BINARY, {"--config", dir / "missing.toml"}, "missing.toml was not readable"},
        {CREWFALL_SERVER_BINARY, {"--check-health"}, "--check-health needs the server's --metrics-port"},
        {CREWFALL_GAME_BINARY, {"--bogus"}, "--bogus"},
        {CREWFALL_GAME_BINARY, {"--frames", "ten"}, "--frames"},
        {CREWFALL_GAME_BINARY, {"--server", "nowhere"}, "--server wants HOST:PORT"},
        {CREWFALL_GAME_BINARY, {"--log-level", "loud"}, "--log-level"},
        {CREWFALL_SIM_BINARY, {"--bogus"}, "--bogus"},
        {CREWFALL_SIM_BINARY, {"--matches", "0"}, "--matches"},
        {CREWFALL_SIM_BINARY, {"--server", "x:1", "--spawn-server"}, "give one"},
        {CREWFALL_SOAK_BINARY, {"--bogus"}, "--bogus"},
        {CREWFALL_SOAK_BINARY, {"--clients", "1"}, "--clients"},
    };
    for (const Case& c : cases) {
        const Ran r = RunProgram(c.binary, c.args);
        std::string line = fs::path(c.binary).filename().string();
        for (const std::string& a : c.args) line += " " + a;
        EXPECT_EQ(r.status, 2) << line << "\n" << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << line << "\n" << r.output;
    }
}

TEST(CommandLine, HelpListsTheLogLevelsEachProgramTakes) {
    const Ran server = RunProgram(CREWFALL_SERVER_BINARY, {"--help"});
    EXPECT_EQ(server.status, 0);
    EXPECT_NE(server.output.find("trace, debug, info, warning (or warn), error or off"), std::string::npos)
        << server.output;
    const Ran game = RunProgram(CREWFALL_GAME_BINARY, {"--help"});
    EXPECT_EQ(game.status, 0);
    EXPECT_NE(game.output.find("info, warning or error"), std::string::npos) << game.output;
    // What the help promises is what the parser takes.
    for (const char* level : {"trace", "debug", "info", "warning", "warn", "error", "off"}) {
        const Ran r = RunProgram(CREWFALL_SERVER_BINARY, {"--log-level", level, "--host", "0.0.0.0"});
        EXPECT_EQ(r.status, 2) << level;
        EXPECT_NE(r.output.find("--public-host"), std::string::npos) << level << ": refused for the host, not the level\n"
                                                                     << r.output;
    }
}

// The README is where players and operators look an option up: every option a program's --help
// lists is in it.
TEST(CommandLine, TheReadmeDocumentsEveryOptionOfEveryProgram) {
    // An unreadable file leaves the text empty, and the assertion below then stops the test once
    // instead of blaming every option in turn.
    std::ifstream in(CREWFALL_README);
    std::stringstream readme;
    readme << in.rdbuf();
    ASSERT_FALSE(readme.str().empty());
    // Takes the long name from the start of an indented help line: an entry beginning -h,--help
    // yields --help, and one beginning --port yields --port. The pattern is anchored, so an option
    // mentioned later in a line is not picked up.
    const std::regex option(R"(^\s+(?:-h,)?(--[a-z][a-z-]*))");
    for (const char* binary : {CREWFALL_GAME_BINARY, CREWFALL_SERVER_BINARY, CREWFALL_SIM_BINARY}) {
        const Ran help = RunProgram(binary, {"--help"});
        ASSERT_EQ(help.status, 0) << binary;
        std::istringstream lines(help.output);
        int options = 0;
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (!std::regex_search(line, m, option)) continue;
            ++options;
            // The name must stand alone: in a text with only --record-dir, --record is not found,
            // because a hyphen follows it. The captured name holds just lower-case letters and
            // hyphens, so it needs no escaping in the pattern.
            const std::regex named("(^|[^a-z-])" + m[1].str() + "([^a-z-]|$)");
            EXPECT_TRUE(std::regex_search(readme.str(), named))
                << fs::path(binary).filename().string() << " " << m[1] << " is not in the README";
        }
        // If the help layout changed and the pattern matched nothing, the loop above would check
        // nothing and pass; this count catches that.
        EXPECT_GT(options, 5) << help.output;
    }
}

// Every line either program writes to its log: date, time with its offset from UTC, level, source.
TEST(CommandLine, TheGameAndTheServerWriteOneLogLineFormat) {
    // Matched against whole lines below, so a blank line or a stray print fails too. Only info,
    // warning and error are accepted as levels, so neither run may log at another one.
    const std::regex line(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} [+-]\d{2}:\d{2} \[(info|warning|error)\] \[[a-z-]+\] .+)");
    TempFolder dir;
    const int port = FreeUdpPort();
    Process server(CREWFALL_SERVER_BINARY,
                   {"--port", std::to_string(port), "--regions", "local:0", "--record-dir", dir / "new/recordings"},
                   dir / "server.log");
    ASSERT_TRUE(server.WaitFor("serving", 10)) << server.Output();
    // A missing recordings folder is made at start.
    EXPECT_TRUE(fs::is_directory(dir / "new/recordings"));
    server.Stop();
    const Ran game = RunProgram(CREWFALL_GAME_BINARY, {"--headless", "--frames", "5", "--config-dir", dir / "config"}, 30);
    ASSERT_EQ(game.status, 0) << game.output;
    for (const std::string& text : {server.Output(), game.output}) {
        std::istringstream lines(text);
        int count = 0;
        for (std::string l; std::getline(lines, l); ++count) EXPECT_TRUE(std::regex_match(l, line)) << l;
        // At least three lines are wanted from each program, since an empty log would pass the
        // loop unseen.
        EXPECT_GT(count, 2);
    }
    EXPECT_NE(server.Output().find(std::string("[info] [crewfall-server] crewfall-server ") + engine::kProjectVersion),
              std::string::npos);
}

// The public example of the README, on this machine: the server binds every address and hands
// out 127.0.0.2; a game told to use 127.0.0.2 gets through the name server, the region's master
// and the room's game server, all at that address.
TEST(CommandLine, AServerBoundToEveryAddressIsReachedAtItsPublicHost) {
    TempFolder dir;
    const int port = FreeUdpPort();
    Process server(CREWFALL_SERVER_BINARY,
                   {"--host", "0.0.0.0", "--public-host", "127.0.0.2", "--port", std::to_string(port), "--regions",
                    "eu:0"},
                   dir / "server.log");
    ASSERT_TRUE(server.WaitFor("serving", 10)) << server.Output();
    // The 30 seconds asked of the game outlast the 25 waited for below, so it should not end by
    // itself during the wait.
    Process game(CREWFALL_GAME_BINARY,
                 {"--headless", "--auto", "--server", "127.0.0.2:" + std::to_string(port), "--bot-fill-wait", "never",
                  "--seconds", "30", "--config-dir", dir / "config"},
                 dir / "game.log");
    ASSERT_TRUE(game.WaitFor("Joined room", 25)) << game.Output() << server.Output();
    EXPECT_NE(game.Output().find("Connected to Master! 127.0.0.2:"), std::string::npos) << game.Output();
    // A failed attempt followed by a successful retry would still reach the room; this check
    // rejects that.
    EXPECT_EQ(game.Output().find("Cannot connect balancing client"), std::string::npos) << game.Output();
}

// A --server nobody answers is reported within seconds, naming it, and the game keeps trying: once
// the server is up it gets in without being restarted.
TEST(CommandLine, AnUnreachableServerIsReportedWithinSecondsByAddressAndJoinedOnceItIsUp) {
    TempFolder dir;
    // Nothing serves this port yet. The server started later takes the same one, so the address
    // the game was given becomes good without a change.
    const int port = FreeUdpPort();
    const std::string address = "127.0.0.1:" + std::to_string(port);
    Process game(CREWFALL_GAME_BINARY,
                 {"--headless", "--auto", "--server", address, "--bot-fill-wait", "never", "--seconds", "60",
                  "--config-dir", dir / "config"},
                 dir / "game.log");
    // The 4 s belong to the expected message; the 15 s waited here leave room for the game's start
    // as well.
    ASSERT_TRUE(game.WaitFor("Cannot connect balancing client: no answer from " + address + " within 4 s", 15))
        << game.Output();
    Process server(CREWFALL_SERVER_BINARY, {"--port", std::to_string(port), "--regions", "local:0"}, dir / "server.log");
    ASSERT_TRUE(server.WaitFor("serving", 10)) << server.Output();
    // The same game process is asked, so success means that it tried again by itself.
    EXPECT_TRUE(game.WaitFor("Joined room", 40)) << game.Output() << server.Output();
}

}  // namespace
}  // namespace crewfall::test
