#include "net/embedded/EmbeddedServer.h"

namespace net {

EmbeddedServer::EmbeddedServer(uint16_t nameServerPort, std::string region) {
    config_.host = "127.0.0.1";
    config_.nameServerPort = nameServerPort;
    config_.regions = {{std::move(region), 0}};
    // One machine's players: ENet walks every peer slot of its three hosts on each service, so
    // 4,095 slots each would cost an idle game a good part of a core.
    config_.maxPeers = kEmbeddedPeers;
    config_.maxLobbyPeers = kEmbeddedPeers;
    config_.maxPending = kEmbeddedPeers;
    config_.socketBufferBytes = 0;  // the system's default is plenty for a few dozen peers
    // A packet ends a node's wait at once, so the wait only paces its timers (hello time-outs,
    // refusal reports, lobby updates, room expiry; ENet pings every half second): ten wakes a
    // second of each idle node instead of a hundred; a longer wait saved little and coarsened them.
    config_.serviceWaitMs = 100;
}

EmbeddedServer::~EmbeddedServer() {
    Stop();
}

bool EmbeddedServer::Start() {
    if (Running()) return true;
    server_ =
        std::make_unique<Server>(config_, EnetListener(config_), EnetListener(config_, config_.maxLobbyPeers),
                                 MakeServerLogger("embedded-room-server"));
    if (!server_->Start()) {
        server_.reset();
        return false;
    }
    server_->StartThreads();
    return true;
}

void EmbeddedServer::Stop() {
    if (server_) server_->Stop();
    server_.reset();
}

Address EmbeddedServer::NameServerAddress() const {
    return server_ ? server_->NameServerAddress() : Address{config_.host, config_.nameServerPort};
}

}  // namespace net
