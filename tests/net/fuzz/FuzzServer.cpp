// libFuzzer target for the server's receiving side: a whole room service over the in-memory
// network, a client in a room, and a peer that says hello and then sends the fuzzer's packets to a
// game server. The server must never crash, and the honest client must stay in its room.
#include <cstdint>
#include <cstdlib>

#include <spdlog/sinks/null_sink.h>

#include "net/client/RoomClient.h"
#include "net/protocol/MessageCodec.h"
#include "net/server/Server.h"
#include "net/transport/MemoryTransport.h"

namespace {

struct Quiet : net::TransportHandler {
    void OnConnected(net::PeerId) override {}
    void OnDisconnected(net::PeerId) override {}
    void OnReceive(net::PeerId, net::Channel, std::span<const uint8_t>) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    net::MemoryNetwork network(1, {1, 0, 0});
    net::ServerConfig config;
    config.host = "server";
    config.regions = {{"eu", 5056}};
    auto log = std::make_shared<spdlog::logger>("fuzz", std::make_shared<spdlog::sinks::null_sink_mt>());
    net::Server server(
        config, [&](const net::Address& a) { return network.Listen(a); }, log);
    if (!server.Start()) std::abort();

    double now = 0;
    net::RoomClient honest(network.Open());
    auto step = [&] {
        now += 0.01;
        server.Step(now);
        honest.Service(now);
    };
    net::AppSettings settings;
    settings.nameServer = server.NameServerAddress();
    settings.fixedRegion = "eu";
    honest.Connect(settings);
    for (int i = 0; i < 100 && honest.State() != net::ClientState::ConnectedToMaster; ++i)
        step();
    honest.CreateRoom("ROOM", {});
    for (int i = 0; i < 100 && !honest.InRoom(); ++i)
        step();
    if (!honest.InRoom()) std::abort();
    net::Address game{honest.ServerAddress().substr(0, honest.ServerAddress().rfind(':')),
                      static_cast<uint16_t>(
                          std::stoi(honest.ServerAddress().substr(honest.ServerAddress().rfind(':') + 1)))};

    auto raw = network.Open();
    Quiet quiet;
    net::PeerId peer = *raw->Connect(game);
    for (int i = 0; i < 10; ++i) {
        step();
        raw->Service(now, quiet);
    }
    std::vector<uint8_t> hello, packet;
    net::EncodeMessage(hello,
                       net::ClientMessage(net::HelloMsg{net::kProtocolVersion, "crewfall", "", "fuzz", ""}));
    net::AppendFrame(packet, hello);
    raw->Send(peer, net::Channel::Reliable, packet);

    // The input is a series of packets, each a length byte and that many bytes.
    size_t pos = 0;
    while (pos < size) {
        size_t n = std::min<size_t>(data[pos], size - pos - 1);
        raw->Send(peer, pos % 2 ? net::Channel::Unreliable : net::Channel::Reliable, {data + pos + 1, n});
        pos += n + 1;
        step();
        raw->Service(now, quiet);
    }
    for (int i = 0; i < 20; ++i)
        step();
    if (!honest.InRoom()) std::abort();
    return 0;
}
