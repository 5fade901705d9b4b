// A game server of one region: its own transport (an ENet host of up to 4,095 peers) and the rooms
// created on it. Clients arrive here from the region's master and stay while they are in a room.
// One shard is stepped by one thread; the region's shards share only the room directory.
#pragma once

#include <map>
#include <memory>

#include "net/server/Node.h"
#include "net/server/Room.h"
#include "net/server/RoomDirectory.h"

namespace net {

class GameShard : public Node, private RoomOutput {
public:
    GameShard(int index, std::string region, const ServerConfig& config, RoomDirectory& directory,
              MemoryBudget& roomMemory, MemoryBudget& recordings, std::unique_ptr<Transport> transport,
              std::shared_ptr<spdlog::logger> log);
    ~GameShard() override;
    int Index() const { return index_; }
    size_t RoomCount() const { return rooms_.size(); }
    const Room* FindRoom(const std::string& appId, const std::string& name) const;

protected:
    void OnMessage(Session& session, Channel channel, ClientMessage& message) override;
    void OnSessionClosed(Session& session) override;
    void OnTick() override;

private:
    // RoomOutput
    void SendTo(PeerId peer, Channel channel, std::span<const uint8_t> message) override;
    void SendHeld(PeerId peer, std::span<const uint8_t> message, double releaseAt) override;
    void Release(PeerId peer) override;
    void RefuseTo(PeerId peer, MsgType op, ErrorCode code, const std::string& why) override;
    void ListingChanged() override;
    void PlayerRemoved(PeerId peer) override;

    void Create(Session& session, const CreateRoomMsg& m);
    void Join(Session& session, const JoinRoomMsg& m);
    void Rejoin(Session& session, const RejoinRoomMsg& m);
    // `dropped`: the connection ended without a LeaveRoom (the room may hold the seat).
    void LeaveCurrent(Session& session, bool dropped = false);
    void Publish(Room& room);
    void StartRecording(Room& room);
    // Sizes the message rate of each player of the room to the objects it streams to the others.
    void UpdateStreamAllowances(const Room& room);

    int index_;
    RoomDirectory& directory_;
    MemoryBudget& roomMemory_;
    MemoryBudget& recordings_;  // bytes of the recording folder, shared by every shard
    std::map<std::pair<std::string, std::string>, std::unique_ptr<Room>> rooms_;
    Room* changed_ = nullptr;  // the room whose handler is running, for ListingChanged
    static constexpr double kRoomWalkSeconds = 0.1;
    double nextRoomWalk_ = 0;
};

}  // namespace net
