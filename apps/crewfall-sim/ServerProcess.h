// A crewfall-server process on loopback for the length of a run: started with a port of its own,
// its memory read from /proc, stopped politely or killed without a goodbye.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace crewfall::sim {

class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess() { Stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts `binary` with its name server on 127.0.0.1:port and one region "local" on port + 1,
    // with `extra` flags; false (and a line on `log`) when it cannot start or ends at once.
    bool Start(const std::string& binary, int port, const std::vector<std::string>& extra, std::ostream& log,
               const std::string& logFile = "/dev/null");
    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // Resident memory in bytes (0 when it is not running).
    std::size_t ResidentBytes() const;
    // SIGTERM and a wait.
    void Stop();
    // SIGKILL: no goodbye to anybody.
    void Kill();

    // The crewfall-server built beside the running program (build/apps/crewfall-server).
    static std::string BesideThisProgram();
    // A port pair no other run of this machine is likely to use (from the process id).
    static int PortForThisProcess(int slot = 0);

private:
    pid_t pid_ = -1;
};

}  // namespace crewfall::sim
