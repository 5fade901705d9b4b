/*
 * Serves metrics, health and an optional status page over HTTP from one background thread. Start
 * binds the listener and launches Serve, a poll loop over the wake descriptor, the listener and
 * the held connections. Each connection carries one request and moves from Reading through Writing
 * to Draining, with a deadline that keeps a silent client from holding its place. Answer maps a
 * finished request head to a response and calls the supplied callbacks on the serving thread, so a
 * slow callback delays the other connections too. Stop wakes the loop, joins the thread and then
 * closes the listening descriptors.
 */
#include "net/server/MetricsEndpoint.h"

#include "net/server/HttpRequest.h"
#include "net/server/StatusPage.h"

#include <fmt/format.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace net {

namespace {

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// What is read and thrown away after an answer, so closing does not reset the connection before
// the client has read the answer (a client that posted a body regardless).
constexpr size_t kDrainBytes = 64 * 1024;
constexpr double kDrainSeconds = 0.5;
// Newcomers taken per round, so the connections already held are read between waves.
constexpr int kAcceptsPerRound = 64;

// Content-Length is the body's size in bytes. "Connection: close" tells the client not to send a
// second request, which would be drained unread.
std::string Response(int status, const char* reason, const std::string& type, const std::string& body) {
    return fmt::format(
        "HTTP/1.1 {} {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nCache-Control: no-store\r\n"
        "Connection: close\r\n\r\n{}",
        status,
        reason, type, body.size(), body);
}

std::string Plain(int status, const char* reason, const std::string& body) {
    return Response(status, reason, "text/plain; charset=utf-8", body);
}

}  // namespace

// State of one accepted client, owned by Serve's `held` list. The descriptor has no destructor to
// close it, so whoever drops a Connection must close fd first.
struct MetricsEndpoint::Connection {
    enum class State { Reading, Writing, Draining } state = State::Reading;
    int fd = -1;
    double since = 0;     // when it was taken (the oldest goes first when the table is full)
    double deadline = 0;  // for the whole request, then for taking the answer
    std::string in;
    std::string out;
    size_t sent = 0;
    size_t drained = 0;
};

MetricsEndpoint::MetricsEndpoint(MetricsText metrics, HealthProblem health, MetricsEndpointLimits limits)
    : metrics_(std::move(metrics)), health_(std::move(health)), limits_(limits) {
    // Serve makes room by evicting the oldest connection. With a limit of 0 it would look for one
    // in an empty list and dereference its end.
    limits_.maxConnections = std::max<size_t>(limits_.maxConnections, 1);
}

// Call before Start: the serving thread reads both callbacks without a lock. Leaving `status`
// empty makes the status paths answer 404.
void MetricsEndpoint::SetStatus(StatusJson status, Tick tick) {
    status_ = std::move(status);
    tick_ = std::move(tick);
}

MetricsEndpoint::~MetricsEndpoint() {
    Stop();
}

// Tries the resolved addresses in order and keeps the first one that binds and listens. On failure
// `error` holds the reason of the last attempt and no thread is running.
bool MetricsEndpoint::Start(const std::string& host, int port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    // An empty host becomes nullptr, which together with AI_PASSIVE yields the wildcard address.
    if (int e = getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found); e != 0) {
        error = gai_strerror(e);
        return false;
    }
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
    error = "no address to bind";
    for (addrinfo* a = found; a; a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            error = std::strerror(errno);
            continue;
        }
        // SO_REUSEADDR lets a restarted server bind past its old connections' TIME_WAIT; it never
        // lets two listeners share the port (SO_REUSEPORT would, and is left off on purpose).
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 128) != 0) {
            // errno is read before close, which may overwrite it.
            error = errno == EADDRINUSE ? "address already in use" : std::strerror(errno);
            close(fd);
            continue;
        }
        // Asks the socket for its port instead of trusting the argument: with port 0 the system
        // picks one, and port_ must hold the real number.
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
        port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                                  : reinterpret_cast<sockaddr_in&>(bound).sin_port);
        listener_ = fd;
        break;
    }
    if (listener_ < 0) return false;
    // Gives Stop a descriptor that can interrupt poll. If it cannot be made, the listener is
    // closed again so a failed Start leaves nothing open.
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_ < 0) {
        error = std::strerror(errno);
        close(listener_);
        listener_ = -1;
        return false;
    }
    error.clear();
    // Reset before the thread starts; otherwise a Start after a Stop would leave the loop at once.
    stopping_ = false;
    thread_ = std::thread([this] { Serve(); });
    return true;
}

// Can be called repeatedly or without a successful Start: the thread is then not joinable and the
// descriptors are -1. The join must come before the closes, because Serve is still polling both
// descriptors until it returns.
void MetricsEndpoint::Stop() {
    if (thread_.joinable()) {
        stopping_ = true;
        uint64_t one = 1;
        // The flag is set first, so the loop finds it once this write wakes poll. Without the
        // write, Stop could wait up to a second for the poll timeout.
        [[maybe_unused]] ssize_t n = write(wake_, &one, sizeof one);
        thread_.join();
    }
    if (listener_ >= 0) close(listener_);
    if (wake_ >= 0) close(wake_);
    listener_ = wake_ = -1;
}

// Runs on the serving thread. A health callback that returns an empty string means healthy; other
// text is sent as the body of a 503.
std::string MetricsEndpoint::Answer(const std::string& head) const {
    HttpRequestHead request = ReadRequestHead(head);
    switch (request.refusal) {
        case 0:
            break;
        case 413:
            return Plain(413, "Payload Too Large", std::string(request.why) + "\n");
        case 405:
            return Plain(405, "Method Not Allowed", std::string(request.why) + "\n");
        default:
            return Plain(400, "Bad Request", std::string(request.why) + "\n");
    }
    if (request.path == "/metrics")
        return Response(200, "OK", "text/plain; version=0.0.4; charset=utf-8", metrics_());
    if (request.path == "/health") {
        std::string problem = health_();
        return problem.empty() ? Plain(200, "OK", "ok\n") : Plain(503, "Service Unavailable", problem + "\n");
    }
    if (status_ && (request.path == "/" || request.path == "/status"))
        return Response(200, "OK", "text/html; charset=utf-8", std::string(StatusPageHtml()));
    if (status_ && request.path == "/status.json") return Response(200, "OK", "application/json", status_());
    return Plain(404, "Not Found", "not found\n");
}

void MetricsEndpoint::Serve() {
    std::vector<std::unique_ptr<Connection>> held;
    std::vector<pollfd> polled;
    // One scratch buffer is enough for all connections, since one thread reads them in turn and
    // copies out what it keeps.
    std::vector<char> buffer(16 * 1024);

    // Erasing destroys the Connection, so references to it are dead after this call. `early`
    // counts connections dropped before their answer was fully handed over, and those evicted.
    auto closeIt = [&](size_t i, bool early) {
        if (early) closedEarly_.fetch_add(1, std::memory_order_relaxed);
        close(held[i]->fd);
        held.erase(held.begin() + static_cast<long>(i));
    };
    // Releases the request's memory and starts a new time allowance, so a slow request does not
    // eat into the time for taking the answer.
    auto startAnswer = [&](Connection& c, std::string answer, double now) {
        c.state = Connection::State::Writing;
        c.out = std::move(answer);
        c.sent = 0;
        c.in.clear();
        c.in.shrink_to_fit();
        c.deadline = now + limits_.requestSeconds;
    };
    // Reads what is there; false when the connection is done with (closed, or its request is bad).
    auto readFrom = [&](Connection& c, double now) {
        while (c.state == Connection::State::Reading) {
            // One byte over the limit is allowed in, which is how an oversized request is noticed.
            // With a limit of 100 and 90 bytes held, up to 11 more are read; 101 bytes without an
            // end get a 431. `room` stays at least 1 because passing the limit ends the Reading
            // state.
            size_t room = limits_.maxRequestBytes + 1 - c.in.size();
            ssize_t n = recv(c.fd, buffer.data(), std::min(room, buffer.size()), 0);
            if (n == 0) return false;
            // An empty socket or an interrupted call is no failure: the connection is kept for the
            // next round.
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            c.in.append(buffer.data(), static_cast<size_t>(n));
            // The head may arrive in pieces, so the search covers all that has been gathered. Bare
            // LF line ends are accepted as a fallback.
            size_t end = c.in.find("\r\n\r\n");
            if (end == std::string::npos) end = c.in.find("\n\n");
            if (end != std::string::npos && end <= limits_.maxRequestBytes) {
                startAnswer(c, Answer(c.in.substr(0, end)), now);
            } else if (c.in.size() > limits_.maxRequestBytes) {
                startAnswer(c,
                            Plain(431, "Request Header Fields Too Large",
                                  fmt::format("a request's line and headers take at most {} bytes\n",
                                              limits_.maxRequestBytes)),
                            now);
            }
        }
        return true;
    };
    // Sends what the socket takes; false once the connection is done with.
    auto writeTo = [&](Connection& c, double now) {
        if (c.state == Connection::State::Writing) {
            while (c.sent < c.out.size()) {
                // MSG_NOSIGNAL makes a client that has gone away show up as an error here, instead
                // of a SIGPIPE that could end the process. `sent` remembers a partial send for the
                // next round.
                ssize_t n = send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
                if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
                c.sent += static_cast<size_t>(n);
            }
            // Closes just the sending side: the client sees the end of the answer while its
            // leftover bytes can still be read.
            shutdown(c.fd, SHUT_WR);
            c.state = Connection::State::Draining;
            c.out.clear();
            c.out.shrink_to_fit();
            // Draining may shorten the deadline but not extend it: with 0.2 seconds left it gets
            // 0.2, with 3 left it gets 0.5.
            c.deadline = std::min(c.deadline, now + kDrainSeconds);
        }
        while (c.state == Connection::State::Draining) {
            ssize_t n = recv(c.fd, buffer.data(), buffer.size(), 0);
            if (n == 0) return false;
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            c.drained += static_cast<size_t>(n);
            if (c.drained > kDrainBytes) return false;
        }
        return true;
    };

    // Starting at 0 makes the first tick run at once; later ones are at least a second apart.
    double nextTick = 0;
    while (!stopping_.load(std::memory_order_relaxed)) {
        double now = SteadySeconds();
        if (tick_ && now >= nextTick) {
            tick_();
            nextTick = now + 1;
        }
        double next = now + 1;
        // Rebuilt each round in a fixed layout: slot 0 is the wake descriptor, slot 1 the
        // listener, and held[i] sits at slot i + 2. `held` must not change between here and the
        // walk below.
        polled.clear();
        polled.push_back({wake_, POLLIN, 0});
        polled.push_back({listener_, POLLIN, 0});
        for (const auto& c : held) {
            polled.push_back({c->fd, static_cast<short>(c->state == Connection::State::Writing ? POLLOUT : POLLIN), 0});
            next = std::min(next, c->deadline);
        }
        // The extra millisecond makes up for the cast cutting off fractions, so poll does not wake
        // just before a deadline: 250.4 ms left waits 251. A deadline already passed gives 0, and
        // the cap of 1000 keeps the tick on time.
        int waitMs = static_cast<int>(std::clamp((next - now) * 1000.0 + 1, 0.0, 1000.0));
        // After an interrupted poll the revents are still zero, so the round does little more than
        // check deadlines.
        if (poll(polled.data(), polled.size(), waitMs) < 0 && errno != EINTR) break;
        now = SteadySeconds();

        // The held connections first, walking back so closing one keeps the others' places.
        for (size_t i = held.size(); i-- > 0;) {
            Connection& c = *held[i];
            short events = polled[i + 2].revents;
            bool keep = (events & (POLLERR | POLLNVAL)) == 0;
            // A hang-up goes through readFrom as well, so bytes that arrived before it are still
            // read.
            if (keep && c.state == Connection::State::Reading && (events & (POLLIN | POLLHUP)))
                keep = readFrom(c, now);
            // A request completed just above is already in Writing, so its answer starts in the
            // same round.
            if (keep && c.state != Connection::State::Reading) keep = writeTo(c, now);
            if (keep && now >= c.deadline) {
                // The state is evaluated before the call, while `c` still exists. Running out of
                // time in Draining is not counted as early, because the answer was already sent.
                closeIt(i, c.state != Connection::State::Draining);
                continue;
            }
            if (!keep) closeIt(i, c.state != Connection::State::Draining);
        }

        // Accepting comes after the walk because new entries in `held` have no slot in this
        // round's `polled`.
        if (polled[1].revents & POLLIN) {
            for (int taken = 0; taken < kAcceptsPerRound; ++taken) {
                int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                // The listener does not block, so an empty queue ends the wave here.
                if (fd < 0) break;
                if (held.size() >= limits_.maxConnections) {
                    // Full: the connection that has waited longest makes way, so a wave of idle or
                    // slow connections can delay a scrape by no more than one round.
                    auto oldest = std::min_element(held.begin(), held.end(), [](const auto& a, const auto& b) {
                        return a->since < b->since;
                    });
                    closeIt(static_cast<size_t>(oldest - held.begin()), true);
                }
                auto c = std::make_unique<Connection>();
                c->fd = fd;
                c->since = now;
                c->deadline = now + limits_.requestSeconds;
                // A scrape sends its request with the connection: answer it in this round.
                bool keep = readFrom(*c, now);
                if (keep && c->state != Connection::State::Reading) keep = writeTo(*c, now);
                // Not yet in `held`, so it is closed directly and closedEarly_ is not touched.
                if (!keep) {
                    close(fd);
                    continue;
                }
                held.push_back(std::move(c));
            }
        }
    }
    // Connections still open at shutdown are cut off without waiting for their answers. The
    // listener and wake descriptor are left for Stop to close.
    for (const auto& c : held)
        close(c->fd);
}

}  // namespace net
