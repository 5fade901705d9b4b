// The server's local HTTP port: GET /metrics answers Prometheus text, GET /health "ok" (503 with
// the reason when the process cannot serve its lobby). Runs on its own thread; the texts come from
// callbacks so the endpoint knows nothing of the server.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace net {

class MetricsEndpoint {
public:
    using MetricsText = std::function<std::string()>;
    // Empty when healthy, else what is wrong.
    using HealthProblem = std::function<std::string()>;

    MetricsEndpoint(MetricsText metrics, HealthProblem health);
    ~MetricsEndpoint();
    MetricsEndpoint(const MetricsEndpoint&) = delete;
    MetricsEndpoint& operator=(const MetricsEndpoint&) = delete;

    // Binds host:port (0: a free port) and serves on a thread; false when the port cannot be bound.
    bool Start(const std::string& host, int port);
    void Stop();
    int Port() const { return port_; }

private:
    MetricsText metrics_;
    HealthProblem health_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace net
