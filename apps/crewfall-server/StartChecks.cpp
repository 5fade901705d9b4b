#include "apps/crewfall-server/StartChecks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace crewfall::server {

bool IsWildcardHost(const std::string& host) {
    return host.empty() || host == "0.0.0.0" || host == "::" || host == "[::]";
}

std::string PublicHostProblem(const std::string& host, const std::string& publicHost) {
    if (!IsWildcardHost(host) || !publicHost.empty()) return {};
    return "--host " + (host.empty() ? std::string("\"\"") : host) +
           " listens on every address of this machine, but clients are handed the address of each "
           "region and game server, and without --public-host that is 127.0.0.1, which reaches only "
           "this machine: add --public-host ADDRESS (the address other machines reach this one at), "
           "or bind one address with --host";
}

std::string WritableFolderProblem(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return "cannot be made: " + ec.message();
    if (!fs::is_directory(folder, ec)) return "is not a folder";
    // Permissions alone do not tell (a read-only mount, another owner): a file is tried.
    std::string probe = (fs::path(folder) / ".crewfall-write-check-XXXXXX").string();
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) return std::string("is not writable: ") + std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

}  // namespace crewfall::server
