/*
 * Serves the two text pages by running a callback for each request on the HTTP library's threads,
 * so the callbacks must be fit to run beside the server's own threads. Binding happens in Start
 * itself, before the listening thread exists, which is how a taken port becomes a false result.
 */
#include "net/server/MetricsEndpoint.h"

#include <httplib.h>

namespace net {

MetricsEndpoint::MetricsEndpoint(MetricsText metrics, HealthProblem health)
    : metrics_(std::move(metrics)), health_(std::move(health)) {}

MetricsEndpoint::~MetricsEndpoint() {
    Stop();
}

bool MetricsEndpoint::Start(const std::string& host, int port) {
    http_ = std::make_unique<httplib::Server>();
    http_->Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(metrics_(), "text/plain; version=0.0.4; charset=utf-8");
    });
    http_->Get("/health", [this](const httplib::Request&, httplib::Response& res) {
        std::string problem = health_();
        res.status = problem.empty() ? 200 : 503;
        res.set_content(problem.empty() ? "ok\n" : problem + "\n", "text/plain; charset=utf-8");
    });
    if (port == 0) {
        port_ = http_->bind_to_any_port(host);
        if (port_ <= 0) return false;
    } else {
        if (!http_->bind_to_port(host, port)) return false;
        port_ = port;
    }
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    return true;
}

void MetricsEndpoint::Stop() {
    if (http_) http_->stop();
    // The joinable test lets Stop run before Start or twice, as when the destructor follows an
    // explicit Stop.
    if (thread_.joinable()) thread_.join();
}

}  // namespace net
