/*
 * Answers a request for regions with the list last given to SetRegions and refuses other messages
 * that reach OnMessage; hello and ping are dealt with earlier, in Node.
 */
#include "net/server/NameServer.h"

namespace net {

NameServer::NameServer(const ServerConfig& config, std::unique_ptr<Transport> transport,
                       std::shared_ptr<spdlog::logger> log)
    : Node(NodeKind::NameServer, "", config, std::move(transport), std::move(log)) {}

void NameServer::OnMessage(Session& s, Channel, ClientMessage& message) {
    if (std::holds_alternative<GetRegionsMsg>(message))
        Send(s, Channel::Reliable, RegionListMsg{regions_});
    else
        Refuse(s, TypeOf(message), ErrorCode::InvalidRequest, "the name server only lists regions");
}

}  // namespace net
