/*
 * Asks /health again and again, 250 ms apart, until it answers 200 or the time runs out; every
 * attempt overwrites the report, so the caller prints the last outcome, good or bad.
 */
#include "apps/crewfall-server/HealthCheck.h"

#include <httplib.h>

#include <chrono>
#include <thread>

namespace crewfall::server {

int CheckHealth(const std::string& host, int port, double waitSeconds, std::string& report) {
    const std::string address = host + ":" + std::to_string(port);
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
    for (;;) {
        httplib::Client http(host, port);
        http.set_connection_timeout(1, 0);
        http.set_read_timeout(2, 0);
        if (auto response = http.Get("/health")) {
            report = "http://" + address + "/health: " + std::to_string(response->status) + " " + response->body;
            while (!report.empty() && (report.back() == '\n' || report.back() == ' ')) report.pop_back();
            if (response->status == 200) return 0;
        } else {
            report = "http://" + address + "/health: nothing answers (" + httplib::to_string(response.error()) + ")";
        }
        // Tested after the attempt, so a wait of 0 still asks once, and an attempt begun before
        // the deadline may end after it.
        if (std::chrono::steady_clock::now() >= until) return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

}  // namespace crewfall::server
