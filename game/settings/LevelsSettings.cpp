/*
 * Turns a level number into monster bonuses and a monster count, and keeps the reached level in a
 * saved value. ReadJson fills the tuning and corrects the monster limits that GenerateLevelData
 * relies on. Generation makes a points budget, pays for the monsters first and spends the rest in
 * random packets on speed, roam range and roam wait. Both ReadJson and RuntimeInit store the
 * world, which saving needs and generation prefers over the current one.
 */
#include "game/settings/LevelsSettings.h"

#include <algorithm>

#include <cmath>
#include <sstream>

#include "engine/core/World.h"
#include "game/saving/SaveManager.h"
#include "game/saving/SaveableAssetLibrary.h"
#include "game/saving/SaveableAssets.h"

namespace game {

using Kelvane::Settings::ReadSetting;

namespace {

// The default decimal text of a float, as the log lines print numbers ("125", "0.25").
std::string Num(float v) {
    // A default stream keeps six significant digits, so 1234567 prints as "1.23457e+06".
    std::ostringstream out;
    out << (v == 0.f ? 0.f : v);  // no "-0"
    return out.str();
}

// Starts from the present figures and replaces `stats` only after all three reads, so {"_speed":
// 2} keeps the other two and a throw changes nothing.
void ReadStats(const engine::Json& json, const char* member, LevelsSettings::LevelStats& stats) {
    auto it = json.find(member);
    if (it == json.end()) return;
    if (!it->is_object()) throw std::invalid_argument(std::string("field ") + member + ": expected an object");
    float speed = stats.Speed(), range = stats.RoamRange(), wait = stats.RoamWait();
    ReadSetting(*it, "_speed", speed);
    ReadSetting(*it, "_roamRange", range);
    ReadSetting(*it, "_roamWait", wait);
    stats = LevelsSettings::LevelStats(speed, range, wait);
}

}  // namespace

void LevelsSettings::ReadJson(const engine::Json& json, engine::World& world) {
    world_ = &world;
    ReadSetting(json, "_baseLevelReward", _baseLevelReward);
    ReadSetting(json, "_rewardByLevel", _rewardByLevel);
    ReadSetting(json, "_baseLevelPower", _baseLevelPower);
    ReadSetting(json, "_levelPowerByLevelNumber", _levelPowerByLevelNumber);
    ReadSetting(json, "_minEnemies", _minEnemies);
    ReadSetting(json, "_maxEnemies", _maxEnemies);
    ReadSetting(json, "_enemyCost", _enemyCost);
    ReadStats(json, "_maxLevelStats", _maxLevelStats);
    ReadStats(json, "_levelStatsPowerScore", _levelStatsPowerScore);
    ReadSetting(json, "_earlyLevels", _earlyLevels);
    ReadSetting(json, "_earlySightRange", _earlySightRange);
    ReadSetting(json, "_huntGraceSeconds", _huntGraceSeconds);
    ReadSetting(json, "_huntGraceStep", _huntGraceStep);
    const std::string file = world.GetPaths().contentPath + "/settings/" + FileName() + ".json";
    // The bonuses are divided by the monster count: a level without monsters has no meaning.
    if (_minEnemies < 1) {
        world.Logger().Error("[Settings] " + file + ": _minEnemies is " + std::to_string(_minEnemies) +
                             ", below 1; 1 is used");
        _minEnemies = 1;
    }
    // Runs after the minimum is corrected: a file with 0 and 0 ends as 1 and 1, and the draw's
    // span is never negative.
    if (_maxEnemies < _minEnemies) {
        world.Logger().Error("[Settings] " + file + ": _maxEnemies is " + std::to_string(_maxEnemies) +
                             ", below _minEnemies; " + std::to_string(_minEnemies) + " is used");
        _maxEnemies = _minEnemies;
    }
    std::string path;
    ReadSetting(json, "_currentLevelPath", path);
    if (!path.empty()) {
        // A missing or empty name skips this lookup and leaves the pointer alone; a name that
        // yields no whole-number asset makes the file malformed.
        _currentLevelPath = Kelvane::Saving::SaveableAssetLibrary::Of(world).FindAs<Kelvane::Saving::SaveableAssetInt>(path);
        if (!_currentLevelPath)
            throw std::invalid_argument("field _currentLevelPath: no saved whole-number value named '" + path + "'");
    }
}

void LevelsSettings::RuntimeInit(engine::World& world) {
    // Set here as well, so an asset registered without a ReadJson call can still log and save.
    world_ = &world;
    EasySettingsProvider<LevelsSettings>::RuntimeInit(world);
}

// Applies none of ReadJson's corrections: the caller must pass minEnemies of at least 1 and
// maxEnemies no lower. Rewards, early sight, hunt grace and the saved level stay as they are.
void LevelsSettings::SetTuning(int baseLevelPower, int levelPowerByLevelNumber, int minEnemies, int maxEnemies,
                               float enemyCost, LevelStats maxLevelStats, LevelStats levelStatsPowerScore) {
    _baseLevelPower = baseLevelPower;
    _levelPowerByLevelNumber = levelPowerByLevelNumber;
    _minEnemies = minEnemies;
    _maxEnemies = maxEnemies;
    _enemyCost = enemyCost;
    _maxLevelStats = maxLevelStats;
    _levelStatsPowerScore = levelStatsPowerScore;
}

// With 4 early levels and a range of -8, levels 1 to 5 give -8, -6, -4, -2 and 0. Levels below 1
// also give 0.
float LevelsSettings::EarlySightBonus(int level) const {
    if (_earlyLevels <= 0 || level < 1 || level > _earlyLevels) return 0.f;
    return _earlySightRange * static_cast<float>(_earlyLevels - level + 1) / static_cast<float>(_earlyLevels);
}

float LevelsSettings::HuntGrace(int level) const {
    // Levels below 1 count as 1. With 5 seconds and a step of 2, level 3 gives 1 and level 4 would
    // give -1, so it gives 0.
    const float grace = _huntGraceSeconds - _huntGraceStep * static_cast<float>(std::max(level, 1) - 1);
    return std::max(grace, 0.f);
}

int LevelsSettings::LoadPlayerLevel() const {
    return _currentLevelPath ? _currentLevelPath->Value() : 0;
}

void LevelsSettings::SavePlayerLevel(int level) {
    if (!_currentLevelPath) {
        if (world_) world_->Logger().Warning("[Settings] LevelsSettings names no saved level; level " +
                                             std::to_string(level) + " is not kept");
        return;
    }
    // Changed in memory before the file is tried, so a missing manager or a failed save still
    // leaves the new level in the value.
    _currentLevelPath->Saveable().Value = level;
    Kelvane::Saving::SaveManager* manager = world_ ? Kelvane::Saving::SaveManager::Instance(*world_) : nullptr;
    if (!manager) {
        if (world_) world_->Logger().Warning("No save manager: the campaign's progress is not written");
        return;
    }
    // A manager is found only through world_, so world_ needs no null check here.
    if (auto result = manager->Save(false); !result)
        world_->Logger().Warning("The campaign's progress could not be saved: " + result.Error());
}

LevelsSettings::LevelData LevelsSettings::GenerateLevelData(int level) {
    return GenerateLevelData(level, _debugStats);
}

LevelsSettings::LevelData LevelsSettings::GenerateLevelData(int level, DebugStats& debug) {
    // An asset that was never loaded or registered falls back to the current world; one of the two
    // must exist.
    engine::World* world = world_ ? world_ : engine::World::Current();
    engine::Random& random = world->Random();
    engine::Log& log = world->Logger();

    const float score = static_cast<float>(_baseLevelPower + level * _levelPowerByLevelNumber);
    log.Info("Level Score: " + Num(score));

    // The extreme counts get half the chance of the ones between (rounding halves to even).
    int n = _minEnemies + static_cast<int>(std::nearbyint(random.Range(0.f, 1.f) *
                                                          static_cast<float>(_maxEnemies - _minEnemies)));
    // Monster j costs _enemyCost times (j - 1), so the first is free and three cost 0 + 100 + 200
    // = 300 at the default price.
    float cost = 0.f;
    if (n >= 2) {
        for (;;) {
            cost = 0.f;
            for (int j = 1; j <= n; ++j) cost += _enemyCost * static_cast<float>(j - 1);
            // Strictly less, so a group always leaves points for bonuses. With the defaults, level
            // 8 scores 300: three monsters cost exactly that, so two are used and 200 points
            // remain. The budget outranks _minEnemies, as this loop can go below it.
            if (cost < score) break;
            if (n >= 3) {
                --n;
                continue;
            }
            n = 1;
            cost = 0.f;
            break;
        }
    }
    float available = score - cost;
    log.Info("Total Enemies: " + std::to_string(n) + ", total enemy score: " + Num(cost) +
             ", available for stats: " + Num(available));

    float sums[3] = {0.f, 0.f, 0.f};
    int index = 0;
    while (available > 0.f) {
        const float hi = std::min(available, static_cast<float>(MAX_SCORE_PACKET));
        const float lo = std::min(hi, static_cast<float>(MIN_SCORE_PACKET));
        // A remainder below the smallest packet gives lo == hi: it is taken whole.
        const float p = random.Range(lo, hi);
        available -= p;
        sums[index] += p;
        // Packets go to speed, range and wait in turn. 25 points may split into 15 for speed and
        // 10 for range, leaving wait nothing; a budget of 10 or less goes wholly to speed.
        index = (index + 1) % 3;
    }

    // The bonuses are shared among the monsters: 60 speed points at 0.02 give two monsters 0.6
    // each. This division needs n to be at least 1.
    const float count = static_cast<float>(n);
    float speed = sums[0] * _levelStatsPowerScore.Speed() / count;
    float roamRange = sums[1] * _levelStatsPowerScore.RoamRange() / count;
    float roamWait = sums[2] * _levelStatsPowerScore.RoamWait() / count;
    // The speed limit is a ceiling, while the range and wait limits are floors.
    if (speed > _maxLevelStats.Speed()) speed = _maxLevelStats.Speed();
    if (roamRange < _maxLevelStats.RoamRange()) roamRange = _maxLevelStats.RoamRange();
    if (roamWait < _maxLevelStats.RoamWait()) roamWait = _maxLevelStats.RoamWait();

    const float sight = EarlySightBonus(level);
    log.Info("Generated Level Data: Lv: " + std::to_string(level) + ", Score: " + Num(score) +
             ", Speed: " + Num(speed) + ", range: " + Num(roamRange) + ", wait: " + Num(roamWait) +
             ", Enemies: " + std::to_string(n) + ", sight: " + Num(sight));
    // Takes score - cost again because the packet loop has used up `available`. The three bonus
    // totals are recorded before sharing and limiting.
    debug = DebugStats(score, cost, score - cost, sums[0] * _levelStatsPowerScore.Speed(),
                       sums[1] * _levelStatsPowerScore.RoamRange(), sums[2] * _levelStatsPowerScore.RoamWait());
    return LevelData(speed, roamRange, roamWait, n, sight);
}

}  // namespace game
