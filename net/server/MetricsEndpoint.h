// The server's local HTTP port: GET /metrics answers Prometheus text, GET /health "ok" (503 with
// the reason when the process cannot serve its lobby), and, when a status is given, GET / the
// status page and GET /status.json what it shows. One thread polls every connection, so no
// client can hold a worker: the request (a line and its headers, no body) must arrive whole within
// the request time, at most `maxConnections` are held at once (a newcomer beyond closes the one
// that has waited longest), and each answer closes its connection. The texts come from callbacks
// so the endpoint knows nothing of the server.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace net {

struct MetricsEndpointLimits {
    size_t maxConnections = 64;       // held at once, descriptors included
    size_t maxRequestBytes = 8192;    // request line and headers together
    double requestSeconds = 2;        // to send the whole request, and again to take the answer
};

class MetricsEndpoint {
public:
    using MetricsText = std::function<std::string()>;
    // Empty when healthy, else what is wrong.
    using HealthProblem = std::function<std::string()>;

    // The status page's data as JSON.
    using StatusJson = std::function<std::string()>;
    // Called about once a second from the endpoint's thread (the status page's history samples).
    using Tick = std::function<void()>;

    MetricsEndpoint(MetricsText metrics, HealthProblem health, MetricsEndpointLimits limits = {});
    // Before Start: serve the status page too.
    void SetStatus(StatusJson status, Tick tick);
    ~MetricsEndpoint();
    MetricsEndpoint(const MetricsEndpoint&) = delete;
    MetricsEndpoint& operator=(const MetricsEndpoint&) = delete;

    // Binds host:port (0: a free port) and serves on a thread; false with `error` ("address already
    // in use") when the port cannot be had. The port is never shared with another listener: a
    // second server on a held port fails here instead of answering half the scrapes.
    bool Start(const std::string& host, int port, std::string& error);
    void Stop();
    int Port() const { return port_; }
    // Connections closed before their answer (too slow, too big, or pushed out by newcomers).
    uint64_t ClosedEarly() const { return closedEarly_.load(std::memory_order_relaxed); }

private:
    struct Connection;
    void Serve();
    // What a whole request asks for: the answer's status line, type and body.
    std::string Answer(const std::string& head) const;

    MetricsText metrics_;
    HealthProblem health_;
    StatusJson status_;
    Tick tick_;
    MetricsEndpointLimits limits_;
    int listener_ = -1;
    int wake_ = -1;  // an eventfd that ends the poll when Stop is called
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<uint64_t> closedEarly_{0};
    int port_ = 0;
};

}  // namespace net
