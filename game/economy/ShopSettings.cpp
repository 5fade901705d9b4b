/*
 * Reads the hat catalogue from JSON, binds the asset to four saved values and carries the player's
 * changes into the save. A setter first runs Init, then changes the value in memory and calls
 * Save, which either asks the save manager directly or, inside a SaveBatch, only notes that a
 * write is due. The owned-hat flags depend on the catalogue: hats priced 0 are owned by default,
 * and Init fits the flags to the catalogue once the save is loaded. The value assets must be in
 * the library before ReadJson looks them up by name.
 */
#include "game/economy/ShopSettings.h"

#include <filesystem>

#include "engine/core/World.h"
#include "game/saving/SaveManager.h"
#include "game/saving/SaveableAssetLibrary.h"
#include "game/settings/SettingsAssets.h"

namespace game {

using Kelvane::Saving::SaveableAssetBoolArray;
using Kelvane::Saving::SaveableAssetInt;
using Kelvane::Settings::ReadSetting;

namespace {

// Looks up the saved value whose name stands in the given field. An empty name, an unknown name or
// a value of another type throws, so a returned pointer is not null.
template <class A>
std::shared_ptr<A> ReadValueName(const engine::Json& json, const char* member, engine::World& world) {
    std::string name;
    ReadSetting(json, member, name);
    if (name.empty()) throw std::invalid_argument(std::string("field ") + member + ": names no saved value");
    auto value = Kelvane::Saving::SaveableAssetLibrary::Of(world).FindAs<A>(name);
    if (!value)
        throw std::invalid_argument(std::string("field ") + member + ": no saved value of the right kind named '" +
                                    name + "'");
    return value;
}

}  // namespace

// Batches may nest: the depth counts the open ones, and only the outermost one writes.
ShopSettings::SaveBatch::SaveBatch(ShopSettings& shop) : shop_(shop) { ++shop_.batchDepth_; }

ShopSettings::SaveBatch::~SaveBatch() {
    // Nothing is written while an outer batch is open, or when no change asked for a save during
    // the batch.
    if (--shop_.batchDepth_ > 0 || !shop_.batchedSave_) return;
    // Cleared before the write is tried, so a failed or impossible write does not make a later,
    // empty batch save.
    shop_.batchedSave_ = false;
    Kelvane::Saving::SaveManager* manager = shop_.world_ ? Kelvane::Saving::SaveManager::Instance(*shop_.world_) : nullptr;
    if (!manager) {
        if (shop_.world_) shop_.world_->Logger().Warning("No save manager: the shop's changes are not written");
        return;
    }
    if (auto result = manager->Save(true); !result)
        shop_.world_->Logger().Warning("The shop's changes could not be saved: " + result.Error());
}

void ShopSettings::ReadJson(const engine::Json& json, engine::World& world) {
    world_ = &world;
    if (auto it = json.find("_hats"); it != json.end()) {
        if (!it->is_array()) throw std::invalid_argument("field _hats: expected an array");
        // Filled separately and moved into _hats only after the whole array has been read, so a
        // bad entry throws without leaving half a catalogue. When the field is absent, the current
        // catalogue stays.
        std::vector<HatData> hats;
        for (std::size_t i = 0; i < it->size(); ++i) {
            const engine::Json& h = (*it)[i];
            if (!h.is_object()) throw std::invalid_argument("field _hats[" + std::to_string(i) + "]: expected an object");
            std::string name, icon;
            std::int32_t price = 0;
            try {
                ReadSetting(h, "_name", name);
                ReadSetting(h, "_icon", icon);
                ReadSetting(h, "_price", price);
            } catch (const std::exception& e) {
                // Rethrown with the entry's index, so that the message tells which hat is wrong.
                throw std::invalid_argument("_hats[" + std::to_string(i) + "]: " + e.what());
            }
            if (price < 0)
                throw std::invalid_argument("_hats[" + std::to_string(i) + "]: the price " + std::to_string(price) +
                                            " is below 0");
            hats.emplace_back(std::move(name), std::move(icon), price);
        }
        _hats = std::move(hats);
    }
    _playerColorPath = ReadValueName<SaveableAssetInt>(json, "_playerColorPath", world);
    _playerHatPath = ReadValueName<SaveableAssetInt>(json, "_playerHatPath", world);
    _playerMoneyPath = ReadValueName<SaveableAssetInt>(json, "_playerMoneyPath", world);
    _unlockedHatsPath = ReadValueName<SaveableAssetBoolArray>(json, "_unlockedHatsPath", world);
    // Comes last because the defaults need both the catalogue's prices and the flags value bound
    // just above.
    GiveDefaultsToValue();
}

void ShopSettings::SetHats(std::vector<HatData> hats) {
    _hats = std::move(hats);
    GiveDefaultsToValue();
}

// Prices 0, 50, 0 give true, false, true: a free hat is owned from the start.
std::vector<bool> ShopSettings::PriceDefaults() const {
    std::vector<bool> defaults(_hats.size());
    for (std::size_t i = 0; i < _hats.size(); ++i) defaults[i] = _hats[i].Price() == 0;
    return defaults;
}

void ShopSettings::GiveDefaultsToValue() {
    if (!_unlockedHatsPath) return;
    // Flags already in use keep what they hold; the price-based defaults are not applied to them
    // here, and only the warning is given.
    if (_unlockedHatsPath->IsInitialised()) {
        if (world_)
            world_->Logger().Warning("The owned-hat flags were in use before the shop settings loaded; a first run "
                                     "may not own the free hats");
        return;
    }
    _unlockedHatsPath->SetDefaultValue(PriceDefaults());
}

void ShopSettings::RuntimeInit(engine::World& world) {
    world_ = &world;
    EasySettingsProvider<ShopSettings>::RuntimeInit(world);
    engine::Registry& registry = world.Registry();
    // Other code can then look the asset up by the interface it needs, without knowing
    // ShopSettings.
    registry.Set<IPlayerLook>(this);
    registry.Set<IHatCatalogue>(this);
    registry.Set<ICoins>(this);
}

void ShopSettings::SetSavedValues(std::shared_ptr<SaveableAssetInt> color, std::shared_ptr<SaveableAssetInt> hat,
                                  std::shared_ptr<SaveableAssetInt> money,
                                  std::shared_ptr<SaveableAssetBoolArray> unlocked) {
    _playerColorPath = std::move(color);
    _playerHatPath = std::move(hat);
    _playerMoneyPath = std::move(money);
    _unlockedHatsPath = std::move(unlocked);
    // The new flags have not been reconciled with the catalogue, so the next Init has to do its
    // work again.
    _init = false;
    GiveDefaultsToValue();
}

void ShopSettings::Init() {
    // _init is set only on the path with a loaded save, so earlier calls come through here again.
    if (_init || !_unlockedHatsPath) return;
    const std::vector<bool> defaults = PriceDefaults();
    auto& value = _unlockedHatsPath->Saveable();
    Kelvane::Saving::SaveManager* manager = world_ ? Kelvane::Saving::SaveManager::Instance(*world_) : nullptr;
    if (!manager || !manager->Loaded()) {
        // Without a loaded save there is nothing to reconcile with yet: the flags are only fitted
        // to the catalogue, and the reconciliation runs again once the save is there.
        if (world_) world_->Logger().Warning("The shop was used before the save was loaded; owned hats are not known yet");
        std::vector<bool> fitted(_hats.size());
        // Flags that exist are kept, missing ones take the price default and surplus ones are
        // dropped: flags {false, true} with defaults {true, false, true} become {false, true,
        // true}.
        for (std::size_t i = 0; i < fitted.size(); ++i) fitted[i] = i < value.Value.size() ? value.Value[i] : defaults[i];
        value.Value = std::move(fitted);
        return;
    }
    _init = true;
    value.Value = manager->NormalizeSaveableArray(value, value.Value, defaults);
}

void ShopSettings::Save() {
    // Inside a batch the request is only remembered; however many changes ask, the outermost batch
    // writes once.
    if (batchDepth_ > 0) {
        batchedSave_ = true;
        return;
    }
    Kelvane::Saving::SaveManager* manager = world_ ? Kelvane::Saving::SaveManager::Instance(*world_) : nullptr;
    if (!manager) {
        if (world_) world_->Logger().Warning("No save manager: the shop's change is not written");
        return;
    }
    // A manager is found only through world_, so world_ is not null here.
    if (auto result = manager->Save(false); !result)
        world_->Logger().Warning("The shop's change could not be saved: " + result.Error());
}

// Checks against the catalogue, not the flags, and logs the refused index under the name of the
// operation given in `what`.
bool ShopSettings::ValidHat(int index, const char* what) const {
    if (index >= 0 && index < static_cast<int>(_hats.size())) return true;
    if (world_)
        world_->Logger().Error(std::string(what) + ": there is no hat " + std::to_string(index) + " (the catalogue has " +
                               std::to_string(_hats.size()) + ")");
    return false;
}

// Returns 0 when no saved value is bound, as the hat and money loaders do.
int ShopSettings::LoadPlayerColor() {
    Init();
    return _playerColorPath ? _playerColorPath->Value() : 0;
}

void ShopSettings::SavePlayerColor(int id) {
    Init();
    if (!_playerColorPath) return;
    _playerColorPath->Saveable().Value = id;
    Save();
}

int ShopSettings::LoadPlayerHat() {
    Init();
    return _playerHatPath ? _playerHatPath->Value() : 0;
}

void ShopSettings::SavePlayerHat(int id) {
    Init();
    if (!_playerHatPath) return;
    _playerHatPath->Saveable().Value = id;
    Save();
}

int ShopSettings::LoadPlayerMoney() {
    Init();
    return _playerMoneyPath ? _playerMoneyPath->Value() : 0;
}

void ShopSettings::SavePlayerMoney(int money) {
    Init();
    if (!_playerMoneyPath) {
        if (world_) world_->Logger().Warning("ShopSettings names no saved coins; " + std::to_string(money) + " coins are not kept");
        return;
    }
    _playerMoneyPath->Saveable().Value = money;
    Save();
}

void ShopSettings::AddCoins(int coins) {
    // The batch outlives the next statement, so the save asked for by SavePlayerMoney is written
    // as the function returns. With 50 coins saved, adding 30 stores 80 and writes once.
    SaveBatch batch(*this);
    SavePlayerMoney(LoadPlayerMoney() + coins);
}

void ShopSettings::UnlockHat(int index) {
    Init();
    if (!_unlockedHatsPath || !ValidHat(index, "UnlockHat")) return;
    auto& flags = _unlockedHatsPath->Saveable().Value;
    // The index was checked against the catalogue, so a shorter flag list must grow before it is
    // written to.
    if (flags.size() < _hats.size()) flags.resize(_hats.size(), false);
    flags[static_cast<std::size_t>(index)] = true;
    Save();
}

std::vector<bool>& ShopSettings::LoadUnlockedHats() {
    Init();
    if (!_unlockedHatsPath) {
        // A member backs the returned reference, so it stays valid after the call. It is reset to
        // all false on each such call, so changes made through it are not kept.
        noFlags_.assign(_hats.size(), false);
        return noFlags_;
    }
    return _unlockedHatsPath->Saveable().Value;
}

bool ShopSettings::IsHatUnlocked(int index) {
    const std::vector<bool>& flags = LoadUnlockedHats();
    // A negative index or one past the flags counts as locked, without a log entry.
    return index >= 0 && static_cast<std::size_t>(index) < flags.size() && flags[static_cast<std::size_t>(index)];
}

// Being const, this and SavedHat read the value as it stands, without running Init first.
int ShopSettings::SavedColor() const { return _playerColorPath ? _playerColorPath->Value() : 0; }

int ShopSettings::SavedHat() const { return _playerHatPath ? _playerHatPath->Value() : 0; }

bool LoadShopSettings(engine::World& world) {
    // Must come first: ReadJson finds the four saved values by name and throws if one is absent.
    Kelvane::Saving::LoadSaveableAssets(world);
    const std::filesystem::path file =
        std::filesystem::path(world.GetPaths().contentPath) / "settings" / (ShopSettings::FileName() + ".json");
    return LoadSettingsFile(world, SettingsTypeOf<ShopSettings>(), file.string());
}

}  // namespace game
