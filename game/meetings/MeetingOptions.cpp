/*
 * Converts the meeting settings between a struct and the room's properties. Reading takes each key
 * by itself, so a missing or half-filled table still gives a complete set, while writing puts out
 * all five keys together. The two functions that take a world apply this to its current
 * RoomSession and also handle there being none.
 */
#include "game/meetings/MeetingOptions.h"

#include "engine/core/World.h"
#include "game/network/RoomSession.h"

namespace game {

namespace {
// T is deduced from the fallback, so the type of the field passed in, bool or std::uint8_t, is
// also the type the stored value must have to be accepted.
template <class T>
T ReadKey(const net::PropertyTable* room, const char* key, T fallback) {
    const net::Value* value = room ? room->Find(std::string(key)) : nullptr;
    const T* typed = value ? value->TryGet<T>() : nullptr;
    return typed ? *typed : fallback;
}
}  // namespace

MeetingOptions MeetingOptions::Read(const net::PropertyTable* room) {
    MeetingOptions o;
    o.on = ReadKey(room, MEETINGS_KEY, o.on);
    o.discussionSeconds = ReadKey(room, DISCUSSION_TIME_KEY, o.discussionSeconds);
    o.votingSeconds = ReadKey(room, VOTING_TIME_KEY, o.votingSeconds);
    o.confirmEjects = ReadKey(room, CONFIRM_EJECTS_KEY, o.confirmEjects);
    o.emergencyMeetings = ReadKey(room, EMERGENCY_MEETINGS_KEY, o.emergencyMeetings);
    // A voting time of nothing could never take a vote.
    if (o.votingSeconds == 0) o.votingSeconds = 1;
    return o;
}

net::PropertyTable MeetingOptions::ToTable() const {
    net::PropertyTable t;
    t.Set(std::string(MEETINGS_KEY), net::Value(on));
    t.Set(std::string(DISCUSSION_TIME_KEY), net::Value(discussionSeconds));
    t.Set(std::string(VOTING_TIME_KEY), net::Value(votingSeconds));
    t.Set(std::string(CONFIRM_EJECTS_KEY), net::Value(confirmEjects));
    t.Set(std::string(EMERGENCY_MEETINGS_KEY), net::Value(emergencyMeetings));
    return t;
}

MeetingOptions RoomMeetingOptions(engine::World& world) {
    RoomSession* session = RoomSession::Of(world);
    return MeetingOptions::Read(session ? session->RoomProperties() : nullptr);
}

bool PublishMeetingOptions(engine::World& world, const MeetingOptions& options) {
    RoomSession* session = RoomSession::Of(world);
    return session && session->PublishRoomProperties(options.ToTable());
}

}  // namespace game
