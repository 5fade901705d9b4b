// The render settings: real shadows replace the blob discs on the screen's camera, pictures drawn
// into targets (the minimap) keep the discs and plain colours, and the choices are read from the
// preferences. Also the detail pictures the station's materials name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <set>

#include "RenderTestWorld.h"
#include "engine/render/Bursts.h"
#include "engine/render/Camera.h"
#include "engine/render/Effects.h"
#include "engine/render/NullBackend.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {

// A world with a headless renderer whose backend records the views and items it is handed, so
// tests read back what would have been drawn. Member order matters: the scope and the renderer
// need the world, and the backend reference comes from the renderer. The cast is unchecked and
// relies on these options installing the null backend.
struct ShadowSettingTest : ::testing::Test {
    World world{rendertest::TempOptions("shadows")};
    World::Scope scope{world};
    RenderSystem& renderer = InstallRenderer(world, RendererOptions{true, 320, 180});
    NullBackend& backend = static_cast<NullBackend&>(renderer.Backend());

    // The empty scene is loaded before any object is created. The main camera, 6 up and 6 back
    // with a 45 degree tilt, looks at the origin, and the map camera looks straight down on it, so
    // both have the crewmate in view.
    ShadowSettingTest() {
        backend.RecordItems(true);
        world.Scenes().RegisterScene("Empty", Json{{"objects", Json::array()}});
        world.Scenes().LoadSceneNow("Empty");
        GameObject* cam = world.CreateObject("Main Camera");
        cam->SetTag("MainCamera");
        cam->GetTransform().SetPosition({0, 6, -6});
        cam->GetTransform().SetRotation(Euler(45.f, 0.f, 0.f));
        cam->AddComponent<Camera>();
        GameObject* map = world.CreateObject("Map Camera");
        map->GetTransform().SetPosition({0, 20, 0});
        map->GetTransform().SetRotation(Euler(90.f, 0.f, 0.f));
        auto* mc = map->AddComponent<Camera>();
        // Drawing into a target is what sets this camera apart from the one on the screen; the
        // tests expect different settings for the two.
        mc->targetTexture = std::make_shared<RenderTexture>(64, 64, 16);
        GameObject* crew = world.CreateObject("Crewmate");
        crew->AddComponent<MeshRenderer>()->SetMesh("Capsule");
        // The disc is a renderer of its own, so it arrives as an item separate from the capsule
        // and can be counted by type.
        crew->AddComponent<BlobShadow>();
    }
    // (shadow map on, blob discs handed) for the named camera's view of the last frame.
    std::pair<bool, int> Seen(const std::string& camera) {
        for (auto& v : backend.Views()) {
            if (v.view.cameraName != camera) continue;
            int blobs = 0;
            for (auto& it : v.items)
                if (dynamic_cast<const BlobShadow*>(it.renderer)) ++blobs;
            return {v.view.shadowMap, blobs};
        }
        // A missing view fails the test here, and the -1 matches no expected count, so it cannot
        // pass for a view without discs.
        ADD_FAILURE() << "no view of " << camera;
        return {false, -1};
    }
};

TEST_F(ShadowSettingTest, ShadowMapReplacesBlobsOnTheScreenCameraOnly) {
    struct Case {
        const char* what;
        int stored;  // -1: nothing stored
        bool map;
    };
    // The default is taken from the constant, so these cases hold whichever setting it names. An
    // out-of-range number such as 7 must fall back to it just as a missing key does.
    const Case cases[] = {
        {"nothing stored: the default", -1, RenderQuality::kDefaultShadows == ShadowQuality::Map},
        {"blob shadows, the low setting", 0, false},
        {"shadow map", 1, true},
        {"an unknown value reads as the default", 7, RenderQuality::kDefaultShadows == ShadowQuality::Map},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one world, so the key has to be deleted or overwritten each time, or the
        // previous case's value would carry over.
        if (c.stored < 0)
            world.Prefs().DeleteKey(RenderQuality::SHADOWS_PATH);
        else
            world.Prefs().SetInt(RenderQuality::SHADOWS_PATH, c.stored);
        world.Frame(0.016f);
        // With a single crewmate, the screen shows either the shadow map and 0 discs or no map and
        // 1 disc, never both kinds of shadow at once.
        EXPECT_EQ(Seen("Main Camera"), std::make_pair(c.map, c.map ? 0 : 1));
        EXPECT_EQ(Seen("Map Camera"), std::make_pair(false, 1)) << "the minimap keeps its discs";
    }
}

TEST_F(ShadowSettingTest, EffectsGiveTheScreenCameraDetailPicturesAndLightPools) {
    auto details = [&](const std::string& camera) {
        for (auto& v : backend.Views())
            if (v.view.cameraName == camera) return v.view.details;
        ADD_FAILURE() << "no view of " << camera;
        return false;
    };
    // A light pool on the floor: its material is drawn only with the effects.
    auto poolMaterial = std::make_shared<Material>("Pool", ShaderKind::Unlit);
    // This flag ties the material to the effects setting; the pool's renderer itself is an
    // ordinary one.
    poolMaterial->SetFloat("_EffectsOnly", 1.f);
    GameObject* pool = world.CreateObject("LightPool");
    auto* poolRenderer = pool->AddComponent<MeshRenderer>();
    poolRenderer->SetMesh("Disc");
    poolRenderer->SetSharedMaterial(poolMaterial);
    auto pools = [&](const std::string& camera) {
        int n = 0;
        for (auto& v : backend.Views())
            if (v.view.cameraName == camera)
                for (auto& it : v.items) n += it.renderer == poolRenderer;
        return n;
    };
    world.Frame(0.016f);
    EXPECT_TRUE(details("Main Camera")) << "on by default";
    EXPECT_EQ(pools("Main Camera"), 1);
    EXPECT_FALSE(details("Map Camera"));
    EXPECT_EQ(pools("Map Camera"), 0) << "the minimap stays plain";
    // The preference is picked up by the next frame, with no need to reinstall the renderer.
    // Details and light pools must go off together.
    RenderQuality::SetEffects(world.Prefs(), false);
    world.Frame(0.016f);
    EXPECT_FALSE(details("Main Camera"));
    EXPECT_EQ(pools("Main Camera"), 0);
    EXPECT_FALSE(RenderQuality::Effects(world.Prefs()));
}

// A detail renderer (a wall trim) is drawn with the effects on by every camera, so the minimap's
// picture keeps the screen's look, and by none at the low setting, where it is not counted as drawn
// either; the crewmate beside it stays.
TEST_F(ShadowSettingTest, DetailRenderersAreLeftOutAtTheLowSettingOnEveryCamera) {
    GameObject* trim = world.CreateObject("Strip");
    auto* trimRenderer = trim->AddComponent<MeshRenderer>();
    trimRenderer->_detail = true;
    trimRenderer->SetSharedMaterial(std::make_shared<Material>("Trim", ShaderKind::Unlit));
    // Looks for the renderer in two places, the items handed to the backend and the renderer's own
    // frame statistics, and fails if one has it and the other does not. A renderer skipped in
    // drawing but still listed as drawn would be caught here.
    auto drawn = [&](const std::string& camera, const Renderer* r) {
        int items = 0;
        for (auto& v : backend.Views())
            if (v.view.cameraName == camera)
                for (auto& it : v.items) items += it.renderer == r;
        int counted = 0;
        for (auto& st : renderer.LastFrameStats())
            if (st.camera == camera) counted += static_cast<int>(std::count(st.drawn.begin(), st.drawn.end(), r));
        EXPECT_EQ(items > 0, counted > 0) << camera << ": drawn and counted disagree";
        return items > 0;
    };
    // The crewmate is the control: while it is still drawn, a missing trim means the trim was left
    // out, not that the view was empty.
    const Renderer* crew = world.Find("Crewmate")->GetComponent<MeshRenderer>();
    for (bool effects : {true, false}) {
        SCOPED_TRACE(effects ? "effects on" : "low setting");
        RenderQuality::SetEffects(world.Prefs(), effects);
        world.Frame(0.016f);
        for (const char* camera : {"Main Camera", "Map Camera"}) {
            EXPECT_EQ(drawn(camera, trimRenderer), effects) << camera;
            EXPECT_TRUE(drawn(camera, crew)) << camera;
        }
    }
}

// A slow backdrop shown through its target is drawn again only every redraw interval; in between
// the last picture goes on the screen without a single item culled or drawn.
TEST_F(ShadowSettingTest, ABackdropRedrawsItsPictureOnlyEveryInterval) {
    GameObject* go = world.CreateObject("Backdrop");
    auto* cam = go->AddComponent<Camera>();
    cam->targetTexture = std::make_shared<RenderTexture>(64, 36, 16);
    cam->showTargetOnScreen = true;
    cam->_redrawInterval = 0.25f;
    cam->_depth = -5.f;
    int shown = 0, drawn = 0;
    // Sixty frames of 1/60 s make one second, so an interval of 0.25 s gives 4 redraws. One more
    // is allowed for, depending on where the redraws fall among the frames.
    for (int i = 0; i < 60; ++i) {
        world.Frame(1.f / 60.f);
        for (auto& v : backend.Views())
            if (v.view.cameraName == "Backdrop") {
                ++shown;
                // A view that reuses its target still counts as shown, but must carry no items;
                // one that redraws must carry some.
                if (!v.view.reuseTarget) {
                    ++drawn;
                    EXPECT_FALSE(v.items.empty()) << "a redraw draws the scene";
                } else {
                    EXPECT_TRUE(v.items.empty());
                }
            }
    }
    EXPECT_EQ(shown, 60) << "on the screen every frame";
    EXPECT_GE(drawn, 4);
    EXPECT_LE(drawn, 5);
    // Two frames are run and the second is looked at, so the picture has just been drawn the frame
    // before and would be reused if an interval still applied.
    cam->_redrawInterval = 0.f;
    world.Frame(1.f / 60.f);
    world.Frame(1.f / 60.f);
    for (auto& v : backend.Views())
        if (v.view.cameraName == "Backdrop") { EXPECT_FALSE(v.view.reuseTarget) << "no interval: every frame"; }
}

TEST(DetailPictures, EachIsPaintedWithSeamsDarkerThanItsPlates) {
    // The floor plates, the grating and the wall panels: a dark seam at the picture's corner, a
    // lighter plate inside, and varied shades (not one flat grey).
    for (const char* name : {"Panels", "Grate", "WallPanels"}) {
        SCOPED_TRACE(name);
        TexturePtr t = MakeBuiltinTexture(name);
        ASSERT_TRUE(t);
        // The size is asserted first because the lambda below indexes the pixels without a check.
        // There are 4 bytes per pixel, stored row by row.
        ASSERT_EQ(t->Pixels().size(), static_cast<size_t>(t->Width() * t->Height() * 4));
        auto grey = [&](int x, int y) { return t->Pixels()[(static_cast<size_t>(y) * t->Width() + x) * 4]; };
        EXPECT_LT(grey(0, t->Height() / 2), grey(t->Width() / 4 + 3, t->Height() / 2 + 3));
        // Collects the distinct values of the first channel; a flat picture would give one, and
        // more than 8 are required.
        std::set<int> shades;
        for (size_t i = 0; i < t->Pixels().size(); i += 4)
            shades.insert(t->Pixels()[i]);
        EXPECT_GT(shades.size(), 8u);
    }
}

TEST(DetailPictures, WindowHazeIsClearInTheMiddleAndFoggyAtTheFrame) {
    TexturePtr t = MakeBuiltinTexture("WindowHaze");
    ASSERT_TRUE(t);
    // Alpha is the fourth byte of a pixel, hence the + 3. In a picture 64 wide, pixel (2, 1) would
    // be read at (64 + 2) * 4 + 3 = 267.
    auto alpha = [&](int x, int y) { return t->Pixels()[(static_cast<size_t>(y) * t->Width() + x) * 4 + 3]; };
    const int w = t->Width(), h = t->Height();
    EXPECT_LT(alpha(w / 2, h / 2), 40) << "the stars show through the middle";
    // The midpoints of the left, right, top and bottom edges; w - 1 and h - 1 are the last valid
    // column and row.
    for (auto [x, y] : {std::pair{0, h / 2}, std::pair{w - 1, h / 2}, std::pair{w / 2, 0}, std::pair{w / 2, h - 1}})
        EXPECT_GT(alpha(x, y), 150) << x << "," << y;
}

TEST_F(ShadowSettingTest, TheChoiceIsStoredInThePreferences) {
    RenderQuality::SetShadows(world.Prefs(), ShadowQuality::Blob);
    // Blob is stored as 0, so the fallback of -1 tells a stored choice from a missing key.
    EXPECT_EQ(world.Prefs().GetInt(RenderQuality::SHADOWS_PATH, -1), 0);
    EXPECT_EQ(RenderQuality::Shadows(world.Prefs()), ShadowQuality::Blob);
    RenderQuality::SetShadows(world.Prefs(), ShadowQuality::Map);
    EXPECT_EQ(RenderQuality::Shadows(world.Prefs()), ShadowQuality::Map);
}

}  // namespace

namespace {

// Callers must expect null from SpawnBurst. It is asked once before a renderer is installed and
// once after a headless one is, and neither case may create a burst.
TEST(Bursts, AWorldThatDrawsNothingGetsNoBurst) {
    World world{rendertest::TempOptions("bursts")};
    World::Scope scope{world};
    world.Scenes().RegisterScene("Empty", Json{{"objects", Json::array()}});
    world.Scenes().LoadSceneNow("Empty");
    EXPECT_EQ(SpawnBurst(world, {0, 1, 0}, bursts::Kill()), nullptr) << "nothing drawn, nothing spawned";
    InstallRenderer(world, RendererOptions{true, 320, 180});
    EXPECT_EQ(SpawnBurst(world, {0, 1, 0}, bursts::Kill()), nullptr) << "a headless renderer shows nothing";
}

TEST(Bursts, SparksFadeAndTheirObjectGoes) {
    World world{rendertest::TempOptions("burstsim")};
    World::Scope scope{world};
    world.Scenes().RegisterScene("Empty", Json{{"objects", Json::array()}});
    world.Scenes().LoadSceneNow("Empty");
    // The particle system as a burst makes it, without a window.
    GameObject* go = world.CreateObject("Burst");
    auto* ps = go->AddComponent<ParticleSystem>();
    // The settings are made before Play, which emits all 12 particles at once, before any frame
    // has run.
    ps->_burstCount = 12;
    ps->_duration = 0.05f;
    ps->_startLifetime = 0.5f;
    ps->_destroyWhenDone = true;
    ps->Play();
    EXPECT_EQ(ps->Particles().size(), 12u);
    // One second of frames outlasts the 0.05 s duration plus the 0.5 s lifetime. The system then
    // destroys its own object, so go and ps must not be used after this loop and the check
    // searches by name instead.
    for (int i = 0; i < 60; ++i) world.Frame(1.f / 60.f);
    EXPECT_EQ(world.Find("Burst"), nullptr);
}

}  // namespace
