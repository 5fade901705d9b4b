// The game as the purchase test runs it: the real boot into the main menu, then one step chosen
// by CREWFALL_PURCHASE_STEP, reported on stdout with one unbuffered write per line:
//   prepare  gives the player 300 coins, saves and quits ("prepared");
//   buy      opens the store, buys the first locked hat ("bought"), then keeps running in real
//            time: for CREWFALL_PURCHASE_QUIT_AFTER seconds and quits, or until it is killed;
//   report   prints what the save holds ("coins N hat H owned 0|1 ...") and quits;
//   advert   (in a window, for screenshots) shows the skippable house advert once it is ready.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "apps/crewfall/CrewfallApp.h"
#include "game/economy/AdsManager.h"
#include "game/economy/ShopItems.h"
#include "game/economy/ShopSettings.h"
#include "game/economy/Shops.h"
#include "game/saving/SaveManager.h"
#include "game/ui/MainMenu.h"

namespace {

void Say(const std::string& line) {
    const std::string text = line + "\n";
    (void)!::write(1, text.data(), text.size());
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

int main(int argc, char** argv) {
    crewfall::AppOptions options;
    std::string message;
    if (auto code = crewfall::ParseAppOptions(argc, argv, options, message)) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return *code;
    }
    crewfall::CrewfallApp app(options);
    if (!app.Boot()) return 1;
    engine::World& world = app.GetWorld();
    game::ShopSettings* shop = game::ShopSettings::Instance(world);
    auto* manager = Kelvane::Saving::SaveManager::Instance(world);
    if (!shop || !manager || !manager->Loaded()) {
        std::fprintf(stderr, "the game has no shop settings or no loaded save\n");
        return 1;
    }
    const std::string step = Env("CREWFALL_PURCHASE_STEP");
    if (step == "prepare") {
        shop->SavePlayerMoney(300);
        if (!manager->Save(true)) return 1;
        Say("prepared");
        world.Quit();
        return 0;
    }
    if (step == "report") {
        std::string line = "coins " + std::to_string(shop->LoadPlayerMoney()) + " hat " +
                           std::to_string(shop->LoadPlayerHat()) + " owned";
        for (bool owned : shop->LoadUnlockedHats()) line += owned ? " 1" : " 0";
        Say(line);
        return 0;
    }
    if (step == "advert") {
        app.Loop().afterFrame.push_back([](engine::World& w) {
            auto* ads = game::AdsManager::Instance(w);
            if (ads && ads->State() == game::AdsManager::state::Ready) ads->SkipableAd();
        });
        return app.Run();
    }
    if (step != "buy") {
        std::fprintf(stderr, "CREWFALL_PURCHASE_STEP must be prepare, buy, report or advert\n");
        return 2;
    }
    const std::string quitAfter = Env("CREWFALL_PURCHASE_QUIT_AFTER");
    std::atomic<bool> stop{false};
    bool bought = false;
    auto boughtAt = std::chrono::steady_clock::now();
    app.Loop().afterFrame.push_back([&](engine::World& w) {
        // Real time, as a player's game runs: the save cooldown is a second of it.
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        if (!bought) {
            if (auto* menu = w.FindObjectOfType<game::ui::MainMenu>())
                if (menu->Current() != game::ui::MainMenu::menuType::Store)
                    menu->OpenMenu(game::ui::MainMenu::menuType::Store);
            game::HatsShop* hats = game::HatsShop::Instance(w);
            if (!hats || hats->Items().empty()) return;
            for (auto& item : hats->Items()) {
                game::HatShopItem* hat = item.Get();
                if (!hat || hat->Unlocked()) continue;
                hats->SelectItem(hat->Id(), false);
                hats->PurchaseSelected();
                break;
            }
            bought = true;
            boughtAt = std::chrono::steady_clock::now();
            Say("bought");
            return;
        }
        if (!quitAfter.empty() &&
            std::chrono::steady_clock::now() - boughtAt >= std::chrono::duration<double>(std::stod(quitAfter)))
            stop = true;
    });
    return app.Run(&stop);
}
