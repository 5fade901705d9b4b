// A room server inside the game process, on loopback, so online play works with nobody else running
// anything. It runs the ordinary server over ENet on its own threads; the game's RoomClient connects
// to NameServerAddress() as it would to a remote one.
#pragma once

#include <memory>

#include "net/server/Server.h"

namespace net {

class EmbeddedServer {
public:
    // Loopback only; port 0 lets the system choose free ports.
    explicit EmbeddedServer(uint16_t nameServerPort = 0, std::string region = "local");
    static constexpr size_t kEmbeddedPeers = 64;  // per ENet host: a few dozen players and their pings
    ~EmbeddedServer();
    bool Start();
    void Stop();
    bool Running() const { return server_ && server_->Running(); }
    Address NameServerAddress() const;
    Server* GetServer() { return server_.get(); }

private:
    ServerConfig config_;
    std::unique_ptr<Server> server_;
};

}  // namespace net
