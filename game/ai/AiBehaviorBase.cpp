// Switching between behaviours (the four lists and the pick) and the path planner they share.
#include "game/ai/AiBehaviorBase.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/nav/Navigation.h"
#include "game/ai/AiController.h"
#include "game/player/NetworkedPlayer.h"

namespace game {

// The pick comes first, so an empty result leaves the current behaviour running. SetBehavior runs
// this behaviour's OnExit and the pick's OnStart before it returns, and that start may switch
// again; after true, the caller should treat its own turn as over.
bool AiBehaviorBase::NextBehavior(AiController& ai) const {
    const AiBehaviorBase* pick = nullptr;
    if (!PickNextBehavior(ai, _nextBehaviors, pick)) return false;
    ai.SetBehavior(pick);
    return true;
}

bool AiBehaviorBase::AlternateBehavior(AiController& ai) const {
    const AiBehaviorBase* pick = nullptr;
    if (!PickNextBehavior(ai, _alternateBehaviors, pick)) return false;
    ai.SetBehavior(pick);
    return true;
}

bool AiBehaviorBase::ContingecyBehavior(AiController& ai) const {
    const AiBehaviorBase* pick = nullptr;
    if (!PickNextBehavior(ai, _contingencyBehaviors, pick)) return false;
    ai.SetBehavior(pick);
    return true;
}

// Decides whether a sighting changes the bot's opponent. Players of the bot's own role are
// ignored, and a switch also needs a candidate in the see-opponent list.
void AiBehaviorBase::SeeOpponentBehavior(AiController& ai, NetworkedPlayer& newOpponent) const {
    AiControllerData& data = ai.Data();
    if (newOpponent.Type() == ai.Role()) return;
    NetworkedPlayer* opponent = data.Opponent.Get();
    NetworkedPlayer* previous = data.PreviousOpponent.Get();
    // Still the one it reacts to: the bot keeps to it and nothing is noted.
    if (opponent && previous == &newOpponent) return;
    // Without both a current and a previous opponent there is nothing to compare, so the sighting
    // counts at once.
    bool switchTo = true;
    if (opponent && previous) {
        const engine::Vector3 at = ai.GetTransform().Position();
        const engine::Vector3 toNew = newOpponent.GetTransform().Position() - at;
        const engine::Vector3 toCurrent = opponent->GetTransform().Position() - at;
        // Squared lengths order the same as distances and save the roots. With the new player 3
        // away and the current one 5, 9 <= 25 switches; a tie also goes to the new one.
        switchTo = glm::dot(toNew, toNew) <= glm::dot(toCurrent, toCurrent);
    }
    if (switchTo) {
        const AiBehaviorBase* pick = nullptr;
        if (PickNextBehavior(ai, _seeOpponentBehaviors, pick)) {
            // Set before SetBehavior, because the pick's OnStart runs inside that call and would
            // otherwise find the old opponent in the memory.
            data.Opponent = &newOpponent;
            ai.SetBehavior(pick);
        }
    }
    // Written even when the bot did not switch, so it can differ from Opponent. It also comes
    // after the pick's OnStart, which still sees the earlier value.
    data.PreviousOpponent = &newOpponent;
}

// Fills the shared scratch list, then draws from it. An Evaluate must not pick in turn, since that
// would clear the list during this loop. An asset named twice is added twice and gets double the
// odds.
bool AiBehaviorBase::PickNextBehavior(AiController& ai, const List& behaviors, const AiBehaviorBase*& chosen) const {
    _potentialBehaviors.clear();
    const playerType body = ai.Role();
    for (const AiBehaviorBase* candidate : behaviors) {
        if (!candidate) continue;
        // Compared case by case because the two role enumerations are numbered differently; a cast
        // would not do.
        const bool admits = candidate->_role == role::All ||
                            (candidate->_role == role::Impostor && body == playerType::Imposter) ||
                            (candidate->_role == role::Crewmate && body == playerType::Crewmate);
        if (admits && candidate->Evaluate(ai)) _potentialBehaviors.push_back(candidate);
    }
    if (_potentialBehaviors.empty()) return false;
    // The upper bound must be exclusive: three candidates need an index of 0, 1 or 2. The pointer
    // is copied out, so a later pick may reuse the list.
    chosen = _potentialBehaviors[static_cast<std::size_t>(
        ai.Random().Range(0, static_cast<int>(_potentialBehaviors.size())))];
    return true;
}

namespace {

// Tries the radii in the given order, so small ones go first to keep the result close; if none
// hits, the point comes back unchanged.
engine::Vector3 Snap(const engine::Navigation& nav, const engine::Vector3& point, std::initializer_list<float> radii) {
    engine::NavMeshHit hit;
    for (float radius : radii)
        if (nav.SamplePosition(point, hit, radius, engine::kAllNavAreas)) return hit.position;
    return point;
}

}  // namespace

void AiBehaviorBase::CalculatePath(AiController& ai) const {
    CalculatePath(ai, ai.GetTransform().Position());
}

void AiBehaviorBase::CalculatePath(AiController& ai, const engine::Vector3& start) const {
    AiControllerData& data = ai.Data();
    // The old progress and points go first, so a bot without a navmesh ends with an empty path and
    // not a stale one.
    data.Index = 0;
    data.PathPoints.clear();
    engine::Navigation* nav = engine::GetNavigation(ai.GetWorld());
    if (!nav) {
        data.Path.ClearCorners();
        return;
    }
    const engine::Vector3 from = Snap(*nav, start, {1.f, 2.f});
    const engine::Vector3 to = Snap(*nav, data.Target, {1.f, 3.f, 6.f});
    nav->CalculatePath(from, to, engine::kAllNavAreas, data.Path);
    // Corner 0 is the start, where the bot already is. Corners S, A, T give the points A, T; fewer
    // than two corners give none.
    for (int i = 1; i < data.Path.CornerCount(); ++i) data.PathPoints.push_back(data.Path.Corner(i));
}

bool AiBehaviorBase::TryRandomChance(float chances, engine::Random& random) {
    // The roll stops at 0.99, so a chance of 1 always succeeds, and 0 never does.
    return random.Range(0.f, 0.99f) < chances;
}

void AiBehaviorBase::PreAppendPath(AiController& ai, const std::vector<engine::Vector3>& points) const {
    std::vector<engine::Vector3>& path = ai.Data().PathPoints;
    // Erased before the insert, or the first new point would be lost: path A, B with points X, Y
    // becomes X, Y, B. Index is left as it was.
    if (!path.empty()) path.erase(path.begin());
    path.insert(path.begin(), points.begin(), points.end());
}

std::size_t AiBehaviorBase::SelectiveIndex(float selectivity, std::size_t count, engine::Random& random) {
    if (count == 0) return 0;
    // A selectivity of 1 or more leaves only r = 0, which means the best entry.
    const float r = random.Range(0.f, std::max(0.f, 1.f - selectivity));
    // Squaring favours the front: with selectivity 0.5 and 10 entries, r * r is at most 0.25, so
    // the index is 0 to 2.
    const auto index = static_cast<std::size_t>(std::floor(r * r * static_cast<float>(count)));
    // With selectivity 0, r can reach 1 and give count itself, one past the end.
    return std::min(index, count - 1);
}

}  // namespace game
