// What the campaign needs from the parts around it, as small interfaces the match part owns and
// the providing parts register in the world's registry (looked up with world.Provider<T>, which
// logs a missing one once by name): the saved progress, the level rules, the coins and the
// analytics reports; and the scene's campaign deck and monsters, which the end of game listens to.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Callback.h"
#include "game/settings/LevelsSettings.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace game {

// The highest campaign level the player has reached, kept in the save file.
class ICampaignProgress {
public:
    virtual ~ICampaignProgress() = default;
    virtual int SavedPlayerLevel() = 0;
    // Raises the saved level and writes the save file.
    virtual void SavePlayerLevel(int level) = 0;
};

// The rules a level is generated and paid by.
class ILevelRules {
public:
    virtual ~ILevelRules() = default;
    // One fresh generation of the level: its monster count and the monsters' bonuses. Asked once
    // per play of a level; everyone who needs the figures reads the match controller's record.
    virtual LevelsSettings::LevelData GenerateLevelData(int level) = 0;
    // A fresh challenge timer length in seconds (a draw from the task settings' range).
    virtual float ChallengeTaskTime() = 0;
    // Base reward + level x reward per level.
    virtual int RewardForLevel(int level) = 0;
};

// The player's saved coins.
class ICoins {
public:
    virtual ~ICoins() = default;
    virtual void AddCoins(int coins) = 0;
};

// Analytics reports of the campaign ("Start Level", "Restart Level").
class ILevelAnalytics {
public:
    virtual ~ILevelAnalytics() = default;
    virtual void LevelEvent(const std::string& event, int level) = 0;
};

// The campaign's task deck: it announces when every task of the level is done (the win).
class ICampaignDeck {
public:
    virtual ~ICampaignDeck() = default;
    virtual engine::Callback<>& OnAllTasksDone() = 0;
};

// A campaign monster as the end of game and the spawner see it: its catch of the player (the
// loss), stopping it when the level is decided, and where it patrols.
class ICampaignMonster {
public:
    virtual ~ICampaignMonster() = default;
    virtual engine::Callback<>& OnKillPlayer() = 0;
    // Stops the monster for good: its movement, its agent and its behaviour tree.
    virtual void StopMonster() = 0;
    virtual void SetPatrolPointsContainer(engine::Transform* container) = 0;
};

// The video adverts of the end of game: the skippable one after a decision and the rewarded
// one of the win panel's double reward.
class IEndGameAds {
public:
    enum class VideoResult { Failed, Skipped, Finished };
    virtual ~IEndGameAds() = default;
    virtual void SkipableAd() = 0;
    virtual void RewardedVideo(std::function<void(VideoResult)> onDone) = 0;
};

// The names these are looked up by (and logged by when missing).
inline constexpr const char* kCampaignProgressName = "campaign progress";
inline constexpr const char* kLevelRulesName = "level rules";
inline constexpr const char* kCoinsName = "coins";
inline constexpr const char* kLevelAnalyticsName = "level analytics";
inline constexpr const char* kCampaignDeckName = "campaign deck";
inline constexpr const char* kEndGameAdsName = "ads";

}  // namespace game
