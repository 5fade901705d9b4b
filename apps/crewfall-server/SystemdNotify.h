// Tells systemd how the room server is doing when it runs as a service of Type=notify: READY once
// every port is bound (so `systemctl start` waits for a server that serves, and fails with one that
// cannot start), WATCHDOG while the main loop runs (a wedged process is restarted), STOPPING on the
// way out. Outside systemd ($NOTIFY_SOCKET unset) every call does nothing.
#pragma once

#include <string_view>

namespace crewfall::server {

// Sends one state line ("READY=1", "WATCHDOG=1", "STOPPING=1", "STATUS=...") to the service
// manager; false when there is none or the message cannot be sent.
bool NotifyServiceManager(std::string_view state);

// How often to send WATCHDOG=1: half the watchdog interval systemd asks for, 0 when it asks none.
double WatchdogPingSeconds();

}  // namespace crewfall::server
