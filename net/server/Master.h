// The master server of one region: the lobby (room listings for the game version of each member)
// and matchmaking. It does not hold rooms: it reserves a name or finds a room in the directory and
// sends the client to the game shard that holds it.
#pragma once

#include <atomic>
#include <vector>

#include "net/server/MemoryBudget.h"
#include "net/server/Node.h"
#include "net/server/RoomDirectory.h"

namespace net {

struct ShardAddress {
    std::string host;
    uint16_t port = 0;
    // The game server's current door when it runs in this process (it moves as the server fills).
    const std::atomic<uint16_t>* door = nullptr;
    uint16_t Port() const { return door ? door->load(std::memory_order_relaxed) : port; }
};

class Master : public Node {
public:
    Master(std::string region, const ServerConfig& config, RoomDirectory& directory, const MemoryBudget& roomMemory,
           std::unique_ptr<Transport> transport, std::shared_ptr<spdlog::logger> log);
    void SetShards(std::vector<ShardAddress> shards) { shards_ = std::move(shards); }
    const std::vector<ShardAddress>& Shards() const { return shards_; }

protected:
    void OnMessage(Session& session, Channel channel, ClientMessage& message) override;
    void OnTick() override;

private:
    void Create(Session& s, const CreateRoomMsg& m);
    void Join(Session& s, const JoinRoomMsg& m);
    void JoinRandom(Session& s, const JoinRandomRoomMsg& m);
    void SendToRoom(Session& s, const DirectoryRoom& room);
    void SendFullList(Session& s);
    int PickShard();
    std::vector<Session*> LobbyMembers();

    RoomDirectory& directory_;
    const MemoryBudget& roomMemory_;
    std::vector<ShardAddress> shards_;
    std::vector<size_t> placed_;  // rooms sent to each shard, a cheap load estimate
    uint64_t listedVersion_ = 0;
    uint64_t generatedNames_ = 0;
    std::vector<PeerId> lobby_;
};

}  // namespace net
