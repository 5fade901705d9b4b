/*
 * Reads a save file whole and keeps dated copies of one that turned out damaged. Setting a copy
 * aside picks an unused name, writes it atomically, then lists the copies by their shared name
 * prefix and deletes the oldest beyond the limit. Nothing is remembered between calls: the folder
 * itself is the record of which copies exist.
 */
#include "game/saving/SaveFileRecovery.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/Paths.h"

namespace Kelvane::Saving {

namespace fs = std::filesystem;

namespace {

std::string BadPrefix(const std::string& path) {
    return fs::path(path).filename().string() + ".bad-";
}

// UTC, so the names sort by time whatever the clocks' daylight saving does.
std::string UtcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

}  // namespace

Result ReadWholeFile(const std::string& path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Result::Fail("cannot open " + path + ": " + std::strerror(errno));
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Result::Fail("cannot read " + path);
    // Assigned only once the read is over, so a failure leaves the caller's bytes as they were.
    out = std::move(bytes);
    return Result::Ok();
}

std::vector<std::string> DamagedSaveCopies(const std::string& path) {
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string prefix = BadPrefix(path);
    struct Copy {
        fs::file_time_type time;
        std::string path;
    };
    std::vector<Copy> copies;
    std::error_code ec;
    // The error_code forms do not throw: a folder that cannot be listed ends the loop with the
    // copies found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code e;
        if (name.rfind(prefix, 0) != 0 || !it->is_regular_file(e)) continue;
        copies.push_back({fs::last_write_time(it->path(), e), it->path().string()});
    }
    // The path breaks ties between equal write times, so the order does not depend on how the
    // folder was listed.
    std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
        return a.time != b.time ? a.time < b.time : a.path < b.path;
    });
    std::vector<std::string> out;
    for (auto& c : copies)
        out.push_back(std::move(c.path));
    return out;
}

Result SetAsideDamagedSave(const std::string& path, std::span<const std::uint8_t> bytes,
                           std::string& copyPath) {
    const std::string base = path + ".bad-" + UtcStamp();
    std::string candidate = base;
    std::error_code ec;
    for (int n = 2; fs::exists(candidate, ec); ++n)
        candidate = base + "-" + std::to_string(n);
    std::string error;
    if (!engine::WriteFileAtomically(candidate, bytes.data(), bytes.size(), &error))
        return Result::Fail("cannot keep a copy of the damaged save: " + error);
    copyPath = candidate;
    std::vector<std::string> copies = DamagedSaveCopies(path);
    // With 7 copies and 5 kept, i takes 0 and 1, the two oldest. Adding on the left avoids the
    // unsigned wrap that size() - 5 would give for fewer than 5 copies.
    for (std::size_t i = 0; i + kKeptDamagedCopies < copies.size(); ++i) {
        // A clock that was set back can sort the new copy among the oldest; it is spared even
        // then.
        if (copies[i] == candidate) continue;
        fs::remove(copies[i], ec);
    }
    return Result::Ok();
}

}  // namespace Kelvane::Saving
