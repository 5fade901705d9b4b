/*
 * Steps a headless 320 by 180 world frame by frame and checks what its cameras drew. The fixture
 * starts from an empty scene with one camera tagged MainCamera; a test adds props, cameras or
 * effects, sets their fields directly, calls world.Frame and reads the result. The renderer's
 * statistics tell which renderers a camera drew, while the null backend's recorded views give
 * order, targets and draw items. Both describe the latest frame, so a check belongs right after
 * the frame it is about. The window test builds its own world, because it asks for a renderer that
 * is not headless.
 */
#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "RenderTestWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Effects.h"
#include "engine/render/FrameLoop.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/render/NullBackend.h"
#include "engine/render/RenderWorld.h"

using namespace engine;

namespace {

// Declaration order matters here: the scope and the renderer are initialised from the world, so
// the world has to come first, and it is destroyed last.
struct CameraTest : ::testing::Test {
    World world{rendertest::TempOptions("camera")};
    World::Scope scope{world};
    RenderSystem& renderer = InstallRenderer(world, RendererOptions{true, 320, 180});
    Camera* cam = nullptr;

    CameraTest() {
        // The cast is unchecked. It holds because the options above ask for a headless renderer,
        // which draws through NullBackend. Recording is switched on before the first frame so that
        // no view lacks its items.
        static_cast<NullBackend&>(renderer.Backend()).RecordItems(true);  // the tests read the items
        world.Scenes().RegisterScene("Empty", Json{{"objects", Json::array()}});
        world.Scenes().LoadSceneNow("Empty");
        GameObject* go = world.CreateObject("Main Camera");
        go->SetTag("MainCamera");
        cam = go->AddComponent<Camera>();
    }
    // Makes a box whose half size is 0.5, so a prop at z = 5 begins at z = 4.5; the distance
    // checks depend on that. It returns the renderer, not the object, so a caller can disable it
    // or change its mesh and materials, and reach the object through GetGameObject.
    MeshRenderer* Prop(const char* name, Vector3 at, int layer = 0) {
        GameObject* go = world.CreateObject(name);
        go->GetTransform().SetPosition(at);
        go->SetLayer(layer);
        auto* r = go->AddComponent<MeshRenderer>();
        r->SetMesh("Box");
        return r;
    }
    // Gathers the names from the last frame's statistics for one camera. They are sorted, so
    // expected lists are written alphabetically and say nothing about draw order. A camera that
    // drew nothing and a camera name that does not exist both give an empty list.
    std::vector<std::string> Drawn(const std::string& camera) {
        std::vector<std::string> out;
        for (auto& s : renderer.LastFrameStats())
            if (s.camera == camera)
                for (auto* r : s.drawn)
                    out.push_back(r->GetGameObject().Name());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The camera stays at the origin looking along +Z, and each step changes a limit or two before
// drawing another frame. The limits left by one step still hold in the next, so the steps cannot
// be reordered freely.
TEST_F(CameraTest, CullingMaskLayerDistancesFarPlaneAndFrustumPickWhatIsDrawn) {
    Prop("Near", {0, 0, 5});
    Prop("Behind", {0, 0, -5});
    Prop("Far", {0, 0, 500});
    Prop("Ghost", {1, 0, 6}, 4);
    Prop("Backdrop", {0, 0, 80}, 28);
    // Two separate ways to hide a prop: here the renderer component is disabled, while Parked
    // keeps its renderer enabled on an inactive object.
    Prop("Hidden", {0, 0, 7})->SetEnabled(false);
    MeshRenderer* inactive = Prop("Parked", {0, 0, 8});
    inactive->GetGameObject().SetActive(false);

    world.Frame(0.016f);
    EXPECT_EQ(Drawn("Main Camera"), (std::vector<std::string>{"Backdrop", "Ghost", "Near"}));

    // The monster levels' rule: layer 0 within 40, the background layer within 5000, others
    // at the far plane.
    cam->_layerCullDistances.fill(0.f);
    // This is exactly the distance to Near's front face: 5 - 0.5 = 4.5. Measured to its centre,
    // the box would be 5 away and would be dropped. Ghost is on layer 4, whose distance of 0
    // leaves it to the far plane.
    cam->_layerCullDistances[0] = 4.5f;
    cam->_layerCullDistances[28] = 5000.f;
    cam->_farClipPlane = 100.f;
    world.Frame(0.016f);
    EXPECT_EQ(Drawn("Main Camera"), (std::vector<std::string>{"Backdrop", "Ghost", "Near"}))
        << "distances count to the nearest point of the bounds";
    // Backdrop begins at 80 - 0.5 = 79.5, which is inside its layer's 5000 but past a far plane of
    // 60.
    cam->_farClipPlane = 60.f;
    world.Frame(0.016f);
    EXPECT_EQ(Drawn("Main Camera"), (std::vector<std::string>{"Ghost", "Near"}))
        << "nothing is drawn past the far plane, whatever its layer distance";
    cam->_farClipPlane = 100.f;
    // Near's front face at 4.5 is now outside the limit of layer 0. Ghost is on another layer and
    // stays, and Backdrop returns because the far plane is back at 100.
    cam->_layerCullDistances[0] = 3.f;
    world.Frame(0.016f);
    EXPECT_EQ(Drawn("Main Camera"), (std::vector<std::string>{"Backdrop", "Ghost"}));

    // Invisible players: the layer is masked out of the other machines' cameras.
    cam->_cullingMask = ~(1u << 4);
    // The mask has every bit set but bit 4, so Ghost goes and Backdrop on layer 28 stays. Near is
    // still missing because of the distance of 3 set above, not because of the mask.
    world.Frame(0.016f);
    EXPECT_EQ(Drawn("Main Camera"), (std::vector<std::string>{"Backdrop"}));
}

// Three cameras see one crate: a minimap drawing into a texture, the main camera and a later
// screen camera whose mask excludes the crate. Scene data and drawing on request follow, using the
// same cameras.
TEST_F(CameraTest, SeveralCamerasTargetsAndDepthOrder) {
    Prop("Crate", {0, 0, 5});
    GameObject* mapGo = world.CreateObject("Minimap Camera");
    mapGo->GetTransform().SetPosition({0, 50, 5});
    // A pitch of 90 degrees turns the camera to look straight down, and it hangs 50 units above
    // the crate's x and z, so the crate is in the middle of its picture.
    mapGo->GetTransform().SetEulerAngles({90, 0, 0});
    auto* map = mapGo->AddComponent<Camera>();
    map->_orthographic = true;
    map->_orthographicSize = 20.f;
    map->targetTexture = std::make_shared<RenderTexture>(128, 128);
    GameObject* taskGo = world.CreateObject("Task Camera");
    auto* task = taskGo->AddComponent<Camera>();
    // The higher depth puts this camera after the main one. Its mask holds layer 9 alone and the
    // crate is on layer 0, so it draws nothing, yet it still gets a view of its own.
    task->_depth = 5.f;
    task->_cullingMask = 1u << 9;  // task widgets only

    world.Frame(0.016f);
    // Kept by reference and read again further down, after another frame and after Render(), so it
    // shows what the backend holds at that moment.
    auto& views = static_cast<NullBackend&>(renderer.Backend()).Views();
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[0].view.cameraName, "Minimap Camera") << "targets draw before the screen uses them";
    EXPECT_EQ(views[0].view.target, map->targetTexture.get());
    EXPECT_EQ(views[1].view.cameraName, "Main Camera");
    EXPECT_EQ(views[2].view.cameraName, "Task Camera");
    EXPECT_EQ(Drawn("Minimap Camera"), std::vector<std::string>{"Crate"});
    EXPECT_TRUE(Drawn("Task Camera").empty());
    EXPECT_EQ(map->PixelWidth(), 128);
    EXPECT_EQ(cam->PixelWidth(), 320);
    EXPECT_EQ(Camera::Main(world), cam);

    // Scenes ask for targets by size.
    world.Scenes().RegisterScene("Map", Json::parse(R"({"objects": [{"name": "Map Camera", "components": [
        {"type": "Camera", "_targetWidth": 256, "_targetHeight": 128, "_orthographic": true,
         "_cullingMask": 256, "_layerCullDistances": [40]}]}]})"));
    // The additive load keeps the fixture's camera and the two made above. In the data, 256 by 128
    // gives the aspect of 2, the mask 256 is 1 << 8, and the single distance fills entry 0 and
    // leaves the rest at 0.
    world.Scenes().LoadSceneNow("Map", LoadSceneMode::Additive);
    auto* fromData = world.Find("Map Camera")->GetComponent<Camera>();
    ASSERT_NE(fromData->targetTexture, nullptr);
    EXPECT_EQ(fromData->PixelWidth(), 256);
    EXPECT_FLOAT_EQ(fromData->Aspect(), 2.f);
    EXPECT_EQ(fromData->_cullingMask, 256u);
    EXPECT_FLOAT_EQ(fromData->_layerCullDistances[0], 40.f);
    EXPECT_FLOAT_EQ(fromData->_layerCullDistances[31], 0.f) << "missing distances mean the far plane";
    // Switched off so that the next frame's count covers just the two screen cameras, Main and
    // Task.
    fromData->SetEnabled(false);

    // A camera that only renders on request (a slow minimap) is drawn by Render().
    map->SetEnabled(false);
    world.Frame(0.016f);
    EXPECT_EQ(views.size(), 2u);
    int pre = 0;
    // Render() works on a disabled camera: it calls the same hook as a normal frame, once, and
    // adds its view behind those the last frame left.
    map->onPreRender.Add([&](Camera&) { ++pre; });
    map->Render();
    EXPECT_EQ(pre, 1);
    EXPECT_EQ(views.back().view.cameraName, "Minimap Camera");
}

TEST_F(CameraTest, AScreenCameraSwappedToATargetBeforeItDrawsStillShowsOnScreen) {
    // What a resolution manager does: draw into a smaller target, then hand the camera back.
    auto small = std::make_shared<RenderTexture>(160, 90);
    int sizeSeen = 0;
    // The hook runs before the view takes its target, so PixelWidth still measures the screen
    // here, and the texture assigned here is the one the view records.
    cam->onPreRender.Add([&](Camera& c) {
        sizeSeen = c.PixelWidth();
        c.targetTexture = small;
    });
    // Handing the target back lets the next frame begin with a screen camera again. The recorded
    // view keeps a plain pointer to the texture, which stays valid because the local variable owns
    // it too.
    cam->onPostRender.Add([](Camera& c) { c.targetTexture.reset(); });
    world.Frame(0.016f);
    auto& views = static_cast<NullBackend&>(renderer.Backend()).Views();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].view.target, small.get());
    EXPECT_TRUE(views[0].view.showTargetOnScreen) << "the reduced picture is upscaled to the screen";
    // The view keeps the screen's width of 320 although its target is 160 wide.
    EXPECT_EQ(views[0].view.width, 320);
    EXPECT_EQ(sizeSeen, 320) << "before the swap the camera measures the screen";
    EXPECT_EQ(cam->targetTexture, nullptr);
    world.Frame(0.016f);
    EXPECT_EQ(views.size(), 1u) << "it stays a screen camera frame after frame";
}

// Slots and submeshes need not match in number. The three props cover fewer materials than
// submeshes, more materials than submeshes, and no materials.
TEST_F(CameraTest, MaterialSlotsBecomeDrawItems) {
    auto& lib = MaterialLibrary::Of(world);
    auto* hat = Prop("Hat", {0, 0, 5});
    hat->SetMesh("TopHat");  // two submeshes: hat and band
    hat->SetSharedMaterial(lib.Find("HatFelt"));
    auto* console = Prop("Console", {2, 0, 5});
    console->SetSharedMaterials({lib.Find("Default"), lib.Find("Highlight")});
    auto* bare = Prop("Bare", {-2, 0, 5});
    bare->SetSharedMaterials({});
    world.Frame(0.016f);
    auto& views = static_cast<NullBackend&>(renderer.Backend()).Views();
    ASSERT_EQ(views.size(), 1u);
    // Groups the items by object name in recorded order, so index 1 is the item submitted second
    // for that object. The pointers lead into the backend's own list and must not be used after
    // another frame.
    std::map<std::string, std::vector<const DrawItem*>> byName;
    for (auto& it : views[0].items)
        byName[it.renderer->GetGameObject().Name()].push_back(&it);
    ASSERT_EQ(byName["Hat"].size(), 2u) << "a one-material hat is drawn whole";
    // With one material for two submeshes, the second submesh is drawn with that same material
    // instead of being left out.
    EXPECT_EQ(byName["Hat"][1]->submesh, 1);
    EXPECT_EQ(byName["Hat"][1]->material->Name(), "HatFelt");
    ASSERT_EQ(byName["Console"].size(), 2u);
    EXPECT_FALSE(byName["Console"][0]->overlay);
    EXPECT_TRUE(byName["Console"][1]->overlay) << "an extra slot draws over the body";
    EXPECT_EQ(byName["Console"][1]->material->Name(), "Highlight");
    ASSERT_EQ(byName["Bare"].size(), 1u);
    EXPECT_EQ(byName["Bare"][0]->material->Name(), "Default")
        << "a renderer without materials draws with Default";
}

// The environment has to be prepared before InstallRenderer, since that call tries to open the
// window. The old DISPLAY value is copied into a string first, because the pointer from getenv may
// not survive unsetenv.
TEST(RenderSystemTest, AWindowThatCannotOpenFallsBackToHeadlessWithAWarning) {
    const char* display = std::getenv("DISPLAY");
    std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);  // no silent fallback to another video driver
    World world{rendertest::TempOptions("nowindow")};
    World::Scope scope{world};
    std::vector<std::string> warnings;
    // Attached before the renderer is installed, otherwise the one warning the test counts would
    // already have passed.
    world.Logger().OnLine.Add([&](LogLevel l, const std::string& s) {
        if (l == LogLevel::Warning) warnings.push_back(s);
    });
    RendererOptions o;
    o.headless = false;
    RenderSystem& r = InstallRenderer(world, o);
    EXPECT_TRUE(r.IsHeadless());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("running headless"), std::string::npos) << warnings[0];
    world.Frame(0.016f);  // and the world still runs
    unsetenv("SDL_VIDEODRIVER");
    if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
}

// On a 320 by 180 screen the centre is (160, 90). The point (3, 2, 0) is level with the camera,
// hence y = 90, and its z is the depth along the view, 10, not the straight distance of about
// 10.44.
TEST_F(CameraTest, ScreenPointsRaysAndHandedness) {
    cam->GetTransform().SetPosition({0, 2, -10});
    // Behind a character looking along +Z, +X is on the right of the screen.
    Vector3 right = cam->WorldToScreenPoint({3, 2, 0});
    EXPECT_GT(right.x, 160.f);
    EXPECT_NEAR(right.y, 90.f, 1e-3f);
    EXPECT_NEAR(right.z, 10.f, 1e-4f);
    EXPECT_GT(cam->WorldToScreenPoint({0, 5, 0}).y, 90.f) << "+Y is up on screen";

    Vector3 world_point{1.5f, 3.f, 4.f};
    Vector3 s = cam->WorldToScreenPoint(world_point);
    // The way back works because s.z carries the depth; x and y alone would only fix a ray.
    Vector3 back = cam->ScreenToWorldPoint(s);
    EXPECT_NEAR(glm::length(back - world_point), 0.f, 1e-3f);
    Ray ray = cam->ScreenPointToRay({s.x, s.y});
    Vector3 toPoint = glm::normalize(world_point - ray.origin);
    // The dot product of two unit vectors is 1 when they point the same way, so the check holds
    // wherever along the line the ray starts.
    EXPECT_NEAR(glm::dot(ray.direction, toPoint), 1.f, 1e-4f);
}

// Covers both ways to take a picture: SaveScreenshot writes at once and reports success,
// RequestScreenshot waits for the next frame.
TEST_F(CameraTest, ScreenshotsKeepTheSizeMultiplierAndReportBadPaths) {
    world.Frame(0.016f);
    auto dir = std::filesystem::path(world.GetPaths().persistentDataPath) / "Screenshots";
    for (int m : {1, 2, 3}) {
        std::string path = (dir / ("shot" + std::to_string(m) + ".png")).string();
        std::string error;
        ASSERT_TRUE(renderer.SaveScreenshot(path, m, &error)) << error;
        int w = 0, h = 0, comp = 0;
        // stbi_info reads the size from the image header without decoding the pixels. A multiplier
        // of 2 gives 640 by 360, and 3 gives 960 by 540.
        ASSERT_TRUE(stbi_info(path.c_str(), &w, &h, &comp)) << path;
        EXPECT_EQ(w, 320 * m);
        EXPECT_EQ(h, 180 * m);
    }
    EXPECT_EQ(renderer.ScreenWidth(), 320) << "the screen size is restored after a larger picture";
    std::string error;
    // Folders cannot be created under /proc even by root, so this fails whatever user runs the
    // tests.
    EXPECT_FALSE(renderer.SaveScreenshot("/proc/no/such/folder/shot.png", 1, &error));
    EXPECT_FALSE(error.empty());

    renderer.RequestScreenshot((dir / "next.png").string(), 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "next.png"));
    world.Frame(0.016f);
    EXPECT_TRUE(std::filesystem::exists(dir / "next.png"))
        << "requested pictures are taken as the frame is drawn";
}

TEST_F(CameraTest, SceneFogSettingsAreFoundOrMadeOnce) {
    RenderSettings& a = RenderSettings::Of(world);
    RenderSettings& b = RenderSettings::Of(world);
    EXPECT_EQ(&a, &b);
    a._fogMode = static_cast<int>(FogMode::Linear);
    // Near begins at 9.5, before the fog's end at 30, and Fogged begins at 39.5, beyond it. The
    // far plane alone would let both through, as the second frame shows.
    a._fogEnd = 30.f;
    Prop("Near", {0, 0, 10});
    Prop("Fogged", {0, 0, 40});
    world.Frame(0.016f);
    EXPECT_EQ(Drawn("Main Camera"), std::vector<std::string>{"Near"})
        << "nothing is drawn where the fog hides all";
    cam->_fog = false;
    world.Frame(0.016f);
    EXPECT_EQ(Drawn("Main Camera"), (std::vector<std::string>{"Fogged", "Near"}))
        << "a camera without fog sees further";
}

// The factor is the share of the object still visible: 1 is clear and 0 is fully hidden. The calls
// use start 20, end 40 and density 0.02. Linear at 30 gives (40 - 30) / (40 - 20) = 0.5, while 10
// and 90 fall outside the range and clamp to 1 and 0. Both exponential modes agree at 50, where
// 0.02 * 50 = 1; at 100 the product is 2, and its square gives exp(-4).
TEST_F(CameraTest, FogFormulas) {
    struct Case {
        FogMode mode;
        float distance, expected;
    } cases[] = {
        {FogMode::None, 1000.f, 1.f},
        {FogMode::Linear, 10.f, 1.f},
        {FogMode::Linear, 30.f, 0.5f},
        {FogMode::Linear, 90.f, 0.f},
        {FogMode::Exponential, 50.f, std::exp(-1.f)},
        {FogMode::ExponentialSquared, 50.f, std::exp(-1.f)},
        {FogMode::ExponentialSquared, 100.f, std::exp(-4.f)},
    };
    for (auto& c : cases)
        EXPECT_NEAR(FogFactor(c.mode, c.distance, 20.f, 40.f, 0.02f), c.expected, 1e-5f)
            << static_cast<int>(c.mode) << " at " << c.distance;
    EXPECT_FLOAT_EQ(FogFactor(FogMode::Linear, 5.f, 10.f, 10.f, 0.f), 1.f)
        << "start == end does not divide by zero";
}

TEST_F(CameraTest, ParticlesBurstStreamFadeAndCallTheEmissionHook) {
    GameObject* go = world.CreateObject("Sparkle");
    go->GetTransform().SetPosition({0, 1, 5});
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->_burstCount = 10;
    ps->_emissionRate = 50.f;
    ps->_duration = 0.5f;
    ps->_startLifetime = 0.4f;
    int emitted = 0;
    // The hook gets the particle by reference, so the colour it writes is the one the stored
    // particle keeps.
    ps->onEmit.Add([&](Particle& p) {
        ++emitted;
        p.color = {1.f, 0.f, 0.f, 1.f};
    });
    // The burst comes out inside Play itself, before time passes. The next 0.1 seconds at 50 per
    // second add 5 more, which makes 15.
    ps->Play();
    EXPECT_EQ(emitted, 10);
    EXPECT_EQ(ps->Particles().front().color, Color(1.f, 0.f, 0.f, 1.f)) << "the hook shapes each particle";
    ps->Simulate(0.1f);
    EXPECT_EQ(emitted, 15);
    world.Frame(0.016f);
    EXPECT_EQ(Drawn("Main Camera"), std::vector<std::string>{"Sparkle"});
    // Twenty steps of 0.05 make one second. Emission ends at 0.5 and a particle lives 0.4, so even
    // the last one is gone by about 0.9.
    for (int i = 0; i < 20; ++i)
        ps->Simulate(0.05f);
    EXPECT_FALSE(ps->IsPlaying()) << "a one-shot effect stops after its duration";
    EXPECT_TRUE(ps->Particles().empty()) << "and its particles die";
    // The list is empty by now, so the cap of 4 alone decides how many of the 100 are kept. Emit
    // works although the effect has stopped.
    ps->_maxParticles = 4;
    ps->Emit(100);
    EXPECT_EQ(ps->Particles().size(), 4u);
}

TEST_F(CameraTest, FrameLoopStopsOnItsBudgetsAndOnQuit) {
    FrameLoop loop;
    int hooks = 0;
    loop.beforeFrame.push_back([&](World&) { ++hooks; });
    FrameLoopOptions o;
    // With realTime off the loop does not wait for the clock; it advances by fixed 60 Hz steps, so
    // the frame counts below are exact.
    o.realTime = false;
    o.maxFrames = 12;
    auto r = loop.Run(world, o);
    EXPECT_EQ(r.frames, 12);
    EXPECT_EQ(hooks, 12);
    EXPECT_EQ(r.reason, FrameLoopResult::Reason::Frames);

    // A negative budget means no limit, which leaves the seconds to end this run.
    o.maxFrames = -1;
    o.maxSeconds = 0.5;
    int lastFrames = 0, framesSeen = 0, lastAt = -1;
    // framesSeen grows after the check, so lastAt counts from zero: 29 is the thirtieth frame.
    loop.beforeFrame.push_back([&](World&) {
        if (loop.IsLastFrame()) {
            ++lastFrames;
            lastAt = framesSeen;
        }
        ++framesSeen;
    });
    r = loop.Run(world, o);
    EXPECT_EQ(r.frames, 30) << "half a second of 60 Hz frames";
    EXPECT_EQ(lastFrames, 1) << "hooks know the frame that ends the budget (a screenshot is taken there)";
    EXPECT_EQ(lastAt, 29);
    loop.beforeFrame.pop_back();
    EXPECT_EQ(r.reason, FrameLoopResult::Reason::Seconds);

    o.maxSeconds = -1;
    int n = 0;
    // The stop function is asked before each frame. It answers false for n = 1, 2 and 3 and true
    // at 4, so three frames run; asked after each frame, it would let a fourth through.
    r = loop.Run(world, o, [&] { return ++n > 3; });
    EXPECT_EQ(r.frames, 3);
    EXPECT_EQ(r.reason, FrameLoopResult::Reason::Stopped);

    // Quitting from an afterFrame hook does not undo the frame just drawn, so the run reports one
    // frame.
    loop.afterFrame.push_back([](World& w) { w.Quit(); });
    r = loop.Run(world, o);
    EXPECT_EQ(r.frames, 1);
    EXPECT_EQ(r.reason, FrameLoopResult::Reason::Quit);
}

}  // namespace
