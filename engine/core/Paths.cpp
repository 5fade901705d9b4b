#include "engine/core/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

#ifndef CREWFALL_DEFAULT_CONTENT_DIR
#define CREWFALL_DEFAULT_CONTENT_DIR "content"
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

Paths Paths::Resolve(std::string dataDir, std::string configDir, std::string contentDir) {
    Paths p;
    p.persistentDataPath = !dataDir.empty() ? dataDir : Env("CREWFALL_DATA_DIR");
    if (p.persistentDataPath.empty()) p.persistentDataPath = UserFolder("XDG_DATA_HOME", ".local/share");
    p.configPath = !configDir.empty() ? configDir : Env("CREWFALL_CONFIG_DIR");
    if (p.configPath.empty()) p.configPath = UserFolder("XDG_CONFIG_HOME", ".config");
    p.contentPath = !contentDir.empty() ? contentDir : Env("CREWFALL_CONTENT_DIR");
    if (p.contentPath.empty()) p.contentPath = CREWFALL_DEFAULT_CONTENT_DIR;
    return p;
}

bool WriteFileAtomically(const std::string& path, const void* bytes, size_t size, std::string* error) {
    namespace fs = std::filesystem;
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + std::strerror(errno);
        return false;
    };
    std::error_code ec;
    fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create " + temp);
    const char* p = static_cast<const char*>(bytes);
    size_t left = size;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            errno = saved;
            return fail("cannot write " + temp);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        int saved = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = saved;
        return fail("cannot flush " + temp);
    }
    if (::close(fd) != 0) {
        ::unlink(temp.c_str());
        return fail("cannot close " + temp);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return fail("cannot replace " + path);
    }
    return true;
}

}  // namespace engine
