// The game's frame loop: steps one World until it quits, a frame or time budget runs out or the
// caller asks it to stop. Windowed runs are paced to the world's target frame rate in real time;
// headless runs step a fixed delta as fast as they can, so a test or a server-side run is exact.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class World;

struct FrameLoopOptions {
    std::int64_t maxFrames = -1;    // stop after this many frames (-1: no limit)
    double maxSeconds = -1.0;       // stop after this much game time (-1: no limit)
    bool realTime = true;           // pace frames to the wall clock (false: as fast as possible)
    float fixedDelta = 1.f / 60.f;  // delta of every frame when not real time
    // When set and not real time, the delta of each frame, asked before it (fixedDelta unused).
    std::function<float(World&)> deltaFor;
    int defaultFrameRate = 60;      // pace when the world's targetFrameRate is not set (<= 0)
    // The display's refresh paces the frames (the swap waits for it): without a target frame
    // rate the loop then only caps runaway speed, at maxFrameRate, instead of sleeping to a
    // period of its own that would beat against the refresh and halve the frame rate.
    bool vsync = false;
    int maxFrameRate = 240;
};

struct FrameLoopResult {
    std::int64_t frames = 0;
    double gameSeconds = 0.0;  // sum of the deltas handed to World::Frame
    double wallSeconds = 0.0;
    enum class Reason { Frames, Seconds, Quit, Stopped } reason = Reason::Stopped;
};

class FrameLoop {
public:
    // Hooks around every World::Frame; the UI and the app's demo hang their per-frame work here.
    std::vector<std::function<void(World&)>> beforeFrame;
    std::vector<std::function<void(World&)>> afterFrame;

    // Runs until a budget runs out, the world quits or `stop` returns true (checked every frame).
    FrameLoopResult Run(World& world, const FrameLoopOptions& options,
                        const std::function<bool()>& stop = {});

    // While hooks run: true when this frame uses up the frame or time budget.
    bool IsLastFrame() const { return lastFrame_; }

private:
    bool lastFrame_ = false;
};

}  // namespace engine
