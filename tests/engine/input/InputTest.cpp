/*
 * Feeds made-up input into Input and checks what the next frame reports. Injected calls and SDL
 * events queue up, world.Frame turns them into down, held and up states, and only then do the
 * reads count, so each test goes inject, Frame, expect. Edges last one frame, which is why many
 * checks are repeated after a second Frame. The last test leaves devices aside and checks the key
 * names that scene JSON uses.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/KeyCode.h"

namespace engine {
namespace {

WorldOptions Quiet() {
    WorldOptions o;
    o.name = "input";
    o.logLevel = LogLevel::Off;
    return o;
}

TEST(Input, KeysGoDownStayHeldAndComeUpOneFrameEach) {
    World world(Quiet());
    InstallInput(world);
    Input& in = Input::Of(world);
    in.InjectKey(KeyCode::E, true);
    world.Frame(0.016f);
    EXPECT_TRUE(in.GetKeyDown(KeyCode::E));
    EXPECT_TRUE(in.GetKey(KeyCode::E));
    world.Frame(0.016f);
    EXPECT_FALSE(in.GetKeyDown(KeyCode::E));
    EXPECT_TRUE(in.GetKey(KeyCode::E));
    in.InjectKey(KeyCode::E, true);  // a repeat is no new press
    // The repeat and the release land in the same frame, so the frame shows an up edge without a
    // new down edge.
    in.InjectKey(KeyCode::E, false);
    world.Frame(0.016f);
    EXPECT_FALSE(in.GetKeyDown(KeyCode::E));
    EXPECT_TRUE(in.GetKeyUp(KeyCode::E));
    EXPECT_FALSE(in.GetKey(KeyCode::E));
    // A tap between two frames reads as both edges in the next one.
    in.TapKey(KeyCode::Escape);
    world.Frame(0.016f);
    EXPECT_TRUE(in.GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(in.GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(in.GetKey(KeyCode::Escape));
    world.Frame(0.016f);
    EXPECT_FALSE(in.GetKeyDown(KeyCode::Escape));
    EXPECT_FALSE(in.GetKeyUp(KeyCode::Escape));
    // None can be asked about like a real key and reads as not held.
    EXPECT_FALSE(in.GetKey(KeyCode::None));
}

TEST(Input, PointerAndFingersKeepTheirFrameState) {
    World world(Quiet());
    InstallInput(world);
    Input& in = Input::Of(world);
    in.InjectPointerPosition(Vector2{10.f, 20.f});
    in.InjectPointerButton(0, true);
    in.InjectTouch(7, TouchPhase::Began, Vector2{100.f, 100.f});
    world.Frame(0.016f);
    EXPECT_TRUE(in.GetPointerDown(0));
    EXPECT_EQ(in.PointerPosition(), (Vector2{10.f, 20.f}));
    // A fatal check, because the next line dereferences the result.
    ASSERT_NE(in.FindTouch(7), nullptr);
    EXPECT_EQ(in.FindTouch(7)->phase, TouchPhase::Began);
    in.InjectPointerPosition(Vector2{15.f, 20.f});
    in.InjectTouch(7, TouchPhase::Moved, Vector2{110.f, 95.f});
    in.InjectTouch(9, TouchPhase::Moved, Vector2{1.f, 1.f});  // never began: ignored
    world.Frame(0.016f);
    // The delta is the move since the last frame: x 15 - 10 = 5, y 20 - 20 = 0. The finger's works
    // the same way: 110 - 100 = 10 and 95 - 100 = -5.
    EXPECT_EQ(in.PointerDelta(), (Vector2{5.f, 0.f}));
    EXPECT_TRUE(in.GetPointer(0));
    EXPECT_EQ(in.FindTouch(7)->delta, (Vector2{10.f, -5.f}));
    EXPECT_EQ(in.FindTouch(9), nullptr);
    in.InjectTouch(7, TouchPhase::Ended, Vector2{110.f, 95.f});
    in.InjectPointerButton(0, false);
    world.Frame(0.016f);
    // A lifted finger stays findable for one frame so that readers can see it end; the frame
    // after, it is gone from Touches().
    EXPECT_EQ(in.FindTouch(7)->phase, TouchPhase::Ended);
    EXPECT_TRUE(in.GetPointerUp(0));
    world.Frame(0.016f);
    EXPECT_TRUE(in.Touches().empty());
    EXPECT_FALSE(in.GetPointer(5));  // no such button
}

TEST(Input, SdlEventsBecomeKeysFingersAndText) {
    World world(Quiet());
    InstallInput(world);
    Input& in = Input::Of(world);
    // SDL gives finger positions as fractions of the window, so the size must be set before the
    // event: 0.5 * 1000 = 500 and 0.5 * 500 = 250.
    in.screenWidth = 1000;
    in.screenHeight = 500;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_F12;
    in.HandleSdlEvent(e);
    e.key.keysym.sym = SDLK_TAB;
    in.HandleSdlEvent(e);
    e.key.keysym.sym = SDLK_q;
    e.key.repeat = 1;  // held-key repeats are not presses
    in.HandleSdlEvent(e);
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 3;
    f.tfinger.x = 0.5f;
    f.tfinger.y = 0.5f;
    in.HandleSdlEvent(f);
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    std::snprintf(t.text.text, sizeof t.text.text, "%s", "ab");
    in.HandleSdlEvent(t);
    world.Frame(0.016f);
    EXPECT_TRUE(in.GetKeyDown(KeyCode::F12));
    EXPECT_TRUE(in.GetKeyDown(KeyCode::Tab));
    EXPECT_FALSE(in.GetKey(KeyCode::Q));
    ASSERT_NE(in.FindTouch(3), nullptr);
    EXPECT_EQ(in.FindTouch(3)->position, (Vector2{500.f, 250.f}));
    EXPECT_EQ(in.TypedText(), "ab");
    // Key-ups that happen while another window has focus do not arrive here. Without a release on
    // focus loss, F12 and Tab would stay held; the finger is canceled rather than ended, so it
    // does not count as a normal lift.
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    in.HandleSdlEvent(lost);
    world.Frame(0.016f);
    EXPECT_TRUE(in.GetKeyUp(KeyCode::F12));
    EXPECT_FALSE(in.GetKey(KeyCode::Tab));
    EXPECT_EQ(in.FindTouch(3)->phase, TouchPhase::Canceled);
}

TEST(KeyCode, NamesRoundTripAndScenesWriteKeysByName) {
    for (int k = 1; k < kKeyCount; ++k) {
        auto key = static_cast<KeyCode>(k);
        if (KeyName(key) == "None") continue;  // gaps in the numbering
        EXPECT_EQ(KeyFromName(KeyName(key)), key) << KeyName(key);
    }
    // Lookup ignores case and knows short forms such as "esc"; an unknown name gives None instead
    // of an error.
    EXPECT_EQ(KeyFromName("f"), KeyCode::F);
    EXPECT_EQ(KeyFromName("esc"), KeyCode::Escape);
    EXPECT_EQ(KeyFromName("F13"), KeyCode::None);
    EXPECT_EQ(KeyFromName("Fx"), KeyCode::None);
    World world(Quiet());
    LoadContext ctx{world, nullptr, nullptr, {}, ""};
    KeyCode k = KeyCode::None;
    FieldCodec<KeyCode>::Read(Json("Tab"), k, ctx);
    EXPECT_EQ(k, KeyCode::Tab);
    FieldCodec<KeyCode>::Read(Json(int(KeyCode::F1)), k, ctx);
    EXPECT_EQ(k, KeyCode::F1);
    // Unlike KeyFromName, reading a field throws on an unknown name or an out-of-range number, and
    // it leaves the target alone: k still holds F1 from the read before.
    EXPECT_THROW(FieldCodec<KeyCode>::Read(Json("Jump"), k, ctx), std::invalid_argument);
    EXPECT_THROW(FieldCodec<KeyCode>::Read(Json(9999), k, ctx), std::invalid_argument);
    EXPECT_EQ(k, KeyCode::F1);
}

}  // namespace
}  // namespace engine
