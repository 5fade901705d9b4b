/*
 * Steps a world frame by frame: it checks the reasons to end, chooses or measures the delta, then
 * runs the hooks around World::Frame and adds up the totals. Limits are tested before each frame,
 * so a budget of 0 runs none.
 */
#include "engine/render/FrameLoop.h"

#include <chrono>
#include <thread>

#include "engine/core/World.h"

namespace engine {

FrameLoopResult FrameLoop::Run(World& world, const FrameLoopOptions& options,
                               const std::function<bool()>& stop) {
    using SteadyClock = std::chrono::steady_clock;
    FrameLoopResult result;
    const auto start = SteadyClock::now();
    auto last = start;
    auto nextFrame = start;

    for (;;) {
        if (options.maxFrames >= 0 && result.frames >= options.maxFrames) {
            result.reason = FrameLoopResult::Reason::Frames;
            break;
        }
        // The tolerance absorbs rounding in the sum, which could otherwise cost one extra frame.
        if (options.maxSeconds >= 0.0 && result.gameSeconds >= options.maxSeconds - 1e-9) {
            result.reason = FrameLoopResult::Reason::Seconds;
            break;
        }
        if (world.QuitRequested()) {
            result.reason = FrameLoopResult::Reason::Quit;
            break;
        }
        if (stop && stop()) {
            result.reason = FrameLoopResult::Reason::Stopped;
            break;
        }

        float dt = options.deltaFor && !options.realTime ? options.deltaFor(world) : options.fixedDelta;
        if (options.realTime) {
            const int fps = world.targetFrameRate > 0 ? world.targetFrameRate
                            : options.vsync           ? options.maxFrameRate
                                                      : options.defaultFrameRate;
            const auto period =
                std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(1.0 / fps));
            // Advances a fixed schedule instead of sleeping one period from now, so late wake-ups
            // do not add up. At 60 fps, a lag of up to about 67 ms is made good by frames without
            // sleep.
            nextFrame += period;
            auto now = SteadyClock::now();
            if (nextFrame > now) {
                std::this_thread::sleep_until(nextFrame);
            } else if (now - nextFrame > period * 4) {
                nextFrame = now;  // far behind (a hitch or a breakpoint): do not try to catch up
            }
            now = SteadyClock::now();
            // The delta is measured after the sleep, so it includes the wait.
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
        }

        // Needs dt, and must be set before the hooks that ask IsLastFrame. A quit or stop cannot
        // be foreseen here.
        lastFrame_ = (options.maxFrames >= 0 && result.frames + 1 >= options.maxFrames) ||
                     (options.maxSeconds >= 0.0 && result.gameSeconds + dt >= options.maxSeconds - 1e-9);
        for (auto& hook : beforeFrame)
            hook(world);
        world.Frame(dt);
        for (auto& hook : afterFrame)
            hook(world);
        ++result.frames;
        result.gameSeconds += dt;
    }
    lastFrame_ = false;
    result.wallSeconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
    return result;
}

}  // namespace engine
