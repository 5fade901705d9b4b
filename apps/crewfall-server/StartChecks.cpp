/*
 * Turns settings that cannot work into words for the operator, an empty string meaning there is
 * nothing to object to. The functions keep no state between calls. Where reading the setting is
 * not enough, the system is asked by trying: a socket is bound to the address, a file is made in
 * the folder.
 */
#include "apps/crewfall-server/StartChecks.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace crewfall::server {

std::string LeftOverProblem(const std::vector<std::string>& leftOver, int argc, const char* const* argv,
                            const std::string& configFile) {
    std::vector<std::string> arguments, keys;
    for (const std::string& item : leftOver) {
        // The parser hands back one list without saying where an item came from. "--prot" stands
        // in argv and counts as typed; a key "prot" from the file does not, so it lands in `keys`.
        const bool typed = std::find(argv + 1, argv + argc, item) != argv + argc;
        (typed ? arguments : keys).push_back(item);
    }
    auto list = [](const std::vector<std::string>& items) {
        std::string text;
        for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
        return text;
    };
    if (!arguments.empty()) return "not an option: " + list(arguments);
    if (keys.empty()) return {};
    return "--config " + configFile + ": unknown key" + (keys.size() > 1 ? "s " : " ") + list(keys) +
           " (the keys are the flags of --help without their dashes)";
}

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

bool IsAddressOfThisMachine(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    // Numeric addresses only: a host name fails here at once, without a DNS lookup.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    // Only an address of one of this machine's interfaces can be bound.
    bool local = false;
    const int fd = ::socket(found->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        // No service was given to getaddrinfo, so the port is 0 and the system picks a free one: a
        // server already running cannot make this fail.
        local = ::bind(fd, found->ai_addr, found->ai_addrlen) == 0;
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return local;
}

std::string WritableFolderProblem(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec)) return "is not a folder";
    fs::create_directories(folder, ec);
    if (ec) return "cannot be made: " + ec.message();
    // Permissions alone do not tell (a read-only mount, another owner): a file is tried.
    std::string probe = (fs::path(folder) / ".crewfall-write-check-XXXXXX").string();
    // The X's are replaced in `probe` itself by a name not yet taken, so no existing file is
    // touched and the unlink below removes exactly this one.
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) return std::string("is not writable: ") + std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

}  // namespace crewfall::server
