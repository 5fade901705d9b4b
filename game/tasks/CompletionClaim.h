// The host's test of a claimed completion: a machine says its player finished a station, and the
// host credits it only when its own copies agree that the player could have. A claim is a request
// any peer can forge, so each fact below is the host's, never the sender's.
#pragma once

#include <string_view>

namespace game {

struct CompletionClaim {
    bool holder = false;       // "OT" names this player for the station
    bool playerKnown = false;  // the host has the player
    bool alive = false;        // not killed (nor a ghost)
    bool crewmate = false;     // impostors fake their stations, they never finish them
    float distance = 0.f;      // host's copy of the player to the station, metres
    float reach = 0.f;         // the farthest a player may stand from the station it uses
    bool appliedHere = false;  // this machine's own player finished it here already
    bool stillToDo = false;    // not completed since it was dealt (the host's copy)
    bool inPlay = false;       // dealt, a follow-up waited for, or a station needing fixing
};

// Why the host refuses the claim, or empty when it credits it. The host's own player's finish
// was applied on the spot, so the station reads done by the time its claim arrives.
std::string_view RefuseCompletion(const CompletionClaim& claim);

}  // namespace game
