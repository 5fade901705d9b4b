// Pictures of a bots' match in a real window, for docs/images/bots: the game in automatic play
// alone starts with bots after the lobby's wait; the local character is given a brain too so the
// camera travels the station with it. Shots are taken while crewmate bots work at stations and
// when an impostor bot chases somebody in front of the camera. Runs only with BOTS_SHOTS=DIR
// (under a display, e.g. Xvfb); skipped otherwise.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "apps/crewfall/CrewfallApp.h"
#include "engine/core/GameObject.h"
#include "engine/render/RenderSystem.h"
#include "game/ai/AiBehaviorBase.h"
#include "game/ai/AiController.h"
#include "game/ai/BehaviorLibrary.h"
#include "game/ai/BotBrains.h"
#include "game/match/LevelManager.h"
#include "game/network/NetworkManager.h"
#include "game/player/NetworkedPlayer.h"

namespace {

TEST(BotMatchShots, AMatchOfBotsInAWindow) {
    const char* shots = std::getenv("BOTS_SHOTS");
    if (!shots) GTEST_SKIP() << "set BOTS_SHOTS=DIR under a display to take the pictures";
    auto dir = std::filesystem::temp_directory_path() / ("crewfall-bot-shots-" + std::to_string(::getpid()));
    crewfall::AppOptions o;
    o.headless = false;
    o.automatic = true;
    o.dataDir = (dir / "data").string();
    o.configDir = (dir / "config").string();
    o.logLevel = "error";
    crewfall::CrewfallApp app(o);
    ASSERT_TRUE(app.Boot());
    engine::World& world = app.GetWorld();
    engine::World::Scope scope(world);
    const auto start = std::chrono::steady_clock::now();
    double simulated = 0, driven = -1, lastShot = -100;
    int taken = 0;
    auto last = start;
    int frame = 0;
    while (simulated < 150 && taken < 10) {
        // The embedded room server runs on real time: each frame steps the time that passed, as
        // the game's own loop does (software rendering under Xvfb draws few frames a second).
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto now = std::chrono::steady_clock::now();
        const float dt = std::min(0.1f, static_cast<float>(std::chrono::duration<double>(now - last).count()));
        last = now;
        world.Frame(dt);
        simulated += dt;
        ++frame;
        game::LevelManager* level = game::LevelManager::Instance(world);
        game::NetworkManager* network = game::NetworkManager::Instance(world);
        if (frame % 100 == 0)
            std::fprintf(stderr, "[shots] %.0f s of game, %.0f s of wall time, %s\n", simulated,
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                         level ? game::GameModeName(level->GameMode()) : "no match");
        if (!level || !network || level->GameMode() != game::gameMode::Multiplayer || !network->LocalPlayer()) continue;
        bool impostorBot = false;
        for (game::NetworkedPlayer* p : world.FindObjectsOfType<game::NetworkedPlayer>())
            impostorBot |= p->IsBot() && p->Type() == game::playerType::Imposter;
        if (driven < 0 && impostorBot) {
            // The camera's walker follows a crewmate bot at its heels (a station it opened itself
            // would fill the screen), so the pictures see the crew at work and who comes for them.
            game::BehaviorLibrary& library = game::BehaviorLibrary::Of(world);
            library.LoadText(R"({"behaviours": {"CameraFollow": {"type": "ChaseCrewmateBehavior",
                "_forgetRate": 100000, "_pathUpdateRate": 0.3, "next": ["CameraRest"], "contingency": ["CameraFollow"]},
                "CameraRest": {"type": "IdleBehavior", "_minDuration": 1000, "_maxDuration": 1000, "_rotationRate": 0.3}}})",
                             "camera walk");
            game::NetworkedPlayer* crewmate = nullptr;
            for (game::NetworkedPlayer* p : world.FindObjectsOfType<game::NetworkedPlayer>())
                if (p->IsBot() && p->Type() == game::playerType::Crewmate) crewmate = p;
            auto* brains = dynamic_cast<game::BotBrains*>(world.Registry().Get<game::IBotBrainFactory>());
            engine::GameObject& self = network->LocalPlayer()->GetGameObject();
            auto* ai = self.AddComponent<game::AiController>();
            if (brains && brains->Prototype()) ai->CopySettings(*brains->Prototype(), false);
            ai->Data().Opponent = crewmate;
            ai->SetBehavior(library.Find("CameraFollow"));
            driven = simulated;
        }
        if (driven < 0 || simulated - lastShot < 2.0 || simulated - driven < 6.0) continue;
        const engine::Transform& me = network->LocalPlayer()->GetTransform();
        int working = 0;
        bool chase = false;
        for (game::AiController* ai : world.FindObjectsOfType<game::AiController>()) {
            const game::AiBehaviorBase* b = ai->CurrentBehavior();
            if (!b || ai->GetNetworkedPlayer() == network->LocalPlayer()) continue;
            const engine::Vector3 to = ai->GetTransform().Position() - me.Position();
            const bool inView = glm::length(to) < 14.f && glm::dot(glm::normalize(to), me.Forward()) > 0.4f;
            if (!inView) continue;
            if (std::string(b->TypeName()) == "LookForTaskBehavior" && ai->Data().EvaluationB) ++working;
            if (std::string(b->TypeName()) == "ChaseCrewmateBehavior" && ai->Data().Opponent &&
                glm::distance(ai->Data().Opponent->GetTransform().Position(), ai->GetTransform().Position()) < 10.f)
                chase = true;
        }
        if ((chase && working >= 1) || (chase && simulated - lastShot > 6.0) || (working >= 2 && simulated - lastShot > 10.0)) {
            lastShot = simulated;
            app.Renderer()->RequestScreenshot(std::string(shots) + "/match-" + std::to_string(taken) + (chase ? "-chase" : "") +
                                                  (working ? "-tasks" : "") + ".png",
                                              1);
            ++taken;
        }
    }
    for (int i = 0; i < 3; ++i) world.Frame(1.f / 60.f);
    EXPECT_GT(taken, 0);
}

}  // namespace
