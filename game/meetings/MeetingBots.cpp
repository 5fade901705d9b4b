/*
 * Bots gather memories while the match runs and turn them into at most one chat line and one vote
 * per meeting. Outside a meeting Step has each living local bot Look around and then
 * ConsiderBodies, while SawKill adds announced kills to the same witnesses_ map. Opened draws a
 * speaking and a voting time per bot, and Step runs Talk and Vote once those times pass, so a bot
 * without a drawn time stays silent or casts no vote. The choice itself is made by BotVote, which
 * works from its arguments alone.
 */
#include "game/meetings/MeetingBots.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/ai/AiController.h"
#include "game/meetings/MeetingService.h"
#include "game/meetings/QuickChat.h"
#include "game/network/RoomSession.h"
#include "game/network/NetworkedPlayerBase.h"
#include "game/player/NetworkedPlayer.h"

namespace game {

namespace {
// The shipped phrases the bots use (content/settings/QuickChat.json).
constexpr std::uint8_t kSawPhrase = 1, kWithMePhrase = 2, kWasInPhrase = 3, kWherePhrase = 4, kSkipPhrase = 5,
                       kVotePhrase = 6;

// Distance over the floor: height is left out, so (0, 5, 0) and (3, 0, 4) are 5 apart.
float Flat(const engine::Vector3& a, const engine::Vector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}
// An id missing from the roll counts as not alive, just like one marked dead.
bool IsAlive(const std::map<std::uint8_t, bool>& alive, std::uint8_t id) {
    auto it = alive.find(id);
    return it != alive.end() && it->second;
}
// The most recent of the sightings that `usable` takes.
template <class Usable>
std::uint8_t Latest(const std::map<std::uint8_t, BotWitness::Seen>& seen, Usable usable) {
    // The default has time -1 and player 0, so with no usable sighting the result is 0, which
    // callers read as "nobody" and BotVote returns as a skip. On equal times the lower key stays.
    BotWitness::Seen best;
    for (const auto& [key, s] : seen)
        if (s.at > best.at && usable(key, s.player)) best = s;
    return best.player;
}
}  // namespace

// Evidence is tried from strongest to weakest and the first living suspect wins. With victim 2, a
// watched killer 4 and player 5 seen by the body, the vote is 4; if 4 is already dead it is 5.
std::uint8_t BotVote(const BotWitness& w, bool impostor, std::uint8_t self, std::uint8_t victim,
                     const std::map<std::uint8_t, bool>& alive, const std::set<std::uint8_t>& impostors,
                     bool hunch) {
    auto suspect = [&](std::uint8_t id) { return id != self && id != kSkipVote && IsAlive(alive, id); };
    if (impostor) {
        // A crewmate it was near: the one it saw last.
        std::uint8_t pick = 0;
        // Below any room time, so a sighting at time 0 still counts. If nobody qualifies, pick
        // stays 0 and the impostor skips.
        double at = -1;
        for (const auto& [id, when] : w.lastSeen)
            if (suspect(id) && !impostors.count(id) && when > at) {
                pick = id;
                at = when;
            }
        return pick;
    }
    // A bot that watched no kill has killer.player 0, which suspect refuses, so no separate check
    // is needed.
    if (suspect(w.killer.player)) return w.killer.player;
    if (auto it = w.nearBody.find(victim); it != w.nearBody.end() && suspect(it->second.player))
        return it->second.player;
    // No suspect by the reported body: the newest sighting by any other body serves instead.
    if (std::uint8_t near = Latest(w.nearBody, [&](std::uint8_t, std::uint8_t p) { return suspect(p); })) return near;
    // The victim is 0 when the meeting came from the emergency button, and then there is no one to
    // look up.
    if (auto it = w.with.find(victim); victim && it != w.with.end() && suspect(it->second.player))
        return it->second.player;
    // Last seen with any of the dead.
    if (std::uint8_t with = Latest(w.with, [&](std::uint8_t of, std::uint8_t p) { return !IsAlive(alive, of) && suspect(p); }))
        return with;
    if (hunch) return Latest(w.with, [&](std::uint8_t, std::uint8_t p) { return suspect(p); });
    return kSkipVote;
}

// Null for a bot without memories; find is used so that asking does not create an empty entry. The
// pointer holds until Forget clears the map.
const BotWitness* MeetingBots::WitnessOf(std::uint8_t player) const {
    auto it = witnesses_.find(player);
    return it == witnesses_.end() ? nullptr : &it->second;
}

// Memories carry over from one meeting to the next, since Opened leaves witnesses_ alone; they end
// here.
void MeetingBots::Forget() {
    witnesses_.clear();
    voteAt_.clear();
}

// Built afresh on each call, so the raw pointers need not outlive the caller's loop. Dead bots are
// left out here, which is why they neither look, report, talk nor vote.
std::vector<MeetingBots::Brain> MeetingBots::BrainsHere() const {
    std::vector<Brain> brains;
    RoomSession* network = RoomSession::Of(world_);
    if (!network) return brains;
    for (NetworkedPlayerBase* base : network->PlayerInstances()) {
        auto* player = dynamic_cast<NetworkedPlayer*>(base);
        AiController* ai = player ? player->GetGameObject().GetComponent<AiController>() : nullptr;
        if (!ai || !ai->RunsHere() || player->Dead() || !player->GetGameObject().ActiveInHierarchy()) continue;
        brains.push_back({player, ai});
    }
    return brains;
}

void MeetingBots::Look(const Brain& brain, double now) {
    RoomSession* network = RoomSession::Of(world_);
    if (!network) return;
    BotWitness& w = witnesses_[brain.player->Id()];
    const engine::Vector3 at = brain.player->GetTransform().Position();
    std::vector<NetworkedPlayer*> seen;
    for (NetworkedPlayerBase* base : network->PlayerInstances()) {
        auto* other = dynamic_cast<NetworkedPlayer*>(base);
        if (!other || other == brain.player || other->Dead()) continue;
        // The range test comes first, so CanSeeTarget is asked only about players near enough.
        if (Flat(at, other->GetTransform().Position()) > settings_.sightRange) continue;
        if (!brain.ai->CanSeeTarget(*other)) continue;
        w.lastSeen[other->Id()] = now;
        w.lastPlace[other->Id()] = other->GetTransform().Position();
        seen.push_back(other);
    }
    // Who was seen together, the bot itself counted: "last seen with" a later victim.
    seen.push_back(brain.player);
    // Each pair is visited once and stored in both directions, and a later pair overwrites an
    // earlier one. If bot 1 sees 2 and 3, all close together, seen is [2, 3, 1] and the entries
    // end as 2 with 1, 3 with 1, and 1 with 3. A bot that was itself beside the victim thus finds
    // its own id there, which BotVote refuses.
    for (std::size_t i = 0; i < seen.size(); ++i)
        for (std::size_t j = i + 1; j < seen.size(); ++j)
            if (Flat(seen[i]->GetTransform().Position(), seen[j]->GetTransform().Position()) <= settings_.together) {
                w.with[seen[i]->Id()] = {seen[j]->Id(), now, seen[j]->GetTransform().Position()};
                w.with[seen[j]->Id()] = {seen[i]->Id(), now, seen[i]->GetTransform().Position()};
            }
    // The bot comes off the list again, or it would record itself as the one standing by a body.
    seen.pop_back();
    // A body in sight: who stands by it.
    for (const MeetingService::Body& body : service_.Bodies()) {
        if (Flat(at, body.position) > settings_.sightRange) continue;
        for (NetworkedPlayer* other : seen)
            if (Flat(other->GetTransform().Position(), body.position) <= settings_.nearBody)
                w.nearBody[body.player] = {other->Id(), now, body.position};
    }
}

void MeetingBots::ConsiderBodies(const Brain& brain) {
    if (service_.ActionFor(*brain.player) != MeetingService::UseAction::Report) return;
    const MeetingService::Body* body = service_.BodyInReach(*brain.player);
    if (!body) return;
    BotWitness& w = witnesses_[brain.player->Id()];
    // The body is marked before the chance is drawn, so each bot decides once per body. Drawing
    // again at every look would turn a 0.25 chance into about 0.9 after eight looks.
    if (!w.bodiesConsidered.insert(body->player).second) return;
    const bool impostor = brain.player->Type() == playerType::Imposter;
    const float chance = impostor ? settings_.impostorReportChance : settings_.crewReportChance;
    // A chance of 1 reports without using up a random number.
    if (chance < 1.f && world_.Random().Value() >= chance) return;
    service_.RequestCall(*brain.player, body->player);
}

// Runs for the bots of this machine only, and a later kill replaces the one remembered before.
// Nothing is stored if the killer can no longer be found.
void MeetingBots::SawKill(std::uint8_t killerId, std::uint8_t victim) {
    RoomSession* network = RoomSession::Of(world_);
    auto* killer = network ? dynamic_cast<NetworkedPlayer*>(network->GetPlayerById(killerId)) : nullptr;
    if (!killer) return;
    const double now = network->ServerTime();
    for (const Brain& brain : BrainsHere()) {
        if (brain.player == killer || brain.player->Id() == victim) continue;
        if (Flat(brain.player->GetTransform().Position(), killer->GetTransform().Position()) > settings_.sightRange) continue;
        if (brain.ai->CanSeeTarget(*killer))
            witnesses_[brain.player->Id()].killer = {killerId, now, killer->GetTransform().Position()};
    }
}

void MeetingBots::Opened(const MeetingState& meeting) {
    // Times left from an earlier meeting have already passed and would fire at once.
    voteAt_.clear();
    talkAt_.clear();
    for (const Brain& brain : BrainsHere()) {
        // The guard keeps the range in order: 2 seconds of discussion give 1 to 1.5, while 1
        // second would give 1 to 0.5.
        if (meeting.discussionSeconds > 1 && world_.Random().Value() < settings_.chatChance)
            talkAt_[brain.player->Id()] = meeting.start + world_.Random().Range(1.f, meeting.discussionSeconds - 0.5f);
        // Half a second is kept before voting closes. With 5 seconds of voting, a drawn delay of 7
        // is cut to 4.5.
        const double latest = meeting.VotingEnd() - 0.5;
        const double at = meeting.VotingStart() + world_.Random().Range(settings_.voteDelayMin, settings_.voteDelayMax);
        voteAt_[brain.player->Id()] = std::min(at, latest);
    }
}

void MeetingBots::Vote(const Brain& brain) {
    RoomSession* network = RoomSession::Of(world_);
    if (!network) return;
    std::set<std::uint8_t> impostors;
    for (NetworkedPlayerBase* p : network->GetImpostors())
        impostors.insert(p->Id());
    const std::uint8_t self = brain.player->Id();
    const bool impostor = brain.player->Type() == playerType::Imposter;
    BotWitness& w = witnesses_[self];
    // The hunch is drawn anew for each vote, and only for crewmates; impostors have their own
    // branch in BotVote.
    const bool hunch = !impostor && world_.Random().Value() < settings_.crewHunchChance;
    const std::uint8_t choice = BotVote(w, impostor, self, service_.Meeting().body, service_.Roll(), impostors, hunch);
    service_.RequestVote(*brain.player, choice);
    if (QuickChat* chat = QuickChat::Of(world_)) chat->Say(*brain.player, choice ? kVotePhrase : kSkipPhrase, choice);
}

// Says one line at most, in the order of BotVote's evidence: the killer, a player by the reported
// body, then the bot's own companion.
void MeetingBots::Talk(const Brain& brain) {
    QuickChat* chat = QuickChat::Of(world_);
    RoomSession* network = RoomSession::Of(world_);
    if (!chat || !network) return;
    const std::uint8_t self = brain.player->Id();
    BotWitness& w = witnesses_[self];
    const MatchRoll alive = service_.Roll();
    // Id 0 stands for nobody, so empty memories fail here too.
    auto living = [&](std::uint8_t id) { return id && id != self && IsAlive(alive, id); };
    if (brain.player->Type() == playerType::Imposter) {
        // An alibi: where it says it was (a scene without rooms gives none).
        if (const std::uint8_t room = chat->RoomAt(brain.player->GetTransform().Position()); room != kNoRoom)
            chat->Say(*brain.player, kWasInPhrase, 0, room);
        return;
    }
    const BotWitness::Seen* saw = living(w.killer.player) ? &w.killer : nullptr;
    if (!saw)
        if (auto it = w.nearBody.find(service_.Meeting().body); it != w.nearBody.end() && living(it->second.player))
            saw = &it->second;
    if (saw) {
        // The room comes from the place stored with the sighting, not from where that player is
        // now.
        const std::uint8_t room = chat->RoomAt(saw->where);
        if (room != kNoRoom)
            chat->Say(*brain.player, kSawPhrase, saw->player, room);
        else
            chat->Say(*brain.player, kVotePhrase, saw->player);
        return;
    }
    if (auto it = w.with.find(self); it != w.with.end() && living(it->second.player)) {
        chat->Say(*brain.player, kWithMePhrase, it->second.player);
        return;
    }
    // With nothing to tell, the bot asks only about a reported body; after an emergency call it
    // stays silent.
    if (service_.Meeting().body) chat->Say(*brain.player, kWherePhrase);
}

void MeetingBots::Step(double now) {
    const MeetingPhase phase = service_.Phase();
    if (phase == MeetingPhase::Discussion) {
        for (const Brain& brain : BrainsHere()) {
            auto it = talkAt_.find(brain.player->Id());
            if (it == talkAt_.end() || now < it->second) continue;
            // Erased before speaking, so the line is said once. The loop runs over its own list of
            // brains, so erasing from talkAt_ does not disturb it.
            talkAt_.erase(it);
            Talk(brain);
        }
        return;
    }
    if (phase == MeetingPhase::Voting) {
        for (const Brain& brain : BrainsHere()) {
            auto it = voteAt_.find(brain.player->Id());
            if (it == voteAt_.end() || now < it->second) continue;
            voteAt_.erase(it);
            // A vote already recorded for this bot stands.
            if (!service_.Meeting().VoteOf(brain.player->Id())) Vote(brain);
        }
        return;
    }
    // Other phases that hold the match leave the bots idle, so they gather no memories then.
    if (HoldsMatch(phase)) return;
    // One timer serves all the bots, so they look in the same frame.
    if (now - lastLook_ < settings_.lookEvery) return;
    lastLook_ = now;
    for (const Brain& brain : BrainsHere()) {
        // Looking comes first, so whoever stands by the body is remembered before a report can
        // open the meeting.
        Look(brain, now);
        ConsiderBodies(brain);
    }
}

}  // namespace game
