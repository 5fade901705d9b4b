// Bodies, colours and hats on one machine: the shared colour sequence, hats on the shipped
// bodies, the see-through look of invisibility and back, the swallow, and who wears which colour.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/support/TestWorldOptions.h"
#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "game/player/CharacterAvatar.h"
#include "game/player/CharacterSkinner.h"
#include "game/player/ColorifyToTexture.h"
#include "game/player/MenuCharacters.h"
#include "game/player/NetworkedPlayer.h"
#include "game/player/PlayerColorClash.h"
#include "game/settings/MainSettings.h"

namespace {

using game::CharacterAvatar;
using game::PlayerSkinner;

// Runs bodies and figures in a real engine world and reads back the materials, layers, hats and
// scales they end up with. The fixture registers the types, fills the settings with ten distinct
// colours and loads an empty scene; tests then create objects and step frames by hand, so timing
// depends on the frame lengths passed in. Colours are checked against the settings table by index.
// The texture baker works on pixels alone, and the worn-colour table needs no world, so it stands
// outside the fixture.
struct Skins : ::testing::Test {
    static engine::WorldOptions Options() { return crewfall::test::TestWorldOptions("crewfall-skin-test"); }
    engine::World world{Options()};
    // Declared after the world so that it is destroyed before it.
    engine::World::Scope scope{world};

    void SetUp() override {
        engine::RegisterAnimTypes(world.Types());
        engine::RegisterRenderTypes(world);
        game::RegisterPlayerTypes(world);
        engine::Json colours = engine::Json::array();
        // Red rises and blue falls with the index, so every entry differs and a painted colour
        // identifies its index: entry 3 is (0.3, 0.5, 0.7).
        for (int i = 0; i < 10; ++i)
            colours.push_back(engine::Json::array({0.1f * i, 0.5f, 1.f - 0.1f * i, 1.f}));
        // The settings go in before any body exists. The invisibility test relies on this material
        // name and on layer 4.
        world.Registry().Emplace<game::MainSettings>().ReadJson(
            engine::Json{{"_playerColors", colours},
                         {"_invisibilityMaterial", "Invisibility"},
                         {"_invisibilityLayer", 4}},
            world);
        world.Scenes().RegisterScene("Test",
                                     engine::Json{{"name", "Test"}, {"objects", engine::Json::array()}});
        world.Scenes().LoadSceneNow("Test");
    }
    // Steps one frame after creating the body, so tests see it after its first update. A failed
    // creation is passed on as null for the caller to check.
    CharacterAvatar* Body(const char* name = "CrewmateBody") {
        CharacterAvatar* body = CharacterAvatar::Create(world, name, {0, 0, 0}, {1, 0, 0, 0});
        world.Frame(0.02f);
        return body;
    }
    // Gives the names of the active hats in slot order, skipping empty slots. Returning all of
    // them lets a test catch two hats showing at once.
    static std::vector<std::string> ShownHats(CharacterAvatar& body) {
        std::vector<std::string> shown;
        for (const auto& hat : body.GetComponent<PlayerSkinner>()->_hats)
            if (hat && hat->GetGameObject().ActiveSelf()) shown.push_back(hat->GetGameObject().Name());
        return shown;
    }
};

TEST_F(Skins, TenSkinnersOnTheSharedSequenceWearTenColoursAndTheEleventhStartsAgain) {
    std::vector<game::CharacterSkinner*> skinners;
    for (int i = 0; i < 11; ++i) {
        engine::GameObject* go = world.CreateObject("Figure" + std::to_string(i));
        go->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(
            engine::MaterialLibrary::Of(world).FindOrDefault("CharacterBody", nullptr));
        auto* s = go->AddComponent<game::CharacterSkinner>();
        // Set before the first frame runs, so the skinner has the flag by the time its colour is
        // read.
        s->_notRepeated = true;
        skinners.push_back(s);
    }
    world.Frame(0.02f);
    std::set<int> worn;
    for (int i = 0; i < 10; ++i) {
        const int c = skinners[static_cast<std::size_t>(i)]->LastColor();
        worn.insert(c);
        // The body's own material carries it.
        const engine::Color painted =
            skinners[static_cast<std::size_t>(i)]->Renderer()->GetMaterial()->GetColor("_NewColor");
        EXPECT_EQ(painted, game::MainSettings::Instance(world)->PlayerColors()[static_cast<std::size_t>(c)]);
    }
    // Ten draws giving ten different values means the sequence repeated none. The eleventh can
    // match any of them, so it is only checked to be a real colour.
    EXPECT_EQ(worn.size(), 10u);
    EXPECT_GE(skinners[10]->LastColor(), 0);
    EXPECT_EQ(game::UniqueSkinColors::Of(world)._uniqueColorIndex, 1);  // a fresh shuffle, first entry used
}

// The second argument picks the hat: 5 shows the horns, 8 the antenna and 0 none. Repeated calls
// on one body show that the previous hat is taken off and the colour replaced, not only set the
// first time.
TEST_F(Skins, CustomizePaintsEveryPartAndShowsOneHatOrNone) {
    for (const char* name : {"CrewmateBody", "ImpostorBody", "GhostBody"}) {
        SCOPED_TRACE(name);
        CharacterAvatar* body = Body(name);
        ASSERT_NE(body, nullptr);
        auto* skinner = body->GetComponent<PlayerSkinner>();
        ASSERT_NE(skinner, nullptr);
        skinner->Customize(3, 5);
        EXPECT_EQ(ShownHats(*body), std::vector<std::string>{"HatHorns"});
        const engine::Color c = game::MainSettings::Instance(world)->PlayerColors()[3];
        EXPECT_EQ(skinner->ColoredMaterial()->GetColor("_NewColor"), c);
        // Compares the material itself, not just its colour: the extra parts share the one
        // coloured material, so recolouring it reaches them all.
        for (const auto& part : skinner->_extraRenderers)
            EXPECT_EQ(part->SharedMaterial(), skinner->ColoredMaterial());
        skinner->Customize(3, 8);
        EXPECT_EQ(ShownHats(*body), std::vector<std::string>{"HatAntenna"});
        skinner->Customize(2, 0);
        EXPECT_TRUE(ShownHats(*body).empty());
        EXPECT_EQ(skinner->ColoredMaterial()->GetColor("_NewColor"),
                  game::MainSettings::Instance(world)->PlayerColors()[2]);
    }
}

TEST_F(Skins, InvisibilityAndBackRestoresTheExactMaterialsAndLayer) {
    CharacterAvatar* body = Body();
    // A custom colour and hat come first, so restoring the body's default look would not pass.
    body->GetComponent<PlayerSkinner>()->Customize(1, 2);
    world.Frame(0.02f);
    std::vector<engine::MaterialPtr> before;
    std::vector<int> layers;
    for (const auto& r : body->_invisibilityAbilityRenderers) {
        before.push_back(r->SharedMaterial());
        layers.push_back(r->GetGameObject().Layer());
    }
    // With no renderers the loops below would check nothing and still pass.
    ASSERT_FALSE(before.empty());
    const engine::MaterialPtr see = engine::MaterialLibrary::Of(world).Find("Invisibility");
    body->Invisible(true);
    for (const auto& r : body->_invisibilityAbilityRenderers) {
        EXPECT_EQ(r->SharedMaterial(), see);
        EXPECT_EQ(r->GetGameObject().Layer(), 4);
    }
    body->Invisible(false);
    for (std::size_t i = 0; i < before.size(); ++i) {
        // The same material object must return, not an equal copy, and to the same renderer, so
        // the list has to keep its order between the snapshot and here.
        EXPECT_EQ(body->_invisibilityAbilityRenderers[i]->SharedMaterial(), before[i]);
        EXPECT_EQ(body->_invisibilityAbilityRenderers[i]->GetGameObject().Layer(), layers[i]);
    }
}

TEST_F(Skins, TheSwallowShrinksTheBodyToNothingInOneSecond) {
    CharacterAvatar* body = Body();
    body->Swallow();
    // 25 frames of 0.02 s are half a second, so a linear shrink stands at 0.5; the tolerance
    // leaves room for one frame's step of 0.02.
    for (int i = 0; i < 25; ++i)
        world.Frame(0.02f);
    EXPECT_NEAR(body->GetTransform().LocalScale().x, 0.5f, 0.03f);
    // The total becomes 51 frames or 1.02 s, one frame past the end, so rounding in the summed
    // time cannot leave the body just short of nothing.
    for (int i = 0; i < 26; ++i)
        world.Frame(0.02f);
    EXPECT_NEAR(body->GetTransform().LocalScale().x, 0.f, 1e-4f);
    EXPECT_FALSE(body->Swallowing());
}

TEST_F(Skins, TheBakerSwapsThePatternColourKeepingItsShadeAndLeavesTheRest) {
    engine::Texture in("Swatch", 4, 1);
    // Four RGBA pixels: the red pattern, the same red at half brightness, a blue, and a near-white
    // with alpha 128 that shows whether alpha survives.
    in.Pixels() = {230, 20, 20, 255, 115, 10, 10, 255, 20, 40, 230, 255, 250, 250, 250, 128};
    engine::Texture out("Baked", 4, 1);
    game::ColorifyToTexture::ColorifyParameters p;
    // In bytes this is about (230, 20, 20), the first pixel. The second differs only in
    // brightness, so matching it depends on hue.
    p.patternColor = {0.9f, 0.08f, 0.08f, 1.f};
    p.newColor = {0.1f, 0.8f, 0.1f, 1.f};
    p.range = 0.2f;
    p.hueRange = 0.05f;
    ASSERT_TRUE(game::ColorifyToTexture::ColorifyTexture(world, in, out, p, false));
    const auto& px = out.Pixels();
    EXPECT_GT(px[1], 150);  // red became green...
    EXPECT_LT(px[0], 60);
    EXPECT_GT(px[5], px[4]);  // ...and the dark red a darker green
    EXPECT_LT(px[5], px[1]);
    EXPECT_EQ(
        std::vector<std::uint8_t>(px.begin() + 8, px.end()),
        std::vector<std::uint8_t>(in.Pixels().begin() + 8, in.Pixels().end()));  // blue, white untouched

    // The first colour pair stays in force; the second matches the blue pixel, whose red should
    // rise from 20 to about 230.
    p.twoColors = true;
    p.patternColor2 = {0.08f, 0.16f, 0.9f, 1.f};
    p.newColor2 = {0.9f, 0.9f, 0.1f, 1.f};
    ASSERT_TRUE(game::ColorifyToTexture::ColorifyTexture(world, in, out, p, true));
    EXPECT_GT(out.Pixels()[8], 150);   // blue became yellow
    EXPECT_EQ(out.Pixels()[15], 128);  // alpha kept

    // The size matches the input, so the refusal comes from the target being a render texture.
    engine::RenderTexture target(4, 1);
    EXPECT_FALSE(game::ColorifyToTexture::ColorifyTexture(world, in, target, p, false));
}

TEST_F(Skins, MenuCharactersWalkOneOfThemAcrossFromASpawn) {
    engine::GameObject* crew = world.CreateObject("Crew");
    engine::GameObject* impostor = world.CreateObject("Impostor");
    engine::GameObject* left = world.CreateObject("Left");
    engine::GameObject* right = world.CreateObject("Right");
    left->GetTransform().SetPosition({-10, 0, 0});
    right->GetTransform().SetPosition({10, 0, 0});
    auto* menu = world.CreateObject("Menu")->AddComponent<game::MenuCharacters>();
    menu->_playerchar = crew;
    menu->_impostorchar = impostor;
    menu->_leftspawn = &left->GetTransform();
    menu->_rightspawn = &right->GetTransform();
    int spawns = 0;
    menu->_onSpawn.AddListener([&] { ++spawns; });
    world.Frame(0.02f);
    EXPECT_FALSE(crew->ActiveSelf() || impostor->ActiveSelf());
    // 450 frames make 9 s, a little over the longest wait, and the loop stops at the first spawn
    // so that the start position is read before the walk goes on.
    for (int i = 0; i < 450 && spawns == 0; ++i)
        world.Frame(0.02f);  // at most 8 s
    ASSERT_EQ(spawns, 1);
    EXPECT_NE(crew->ActiveSelf(), impostor->ActiveSelf());
    // Read from the crew figure even when the impostor is the one showing, so both cases need the
    // hidden crew to be placed and moved as well.
    const float start = crew->GetTransform().Position().x;
    EXPECT_EQ(std::fabs(start), 10.f);
    // 0.1 s moves it one unit, a speed of 10 units a second, with the sign set by the direction.
    world.Frame(0.1f);
    EXPECT_NEAR(crew->GetTransform().Position().x - start, menu->lefttoright ? 1.f : -1.f, 1e-4f);
}

TEST(WornColors, ALaterPlayerWearingATakenColourGetsTheFirstFreeOne) {
    struct Case {
        const char* name;
        std::vector<game::SavedColorChoice> choices;
        std::vector<std::int32_t> worn;
    };
    // Each choice is a player's number and saved colour; results keep list order though lower
    // numbers are served first. In the second case player 1 takes 0, player 2 takes 5, and player
    // 3, wanting 0, gets 1, giving {1, 0, 5}. Colours outside the table, such as 42 or -1, are
    // treated like taken ones.
    const Case cases[] = {
        {"everybody new", {{1, 0}, {2, 0}, {3, 0}}, {0, 1, 2}},
        {"served by join order, not list order", {{3, 0}, {1, 0}, {2, 5}}, {1, 0, 5}},
        {"the first free skips taken ones", {{1, 1}, {2, 0}, {3, 0}}, {1, 0, 2}},
        {"outside the table", {{1, 42}, {2, -1}}, {0, 1}},
        {"table full: the saved one is kept", {{1, 0}, {2, 1}, {3, 1}}, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table size is chosen by the case's name, so renaming that case means changing it
        // here too. With 10 colours its third player would get 2 instead of keeping 1.
        EXPECT_EQ(
            game::WornColors(c.choices, c.name == std::string("table full: the saved one is kept") ? 2 : 10),
            c.worn);
    }
}

}  // namespace
