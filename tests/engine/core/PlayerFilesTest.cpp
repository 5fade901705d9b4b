// The player's files: text must be UTF-8 before the preferences store takes it, concurrent
// atomic writes never show a reader a torn file, and one folder is held by one lock at a time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "TestComponents.h"
#include "engine/core/FolderLock.h"
#include "engine/core/Utf8.h"

using namespace engine;

namespace {

TEST(Utf8Test, OnlyWellFormedTextPasses) {
    struct Case {
        std::string text;
        std::size_t firstBad;  // npos: valid
    };
    const std::size_t ok = std::string_view::npos;
    const Case cases[] = {
        {"", ok},
        {"eu", ok},
        {"Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x9A\x80",
         ok},                      // two-, three- and four-byte forms
        {"\xF4\x8F\xBF\xBF", ok},  // U+10FFFF, the last code point
        {"eu\xFF", 2},
        {"a\x80", 1},             // a continuation byte with no lead
        {"\xC3", 0},              // cut at the end
        {"\xE2\x82", 0},          // cut three-byte form
        {"\xC0\xAF", 0},          // overlong "/"
        {"\xE0\x80\xAF", 0},      // overlong three-byte form
        {"\xED\xA0\x80", 0},      // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", 0},  // past U+10FFFF
        {"ok\xE2\x28\xA1", 2},    // a lead byte followed by ASCII
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FirstInvalidUtf8(c.text), c.firstBad) << c.text;
        EXPECT_EQ(IsValidUtf8(c.text), c.firstBad == ok) << c.text;
    }
}

TEST(PreferencesTest, TextThatIsNotUtf8IsRefusedAndTheStoreStillSaves) {
    auto opts = coretest::TempWorldOptions("prefs-utf8");
    std::vector<std::string> errors;
    {
        World w(opts);
        w.Logger().OnLine.Add([&](LogLevel level, const std::string& line) {
            if (level == LogLevel::Error) errors.push_back(line);
        });
        Preferences& p = w.Prefs();
        EXPECT_TRUE(p.SetString("PreferedNetworkRegion2", "eu"));
        EXPECT_FALSE(p.SetString("PreferedNetworkRegion2", "eu\xFF"));
        EXPECT_FALSE(p.SetInt("OneTime_\xC0", 1));
        EXPECT_FALSE(p.SetFloat("\xED\xA0\x80", 1.f));
        EXPECT_EQ(p.GetString("PreferedNetworkRegion2"), "eu") << "a refused value changes nothing";
        EXPECT_FALSE(p.HasKey("OneTime_\xC0"));
        ASSERT_EQ(errors.size(), 3u);
        EXPECT_NE(errors[0].find("PreferedNetworkRegion2"), std::string::npos) << errors[0];
        EXPECT_TRUE(p.SetString("Name",
                                "Gr\xC3\xBC\xC3\x9F"
                                "e"));
        EXPECT_TRUE(p.Save());
    }  // the world's end saves again; it must not throw
    World w(opts);
    EXPECT_EQ(w.Prefs().GetString("PreferedNetworkRegion2"), "eu");
    EXPECT_EQ(w.Prefs().GetString("Name"),
              "Gr\xC3\xBC\xC3\x9F"
              "e");
    EXPECT_FALSE(std::filesystem::exists(w.Prefs().FilePath() + ".bad"));
}

// Two writers (two game processes sharing a config folder) replace one file over and over while a
// reader keeps reading it: every read is one writer's whole text, and no temporary file is left.
TEST(AtomicWriteTest, ConcurrentWritersNeverShowATornFile) {
    const auto dir = std::filesystem::path(coretest::TempWorldOptions("atomic").configDir);
    std::filesystem::remove_all(dir);
    const std::string path = (dir / "shared.json").string();
    // Writer w's version i: a header, a body whose length depends on both, and an end mark, so a
    // mix of two versions or a cut one is always told apart.
    auto text = [](int w, int i) {
        std::string body(1000 + 997 * ((w * 7 + i) % 13), static_cast<char>('a' + w));
        return std::to_string(w) + ":" + std::to_string(body.size()) + ":" + body + ":end";
    };
    auto whole = [](const std::string& s) {
        std::istringstream in(s);
        int w = -1;
        std::size_t n = 0;
        char colon = 0;
        if (!(in >> w >> colon >> n >> colon)) return false;
        std::string rest;
        std::getline(in, rest, '\0');
        return rest.size() == n + 4 && rest.compare(n, 4, ":end") == 0 &&
               rest.find_first_not_of(static_cast<char>('a' + w)) == n;
    };
    std::string first = text(0, 0);
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, first.data(), first.size(), &error)) << error;

    std::atomic<int> writersLeft{2};
    std::atomic<int> failures{0}, torn{0}, reads{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w)
        threads.emplace_back([&, w] {
            for (int i = 0; i < 150; ++i) {
                const std::string t = text(w, i);
                std::string e;
                if (!WriteFileAtomically(path, t.data(), t.size(), &e)) ++failures;
            }
            --writersLeft;
        });
    threads.emplace_back([&] {
        while (writersLeft > 0) {
            std::ifstream in(path, std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            ++reads;
            if (!whole(s.str())) ++torn;
        }
    });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_GT(reads, 0);
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename(), "shared.json") << "left behind: " << entry.path();
}

TEST(FolderLockTest, OneHolderAtATimeAndTheNextOneIsToldWho) {
    const std::string folder = coretest::TempWorldOptions("lock").dataDir + "/held";
    std::filesystem::remove_all(folder);
    FolderLock first, second;
    std::string detail;
    ASSERT_EQ(first.TryHold(folder, &detail), FolderLock::Status::Held) << detail;
    EXPECT_TRUE(first.Held());
    EXPECT_EQ(second.TryHold(folder, &detail), FolderLock::Status::HeldElsewhere);
    EXPECT_EQ(detail, "held by process " + std::to_string(::getpid()));
    EXPECT_FALSE(second.Held());
    first.Release();
    EXPECT_EQ(second.TryHold(folder, &detail), FolderLock::Status::Held);
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + FolderLock::kFileName)) << "the lock file stays";

    // A folder that cannot be made is a failure with a reason, not a lock held elsewhere.
    const std::string blocked = folder + "/" + FolderLock::kFileName + "/inside";
    FolderLock third;
    EXPECT_EQ(third.TryHold(blocked, &detail), FolderLock::Status::Failed);
    EXPECT_NE(detail.find(blocked), std::string::npos) << detail;
}

}  // namespace
