// What the campaign needs from the parts around it, as small interfaces the match part owns and
// the providing parts register in the world's registry (looked up with world.Provider<T>, which
// logs a missing one once by name): the saved progress, the level rules, the coins and the
// analytics reports.
#pragma once

#include <string>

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
    // The generated level's number of monsters.
    virtual int EnemiesForLevel(int level) = 0;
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

// The names these are looked up by (and logged by when missing).
inline constexpr const char* kCampaignProgressName = "campaign progress";
inline constexpr const char* kLevelRulesName = "level rules";
inline constexpr const char* kCoinsName = "coins";
inline constexpr const char* kLevelAnalyticsName = "level analytics";

}  // namespace game
