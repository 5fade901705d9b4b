/*
 * Takes three heap readings, before the rooms, after them and after their players have joined, and
 * divides the two gains by the number of rooms and of players. Rooms and sessions are held until
 * the last reading, since anything freed earlier would drop out of the result.
 */
#include "Footprint.h"

#include <enet/enet.h>
#include <malloc.h>
#include <spdlog/sinks/null_sink.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "net/server/Room.h"

namespace bench {

namespace {

// Discards the room's output, so no transport or outgoing packets add to the readings.
struct NullOutput : net::RoomOutput {
    void SendTo(net::PeerId, net::Channel, std::span<const uint8_t>) override {}
    void RefuseTo(net::PeerId, net::MsgType, net::ErrorCode, const std::string&) override {}
    void ListingChanged() override {}
};

size_t HeapInUse() {
    // Covers the whole process, so other threads should not allocate during a measurement.
    return mallinfo2().uordblks;
}

net::PropertyTable GameRoomProperties() {
    net::PropertyTable t;
    // Twelve one-byte values here and six more below make the eighteen properties.
    for (const char* key : {"C", "TT", "TI", "TC", "IS", "CS", "IK", "SC", "CA", "IB", "CB", "TL"})
        t.Set(std::string(key), net::Value(uint8_t{1}));
    t.Set(std::string("MS"), net::Value(1.0));
    t.Set(std::string("CI"), net::Value(net::ByteArray{}));
    t.Set(std::string("HS"), net::Value(net::ByteArray{}));
    t.Set(std::string("OT"), net::Value(net::Dictionary{}));
    t.Set(std::string("PR"), net::Value(false));
    t.Set(std::string("BS"), net::Value(net::Dictionary{}));
    return t;
}

}  // namespace

Footprint MeasureFootprint(int rooms, int playersPerRoom) {
    net::ServerConfig config;
    NullOutput out;
    net::MemoryBudget budget(config.maxTotalRoomBytes);
    spdlog::logger log("footprint", std::make_shared<spdlog::sinks::null_sink_st>());
    net::RoomOptions options;
    options.maxPlayers = static_cast<uint8_t>(playersPerRoom);
    options.lobbyKeys = {"TT", "TI", "TC"};
    options.customProperties = GameRoomProperties();

    std::vector<std::unique_ptr<net::Room>> held;
    // Reserved before the first reading, so the pointer array is not charged to the rooms.
    held.reserve(rooms);
    size_t before = HeapInUse();
    for (int r = 0; r < rooms; ++r)
        held.push_back(std::make_unique<net::Room>("crewfall", "1", "ROOM" + std::to_string(r), options,
                                                   config, budget, out, log));
    size_t afterRooms = HeapInUse();

    // A game shard keeps one session per connected player beside the room's own record.
    std::unordered_map<net::PeerId, net::Session> sessions;
    net::PeerId next = 0;
    for (auto& room : held)
        for (int p = 0; p < playersPerRoom; ++p) {
            // Ids start at 1 and run on across rooms, giving each player its own session.
            // References into an unordered_map survive rehashing.
            net::Session& s = sessions[++next];
            s.peer = next;
            s.host = "127.0.0.1";
            s.helloDone = true;
            s.appId = "crewfall";
            s.appVersion = "1";
            s.nickname = "Player" + std::to_string(p);
            room->Join(s, 0);
            // Nobody leaves, so the count right after a join serves as the newcomer's number: 3
            // for the third.
            net::SetPlayerPropertiesMsg props{
                room->PlayerCount(),
                {{"Hi", net::Value(false)}, {"De", net::Value(false)}, {"Sc", net::Value(uint8_t{0})}}};
            room->Handle(s, net::Channel::Reliable, net::ClientMessage(props), 0);
        }
    // The gain since the last reading includes the session map's own nodes and buckets.
    size_t afterPlayers = HeapInUse();
    Footprint f;
    // If 100 rooms add 2,000,000 bytes, this is 20,000. Both arguments must be above zero, as they
    // are divisors.
    f.bytesPerRoom = static_cast<double>(afterRooms - before) / rooms;
    // ENet reserves one peer record per slot of a host, used or not.
    f.bytesPerPlayer =
        static_cast<double>(afterPlayers - afterRooms) / (rooms * playersPerRoom) + sizeof(ENetPeer);
    return f;
}

}  // namespace bench
