// A hostile player against the real crewfall-server on loopback: it cannot work out the other
// players' rejoin tickets from its own, a ticket it got hold of does not take the seat of a player
// who is playing, and a ticket that took a seat back once is refused when shown again.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "net/client/RoomClient.h"
#include "net/transport/EnetTransport.h"
#include "tests/net/server/ChildProcess.h"

namespace net {
namespace {

using testing::ChildProcess;
using testing::FreePort;

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The old tickets were two consecutive outputs of a splitmix64 generator per room; these undo its
// output mix, so one ticket gave the generator's state and every ticket near it.
uint64_t UndoXorShift(uint64_t y, int k) {
    uint64_t x = y;
    for (int i = 0; i < 64 / k + 1; ++i)
        x = y ^ (x >> k);
    return x;
}
uint64_t InverseOdd(uint64_t a) {
    uint64_t x = a;
    for (int i = 0; i < 6; ++i)
        x *= 2 - a * x;
    return x;
}
uint64_t Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
uint64_t Unmix(uint64_t z) {
    z = UndoXorShift(z, 31) * InverseOdd(0x94D049BB133111EBull);
    z = UndoXorShift(z, 27) * InverseOdd(0xBF58476D1CE4E5B9ull);
    return UndoXorShift(z, 30);
}

class RejoinAttack : public ::testing::Test {
protected:
    void SetUp() override {
        server_.Start({CREWFALL_SERVER_BINARY, "--host", "127.0.0.1", "--port", std::to_string(nameServerPort_),
                       "--regions", "local:" + std::to_string(FreePort(SOCK_DGRAM)), "--drop-timeout", "3",
                       "--log-level", "warning"});
        settings_.appVersion = "1";
        settings_.nameServer = {"127.0.0.1", nameServerPort_};
        settings_.fixedRegion = "local";
    }

    RoomClient& Online(const std::string& nickname) {
        clients_.push_back(std::make_unique<RoomClient>(OpenEnet(), clients_.size() + 1));
        RoomClient& c = *clients_.back();
        settings_.nickname = nickname;
        // The process may still be starting: try again until its name server answers.
        for (int attempt = 0; attempt < 20 && c.State() != ClientState::ConnectedToMaster; ++attempt) {
            if (c.State() == ClientState::Disconnected) c.Connect(settings_);
            RunUntil([&] { return c.State() == ClientState::ConnectedToMaster || !c.IsConnected(); }, 0.5);
        }
        EXPECT_EQ(c.State(), ClientState::ConnectedToMaster) << nickname;
        return c;
    }

    bool RunUntil(const std::function<bool()>& done, double seconds = 5) {
        double end = WallSeconds() + seconds;
        while (!done() && WallSeconds() < end) {
            for (auto& c : clients_)
                if (!frozen_.count(c.get())) c->Service(WallSeconds());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // Shows `ticket` on `c` (offline); the refusal's code, or none when it got the seat.
    std::optional<ErrorCode> ShowTicket(RoomClient& c, const RejoinTicket& ticket) {
        std::optional<ErrorCode> refused;
        c.Callbacks().onRejoinFailed = [&](ErrorCode code, const std::string&) { refused = code; };
        EXPECT_TRUE(c.RejoinRoom(ticket));
        EXPECT_TRUE(RunUntil([&] { return refused.has_value() || c.InRoom(); }));
        c.Callbacks().onRejoinFailed = nullptr;
        return refused;
    }

    uint16_t nameServerPort_ = FreePort(SOCK_DGRAM);
    ChildProcess server_;
    AppSettings settings_;
    std::vector<std::unique_ptr<RoomClient>> clients_;
    std::set<RoomClient*> frozen_;
};

TEST_F(RejoinAttack, NoDerivedTicketNoLiveSeatAndNoReplayedTicket) {
    RoomOptions held;
    held.playerTtlMs = 30'000;
    RoomClient& ann = Online("ann");
    ann.CreateRoom("ALPHA", held);
    ASSERT_TRUE(RunUntil([&] { return ann.InRoom(); }));
    std::vector<RoomClient*> players{&ann};
    for (const char* name : {"bob", "cid", "dan", "eve"}) {
        RoomClient& c = Online(name);
        c.JoinRoom("ALPHA");
        ASSERT_TRUE(RunUntil([&] { return c.InRoom(); })) << name;
        players.push_back(&c);
    }
    ASSERT_TRUE(RunUntil([&] {
        return std::all_of(players.begin(), players.end(), [](RoomClient* c) { return c->Rejoin().has_value(); });
    }));

    // Eve works the others' tickets out from her own, the way the old generator allowed.
    std::set<std::string> others;
    for (RoomClient* c : players)
        if (c != players.back()) others.insert(c->Rejoin()->secret);
    const std::string& own = players.back()->Rejoin()->secret;
    uint64_t state = Unmix(std::stoull(own.substr(0, 16), nullptr, 16));
    int derived = 0;
    for (int64_t k = -64; k <= 64; ++k) {
        uint64_t at = state + static_cast<uint64_t>(2 * k) * 0x9E3779B97F4A7C15ull;
        derived += static_cast<int>(others.count(fmt::format("{:016x}{:016x}", Mix(at), Mix(at + 0x9E3779B97F4A7C15ull))));
    }
    EXPECT_EQ(derived, 0);

    // A thief holding bob's real ticket (seen over his shoulder) while bob plays: refused.
    RoomClient& bob = *players[1];
    const RejoinTicket bobs = *bob.Rejoin();
    RoomClient& thief = Online("thief");
    thief.Disconnect();
    bob.RaiseEvent(1, Value(true));  // bob plays (a live client also pings every 2 s)
    bob.Flush();
    EXPECT_EQ(ShowTicket(thief, bobs), ErrorCode::NotAllowed);
    RunUntil([] { return false; }, 0.5);
    EXPECT_TRUE(bob.InRoom());
    EXPECT_TRUE(ann.GetPlayer(2)->active);

    // Bob's phone goes silent past the drop timeout; bob on a new connection gets his seat back.
    frozen_.insert(&bob);
    RunUntil([] { return false; }, 3.5);
    RoomClient& bobAgain = Online("bob");
    bobAgain.Disconnect();
    EXPECT_EQ(ShowTicket(bobAgain, bobs), std::nullopt);
    ASSERT_TRUE(bobAgain.InRoom());
    EXPECT_EQ(bobAgain.LocalPlayerNumber(), 2);
    ASSERT_TRUE(RunUntil([&] { return bobAgain.Rejoin().has_value() && bobAgain.Rejoin()->secret != bobs.secret; }));

    // The ticket that took the seat back is dead: shown again it is refused.
    EXPECT_EQ(ShowTicket(thief, bobs), ErrorCode::SeatExpired);
    EXPECT_TRUE(bobAgain.InRoom());
}

}  // namespace
}  // namespace net
