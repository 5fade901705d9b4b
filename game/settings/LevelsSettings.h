// The campaign's settings asset: how a level number becomes a difficulty budget, how that budget
// is split into a number of monsters and three monster bonuses, the coin reward per level, and
// the highest level reached (kept in the save file). Loaded from
// content/settings/LevelsSettings.json.
#pragma once

#include <memory>
#include <string>

#include "game/saving/SaveableAssets.h"
#include "game/settings/EasySettings.h"

namespace game {

class LevelsSettings : public Kelvane::Settings::EasySettingsProvider<LevelsSettings> {
public:
    static Kelvane::Settings::EasySettingsAttribute EasySettings() {
        return {"Crewfall/Levels Settings", "LevelsSettings", "Levels Settings", {"campaign", "levels"}};
    }

    // Three monster figures: as limits, as bonus per budget point, or as a level's bonuses.
    class LevelStats {
    public:
        LevelStats() = default;
        LevelStats(float speed, float roamRange, float roamWait)
            : _speed(speed), _roamRange(roamRange), _roamWait(roamWait) {}
        float Speed() const { return _speed; }
        float RoamRange() const { return _roamRange; }
        float RoamWait() const { return _roamWait; }

    private:
        float _speed = 0.f;
        float _roamRange = 0.f;
        float _roamWait = 0.f;
    };

    // One generated level: the monsters' additive bonuses and how many there are.
    struct LevelData {
        LevelData() = default;
        LevelData(float speed_, float roamRange_, float roamWait_, int enemies_, float sightRange_ = 0.f)
            : speed(speed_), roamRange(roamRange_), roamWait(roamWait_), enemies(enemies_), sightRange(sightRange_) {}
        float speed = 0.f;
        float roamRange = 0.f;
        float roamWait = 0.f;
        int enemies = 0;
        float sightRange = 0.f;  // metres added to the monsters' sight (negative on the first levels)
    };

    // The figures behind the latest generation, for the debug window.
    struct DebugStats {
        DebugStats() = default;
        DebugStats(float levelScore_, float enemiesScore_, float statsScore_, float speedBeforeDivision_,
                   float roamRangeBeforeDivision_, float roamWaitBeforeDivision_)
            : levelScore(levelScore_), enemiesScore(enemiesScore_), statsScore(statsScore_),
              speedBeforeDivision(speedBeforeDivision_), roamRangeBeforeDivision(roamRangeBeforeDivision_),
              roamWaitBeforeDivision(roamWaitBeforeDivision_) {}
        float levelScore = 0.f;
        float enemiesScore = 0.f;
        float statsScore = 0.f;
        float speedBeforeDivision = 0.f;
        float roamRangeBeforeDivision = 0.f;
        float roamWaitBeforeDivision = 0.f;
    };

    static constexpr int MAX_SCORE_PACKET = 100;
    static constexpr int MIN_SCORE_PACKET = 10;

    void ReadJson(const engine::Json& json, engine::World& world) override;
    void RuntimeInit(engine::World& world) override;

    int BaseLevelReward() const { return _baseLevelReward; }
    int RewardByLevel() const { return _rewardByLevel; }
    int BaseLevelPower() const { return _baseLevelPower; }
    int LevelPowerByLevelNumber() const { return _levelPowerByLevelNumber; }
    int MinEnemies() const { return _minEnemies; }
    int MaxEnemies() const { return _maxEnemies; }
    float EnemyCost() const { return _enemyCost; }
    const LevelStats& MaxLevelStats() const { return _maxLevelStats; }
    const LevelStats& LevelStatsPowerScore() const { return _levelStatsPowerScore; }
    int EarlyLevels() const { return _earlyLevels; }
    float EarlySightRange() const { return _earlySightRange; }
    // The sight the monsters of `level` go without: all of `_earlySightRange` at level 1, less by
    // an equal step each level after it, none from level `_earlyLevels + 1` on.
    float EarlySightBonus(int level) const;
    // Seconds the monsters of `level` stand still before they hunt: `_huntGraceSeconds` at level 1,
    // `_huntGraceStep` less each level after it, never below none.
    float HuntGrace(int level) const;
    Kelvane::Saving::SaveableAssetInt* CurrentLevelPath() const { return _currentLevelPath.get(); }
    const DebugStats& LatestDebugStats() const { return _debugStats; }

    int GetLevelReward(int level) const { return _baseLevelReward + level * _rewardByLevel; }
    int GetLevelPower(int level) const { return _baseLevelPower + level * _levelPowerByLevelNumber; }
    // The saved level (0 when the asset names no saved value).
    int LoadPlayerLevel() const;
    // Stores the level and writes the save file.
    void SavePlayerLevel(int level);

    // A fresh draw from the world's random generator (every play of a level differs).
    LevelData GenerateLevelData(int level);
    LevelData GenerateLevelData(int level, DebugStats& debug);

    // Tests and tools set the tuning directly.
    void SetTuning(int baseLevelPower, int levelPowerByLevelNumber, int minEnemies, int maxEnemies, float enemyCost,
                   LevelStats maxLevelStats, LevelStats levelStatsPowerScore);

private:
    int _baseLevelReward = 100;
    int _rewardByLevel = 50;
    int _baseLevelPower = 100;
    int _levelPowerByLevelNumber = 25;
    int _minEnemies = 1;
    int _maxEnemies = 5;
    float _enemyCost = 100.f;
    LevelStats _maxLevelStats{3.f, 0.f, 0.f};
    LevelStats _levelStatsPowerScore{0.02f, 0.1f, -0.02f};
    // A newcomer's first levels: the monsters see less far, by a share that shrinks each level.
    int _earlyLevels = 0;
    float _earlySightRange = 0.f;
    float _huntGraceSeconds = 0.f;
    float _huntGraceStep = 0.f;
    std::shared_ptr<Kelvane::Saving::SaveableAssetInt> _currentLevelPath;
    engine::World* world_ = nullptr;
    // One record per asset (the asset lives in one world), replaced by each generation.
    DebugStats _debugStats;
};

}  // namespace game
