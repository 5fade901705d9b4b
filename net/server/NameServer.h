// The name server: the first stop of every client. It tells the client which regions this service
// offers and where each region's master listens.
#pragma once

#include <vector>

#include "net/server/Node.h"

namespace net {

class NameServer : public Node {
public:
    NameServer(const ServerConfig& config, std::unique_ptr<Transport> transport,
               std::shared_ptr<spdlog::logger> log);
    void SetRegions(std::vector<RegionEntry> regions) { regions_ = std::move(regions); }

protected:
    void OnMessage(Session& session, Channel channel, ClientMessage& message) override;

private:
    std::vector<RegionEntry> regions_;
};

}  // namespace net
