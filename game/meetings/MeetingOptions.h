// The meeting room option and its lobby settings: room properties of their own that the host
// writes and every machine reads. A room that never set "MO" plays without meetings, so a match
// of a room that does not use them is the match it always was.
#pragma once

#include <cstdint>
#include <optional>

#include "net/protocol/Value.h"

namespace engine {
class World;
}

namespace game {

struct MeetingOptions {
    static constexpr const char* MEETINGS_KEY = "MO";          // bool, false by default
    static constexpr const char* DISCUSSION_TIME_KEY = "MD";   // u8 seconds, 30
    static constexpr const char* VOTING_TIME_KEY = "MV";       // u8 seconds, 30
    static constexpr const char* CONFIRM_EJECTS_KEY = "MC";    // bool, false
    static constexpr const char* EMERGENCY_MEETINGS_KEY = "ME";  // u8 per player, 1

    bool on = false;
    std::uint8_t discussionSeconds = 30;
    std::uint8_t votingSeconds = 30;
    bool confirmEjects = false;
    std::uint8_t emergencyMeetings = 1;

    // What the room's properties say; a missing key or a value of another type reads as its
    // default.
    static MeetingOptions Read(const net::PropertyTable* room);
    // The keys as the host publishes them.
    net::PropertyTable ToTable() const;
    bool operator==(const MeetingOptions&) const = default;
};

// The room's options as this machine sees them (the defaults outside a room).
MeetingOptions RoomMeetingOptions(engine::World& world);
// Host: publishes the options (read through the room at once, as the room settings do). False
// elsewhere, or outside a room.
bool PublishMeetingOptions(engine::World& world, const MeetingOptions& options);

}  // namespace game
