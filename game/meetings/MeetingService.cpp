// Meetings (events 30-35): see MeetingService.h.
#include "game/meetings/MeetingService.h"

#include "engine/ui/UiSystem.h"
#include "game/meetings/MeetingLobbyPanel.h"
#include "game/meetings/MeetingScreen.h"
#include "game/meetings/QuickChatWheel.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/core/Json.h"
#include "engine/core/Transform.h"
#include "game/match/LevelManager.h"
#include "game/network/KillArbitration.h"
#include "game/network/MatchHold.h"
#include "game/network/RoomSession.h"
#include "game/network/NetworkView.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/network/PlayerStats.h"
#include "game/network/RaisedEvents.h"
#include "game/network/RoomSettings.h"
#include "game/player/CharacterAvatar.h"
#include "game/player/CharacterSkinner.h"
#include "game/player/NetworkedPlayer.h"
#include "game/tasks/TasksManager.h"

namespace game {

namespace {

// Height is left out, so a body or the table counts as near across x and z alone, whatever the
// difference in y. The reach tests below, on the player's side and the host's, go through here and
// so measure alike.
float FlatDistance(const engine::Vector3& a, const engine::Vector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// One sign of death is enough: the player's own flag or the one in its stats. A player without
// stats is judged by its own flag alone.
bool Alive(const NetworkedPlayerBase& p) {
    const NetworkedPlayerStats* stats = p.Stats();
    return !p.Dead() && !(stats && stats->GetDead());
}

// A value that is missing or is not an array of three gives the fallback. Three elements that are
// not numbers throw instead, which ReadPlaces catches.
engine::Vector3 ReadVector(const engine::Json& j, const engine::Vector3& fallback) {
    if (!j.is_array() || j.size() != 3) return fallback;
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

// The current value of a field serves as the default of its key, so a file may name just the
// settings it changes. A value of the wrong type throws and ends the reading at that key.
void ReadPlaces(engine::World& world, MeetingPlaces& places, MeetingBotSettings& bot) {
    const std::filesystem::path file =
        std::filesystem::path(world.GetPaths().contentPath) / "settings" / "Meetings.json";
    std::ifstream in(file);
    if (!in) return;  // the defaults above stand
    try {
        const engine::Json j = engine::Json::parse(in);
        places.table = ReadVector(j.value("_table", engine::Json()), places.table);
        places.seatRadius = j.value("_seatRadius", places.seatRadius);
        places.reportReach = j.value("_reportReach", places.reportReach);
        places.buttonReach = j.value("_buttonReach", places.buttonReach);
        places.resultSeconds = j.value("_resultSeconds", places.resultSeconds);
        places.tableTemplate = j.value("_tableTemplate", places.tableTemplate);
        places.bodyTemplate = j.value("_bodyTemplate", places.bodyTemplate);
        places.bodyDelay = j.value("_bodyDelay", places.bodyDelay);
        // The bot settings sit in an object of their own; without it, or with something else under
        // that key, the bots keep what they have.
        if (const auto bots = j.find("_bots"); bots != j.end() && bots->is_object()) {
            MeetingBotSettings& b = bot;
            b.sightRange = bots->value("_sightRange", b.sightRange);
            b.nearBody = bots->value("_nearBody", b.nearBody);
            b.together = bots->value("_together", b.together);
            b.lookEvery = bots->value("_lookEvery", b.lookEvery);
            b.impostorReportChance = bots->value("_impostorReportChance", b.impostorReportChance);
            b.crewReportChance = bots->value("_crewReportChance", b.crewReportChance);
            b.voteDelayMin = bots->value("_voteDelayMin", b.voteDelayMin);
            b.voteDelayMax = bots->value("_voteDelayMax", b.voteDelayMax);
            b.crewHunchChance = bots->value("_crewHunchChance", b.crewHunchChance);
        }
    } catch (const std::exception& e) {
        world.Logger().Error("Meetings.json: " + std::string(e.what()) + "; the meeting places keep their defaults");
    }
}

}  // namespace

// A later call finds the service in the registry and does not read the file again, so places
// changed since then through Places() stay as they are.
MeetingService& MeetingService::Install(engine::World& world) {
    MeetingService* existing = world.Registry().Get<MeetingService>();
    if (!existing) {
        existing = &world.Registry().Emplace<MeetingService>(world);
        world.AddSystem(existing);
        ReadPlaces(world, existing->places_, existing->bots_.Settings());
    }
    // EarlyFrame writes the hold for the rest of the match to read; one that is already registered
    // is kept, since others may have it in hand.
    if (!world.Registry().Get<MatchHold>()) world.Registry().Emplace<MatchHold>();
    MeetingService& service = *existing;
    // The handlers below keep a reference to the service, so it has to stay in the registry for as
    // long as the table can call them.
    RaisedEventTable& events = RaisedEventTable::Of(world);
    // Calls and votes are checked by the host in full, owner included, so every refusal is
    // logged with its reason (an unknown caller is a refusal too, not silence).
    events.Add<MeetingCallRequest>({EventSender::Anyone, false, true},
                                   [&service](const EventInfo& info, const MeetingCallRequest& c) {
                                       service.TakeCall(info, c);
                                   });
    events.Add<VoteRequest>({EventSender::Anyone, false, true},
                            [&service](const EventInfo& info, const VoteRequest& v) { service.TakeVote(info, v); });
    // What the host before a change decided still stands when it arrives after the change.
    events.Add<MeetingState>({EventSender::Host, true},
                             [&service](const EventInfo&, const MeetingState& m) { service.Open(m); });
    events.Add<VoteCast>({EventSender::Host, true},
                         [&service](const EventInfo&, const VoteCast& v) { service.AddVote(v); });
    events.Add<MeetingResult>({EventSender::Host, true},
                              [&service](const EventInfo&, const MeetingResult& r) { service.Conclude(r); });
    events.Add<MeetingCallRefused>({EventSender::Host}, [&service](const EventInfo&, const MeetingCallRefused& r) {
        service.OnCallRefused.Invoke(r.reason);
    });
    return service;
}

MeetingService* MeetingService::Of(engine::World& world) {
    return world.Registry().Get<MeetingService>();
}

RoomSession* MeetingService::Network() const {
    return RoomSession::Of(world_);
}

MeetingOptions MeetingService::Options() const {
    return RoomMeetingOptions(world_);
}

// Meeting times are server times, so machines that hold the same MeetingState work out the same
// phase without telling each other. Without a session the clock stands at 0.
double MeetingService::Now() const {
    RoomSession* network = Network();
    return network ? network->ServerTime() : 0.0;
}

// The start time doubles as the identity of a match: a meeting belongs to the running match when
// its stamp equals this value exactly, so the stamp must be carried unchanged.
double MeetingService::MatchStart() const {
    RoomSession* network = Network();
    RoomSettings* room = network ? network->GetRoomSettings() : nullptr;
    return room ? room->MatchStartTime().Get() : 0.0;
}

// A view that is not bound has no owner to ask, so its player counts as this machine's own. The
// result is 0 when there is no session either.
std::int32_t MeetingService::OwnerOf(engine::World& world, const NetworkedPlayerBase& player) {
    RoomSession* network = RoomSession::Of(world);
    NetworkView* view = player.View();
    if (view && view->IsBound()) return view->OwnerNumber();
    return network ? network->LocalPlayerNumber() : 0;
}

MeetingPhase MeetingService::Phase() const {
    // A meeting of an earlier match is no meeting of this one.
    if (meeting_.matchStart != MatchStart()) return MeetingPhase::None;
    // The phase is worked out from the clock at each call and stored nowhere, so no event is
    // needed when discussion turns into voting.
    return PhaseAt(meeting_, Now(), places_.resultSeconds);
}

// The clock is read again after Phase(), so it may have passed the limit in between; the clamp
// keeps a negative time off the screen.
double MeetingService::SecondsLeft() const {
    switch (Phase()) {
        case MeetingPhase::Discussion: return std::max(0.0, meeting_.VotingStart() - Now());
        case MeetingPhase::Voting: return std::max(0.0, meeting_.VotingEnd() - Now());
        default: return 0.0;
    }
}

// The dead are listed too, with false, so a dead player can be told from an unknown id. The roll
// is made afresh at each call, so a death during the voting counts at the next look.
MatchRoll MeetingService::Roll() const {
    MatchRoll roll;
    if (RoomSession* network = Network())
        for (NetworkedPlayerBase* p : network->PlayerInstances())
            roll[p->Id()] = Alive(*p);
    return roll;
}

// Starting the search at the report reach does the range test and the search for the nearest in
// one pass. With a reach of 3, a body at 3.1 fails, one at 2.8 is taken, and one at 1.9 after it
// replaces it. The pointer leads into bodies_, so it must not be kept past LayBody or ClearBodies.
const MeetingService::Body* MeetingService::BodyInReach(const NetworkedPlayerBase& player) const {
    const engine::Vector3 at = player.GetTransform().Position();
    const Body* best = nullptr;
    float nearest = places_.reportReach;
    for (const Body& body : bodies_) {
        const float d = FlatDistance(at, body.position);
        if (d <= nearest) {
            nearest = d;
            best = &body;
        }
    }
    return best;
}

bool MeetingService::NearButton(const NetworkedPlayerBase& player) const {
    return FlatDistance(player.GetTransform().Position(), places_.table) <= places_.buttonReach;
}

// This is the player's side of the test and works on local copies; the host tests again in
// TakeCall. The sabotage lock and the allowance of calls are looked at there and not here, so a
// call offered here can still be refused.
MeetingService::UseAction MeetingService::ActionFor(const NetworkedPlayerBase& player) const {
    LevelManager* level = LevelManager::Instance(world_);
    if (!level || level->GameMode() != gameMode::Multiplayer || level->GameOver()) return UseAction::None;
    if (!Options().on || !Alive(player) || HoldsMatch(Phase())) return UseAction::None;
    // A body goes before the button: beside the table with a body in reach, the use key reports,
    // which does not use up an emergency call.
    if (BodyInReach(player)) return UseAction::Report;
    if (NearButton(player)) return UseAction::Call;
    return UseAction::None;
}

// ---- asking the host ----

void MeetingService::RequestCall(const NetworkedPlayerBase& caller, std::uint8_t body) {
    // Body 0 stands for the emergency button, so no player may have id 0. Nothing changes on this
    // machine yet: the meeting opens when the host's MeetingState arrives, or a refusal comes
    // back.
    RoomSession* network = Network();
    if (!network) return;
    world_.Logger().Infof("Player {} asks for a meeting ({})", caller.Id(),
                          body ? "report of player " + std::to_string(body) : std::string("emergency button"));
    EventOptions options;
    options.receivers = EventReceivers::MasterClient;
    network->Raise(MeetingCallRequest{caller.Id(), body}, options);
    network->Flush();
}

void MeetingService::RequestVote(const NetworkedPlayerBase& voter, std::uint8_t choice) {
    // The vote is not noted here; it enters the meeting once the host has taken it and its
    // VoteCast arrives. Choice 0 is a skip.
    RoomSession* network = Network();
    if (!network) return;
    EventOptions options;
    options.receivers = EventReceivers::MasterClient;
    network->Raise(VoteRequest{{voter.Id(), choice}}, options);
    network->Flush();
}

// ---- the host ----

void MeetingService::TakeCall(const EventInfo& info, const MeetingCallRequest& call) {
    RoomSession* network = Network();
    // The host role can move while a request is on its way, so a machine that is not the host
    // drops it.
    if (!network || !network->IsHost()) return;
    engine::Log& log = world_.Logger();
    LevelManager* level = LevelManager::Instance(world_);
    NetworkedPlayerBase* caller = network->GetPlayerById(call.caller);
    const MeetingOptions options = Options();
    // The stored meeting may be left from an earlier match; then its number, its emergency calls
    // and its held time must not be carried into this one.
    const bool current = meeting_.matchStart == MatchStart();

    // The facts come from the host's own copies; the message gives just the caller's id and the
    // body's. CheckCall then decides on the facts alone.
    CallFacts facts;
    facts.meetingsOn = options.on;
    facts.matchRunning = level && level->GameMode() == gameMode::Multiplayer && !level->GameOver();
    facts.meetingOn = HoldsMatch(Phase());
    // The sender is the server's stamp: only the caller's owner speaks for it.
    facts.callerKnown = caller && OwnerOf(*caller) == info.sender;
    facts.callerAlive = caller && Alive(*caller);
    facts.report = call.body != 0;
    if (caller) {
        const engine::Vector3 at = caller->GetTransform().Position();
        if (facts.report) {
            // The distance is taken to the body named in the call, not to the nearest one. An
            // unknown body leaves the distance at 0, which would pass for in reach, so the refusal
            // has to rest on bodyKnown.
            auto body = std::find_if(bodies_.begin(), bodies_.end(), [&](const Body& b) { return b.player == call.body; });
            facts.bodyKnown = body != bodies_.end();
            facts.distance = facts.bodyKnown ? FlatDistance(at, body->position) : 0.f;
            facts.reach = places_.reportReach;
        } else {
            facts.distance = FlatDistance(at, places_.table);
            facts.reach = places_.buttonReach;
        }
    }
    TasksManager* tasks = TasksManager::Instance(world_);
    facts.sabotageLock = tasks && tasks->TasksLocked();
    // Calls are counted per caller and per match, so a new match begins with the full allowance.
    facts.callsUsed = current ? meeting_.EmergencyCallsOf(call.caller) : 0;
    facts.allowance = options.emergencyMeetings;

    const CallRefusal refusal = CheckCall(facts);
    if (refusal != CallRefusal::None) {
        log.Warningf("Refused meeting call for player {} from player {}: {}", call.caller, info.sender,
                     CallRefusalText(refusal));
        // The asker's screen says why (a bot's asker is this machine, which shows nothing).
        if (info.sender != network->LocalPlayerNumber()) {
            // The refusal goes to the asker alone; the other players are not told that somebody
            // tried.
            EventOptions to;
            to.targets = std::vector<std::int32_t>{info.sender};
            network->Raise(MeetingCallRefused{refusal}, to);
            network->Flush();
        } else {
            OnCallRefused.Invoke(refusal);
        }
        return;
    }

    MeetingState next;
    // Numbers run within a match: after meeting 2 comes 3, and the first of a new match is 0 + 1 =
    // 1. Open relies on this, together with the match stamp, to tell a new meeting from a repeat.
    next.number = static_cast<std::uint8_t>((current ? meeting_.number : 0) + 1);
    next.caller = call.caller;
    next.body = call.body;
    next.start = Now();
    next.discussionSeconds = options.discussionSeconds;
    next.votingSeconds = options.votingSeconds;
    next.confirmEjects = options.confirmEjects;
    if (current) {
        next.emergencyCalls = meeting_.emergencyCalls;
        // The time the match has been held adds up from meeting to meeting. If heldBefore was 40
        // and the last meeting held it for 51 seconds, the next one starts from 91.
        next.heldBefore = meeting_.heldBefore + meeting_.HeldUntil(next.start, places_.resultSeconds);
    }
    // A report is free: just a press of the button is entered against the caller's allowance.
    if (!facts.report) next.emergencyCalls.push_back(call.caller);
    next.matchStart = MatchStart();
    log.Infof("Meeting {} called by player {} ({})", next.number, call.caller,
              facts.report ? "body of player " + std::to_string(call.body) : std::string("emergency button"));
    // The host does not open the meeting here but through the same event as the others. Until that
    // arrives a second call would get the same number, and Open drops the repeat.
    EventOptions to;
    to.receivers = EventReceivers::All;
    network->Raise(next, to);
    network->Flush();
}

void MeetingService::TakeVote(const EventInfo& info, const VoteRequest& request) {
    RoomSession* network = Network();
    if (!network || !network->IsHost()) return;
    engine::Log& log = world_.Logger();
    const MeetingVote& vote = request.vote;
    NetworkedPlayerBase* voter = network->GetPlayerById(vote.voter);
    // An id without a player passes this test of ownership and is left to VoteRefusal, which gets
    // the roll.
    if (voter && OwnerOf(*voter) != info.sender) {
        log.Warningf("Refused vote from player {} for {}: sent by player {}, who does not own it", vote.voter,
                     vote.choice, info.sender);
        return;
    }
    // A null answer means the vote stands; otherwise the text is the reason for the log. The voter
    // is not told.
    if (const char* why = VoteRefusal(meeting_, Phase(), Roll(), vote)) {
        log.Warningf("Refused vote from player {} for {}: {}", vote.voter, vote.choice, why);
        return;
    }
    // Taken here at once, so a second vote sent before the announcement comes back is refused.
    meeting_.votes.push_back(vote);
    log.Infof("Vote from player {} for {}", vote.voter, vote.choice);
    // The room property gets the vote as well as the event, so a player who takes over as host or
    // rejoins finds it in AdoptRoomMeeting.
    Publish();
    EventOptions to;
    to.receivers = EventReceivers::All;
    network->Raise(VoteCast{meeting_.number, vote}, to);
    network->Flush();
    // On the host AddVote drops the returning VoteCast, as the vote is already in the list.
    // Without this call the host's own listeners would not hear of it.
    OnVoteTaken.Invoke(vote);
}

void MeetingService::Count() {
    RoomSession* network = Network();
    if (!network) return;
    // Id 0 means that nobody goes, which is why the test of the result below is enough to choose
    // the log text.
    const std::uint8_t ejected = CountVotes(meeting_);
    world_.Logger().Infof("Meeting {} counted at {:.2f} ({:.2f} after it opened): {} votes, {}", meeting_.number, Now(), Now() - meeting_.start, meeting_.votes.size(),
                          ejected ? "player " + std::to_string(ejected) + " ejected" : std::string("nobody ejected"));
    const MeetingResult result{meeting_.number, ejected, Now()};
    EventOptions to;
    to.receivers = EventReceivers::All;
    network->Raise(result, to);
    network->Flush();
    // Taken at once: the frame does not count twice while the announcement travels.
    Conclude(result);
}

// The whole meeting, votes and outcome included, goes out under one key and replaces what was
// there. Guests are stopped here because an older copy of theirs could overwrite the host's.
void MeetingService::Publish() {
    RoomSession* network = Network();
    if (!network || !network->IsHost() || !network->InRoom()) return;
    net::PropertyTable table;
    table.Set(std::string(MeetingState::ROOM_KEY), meeting_.ToPayload());
    network->PublishRoomProperties(table);
}

// ---- every machine ----

void MeetingService::Open(const MeetingState& meeting) {
    // The same meeting again (the host's own echo, a repeat after a host change) changes nothing.
    if (meeting.number <= meeting_.number && meeting.matchStart == meeting_.matchStart) return;
    // What gets here has a higher number in the same match or another match stamp. Holding meeting
    // 3, a repeat of 3 or a late 2 is dropped, while meeting 1 of a new match passes. The copy
    // brings along votes and an outcome already reached.
    meeting_ = meeting;
    world_.Logger().Infof("Meeting {} opened by player {}: {} s of discussion, {} s of voting", meeting_.number,
                          meeting_.caller, meeting_.discussionSeconds, meeting_.votingSeconds);
    if (RoomSession* network = Network(); network && network->IsHost()) Publish();
    // Seating, bots and announcement are skipped for such a meeting, and so is Eject: its outcome
    // is taken over as a record and not played out again.
    if (meeting_.Concluded()) return;  // a rejoiner who arrives after the count
    // A station open here closes: no task is worked on at the table.
    if (TasksManager* tasks = TasksManager::Instance(world_); tasks && tasks->LocalStationOpen()) tasks->LocalForceClose();
    // The bodies go whether reported or not, so one left over cannot be used to call another
    // meeting afterwards.
    ClearBodies();
    Seat();
    bots_.Opened(meeting_);
    OnOpened.Invoke(meeting_);
}

// The first vote of a voter stands and a repeat changes nothing, so the host's echo and the replay
// of the room's votes can both come through here. A vote for another meeting is dropped.
void MeetingService::AddVote(const VoteCast& cast) {
    if (cast.number != meeting_.number || meeting_.VoteOf(cast.vote.voter)) return;
    meeting_.votes.push_back(cast.vote);
    OnVoteTaken.Invoke(cast.vote);
}

// The result can come from Count, from the host's event and from the room property. The first to
// arrive is taken and the rest stop here, so nobody is ejected twice.
void MeetingService::Conclude(const MeetingResult& result) {
    if (result.number != meeting_.number || meeting_.Concluded()) return;
    meeting_.outcome = result.ejected;
    meeting_.resultTime = result.time;
    RoomSession* network = Network();
    NetworkedPlayerBase* ejected = network && result.ejected ? network->GetPlayerById(result.ejected) : nullptr;
    world_.Logger().Infof("Meeting {}: {}", meeting_.number,
                          ejected ? ejected->DisplayName() + " was ejected" : std::string("nobody was ejected"));
    if (network && network->IsHost()) Publish();
    // The ejection comes before the announcement, so listeners already find the player dead and
    // the win checks done.
    if (result.ejected) Eject(result.ejected);
    OnConcluded.Invoke(meeting_);
}

void MeetingService::Eject(std::uint8_t id) {
    RoomSession* network = Network();
    // The cast gives null for an id whose player is gone or is of another kind; the outcome stays
    // recorded, but there is nobody to turn into a ghost.
    auto* player = network ? dynamic_cast<NetworkedPlayer*>(network->GetPlayerById(id)) : nullptr;
    if (!player) return;
    // The stats are the host's to write; the other machines just play the death on their own copy
    // below.
    if (network->IsHost())
        if (NetworkedPlayerStats* stats = player->Stats()) {
            stats->SetDead(true);
            stats->Update();
        }
    // A player already dead on this machine has been through this, so the death and the change to
    // a ghost are not repeated.
    if (!player->Dead()) {
        player->PerformDeath(*player);
        // As at the end of a kill: the body goes, and a crewmate comes back as a ghost.
        player->GetGameObject().SetActive(false);
        player->SwapGhostAvatar();
    }
    // The win checks come last because they have to count the ejected player among the dead.
    if (LevelManager* level = LevelManager::Instance(world_)) level->TrySetGame();
}

void MeetingService::Seat() {
    RoomSession* network = Network();
    if (!network) return;
    std::vector<NetworkedPlayer*> living;
    for (NetworkedPlayerBase* p : network->PlayerInstances())
        if (auto* np = dynamic_cast<NetworkedPlayer*>(p); np && Alive(*np)) living.push_back(np);
    // Machines may hold their players in different orders, and seats go by position in this list.
    // Sorting by id makes them agree: living players 2, 5 and 7 get seats 0, 1 and 2 everywhere.
    std::sort(living.begin(), living.end(), [](auto* a, auto* b) { return a->Id() < b->Id(); });
    const std::vector<game::Seat> seats = SeatsAround(places_.table, places_.seatRadius, living.size());
    const bool host = network->IsHost();
    // A player who is skipped still uses up an index, so the seat stays empty and the others do
    // not move up. Hiding must not change who sits where.
    for (std::size_t i = 0; i < living.size(); ++i) {
        NetworkedPlayer& p = *living[i];
        // A player in a hiding spot stays in it (its spot is the host's to give back).
        if (p.Hiden()) continue;
        // Every machine seats every copy alike; the host lets each guest's jump to its seat pass.
        if (host && !p.IsOwner()) p.AllowPlace(seats[i].position);
        p.SetPositionRotation(seats[i].position, seats[i].yaw);
        // The position is sent by the owner alone; otherwise each machine would broadcast a place
        // for the same player.
        if (p.IsOwner() && p.View() && p.View()->IsBound()) p.BroadCastPosition(seats[i].position, seats[i].yaw);
    }
}

// A body whose delay has not run out has no mark yet, and a mark may be gone already; the entry is
// removed in both cases. The delayed step in LayBody then finds nothing to lay down.
void MeetingService::ClearBodies() {
    for (Body& body : bodies_)
        if (engine::GameObject* mark = body.mark.Get()) world_.Destroy(mark);
    bodies_.clear();
}

void MeetingService::LayBody(std::uint8_t id) {
    RoomSession* network = Network();
    LevelManager* level = LevelManager::Instance(world_);
    NetworkedPlayerBase* victim = network ? network->GetPlayerById(id) : nullptr;
    if (!victim || !level || level->GameMode() != gameMode::Multiplayer || !Options().on) return;
    // The entry is made at once, so the body can be reported before its mark appears. The position
    // is taken now because the victim may be elsewhere as a ghost by the time the mark is made.
    bodies_.push_back({id, victim->GetTransform().Position(), {}});
    // The body lies down where the victim fell once the kill has played out.
    level->DelayEvent(
        [this, id, color = victim->Color()] {
            auto body = std::find_if(bodies_.begin(), bodies_.end(), [&](const Body& b) { return b.player == id; });
            // Without a template no mark is made, yet the entry stays and can still be reported.
            if (body == bodies_.end() || places_.bodyTemplate.empty()) return;
            const engine::Quaternion lying = engine::Euler(-90.f, 0.f, 0.f);
            CharacterAvatar* mark = CharacterAvatar::Create(world_, places_.bodyTemplate,
                                                            body->position + engine::Vector3{0.f, 0.35f, 0.f}, lying);
            if (!mark) return;
            mark->GetGameObject().SetName("Body " + std::to_string(id));
            if (PlayerSkinner* skin = mark->GetComponentInChildren<PlayerSkinner>(true)) skin->Customize(color, 0);
            body->mark = engine::Ref<engine::GameObject>(&mark->GetGameObject());
        },
        places_.bodyDelay);
}

// EarlyFrame calls this once, on the first frame in which the match is no longer held. That also
// happens when the game ends or the match is left during a meeting, so listeners must not take it
// as a sign that play goes on.
void MeetingService::End() {
    RoomSession* network = Network();
    if (network)
        for (NetworkedPlayerBase* p : network->GetImpostors())
            if (auto* killer = dynamic_cast<IKillParticipant*>(p)) killer->RestartAttackCooldown(0.f);
    world_.Logger().Infof("Meeting {} is over", meeting_.number);
    OnEnded.Invoke();
}

void MeetingService::AdoptRoomMeeting() {
    RoomSession* network = Network();
    if (!network || !network->InRoom()) return;
    const net::PropertyTable* properties = network->RoomProperties();
    const net::Value* value = properties ? properties->Find(std::string(MeetingState::ROOM_KEY)) : nullptr;
    std::optional<MeetingState> room = value ? MeetingState::FromPayload(*value) : std::nullopt;
    // The property can outlive its match, so a meeting with another stamp is ignored.
    if (!room || room->matchStart != MatchStart()) return;
    if (room->number > meeting_.number || room->matchStart != meeting_.matchStart) {
        Open(*room);
        return;
    }
    if (room->number != meeting_.number) return;
    // Votes go in before the result, so whoever hears OnConcluded sees the full list. Those
    // already known are dropped by AddVote, which makes it harmless to run this for every change
    // of the property.
    for (const MeetingVote& v : room->votes)
        AddVote(VoteCast{room->number, v});
    if (room->Concluded()) Conclude(MeetingResult{room->number, room->outcome, room->resultTime});
}

// This must run once per session: a second run would add the handlers again and lay two bodies for
// one kill. EarlyFrame sees to it by comparing with network_, which is set here first.
void MeetingService::Follow(RoomSession& network) {
    network_ = RoomSessionRef(&network);
    network.OnPlayerKilled.Add([this](NetworkedPlayerBase& victim) { LayBody(victim.Id()); });
    // The bots that watched the kill remember the killer.
    network.OnReceiveEvent.Add([this](const RoomEvent& event) {
        if (event.code != KillResponse::kCode || !Options().on) return;
        // A payload that cannot be read as a kill gives nothing, and the bots learn nothing from
        // it.
        if (std::optional<KillResponse> kill = KillResponse::FromPayload(event.payload))
            bots_.SawKill(kill->killer, kill->target);
    });
    network.OnRoomProperiesUpdated.Add([this](const net::PropertyTable& changed) {
        if (changed.Find(std::string(MeetingState::ROOM_KEY))) AdoptRoomMeeting();
    });
}

void MeetingService::NewScene() {
    // The old scene took the bodies and the table with it, and a new match is a new memory.
    bodies_.clear();
    bots_.Forget();
    table_ = {};
    LevelManager* level = LevelManager::Instance(world_);
    // A world without the UI system has nobody looking at it, so it gets no panels, though it
    // still runs the meetings.
    const bool seen = world_.Registry().Get<engine::UiSystem>() != nullptr;
    if (level && level->GameMode() == gameMode::Lobby && seen) {
        engine::GameObject* lobby = world_.CreateObject("Meeting Settings");
        lobby->AddComponent<MeetingLobbyPanel>();
        // The lobby's chat stands left of the start button, right of the stick, its lines above it
        // and under the settings windows, clear of the notices low in the middle.
        QuickChatWheel* chat = lobby->AddComponent<QuickChatWheel>();
        chat->_buttonX = 290.f;
        chat->_buttonY = 656.f;
        chat->_logX = 290.f;
        chat->_logY = 444.f;
    }
    if (!level || level->GameMode() != gameMode::Multiplayer) return;
    // A player who rejoins during a meeting is seated here. MeetingScreen is created further down,
    // after OnOpened has fired, so it has to learn of this meeting from the service's state.
    AdoptRoomMeeting();
    if (!Options().on) return;
    // The table is just scenery: the button's reach is measured from places_.table, so calls work
    // even when the template is missing.
    if (!places_.tableTemplate.empty() && world_.Templates().Has(places_.tableTemplate))
        if (engine::GameObject* table = world_.Instantiate(places_.tableTemplate, places_.table))
            table_ = engine::Ref<engine::GameObject>(table);
    // A machine somebody looks at shows the prompt and the meeting screen.
    if (seen) {
        engine::GameObject* screen = world_.CreateObject("Meetings");
        screen->AddComponent<MeetingScreen>();
        screen->AddComponent<QuickChatWheel>();  // left of the meeting panel, its log inside it
    }
}

// There may be no room yet at this point, so the wish is just noted; PublishAsked acts on it from
// EarlyFrame.
void MeetingService::AskForMeetings() {
    asked_ = true;
}

void MeetingService::PublishAsked(RoomSession& network) {
    // Once per room: the lobby window may turn them off again afterwards.
    const std::optional<RoomFacts> room = network.CurrentRoom();
    if (!asked_ || !room || !network.IsHost() || room->name == askedRoom_) return;
    // The room is marked before the options are looked at, so one that has meetings on already
    // counts as done too. Otherwise the host switching them off in the lobby would see them come
    // back on the next frame.
    askedRoom_ = room->name;
    MeetingOptions options = Options();
    if (options.on) return;
    options.on = true;
    world_.Logger().Info("Meetings on in room " + room->name);
    PublishMeetingOptions(world_, options);
}

// The order matters: the session is followed and a new scene set up before the phase is read, so a
// meeting adopted from the room holds the match in the same frame.
void MeetingService::EarlyFrame(engine::World& world) {
    RoomSession* network = Network();
    if (network && network->InRoom()) PublishAsked(*network);
    MatchHold* hold = world.Registry().Get<MatchHold>();
    if (network && network_.Get() != network) Follow(*network);
    LevelManager* level = LevelManager::Instance(world);
    // A level that has gone counts as a change too, so NewScene also runs with no level and then
    // just forgets the old scene.
    if (level != level_.Get()) {
        level_ = engine::Ref<engine::Component>(level);
        NewScene();
    }
    const bool playing = network && level && level->GameMode() == gameMode::Multiplayer;
    const MeetingPhase phase = playing ? Phase() : MeetingPhase::None;
    // Without a level the phase is None, and HoldsMatch must stay false for it, because the level
    // is read right after.
    const bool held = HoldsMatch(phase) && !level->GameOver();
    if (hold) {
        hold->held = held;
        // The total covers the running meeting as well: with 51 seconds from earlier meetings and
        // 12 in this one it gives 63.
        hold->heldSeconds = phase == MeetingPhase::None ? 0.0
                                                        : meeting_.heldBefore + meeting_.HeldUntil(Now(), places_.resultSeconds);
    }
    // The end is found by comparing with the last frame, so holding_ may be updated just after
    // this test.
    if (holding_ && !held) End();
    holding_ = held;
    if (playing && !level->GameOver() && Options().on) bots_.Step(Now());
    if (!held || !network->IsHost() || meeting_.Concluded()) return;
    // The count comes when the voting time is over, or earlier once the living have all voted:
    // with five living players and five votes after 12 of 30 seconds, it does not wait for the
    // other 18. During the discussion neither case applies.
    if (phase == MeetingPhase::Counting || (phase == MeetingPhase::Voting && AllVoted(meeting_, Roll()))) Count();
}

}  // namespace game
