#include "apps/crewfall-server/SystemdNotify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace crewfall::server {

bool NotifyServiceManager(std::string_view state) {
    const char* path = std::getenv("NOTIFY_SOCKET");
    if (!path || !*path) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t length = std::strlen(path);
    if (length >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path, length);
    // A name starting with '@' is in the abstract namespace: its first byte is a zero.
    if (address.sun_path[0] == '@') address.sun_path[0] = '\0';
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
    const bool sent = ::sendto(fd, state.data(), state.size(), MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&address), size) == static_cast<ssize_t>(state.size());
    ::close(fd);
    return sent;
}

double WatchdogPingSeconds() {
    const char* usec = std::getenv("WATCHDOG_USEC");
    if (!usec || !*usec) return 0.0;
    // Meant for another process of the same service when WATCHDOG_PID names one.
    if (const char* pid = std::getenv("WATCHDOG_PID"); pid && *pid && std::atol(pid) != ::getpid()) return 0.0;
    const double seconds = std::strtod(usec, nullptr) / 1e6;
    return seconds > 0 ? seconds / 2 : 0.0;
}

}  // namespace crewfall::server
