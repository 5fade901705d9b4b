/*
 * Checks how coroutine routines owned by a component are started, resumed and stopped as the
 * world's frames go by. Runner's routines push a word into its log after a wait ends, so the log
 * shows how far a routine got. StartRoutine runs the body up to its first wait, and later Frame
 * calls resume it when the wait is over. The fixture's object is active from the start, which
 * starting a routine requires.
 */
#include <gtest/gtest.h>

#include "TestComponents.h"

using namespace engine;

namespace {

class Runner : public Component {
public:
    std::vector<std::string> log;
    bool flag = false;

    Routine Child() {
        log.push_back("child-start");
        co_await NextFrame{};
        log.push_back("child-end");
    }
    Routine Steps() {
        log.push_back("begin");
        co_await NextFrame{};
        log.push_back("frame");
        co_await Seconds{0.1};
        log.push_back("seconds");
        co_await Child();
        log.push_back("after-child");
        co_await Until{[this] { return flag; }};
        log.push_back("until");
    }
    Routine Scaled(double s, const char* name) {
        co_await Seconds{s};
        log.push_back(name);
    }
    Routine Real(double s, const char* name) {
        co_await RealSeconds{s};
        log.push_back(name);
    }
    Routine Forever() {
        for (;;) {
            co_await NextFrame{};
            log.push_back("tick");
        }
    }
    Routine StopsItself() {
        log.push_back("self");
        // Stopping from inside does not cut the body short at this line; it runs on to the next
        // wait and is not resumed from there.
        StopAllRoutines();
        co_await NextFrame{};
        log.push_back("never");
    }
};

struct RoutineTest : ::testing::Test {
    World world{coretest::TempWorldOptions("routines")};
    World::Scope scope{world};
    GameObject* obj = world.CreateObject("R");
    Runner* r = obj->AddComponent<Runner>();
};

TEST_F(RoutineTest, RunsToTheFirstWaitAtOnceThenResumesAtFrameBoundaries) {
    r->StartRoutine(r->Steps());
    EXPECT_EQ(r->log, (std::vector<std::string>{"begin"}));
    world.Frame(0.02f);
    EXPECT_EQ(r->log.back(), "frame");
    // The wait began at 0.02 s, when "frame" was logged, so only 0.05 of its 0.1 s have passed
    // after this frame.
    world.Frame(0.05f);
    EXPECT_EQ(r->log.back(), "frame");
    world.Frame(0.05f);  // 0.1 s have passed since the wait began
    // "seconds" was logged just before in the same resume, as an awaited child starts at once.
    EXPECT_EQ(r->log.back(), "child-start");
    world.Frame(0.02f);
    EXPECT_EQ(r->log.back(), "after-child") << "the awaiting routine goes on in the frame its child ends";
    world.Frame(0.02f);
    EXPECT_EQ(r->log.back(), "after-child");
    r->flag = true;
    world.Frame(0.02f);
    EXPECT_EQ(r->log.back(), "until");
}

TEST_F(RoutineTest, ScaledWaitsStopWithTheTimeScaleAndRealWaitsDoNot) {
    world.Time().SetTimeScale(0.f);
    r->StartRoutine(r->Scaled(0.1, "scaled"));
    r->StartRoutine(r->Real(0.1, "real"));
    // Ten frames make 0.2 s of unscaled time, enough for the real wait, while the scaled clock
    // stands still.
    for (int i = 0; i < 10; ++i) world.Frame(0.02f);
    EXPECT_EQ(r->log, (std::vector<std::string>{"real"}));
    world.Time().SetTimeScale(1.f);
    // Six frames give 0.12 s of scaled time, just past the 0.1 s wait.
    for (int i = 0; i < 6; ++i) world.Frame(0.02f);
    EXPECT_EQ(r->log, (std::vector<std::string>{"real", "scaled"}));
}

TEST_F(RoutineTest, StopsWithItsComponentItsObjectOrOnRequest) {
    RoutineHandle h = r->StartRoutine(r->Forever());
    world.Frame(0.02f);
    EXPECT_EQ(r->log.size(), 1u);
    r->StopRoutine(h);
    world.Frame(0.02f);
    EXPECT_EQ(r->log.size(), 1u);

    r->StartRoutine(r->Forever());
    obj->SetActive(false);
    obj->SetActive(true);
    world.Frame(0.02f);
    // The one entry is the first routine's tick; reactivating the object does not bring the second
    // routine back.
    EXPECT_EQ(r->log.size(), 1u) << "deactivating the object stops its routines";

    r->log.clear();
    r->StartRoutine(r->StopsItself());
    world.Frame(0.02f);
    EXPECT_EQ(r->log, (std::vector<std::string>{"self"}));

    r->StartRoutine(r->Forever());
    world.Destroy(r);
    world.Frame(0.02f);  // destroyed at the end of this frame, after one more tick
    world.Frame(0.02f);
    EXPECT_EQ(obj->GetComponent<Runner>(), nullptr);
}

TEST_F(RoutineTest, AnInactiveObjectCannotStartARoutine) {
    obj->SetActive(false);
    // A refused start gives back a handle that tests false.
    EXPECT_FALSE(r->StartRoutine(r->Forever()));
}

}  // namespace
