// A room server and several clients in one process over the in-memory network, all on one virtual
// clock: tests advance time in steps and never sleep.
#pragma once

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "net/client/RoomClient.h"
#include "net/server/Server.h"
#include "net/transport/MemoryTransport.h"

namespace net::test {

class Harness {
public:
    explicit Harness(LinkConditions wire = {2, 0, 0}, ServerConfig config = DefaultConfig(),
                     uint64_t seed = 7)
        : network_(seed, wire), config_(std::move(config)) {
        sink_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
        auto log = std::make_shared<spdlog::logger>("test-server", sink_);
        server_ = std::make_unique<Server>(
            config_, [this](const Address& a) { return network_.Listen(a); }, log);
        EXPECT_TRUE(server_->Start());
    }

    static ServerConfig DefaultConfig() {
        ServerConfig c;
        c.host = "server";
        c.regions = {{"eu", 5056}, {"us", 5057}};
        return c;
    }

    AppSettings Settings(const std::string& nickname, const std::string& version = "1") {
        AppSettings s;
        s.appVersion = version;
        s.nameServer = server_->NameServerAddress();
        s.fixedRegion = "eu";
        s.nickname = nickname;
        return s;
    }

    RoomClient& NewClient() {
        std::unique_ptr<Transport> transport = network_.Open();
        std::string host = transport->LocalAddress().host;
        clients_.push_back(std::make_unique<RoomClient>(std::move(transport), clients_.size() + 1));
        hosts_[clients_.back().get()] = host;
        return *clients_.back();
    }
    // The in-memory network host a client's connections come from (for MemoryNetwork::Cut).
    std::string HostOf(RoomClient& c) { return hosts_[&c]; }

    // A client connected to the master of region eu.
    RoomClient& Online(const std::string& nickname, const std::string& version = "1") {
        RoomClient& c = NewClient();
        c.Connect(Settings(nickname, version));
        EXPECT_TRUE(RunUntil([&] { return c.State() == ClientState::ConnectedToMaster; })) << nickname;
        return c;
    }

    RoomClient& Create(const std::string& nickname, const std::string& room,
                       const RoomOptions& options = {}) {
        RoomClient& c = Online(nickname);
        EXPECT_TRUE(c.CreateRoom(room, options));
        EXPECT_TRUE(RunUntil([&] { return c.InRoom(); })) << nickname;
        return c;
    }

    RoomClient& Join(const std::string& nickname, const std::string& room, const std::string& version = "1") {
        RoomClient& c = Online(nickname, version);
        EXPECT_TRUE(c.JoinRoom(room));
        EXPECT_TRUE(RunUntil([&] { return c.InRoom(); })) << nickname;
        return c;
    }

    void Step(double dt = 0.01) {
        now_ += dt;
        server_->Step(now_);
        for (auto& c : clients_)
            if (!frozen_.count(c.get())) c->Service(now_);
        for (const auto& each : everyStep_)
            each();
    }

    // A client that stops reading (and sending): its machine hangs, or it is an attacker's.
    void Freeze(RoomClient& c) { frozen_.insert(&c); }
    // Runs with every step (raw endpoints of a test that must be serviced too).
    void EveryStep(std::function<void()> each) { everyStep_.push_back(std::move(each)); }

    bool RunUntil(const std::function<bool()>& done, double maxSeconds = 5) {
        for (double t = 0; t < maxSeconds; t += 0.01) {
            if (done()) return true;
            Step();
        }
        return done();
    }

    void Run(double seconds) {
        for (double t = 0; t < seconds; t += 0.01)
            Step();
    }

    // The server's recent log lines joined, for checking logged refusals.
    std::string ServerLog() {
        sink_->flush();
        std::string all;
        for (const std::string& line : sink_->last_formatted())
            all += line;
        return all;
    }

    MemoryNetwork& Network() { return network_; }
    Server& GetServer() { return *server_; }
    double Now() const { return now_; }

private:
    MemoryNetwork network_;
    ServerConfig config_;
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
    std::unique_ptr<Server> server_;
    std::vector<std::unique_ptr<RoomClient>> clients_;
    std::set<RoomClient*> frozen_;
    std::map<RoomClient*, std::string> hosts_;
    std::vector<std::function<void()>> everyStep_;
    double now_ = 0;
};

}  // namespace net::test
