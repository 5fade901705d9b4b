// `crewfall-server --check-health`: asks a running server's /health (on its metrics port)
// and exits 0 when it answers "ok", so a service manager or a monitoring script can check the room
// service without any other tool installed. Waits up to a given time for a server still starting.
#pragma once

#include <string>

namespace crewfall::server {

// 0 healthy; 1 not healthy or no answer within `waitSeconds` (what was wrong in `report`).
int CheckHealth(const std::string& host, int port, double waitSeconds, std::string& report);

}  // namespace crewfall::server
