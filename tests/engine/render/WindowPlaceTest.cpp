// Where the window opens: at the asked size on a screen with room for it, scaled down keeping its
// shape (and clear of the frame and title bar) inside a smaller screen's usable area, centred.
#include <gtest/gtest.h>

#include "engine/render/Window.h"

namespace engine {
namespace {

TEST(WindowPlace, TheAskedSizeWhereItFitsElseScaledIntoTheUsableArea) {
    struct Case {
        const char* what;
        int width, height;                 // asked
        int ux, uy, uw, uh;                // the usable area
        WindowPlace want;
    } cases[] = {
        {"a large screen", 1280, 720, 0, 0, 1920, 1040, {320, 176, 1280, 720}},
        {"exactly the screen", 1280, 720, 0, 0, 1280, 720, {0, 16, 1280, 720}},
        {"a small screen: wide shape kept, title bar on screen", 1280, 720, 0, 0, 800, 480, {16, 40, 768, 432}},
        {"a task bar on top", 1280, 720, 0, 40, 1024, 560, {57, 80, 910, 512}},
        {"a portrait window on a short screen", 720, 1280, 0, 0, 1366, 728, {492, 40, 382, 680}},
        {"no usable area known: as asked", 1280, 720, 0, 0, 0, 0, {-640, -344, 1280, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowPlace p = PlaceWindow(c.width, c.height, c.ux, c.uy, c.uw, c.uh);
        EXPECT_EQ(p.width, c.want.width);
        EXPECT_EQ(p.height, c.want.height);
        EXPECT_EQ(p.x, c.want.x);
        EXPECT_EQ(p.y, c.want.y);
        if (c.uw > 0 && (c.width > c.uw || c.height > c.uh)) {
            EXPECT_GE(p.y - 40, c.uy) << "the title bar stays on the screen";
            EXPECT_LE(p.x + p.width, c.ux + c.uw);
            EXPECT_LE(p.y + p.height, c.uy + c.uh);
            EXPECT_NEAR(double(p.width) / p.height, double(c.width) / c.height, 0.01);
        }
    }
}

}  // namespace
}  // namespace engine
