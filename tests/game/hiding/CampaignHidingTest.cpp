// Hiding in the campaign as the game ships it: the station's lockers and vents, the shipped
// crewmate and its hide key. The spot is handed over without a host (the player counts as hidden,
// which the monsters' tree reads), the camera looks out from the hidden crewmate's eyes (between
// a locker's slats), and the key again lets it out a little above where it went in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "apps/crewfall/CrewfallApp.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/locomotion/CameraController.h"
#include "engine/locomotion/CharacterAbility.h"
#include "game/hiding/HidingPlace.h"
#include "game/match/LevelManager.h"
#include "game/player/NetworkedPlayer.h"
#include "tests/support/HeadlessApp.h"

namespace {

using engine::Vector3;

crewfall::AppOptions Options(const std::string& name) {
    crewfall::AppOptions o = crewfall::test::HeadlessAppOptions("campaign-hiding-" + name);
    o.campaignLevel = 1;
    return o;
}

struct Spot {
    const char* path;
    float eyeLow, eyeHigh;  // where the hidden crewmate's eyes may be, above the station's floor
};

TEST(CampaignHidingTest, TheHideKeyTakesTheCampaignPlayerIntoALockerOrAVentAndOutAgain) {
    // A locker's slats are 1.42 m to 1.92 m up; a vent's grate is the floor itself.
    for (Spot c : {Spot{"Station/HidingSpots/Locker04", 1.42f, 1.92f}, Spot{"Station/HidingSpots/Vent01", -1.f, 0.f}}) {
        SCOPED_TRACE(c.path);
        crewfall::CrewfallApp app(Options(std::filesystem::path(c.path).filename().string()));
        ASSERT_TRUE(app.Boot());
        engine::World& world = app.GetWorld();
        engine::World::Scope scope(world);
        auto run = [&](int frames) {
            for (int i = 0; i < frames; ++i) world.Frame(1.f / 60.f);
        };
        run(3);
        engine::GameObject* object = world.FindWithTag("Player");
        ASSERT_NE(object, nullptr);
        auto* player = object->GetComponent<game::NetworkedPlayer>();
        engine::GameObject* spotObject = world.Find(std::string(c.path) + "/Trigger");
        ASSERT_NE(spotObject, nullptr);
        auto* spot = spotObject->GetComponent<game::HidingPlace>();
        ASSERT_NE(spot, nullptr);
        // Into the spot's zone, at its front.
        Vector3 front = spotObject->GetTransform().Position();
        front.y = 0.f;
        player->SetPositionRotation(front, 0.f);
        run(5);
        ASSERT_EQ(player->HidingSpotTrigger(), spot) << "the hide ability found the spot";
        const Vector3 entry = object->GetTransform().Position();

        engine::Input::Of(world).TapKey(engine::KeyCode::F);
        run(6);
        engine::CharacterAbility* ability = player->HideAbility();
        ASSERT_NE(ability, nullptr);
        EXPECT_TRUE(ability->IsActive());
        EXPECT_TRUE(player->Hiden()) << "the spot was handed over without a host";
        EXPECT_LT(glm::distance(object->GetTransform().Position(), spot->GetTeleportPoint()), 1e-3f);
        auto* camera = world.FindObjectOfType<engine::CameraController>();
        ASSERT_NE(camera, nullptr);
        EXPECT_TRUE(camera->IsFirstPerson());
        run(30);
        const float eye = camera->Position().y;
        std::printf("%s: feet at %.2f m, eyes at %.2f m\n", c.path, object->GetTransform().Position().y, eye);
        EXPECT_GE(eye, c.eyeLow);
        EXPECT_LE(eye, c.eyeHigh);
        // Measured on the way in: the rig's first-person camera sits on the anchor, so nothing
        // is taken off and the eyes are the anchor's height above the spot's standing point.
        const game::HidingCamera& shared = game::HidingCamera::Of(world);
        EXPECT_TRUE(shared.measured);
        EXPECT_NEAR(shared.CameraOffset.y, 0.f, 1e-3f);
        EXPECT_NEAR(eye, camera->CameraAnchorPosition().y, 1e-3f);

        engine::Input::Of(world).TapKey(engine::KeyCode::F);
        run(6);
        EXPECT_FALSE(ability->IsActive());
        EXPECT_FALSE(player->Hiden());
        EXPECT_LT(glm::distance(object->GetTransform().Position(), entry + Vector3{0.f, 0.25f, 0.f}), 0.3f);
    }
}

}  // namespace
