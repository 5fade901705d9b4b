#include "engine/core/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef CREWFALL_DEFAULT_CONTENT_DIR
#define CREWFALL_DEFAULT_CONTENT_DIR "content"
#endif
// Where the install puts the content, from the folder of the programs (set by the build from the
// install layout).
#ifndef CREWFALL_INSTALLED_CONTENT_DIR
#define CREWFALL_INSTALLED_CONTENT_DIR "../share/crewfall/content"
#endif

namespace engine {

namespace {
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string();
}

std::string UserFolder(const char* xdgVar, const char* fallback) {
    std::string xdg = Env(xdgVar);
    if (!xdg.empty()) return xdg + "/crewfall";
    std::string home = Env("HOME");
    if (home.empty()) home = ".";
    return home + "/" + fallback + "/crewfall";
}
}  // namespace

std::string DefaultContentFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path installed = (self.parent_path() / CREWFALL_INSTALLED_CONTENT_DIR).lexically_normal();
        if (fs::is_directory(installed, ec)) return installed.string();
    }
    return CREWFALL_DEFAULT_CONTENT_DIR;
}

Paths Paths::Resolve(std::string dataDir, std::string configDir, std::string contentDir) {
    Paths p;
    p.persistentDataPath = !dataDir.empty() ? dataDir : Env("CREWFALL_DATA_DIR");
    const bool dataNamed = !p.persistentDataPath.empty();
    if (!dataNamed) p.persistentDataPath = UserFolder("XDG_DATA_HOME", ".local/share");
    p.configPath = !configDir.empty() ? configDir : Env("CREWFALL_CONFIG_DIR");
    if (p.configPath.empty()) p.configPath = UserFolder("XDG_CONFIG_HOME", ".config");
    p.contentPath = !contentDir.empty() ? contentDir : Env("CREWFALL_CONTENT_DIR");
    if (p.contentPath.empty()) p.contentPath = DefaultContentFolder();
    p.cachePath = Env("CREWFALL_CACHE_DIR");
    if (p.cachePath.empty())
        p.cachePath = dataNamed ? p.persistentDataPath + "/cache" : UserFolder("XDG_CACHE_HOME", ".cache");
    return p;
}

std::string TemporaryFilePrefix(const std::string& path) {
    return path + ".tmp-";
}

bool WriteFileAtomically(const std::string& path, const void* bytes, size_t size, std::string* error) {
    namespace fs = std::filesystem;
    // Reasons name the file and the step but never the random temporary name, so a failure that
    // repeats reads the same each time (the save manager reports a problem once per cause).
    auto fail = [&](const std::string& what, int code) {
        if (error) *error = what + ": " + std::strerror(code);
        return false;
    };
    std::error_code ec;
    fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // A name of its own for every write: two processes (or threads) writing one file each rename
    // a complete file of their own, and the last rename wins whole.
    std::string temp = TemporaryFilePrefix(path) + "XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail("cannot create a temporary file beside " + path, errno);
    auto abandon = [&](const std::string& what) {
        int saved = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(what, saved);
    };
    if (::fchmod(fd, 0644) != 0) return abandon("cannot set the permissions of a file for " + path);
    const char* p = static_cast<const char*>(bytes);
    size_t left = size;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon("cannot write the new content of " + path);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) return abandon("cannot flush the new content of " + path);
    if (::close(fd) != 0) {
        int saved = errno;
        ::unlink(temp.c_str());
        return fail("cannot close the new content of " + path, saved);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(temp.c_str());
        return fail("cannot replace " + path, saved);
    }
    // The rename lives in the folder: flushing it makes the new file survive a power cut too.
    // A folder that cannot be flushed does not undo the write, which is complete for every reader.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

int RemoveLeftoverTemporaryFiles(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string prefix = target.filename().string() + ".tmp-";
    // The fixed name older builds used.
    const std::string legacy = target.filename().string() + ".tmp";
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0 && name != legacy) continue;
        std::error_code rm;
        if (it->is_regular_file(rm) && fs::remove(it->path(), rm)) ++removed;
    }
    return removed;
}

}  // namespace engine
