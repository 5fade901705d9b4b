// Where the game keeps what it can build again: the navmesh cache follows a data folder that was
// named (a test's or a second player's files stay together) and else the XDG cache folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "engine/core/Paths.h"

namespace engine {
namespace {

// Sets environment variables for one case and puts the old values back after it.
class Environment {
public:
    explicit Environment(const std::map<std::string, std::optional<std::string>>& values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
            Set(name, value);
        }
    }
    ~Environment() {
        for (const auto& [name, value] : saved_) Set(name, value);
    }

private:
    static void Set(const std::string& name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(PathsTest, TheCacheFolderFollowsANamedDataFolderElseTheXdgCache) {
    struct Case {
        const char* what;
        std::string dataDir;  // as --data-dir gives it
        std::optional<std::string> cacheEnv, dataEnv, xdgCache, home;
        std::string cache;
    };
    const Case cases[] = {
        {"named cache folder", "/d", "/c", std::nullopt, "/x", "/h", "/c"},
        {"--data-dir", "/d", std::nullopt, std::nullopt, "/x", "/h", "/d/cache"},
        {"CREWFALL_DATA_DIR", "", std::nullopt, "/e", "/x", "/h", "/e/cache"},
        {"XDG_CACHE_HOME", "", std::nullopt, std::nullopt, "/x", "/h", "/x/crewfall"},
        {"home only", "", std::nullopt, std::nullopt, std::nullopt, "/h", "/h/.cache/crewfall"},
    };
    for (const Case& c : cases) {
        Environment env({{"CREWFALL_CACHE_DIR", c.cacheEnv},
                         {"CREWFALL_DATA_DIR", c.dataEnv},
                         {"XDG_CACHE_HOME", c.xdgCache},
                         {"HOME", c.home}});
        EXPECT_EQ(Paths::Resolve(c.dataDir, "", "").cachePath, c.cache) << c.what;
    }
}

}  // namespace
}  // namespace engine
