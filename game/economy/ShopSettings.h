// The shop's settings asset: the hat catalogue and the four saved values the player owns between
// runs (coins, colour, equipped hat, owned hats). Every part reads and writes money, colour and
// hat through it; it is also the world's provider of the player's saved look, the hat count bots
// draw from and the coins the match rewards pay into. Loaded from content/settings/ShopSettings.json.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/match/CampaignProviders.h"
#include "game/network/NetworkProviders.h"
#include "game/saving/SaveableAssets.h"
#include "game/settings/EasySettings.h"

namespace game {

class ShopSettings : public Kelvane::Settings::EasySettingsProvider<ShopSettings>,
                     public IPlayerLook,
                     public IHatCatalogue,
                     public ICoins {
public:
    static Kelvane::Settings::EasySettingsAttribute EasySettings() {
        return {"Crewfall/Shop Settings", "ShopSettings", "Shop Settings", {"shop", "economy"}};
    }

    // One hat of the catalogue. The icon is the name of the picture on its shop button.
    class HatData {
    public:
        HatData() = default;
        HatData(std::string name, std::string icon, std::int32_t price)
            : _name(std::move(name)), _icon(std::move(icon)), _price(price) {}
        const std::string& Name() const { return _name; }
        const std::string& Icon() const { return _icon; }
        std::int32_t Price() const { return _price; }

    private:
        std::string _name;
        std::string _icon;
        std::int32_t _price = 0;
    };

    // Holds back the save requests of several changes and writes them once, at once, when it
    // ends: a purchase is on the disk whole or not at all.
    class SaveBatch {
    public:
        explicit SaveBatch(ShopSettings& shop);
        ~SaveBatch();
        SaveBatch(const SaveBatch&) = delete;
        SaveBatch& operator=(const SaveBatch&) = delete;

    private:
        ShopSettings& shop_;
    };

    void ReadJson(const engine::Json& json, engine::World& world) override;
    void RuntimeInit(engine::World& world) override;

    const std::vector<HatData>& Hats() const { return _hats; }
    Kelvane::Saving::SaveableAssetInt* PlayerColorPath() const { return _playerColorPath.get(); }
    Kelvane::Saving::SaveableAssetInt* PlayerHatPath() const { return _playerHatPath.get(); }
    Kelvane::Saving::SaveableAssetInt* PlayerMoneyPath() const { return _playerMoneyPath.get(); }
    Kelvane::Saving::SaveableAssetBoolArray* UnlockedHatsPath() const { return _unlockedHatsPath.get(); }

    // Reconciles the owned-hat flags with the catalogue once per run; every operation below
    // calls it first.
    void Init();
    int LoadPlayerColor();
    void SavePlayerColor(int id);
    int LoadPlayerHat();
    void SavePlayerHat(int id);
    int LoadPlayerMoney();
    void SavePlayerMoney(int money);
    // Marks hat `index` (0 … H-1) owned and saves.
    void UnlockHat(int index);
    // The live owned-hat flags, one per hat.
    std::vector<bool>& LoadUnlockedHats();
    bool IsHatUnlocked(int index);

    // Tests and tools set the catalogue directly (it is asset data).
    void SetHats(std::vector<HatData> hats);
    void SetSavedValues(std::shared_ptr<Kelvane::Saving::SaveableAssetInt> color,
                        std::shared_ptr<Kelvane::Saving::SaveableAssetInt> hat,
                        std::shared_ptr<Kelvane::Saving::SaveableAssetInt> money,
                        std::shared_ptr<Kelvane::Saving::SaveableAssetBoolArray> unlocked);

    // The world's providers it stands in for.
    int SavedColor() const override;
    int SavedHat() const override;
    int HatCount() const override { return static_cast<int>(_hats.size()); }
    // A match reward: saved and written at once, like a purchase.
    void AddCoins(int coins) override;

private:
    void Save();
    std::vector<bool> PriceDefaults() const;
    // A save's first write stores every value, so the owned-hat flags the save manager writes on
    // a first run must already be the price-based ones: they become the value asset's default.
    void GiveDefaultsToValue();
    bool ValidHat(int index, const char* what) const;

    std::vector<HatData> _hats;
    bool _init = false;
    std::shared_ptr<Kelvane::Saving::SaveableAssetInt> _playerColorPath;
    std::shared_ptr<Kelvane::Saving::SaveableAssetInt> _playerHatPath;
    std::shared_ptr<Kelvane::Saving::SaveableAssetInt> _playerMoneyPath;
    std::shared_ptr<Kelvane::Saving::SaveableAssetBoolArray> _unlockedHatsPath;
    engine::World* world_ = nullptr;
    int batchDepth_ = 0;
    bool batchedSave_ = false;
    std::vector<bool> noFlags_;  // what LoadUnlockedHats gives when the asset names no value
};

// Loads content/settings/ShopSettings.json into the world (a missing or malformed file is logged
// and an asset with an empty catalogue stands in), after the value assets of content/saving.
bool LoadShopSettings(engine::World& world);

}  // namespace game
