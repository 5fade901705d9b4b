// Meetings as one per-world service, arbitrated by the host like kills. A living player reports a
// body in reach or presses the emergency button (event 30); the host checks the call against its
// own copies and opens the meeting for all (event 31, also kept in the room property "MM" so a
// new host and a rejoiner carry on with it). Every machine then seats the living around the
// table, holds the match still and clears the bodies. Votes are asked of the host (event 32),
// which takes each living player's one vote in the voting time and tells everybody (event 33);
// at the end of the voting time, or once every living player has voted, it counts (event 34).
// The ejected player becomes a ghost, the win checks run, and play resumes with the impostors'
// kill cooldowns restarted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "game/meetings/MeetingBots.h"
#include "game/meetings/MeetingEvents.h"
#include "game/meetings/MeetingOptions.h"
#include "game/meetings/MeetingRules.h"
#include "game/network/RoomSession.h"

namespace engine {
class GameObject;
class Component;
}

namespace game {

class NetworkedPlayerBase;
struct EventInfo;

// Where the meeting is held and how near one must be, from content/settings/Meetings.json.
struct MeetingPlaces {
    engine::Vector3 table{0.f, 0.f, 0.f};  // the emergency button stands on it
    float seatRadius = 2.6f;
    float reportReach = 3.f;   // metres from a body
    float buttonReach = 2.5f;  // metres from the button
    float resultSeconds = 6.f; // the count stays on screen this long
    std::string tableTemplate = "MeetingTable";
    std::string bodyTemplate = "CrewmateBody";
    float bodyDelay = 5.f;     // the body lies down once the kill has played
};

class MeetingService : public engine::WorldSystem {
public:
    explicit MeetingService(engine::World& world) : world_(world), bots_(world, *this) {}

    // The player number of the machine that moves `player` (its own device; the host for a bot).
    static std::int32_t OwnerOf(engine::World& world, const NetworkedPlayerBase& player);

    // Makes the world's service, declares events 30-35 and reads the places.
    static MeetingService& Install(engine::World& world);
    static MeetingService* Of(engine::World& world);

    MeetingPlaces& Places() { return places_; }
    MeetingBots& Bots() { return bots_; }
    // The command line asked for meetings (--meetings): a host publishes them on in each room
    // it holds, once.
    void AskForMeetings();
    // The room's options (off outside a room).
    MeetingOptions Options() const;
    const MeetingState& Meeting() const { return meeting_; }
    MeetingPhase Phase() const;
    // Room seconds left in the meeting's discussion or voting time (0 otherwise).
    double SecondsLeft() const;
    // The match's players by id, alive or not, as this machine sees them.
    MatchRoll Roll() const;

    struct Body {
        std::uint8_t player = 0;
        engine::Vector3 position{0.f};
        engine::Ref<engine::GameObject> mark;
    };
    const std::vector<Body>& Bodies() const { return bodies_; }
    // The nearest body within the report reach of the player, or null.
    const Body* BodyInReach(const NetworkedPlayerBase& player) const;
    bool NearButton(const NetworkedPlayerBase& player) const;
    // What the player's use key would do now: report, call, or nothing (meetings off, dead, a
    // meeting on, nothing near).
    enum class UseAction { None, Report, Call };
    UseAction ActionFor(const NetworkedPlayerBase& player) const;

    // ---- asking the host (the player's owner: its own device, or the host for a bot) ----
    void RequestCall(const NetworkedPlayerBase& caller, std::uint8_t body);
    void RequestVote(const NetworkedPlayerBase& voter, std::uint8_t choice);

    // ---- the host ----
    void TakeCall(const EventInfo& info, const MeetingCallRequest& call);
    void TakeVote(const EventInfo& info, const VoteRequest& vote);

    // ---- every machine ----
    void Open(const MeetingState& meeting);
    void AddVote(const VoteCast& cast);
    void Conclude(const MeetingResult& result);

    // Announcements for the screen and the bots.
    engine::Callback<const MeetingState&> OnOpened;
    engine::Callback<const MeetingVote&> OnVoteTaken;
    engine::Callback<const MeetingState&> OnConcluded;
    engine::Callback<> OnEnded;
    engine::Callback<CallRefusal> OnCallRefused;

    void EarlyFrame(engine::World& world) override;

private:
    RoomSession* Network() const;
    std::int32_t OwnerOf(const NetworkedPlayerBase& player) const { return OwnerOf(world_, player); }
    double Now() const;
    void Follow(RoomSession& network);
    void NewScene();
    void Publish();
    void Count();
    void AdoptRoomMeeting();
    void Seat();
    void ClearBodies();
    void LayBody(std::uint8_t player);
    void Eject(std::uint8_t player);
    void End();
    double MatchStart() const;
    void PublishAsked(RoomSession& network);

    engine::World& world_;
    MeetingPlaces places_;
    MeetingBots bots_;
    MeetingState meeting_;
    std::vector<Body> bodies_;
    bool holding_ = false;
    RoomSessionRef network_;
    engine::Ref<engine::Component> level_;
    engine::Ref<engine::GameObject> table_;
    bool asked_ = false;
    std::string askedRoom_;
};

}  // namespace game
