/*
 * Registers the economy's component types with the world and then loads the shop settings.
 */
#include "game/economy/EconomyRegistration.h"

#include "engine/core/World.h"
#include "game/economy/AdsManager.h"
#include "game/economy/AnalyticsReporter.h"
#include "game/economy/ShopItems.h"
#include "game/economy/ShopSettings.h"
#include "game/economy/Shops.h"

namespace game {

void RegisterEconomyTypes(engine::World& world) {
    // ShopItem goes before the colour and hat items, whose registrations name it as their base
    // type.
    ShopItem::Register(world);
    ColorShopItem::Register(world);
    HatShopItem::Register(world);
    BaseShop::Register(world);
    ColorsShop::Register(world);
    HatsShop::Register(world);
    ShowPlayerLevel::Register(world);
    AdsManager::Register(world);
    FreeMoneyAdsButton::Register(world);
    AnalyticsReporter::Register(world);
}

// The result reflects the settings load alone; the types are registered either way.
bool InstallEconomy(engine::World& world) {
    RegisterEconomyTypes(world);
    return LoadShopSettings(world);
}

}  // namespace game
