// What a client keeps of the region's lobbies a server lists: a hostile room service (a name
// server and a master of our own making) answers with entries of another region, empty hosts,
// port 0, an overlong host, repeats and more entries than a region has lobbies, and sends a list
// nobody asked for. Only our region's well-formed lobbies are kept, at most 16, and only when asked.
#include <gtest/gtest.h>

#include "Harness.h"
#include "net/protocol/MessageCodec.h"

namespace net::test {
namespace {

// A name server and a master at "liar": hello, welcome, and the lists the test sets.
struct LyingService : TransportHandler {
    std::unique_ptr<Transport> names, master;
    Transport* current = nullptr;
    std::vector<RegionEntry> lobbies;
    std::vector<PeerId> masterPeers;
    explicit LyingService(MemoryNetwork& n)
        : names(n.Listen({"liar", 5055})), master(n.Listen({"liar", 6000})) {}
    void OnConnected(PeerId) override {}
    void OnDisconnected(PeerId) override {}
    void OnReceive(PeerId peer, Channel, std::span<const uint8_t> data) override {
        static const Limits limits;
        DecodeContext ctx{limits};
        ForEachFrame(data, limits.maxMessageBytes, [&](std::span<const uint8_t> frame) {
            ClientMessage m;
            if (DecodeClientMessage(frame, ctx, m) != DecodeError::None) return false;
            const bool isMaster = current == master.get();
            if (std::holds_alternative<HelloMsg>(m)) {
                Send(peer, WelcomeMsg{isMaster ? NodeKind::Master : NodeKind::NameServer, 1.0,
                                      isMaster ? "eu" : ""});
                if (isMaster) masterPeers.push_back(peer);
            } else if (std::holds_alternative<GetRegionsMsg>(m)) {
                Send(peer,
                     RegionListMsg{isMaster ? lobbies : std::vector<RegionEntry>{{"eu", "liar", 6000}}});
            }
            return true;
        });
    }
    void Send(PeerId peer, const ServerMessage& message) {
        std::vector<uint8_t> bytes, packet;
        EncodeMessage(bytes, message);
        AppendFrame(packet, bytes);
        current->Send(peer, Channel::Reliable, packet);
    }
    void Service(double now) {
        for (Transport* t : {names.get(), master.get()}) {
            current = t;
            t->Service(now, *this, 0);
        }
    }
};

TEST(RegionLobbies, OnlyTheAskedForWellFormedLobbiesOfOurRegionAreKept) {
    Harness h;
    LyingService liar(h.Network());
    h.EveryStep([&] { liar.Service(h.Now()); });
    std::vector<RegionEntry> list = {
        {"us", "far", 7000},  // another region
        {"eu", "", 7001},     // no host
        {"eu", "zero", 0},    // no port
        {"eu", std::string(300, 'h'), 7002},
        {"eu", "liar", 6000},
        {"eu", "liar", 6000},  // a repeat
    };
    for (int i = 0; i < 20; ++i)
        list.push_back({"eu", "lobby" + std::to_string(i), static_cast<uint16_t>(8000 + i)});
    liar.lobbies = list;

    RoomClient& c = h.NewClient();
    AppSettings settings = h.Settings("ann");
    settings.nameServer = {"liar", 5055};
    c.Connect(settings);
    ASSERT_TRUE(h.RunUntil(
        [&] { return c.State() == ClientState::ConnectedToMaster && !c.RegionLobbies().empty(); }));
    const std::vector<Address>& kept = c.RegionLobbies();
    ASSERT_EQ(kept.size(), 16u);
    EXPECT_EQ(kept[0], (Address{"liar", 6000}));
    for (size_t i = 1; i < kept.size(); ++i)
        EXPECT_EQ(kept[i], (Address{"lobby" + std::to_string(i - 1), static_cast<uint16_t>(8000 + i - 1)}));

    // A list nobody asked for changes nothing.
    liar.current = liar.master.get();
    liar.Send(liar.masterPeers.back(), RegionListMsg{{{"eu", "elsewhere", 9000}, {"eu", "nowhere", 9001}}});
    h.RunUntil([] { return false; }, 0.5);
    EXPECT_EQ(c.RegionLobbies().size(), 16u);
    EXPECT_EQ(c.RegionLobbies()[0], (Address{"liar", 6000}));
    EXPECT_EQ(c.State(), ClientState::ConnectedToMaster);
}

}  // namespace
}  // namespace net::test
