// Frames per second of the station with ten walking characters at 1280x720 in a real window
// (Xvfb and Mesa's software renderer when there is no display), at render scale 1 and 0.5,
// measured in alternating rounds in one run so both see the same machine state. Each round draws
// scale 1 in three looks side by side: the reference (blob shadows and plain colours: the station
// as it looked before, and the low setting), blob shadows with detail pictures, and the high
// setting (the key light's shadow map, detail pictures), the last also at scale 0.5; it prints
// each one's cost against the reference.
//   bench_render [--frames N] [--rounds R] [--width W] [--height H] [--msaa S] [--hud 1] [--scene S]
// --hud 1 adds the UI, touch rig and minimap (whose camera draws the station again a few times a
// second); the RESULT lines then carry "hud" in their names. --scene picks the scene (default
// Station, played as a campaign match; the game's own start is the main menu). --map-interval
// sets the seconds between redraws of the minimap's picture (0: every frame, as it once was).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "apps/crewfall/CrewfallApp.h"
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

}  // namespace

int main(int argc, char** argv) {
    int frames = 120, rounds = 3, width = 1280, height = 720, msaa = 4;
    bool hud = false;
    std::string scene = "Station";
    float mapInterval = -1.f;  // the map's own default
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        int v = std::atoi(argv[i + 1]);
        if (a == "--frames")
            frames = v;
        else if (a == "--rounds")
            rounds = v;
        else if (a == "--width")
            width = v;
        else if (a == "--height")
            height = v;
        else if (a == "--msaa")
            msaa = v;
        else if (a == "--hud")
            hud = v != 0;
        else if (a == "--map-interval")
            mapInterval = static_cast<float>(std::atof(argv[i + 1]));
        else if (a == "--scene")
            scene = argv[i + 1];
    }
    apptest::XvfbDisplay display;
    if (!display.Available()) {
        std::fprintf(stderr, "bench_render: no X display and no Xvfb\n");
        return 1;
    }
    crewfall::AppOptions o;
    o.width = width;
    o.height = height;
    o.vsync = false;
    o.msaaSamples = msaa;
    o.presentationKit = hud;
    o.scene = scene;
    o.logLevel = "error";
    o.dataDir = "/tmp/crewfall-bench-render/data";
    o.configDir = "/tmp/crewfall-bench-render/config";
    crewfall::CrewfallApp app(o);
    if (!app.Boot() || app.Renderer()->IsHeadless()) {
        std::fprintf(stderr, "bench_render: could not open an OpenGL 3.3 window\n");
        return 1;
    }
    engine::World& world = app.GetWorld();
    engine::World::Scope scope(world);
    if (engine::MiniMap* map = engine::MiniMap::Of(world); map && mapInterval >= 0.f)
        map->_pictureInterval = mapInterval;
    using engine::ShadowQuality;
    const Look saved{engine::RenderQuality::Shadows(world.Prefs()), engine::RenderQuality::Effects(world.Prefs())};
    // The earlier look (blob shadows, plain colours, also the low setting), details alone, high.
    const Look reference{ShadowQuality::Blob, false}, low{ShadowQuality::Blob, true}, high{ShadowQuality::Map, true};
    // Warm-up: uploads, shader compile, caches.
    for (Look l : {reference, low, high})
        MeasureFps(world, app, 1.f, 20, l);

    double sum1 = 0, sumHalf = 0, sumRef = 0, sumLow = 0;
    std::printf("%-6s %14s %14s %14s %14s\n", "round", "reference", "blob+detail", "high", "high 0.5");
    for (int r = 0; r < rounds; ++r) {
        double ref = MeasureFps(world, app, 1.f, frames, reference);
        double l = MeasureFps(world, app, 1.f, frames, low);
        double a = MeasureFps(world, app, 1.f, frames, high);
        double b = MeasureFps(world, app, 0.5f, frames, high);
        sumRef += ref;
        sumLow += l;
        sum1 += a;
        sumHalf += b;
        std::printf("%-6d %14.1f %14.1f %14.1f %14.1f\n", r + 1, ref, l, a, b);
    }
    engine::RenderQuality::SetShadows(world.Prefs(), saved.shadows);
    engine::RenderQuality::SetEffects(world.Prefs(), saved.effects);
    int draws = 0, drawn = 0;
    for (auto& st : app.Renderer()->LastFrameStats()) {
        draws += st.drawCalls;
        drawn += static_cast<int>(st.drawn.size());
    }
    std::printf("last frame: %d renderers drawn, %d draw calls\n", drawn, draws);
    std::string renderer = app.Renderer()->Backend().Describe();
    std::printf("%s, %dx%d, %dx MSAA, %s, %d frames x %d rounds, driver %s\n", scene.c_str(), width, height,
                app.Renderer()->GetWindow().Samples(), hud ? "with UI and minimap" : "scene only", frames,
                rounds, renderer.c_str());
    const char* what = hud ? "render_station_hud" : "render_station";
    std::printf("RESULT %s_fps_scale_1 %.1f fps\n", what, sum1 / rounds);
    std::printf("RESULT %s_fps_scale_0.5 %.1f fps\n", what, sumHalf / rounds);
    std::printf("RESULT %s_frame_ms_scale_1 %.2f ms\n", what, 1000.0 * rounds / sum1);
    std::printf("RESULT %s_frame_ms_scale_0.5 %.2f ms\n", what, 1000.0 * rounds / sumHalf);
    // Frame costs against the earlier look (frames per second are inverse costs).
    std::printf("RESULT %s_reference_frame_ms_scale_1 %.2f ms\n", what, 1000.0 * rounds / sumRef);
    std::printf("RESULT %s_blob_detail_frame_ms_scale_1 %.2f ms\n", what, 1000.0 * rounds / sumLow);
    std::printf("RESULT %s_high_cost_vs_reference %.2f x\n", what, sumRef / sum1);
    std::printf("RESULT %s_blob_detail_cost_vs_reference %.2f x\n", what, sumRef / sumLow);
    return 0;
}
