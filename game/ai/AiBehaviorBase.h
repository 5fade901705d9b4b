// The base of the bots' behaviour assets. An asset is shared data: one copy serves every bot of a
// world, so a behaviour keeps a bot's progress only in the bot's memory (AiControllerData). Each
// asset names, in four lists, the behaviours that may follow it (when it ends normally, on its
// second outcome, when it fails, when the bot sees an opponent); the designers' graph of assets
// is the bots' conduct (content/behaviours).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class Random;
}

namespace game {

class AiController;
class NetworkedPlayer;
class BehaviorParams;

class AiBehaviorBase {
public:
    // Which bots may enter a behaviour (numbered apart from the player's own role).
    enum class role : std::uint8_t { All = 0, Crewmate = 1, Impostor = 2 };
    using List = std::vector<const AiBehaviorBase*>;

    virtual ~AiBehaviorBase() = default;

    // The asset's name in its file.
    const std::string& Name() const { return name_; }
    // The behaviour's kind ("RoamAroundBehavior", ...).
    virtual const char* TypeName() const = 0;
    role Role() const { return _role; }
    const List& NextBehaviors() const { return _nextBehaviors; }
    const List& AlternateBehaviors() const { return _alternateBehaviors; }
    const List& ContingencyBehaviors() const { return _contingencyBehaviors; }
    const List& SeeOpponentBehaviors() const { return _seeOpponentBehaviors; }

    // What each list means, for the designer; empty for a list the behaviour never uses.
    virtual std::string NextBehaviorDescription() const { return {}; }
    virtual std::string AlternateBehaviorDescription() const { return {}; }
    virtual std::string ContingencyBehaviorDescription() const { return {}; }
    virtual std::string SeeOpponentBehaviorDescription() const { return {}; }

    // May the bot enter the behaviour now.
    virtual bool Evaluate(AiController& ai) const { return true; }
    // May the bot look around while in it.
    virtual bool ValidateVision(AiController& ai) const { return true; }
    virtual void OnStart(AiController& ai) const = 0;
    virtual void OnExit(AiController& ai) const = 0;
    virtual void OnUpdate(AiController& ai) const = 0;
    virtual void OnGizmos(AiController& ai) const {}

    // Pick from a list and switch to the pick; false (nothing changes) without a candidate.
    bool NextBehavior(AiController& ai) const;
    bool AlternateBehavior(AiController& ai) const;
    bool ContingecyBehavior(AiController& ai) const;
    // The bot saw a player of the other side (the vision step).
    void SeeOpponentBehavior(AiController& ai, NetworkedPlayer& newOpponent) const;
    // The candidates of `behaviors` that admit the bot's role and accept it now, one of them
    // taken uniformly into `chosen`; false when none is left.
    bool PickNextBehavior(AiController& ai, const List& behaviors, const AiBehaviorBase*& chosen) const;

    // A path from `start` (the bot's position by default) to the memory's Target over the
    // navmesh; both ends snapped to the navmesh when it is near.
    void CalculatePath(AiController& ai) const;
    void CalculatePath(AiController& ai, const engine::Vector3& start) const;
    // A plain roll: a uniform number in [0, 0.99] below `chances` (no rate limit).
    static bool TryRandomChance(float chances, engine::Random& random);
    // Drops the path's next point and puts `points` in front of the rest.
    void PreAppendPath(AiController& ai, const std::vector<engine::Vector3>& points) const;

    // The selective pick of a list sorted best first: r uniform in [0, 1 - selectivity], the
    // entry at floor(r^2 * count). Needs count > 0.
    static std::size_t SelectiveIndex(float selectivity, std::size_t count, engine::Random& random);

    // Reads the behaviour's own parameters from its asset (missing ones keep their defaults).
    virtual void ReadParameters(BehaviorParams& params) {}

private:
    friend class BehaviorLibrary;
    std::string name_;
    role _role = role::All;
    List _nextBehaviors, _alternateBehaviors, _contingencyBehaviors, _seeOpponentBehaviors;
    // Scratch of the pick: shared by every bot of the world, which are processed one by one.
    mutable List _potentialBehaviors;
};

// Reads typed parameters from one asset's entry, collecting what is wrong with them.
class BehaviorParams {
public:
    virtual ~BehaviorParams() = default;
    virtual void Float(const char* key, float& value) = 0;
    // An enumeration given by one of `names` (its index) or by its number.
    virtual void Choice(const char* key, int& value, const std::vector<std::string>& names) = 0;
};

}  // namespace game
