// A kill seen in a real window (Xvfb and Mesa's renderer): the host's machine draws while an
// impostor on another machine lunges, swallows it and leaves; its ghost comes back and only the
// dead see it. The pictures come from the renderer's own screenshot path; with CREWFALL_SHOT_DIR
// set they are kept there (docs/images holds the ones the documentation shows).
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "engine/anim/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "game/network/NetworkManager.h"
#include "game/network/NetworkProviders.h"
#include "game/player/CharacterAvatar.h"
#include "game/player/NetworkedPlayer.h"
#include "tests/apps/crewfall/XvfbDisplay.h"
#include "tests/integration/player/PlayerTestMachines.h"

// Mesa and SDL keep allocations to process exit that are not ours.
extern "C" const char* __lsan_default_options() {
    return "detect_leaks=0";
}

namespace crewfall::test {
namespace {

using engine::Vector3;
using game::NetworkedPlayer;

// Each machine's player wears its own hat (hats 2, 3, 4 by machine).
class TestLook final : public game::IPlayerLook {
public:
    explicit TestLook(int hat) : hat_(hat) {}
    int SavedColor() const override { return 0; }
    int SavedHat() const override { return hat_; }

private:
    int hat_;
};

// A deck to stand on, light, and a camera for the drawing machine.
ClusterOptions LitDeck() {
    ClusterOptions options;
    options.mainSettings = engine::Json{{"_invisibilityMaterial", "Invisibility"}, {"_invisibilityLayer", 4}};
    auto machines = std::make_shared<int>(0);
    options.prepare = [machines](engine::World& w) {
        auto& look = w.Registry().Adopt(std::make_unique<TestLook>(2 + (*machines)++));
        w.Registry().Set<game::IPlayerLook>(&look);
    };
    for (
        const char* object :
        {R"({"name": "KeyLight", "rotation": [55, -30, 0], "components": [{"type": "Light", "_color": "#e6eeff", "_intensity": 0.9}]})",
         R"({"name": "Ambient", "components": [{"type": "RenderSettings", "_ambientSkyColor": "#626c86", "_ambientGroundColor": "#2a2630"}]})",
         R"({"name": "Deck", "position": [0, 0, 0], "components": [{"type": "MeshRenderer", "_mesh": "Plane", "_materials": ["DeckFloor"]}]})",
         R"({"name": "Crate", "position": [-3, 0.5, 3], "components": [{"type": "MeshRenderer", "_mesh": "Box", "_materials": ["DeckCrate"]}]})",
         R"({"name": "ShotCamera", "tag": "MainCamera", "position": [0, 4.5, -7], "components": [{"type": "Camera", "_fieldOfView": 45, "_backgroundColor": "#0b0e18"}]})"})
        options.scenes.extraObjects.push_back(engine::Json::parse(object));
    return options;
}

bool RichPicture(const std::string& path) {
    int w = 0, h = 0, comp = 0;
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &comp, 3);
    if (!px) return false;
    std::set<int> colours;
    for (int i = 0; i < w * h; i += 7)
        colours.insert(((px[i * 3] >> 3) << 10) | ((px[i * 3 + 1] >> 3) << 5) | (px[i * 3 + 2] >> 3));
    stbi_image_free(px);
    return colours.size() >= 64;
}

TEST(PlayerKillWindow, AKillPlaysVisiblyAndTheGhostIsSeenOnlyByTheDead) {
    apptest::XvfbDisplay display;
    if (!display.Available()) GTEST_SKIP() << "no X display and no Xvfb";
    const char* keep = std::getenv("CREWFALL_SHOT_DIR");
    const std::filesystem::path dir = keep && *keep
                                          ? std::filesystem::path(keep)
                                          : std::filesystem::temp_directory_path() / "crewfall-kill-shots";
    std::filesystem::create_directories(dir);

    Cluster cluster(LitDeck());
    // ann draws: she is the host and the crewmate who dies.
    Machine& ann = AddPlayerMachine(cluster, "ann");
    engine::RenderSystem* renderer = nullptr;
    ann.Do([&] {
        engine::RendererOptions ro;
        ro.headless = false;
        ro.width = 960;
        ro.height = 540;
        ro.vsync = false;
        renderer = &engine::InstallRenderer(ann.World(), ro);
    });
    if (renderer->IsHeadless()) GTEST_SKIP() << "no OpenGL 3.3 on this display";
    ann.joinScene = "Play";
    game::NetworkManager& network = cluster.GoOnline(ann);
    ASSERT_TRUE(
        cluster.RunUntil([&] { return network.Client().State() == net::ClientState::ConnectedToMaster; }));
    ann.Do([&] { network.CreateRoom("ROOM"); });
    ASSERT_TRUE(cluster.RunUntil([&] { return network.LocalPlayer() != nullptr && ann.Level() != nullptr; }));
    Machine& bob = JoinPlayWithPlayers(cluster, "bob");  // impostor 2
    Machine& cid = JoinPlayWithPlayers(cluster, "cid");  // crewmate 3
    ASSERT_TRUE(cluster.RunUntil([&] { return PlayerOn(ann, 2) && PlayerOn(ann, 3) && PlayerOn(bob, 1); }));

    auto aim = [&](const Vector3& from, const Vector3& at) {
        ann.Do([&] {
            engine::Camera* cam = engine::Camera::Main(ann.World());
            cam->GetTransform().SetPosition(from);
            cam->GetTransform().LookAt(at);
        });
    };
    auto shot = [&](const std::string& name) {
        const std::string path = (dir / (name + ".png")).string();
        bool saved = false;
        ann.Do([&] { saved = renderer->SaveScreenshot(path, 1); });
        EXPECT_TRUE(saved) << path;
        EXPECT_TRUE(RichPicture(path)) << path << " looks blank";
    };

    Place(ann, 1, {0, 0, 0}, 180.f);
    Place(bob, 2, {0, 0, 2.2f}, 180.f);
    Place(cid, 3, {-2.5f, 0, 0.5f}, 120.f);
    cluster.Run(1.0);

    // cid turns invisible: crewmates see shimmering air.
    NetworkedPlayer* crew = PlayerOn(cid, 3);
    crew->SetAiControlled(true);
    for (Machine* m : cluster.Machines())
        PlayerOn(*m, 3)->InvisibleCooldownTimer().Clear();
    crew->PressInvisibleInput();
    ASSERT_TRUE(cluster.RunUntil([&] { return PlayerOn(ann, 3)->IsInvisible(); }, 3));
    cluster.Run(0.5);
    aim({-1.2f, 2.2f, -3.2f}, {-2.3f, 0.9f, 0.6f});
    cluster.Run(0.1);
    EXPECT_TRUE(PlayerOn(ann, 3)->Avatar()->Visible());
    EXPECT_FALSE(PlayerOn(bob, 3)->Avatar()->Visible());
    shot("crewmate-turned-invisible");

    // bob swings: the lunge, then the swallow.
    for (Machine* m : cluster.Machines())
        PlayerOn(*m, 2)->AttackCooldownTimer().Clear();
    NetworkedPlayer* impostor = PlayerOn(bob, 2);
    impostor->SetAiControlled(true);
    impostor->PressKillInput();
    ASSERT_TRUE(cluster.RunUntil([&] { return PlayerOn(ann, 1)->Dead(); }, 3));
    aim({3.8f, 2.6f, -2.6f}, {0.f, 0.9f, 1.0f});
    cluster.Run(0.35);
    EXPECT_EQ(PlayerOn(ann, 2)->Avatar()->GetAnimator()->CurrentState(), "Kill");
    EXPECT_LT(PlayerOn(ann, 1)->Avatar()->GetTransform().LocalScale().x, 0.9f);  // being swallowed
    shot("impostor-over-its-victim");

    // The body is gone when the sequence ends; the ghost is back after the delay.
    cluster.Run(5.0);
    EXPECT_EQ(PlayerOn(ann, 1)->Avatar(), nullptr);
    cluster.Run(5.5);
    ASSERT_TRUE(PlayerOn(ann, 1)->Ghost());
    ASSERT_TRUE(PlayerOn(bob, 1)->Ghost());
    EXPECT_TRUE(PlayerOn(ann, 1)->Avatar()->Visible());   // the dead see themselves
    EXPECT_FALSE(PlayerOn(bob, 1)->Avatar()->Visible());  // the living do not
    EXPECT_FALSE(PlayerOn(cid, 1)->Avatar()->Visible());
    cluster.Run(0.6);
    aim({1.8f, 2.4f, -3.4f}, {0.f, 1.0f, 0.4f});
    cluster.Run(0.1);
    shot("ghost-as-the-dead-see-it");
}

}  // namespace
}  // namespace crewfall::test
