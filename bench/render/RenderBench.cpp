// Frames per second of the station with ten walking characters at 1280x720 in a real window
// (Xvfb and Mesa's software renderer when there is no display), side by side with the reference
// station: the plan of 3 x 4 box rooms on straight corridors as it stood before the irregular plan
// (bench/render/data/ReferenceStation.json), drawn by today's renderer. Each round boots the game
// on the reference, then on the shipped station, and draws each at render scale 1 in the default
// look (the key light's shadow map, detail pictures) and the low setting (blob shadows, plain
// colours, no detail props), the shipped station's default also at scale 0.5; it prints medians
// over the rounds and each station's cost against the reference in the same look.
//   bench_render [--frames N] [--rounds R] [--width W] [--height H] [--msaa S] [--hud 1] [--scene S]
// --hud 1 adds the UI, touch rig and minimap (whose camera draws the station again a few times a
// second); the RESULT lines then carry "hud" in their names. --scene picks the scene (default
// Station, played as a campaign match; the game's own start is the main menu; the reference
// stands in for the station only). --map-interval sets the seconds between redraws of the
// minimap's picture (0: every frame, as it once was).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/crewfall/CrewfallApp.h"
#include "engine/core/Json.h"
#include "engine/minimap/MiniMap.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderSystem.h"
#include "tests/apps/crewfall/XvfbDisplay.h"

namespace {

// The render settings one column of the table draws with.
struct Look {
    engine::ShadowQuality shadows;
    bool effects;
};
const Look kDefault{engine::ShadowQuality::Map, true}, kLow{engine::ShadowQuality::Blob, false};

struct Options {
    int frames = 120, rounds = 5, width = 1280, height = 720, msaa = 4;
    bool hud = false;
    std::string scene = "Station";
    float mapInterval = -1.f;  // the map's own default
};

double MeasureFps(engine::World& world, crewfall::CrewfallApp& app, float scale, int frames, Look look) {
    engine::RenderQuality::SetShadows(world.Prefs(), look.shadows);
    engine::RenderQuality::SetEffects(world.Prefs(), look.effects);
    if (auto* cam = engine::Camera::Main(world)) cam->_renderScale = scale;
    engine::FrameLoopOptions o;
    o.realTime = false;  // as fast as the renderer goes; game time still advances at 60 Hz
    o.maxFrames = frames;
    auto start = std::chrono::steady_clock::now();
    app.Loop().Run(world, o);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return frames / s;
}

int RenderersDrawn(crewfall::CrewfallApp& app) {
    int drawn = 0;
    for (auto& st : app.Renderer()->LastFrameStats()) drawn += static_cast<int>(st.drawn.size());
    return drawn;
}

// One station's figures of one round.
struct Round {
    double def = 0, low = 0, half = 0;
    int drawnDefault = 0, drawnLow = 0;
    std::string driver;
    int samples = 0;
};

// Boots the game on the scene (the reference's definition standing in for it when given), warms
// up and measures each look; false when no window opens.
bool MeasureStation(const Options& opt, const engine::Json* reference, bool withHalf, Round& out) {
    crewfall::AppOptions o;
    o.width = opt.width;
    o.height = opt.height;
    o.vsync = false;
    o.msaaSamples = opt.msaa;
    o.presentationKit = opt.hud;
    o.scene = opt.scene;
    o.logLevel = "error";
    o.dataDir = "/tmp/crewfall-bench-render/data";
    o.configDir = "/tmp/crewfall-bench-render/config";
    crewfall::CrewfallApp app(o);
    if (reference)
        app.onWorldCreated.Add([&](engine::World& w) { w.Scenes().RegisterScene(opt.scene, *reference); });
    if (!app.Boot() || app.Renderer()->IsHeadless()) return false;
    engine::World& world = app.GetWorld();
    engine::World::Scope scope(world);
    if (engine::MiniMap* map = engine::MiniMap::Of(world); map && opt.mapInterval >= 0.f)
        map->_pictureInterval = opt.mapInterval;
    // Warm-up: uploads, shader compile, caches.
    for (Look l : {kDefault, kLow})
        MeasureFps(world, app, 1.f, 20, l);
    out.def = MeasureFps(world, app, 1.f, opt.frames, kDefault);
    out.drawnDefault = RenderersDrawn(app);
    out.low = MeasureFps(world, app, 1.f, opt.frames, kLow);
    out.drawnLow = RenderersDrawn(app);
    if (withHalf) out.half = MeasureFps(world, app, 0.5f, opt.frames, kDefault);
    out.driver = app.Renderer()->Backend().Describe();
    out.samples = app.Renderer()->GetWindow().Samples();
    return true;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        int v = std::atoi(argv[i + 1]);
        if (a == "--frames")
            opt.frames = v;
        else if (a == "--rounds")
            opt.rounds = std::max(1, v);
        else if (a == "--width")
            opt.width = v;
        else if (a == "--height")
            opt.height = v;
        else if (a == "--msaa")
            opt.msaa = v;
        else if (a == "--hud")
            opt.hud = v != 0;
        else if (a == "--map-interval")
            opt.mapInterval = static_cast<float>(std::atof(argv[i + 1]));
        else if (a == "--scene")
            opt.scene = argv[i + 1];
    }
    std::unique_ptr<engine::Json> reference;
    if (opt.scene == "Station") {
        std::ifstream in(CREWFALL_BENCH_REFERENCE_STATION);
        std::stringstream text;
        text << in.rdbuf();
        reference = std::make_unique<engine::Json>(engine::Json::parse(text.str(), nullptr, false));
        if (!in || reference->is_discarded()) {
            std::fprintf(stderr, "bench_render: cannot read the reference station %s\n",
                         CREWFALL_BENCH_REFERENCE_STATION);
            return 1;
        }
    }
    apptest::XvfbDisplay display;
    if (!display.Available()) {
        std::fprintf(stderr, "bench_render: no X display and no Xvfb\n");
        return 1;
    }

    std::vector<double> refDef, refLow, def, low, half;
    Round ref, cur;
    std::printf("%-6s %14s %14s %14s %14s %14s\n", "round", "ref default", "ref low", "default", "low",
                "default 0.5");
    for (int r = 0; r < opt.rounds; ++r) {
        // The two stations back to back, so both see the same machine state.
        if ((reference && !MeasureStation(opt, reference.get(), false, ref)) ||
            !MeasureStation(opt, nullptr, true, cur)) {
            std::fprintf(stderr, "bench_render: could not open an OpenGL 3.3 window\n");
            return 1;
        }
        refDef.push_back(ref.def);
        refLow.push_back(ref.low);
        def.push_back(cur.def);
        low.push_back(cur.low);
        half.push_back(cur.half);
        std::printf("%-6d %14.1f %14.1f %14.1f %14.1f %14.1f\n", r + 1, ref.def, ref.low, cur.def, cur.low,
                    cur.half);
    }
    std::printf("last frame, renderers drawn: reference %d default, %d low; station %d default, %d low\n",
                ref.drawnDefault, ref.drawnLow, cur.drawnDefault, cur.drawnLow);
    std::printf("%s, %dx%d, %dx MSAA, %s, %d frames x %d rounds, driver %s\n", opt.scene.c_str(), opt.width,
                opt.height, cur.samples, opt.hud ? "with UI and minimap" : "scene only", opt.frames, opt.rounds,
                cur.driver.c_str());
    const char* what = opt.hud ? "render_station_hud" : "render_station";
    // Medians over the rounds: a shared machine's load comes and goes.
    double mDef = Median(def), mLow = Median(low), mHalf = Median(half);
    std::printf("RESULT %s_fps_scale_1 %.1f fps\n", what, mDef);
    std::printf("RESULT %s_fps_scale_0.5 %.1f fps\n", what, mHalf);
    std::printf("RESULT %s_frame_ms_scale_1 %.2f ms\n", what, 1000.0 / mDef);
    std::printf("RESULT %s_frame_ms_scale_0.5 %.2f ms\n", what, 1000.0 / mHalf);
    std::printf("RESULT %s_low_frame_ms_scale_1 %.2f ms\n", what, 1000.0 / mLow);
    if (!reference) return 0;
    double mRefDef = Median(refDef), mRefLow = Median(refLow);
    std::printf("RESULT %s_reference_frame_ms_scale_1 %.2f ms\n", what, 1000.0 / mRefDef);
    std::printf("RESULT %s_reference_low_frame_ms_scale_1 %.2f ms\n", what, 1000.0 / mRefLow);
    // Frame costs against the reference in the same look (frames per second are inverse costs).
    std::printf("RESULT %s_cost_vs_reference %.2f x\n", what, mRefDef / mDef);
    std::printf("RESULT %s_low_cost_vs_reference %.2f x\n", what, mRefLow / mLow);
    return 0;
}
