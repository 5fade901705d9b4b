// The movement wire forms: vector codes, 20-byte states, 5-byte steps, delta lists and the
// shared seeded generator.
#include <gtest/gtest.h>

#include "game/player/MovementDelta.h"
#include "game/player/NetworkedPlayerState.h"
#include "game/player/PredictableRandomNumberGenerator.h"

using namespace game;
using engine::Vector3;

// Checks the movement codecs both ways: values go through an encoder, and the tests compare the
// exact code or bytes, then what decoding gives back. The vector code comes first because a
// serialized state carries its position in that form, while deltas pack a step between two states
// into single bytes. Malformed input has to come back as an empty result. The generator tests pin
// exact numbers, since machines sharing a seed must draw alike. Each test builds its own values,
// so none depends on another having run.
TEST(VectorCode, RoundTripKeepsCentimetres) {
    const Vector3 v = DecodeVector(EncodeVector({1.234f, -2.5f, 50.f}));
    EXPECT_FLOAT_EQ(v.x, 1.23f);
    EXPECT_FLOAT_EQ(v.y, -2.50f);
    EXPECT_FLOAT_EQ(v.z, 50.00f);
}

// These inputs are exact in binary, so times 100 they are true ties: 12.5 goes to 12, 37.5 to 38
// and 62.5 to 62. Rounding halves away from zero would give 13 and 63.
TEST(VectorCode, HalvesRoundToEven) {
    struct Case {
        float in, out;
    } cases[] = {{0.125f, 0.12f}, {0.375f, 0.38f}, {-0.125f, -0.12f}, {0.625f, 0.62f}};
    for (const Case& c : cases) {
        const std::uint64_t code = EncodeVector({c.in, c.in, c.in});
        // The low 16 bits hold x in hundredths, offset by 32768 so negatives stay unsigned: 0.12
        // is stored as 32780. lround is needed because 0.12f * 100 need not be exactly 12.
        EXPECT_EQ(code & 0xFFFF, static_cast<std::uint64_t>(std::lround(c.out * 100) + 32768)) << c.in;
        const Vector3 v = DecodeVector(code);
        EXPECT_FLOAT_EQ(v.x, c.out) << c.in;
        EXPECT_FLOAT_EQ(v.y, c.out) << c.in;
        EXPECT_FLOAT_EQ(v.z, c.out) << c.in;
    }
    EXPECT_EQ(EncodeVector({0.125f, 0.f, 0.f}) & 0xFFFF, 32768u + 12u);
}

TEST(VectorCode, FieldsStayApartAtTheEdges) {
    // z uses the whole upper half, negative or far; x and y are pinned to their window.
    Vector3 v = DecodeVector(EncodeVector({-327.68f, 327.67f, -5000.25f}));
    // The window's ends fill the field exactly: -327.68 is stored as 0 and 327.67 as 65535. A z of
    // -500025 hundredths needs more than 16 bits and must not disturb its neighbours.
    EXPECT_FLOAT_EQ(v.x, -327.68f);
    EXPECT_FLOAT_EQ(v.y, 327.67f);
    EXPECT_FLOAT_EQ(v.z, -5000.25f);
    v = DecodeVector(EncodeVector({-400.f, 900.f, 12.f}));
    EXPECT_FLOAT_EQ(v.x, -327.68f);
    EXPECT_FLOAT_EQ(v.y, 327.67f);
    EXPECT_FLOAT_EQ(v.z, 12.f);
}

// The position code takes bytes 0 to 7 and the yaw float bytes 16 to 19, leaving eight for
// velocity. The time of 77 is not sent, so it reads back as 0 and the receiver has to supply its
// own.
TEST(NetworkedPlayerStateWire, TwentyBytesLittleEndianWithoutTime) {
    const NetworkedPlayerState s({1.f, 2.f, 3.f}, {0.5f, -9.81f, -0.25f}, 359.f, 77.0);
    const std::vector<std::uint8_t> bytes = s.Serialize();
    ASSERT_EQ(bytes.size(), 20u);
    const std::uint64_t code = EncodeVector(s.Position);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(bytes[i], static_cast<std::uint8_t>(code >> (8 * i)));
    auto back = NetworkedPlayerState::Deserialize(bytes);
    ASSERT_TRUE(back);
    EXPECT_FLOAT_EQ(back->Position.z, 3.f);
    EXPECT_FLOAT_EQ(back->Velocity.y, -9.81f);
    EXPECT_FLOAT_EQ(back->Velocity.z, -0.25f);
    EXPECT_FLOAT_EQ(back->Rotation, 359.f);
    EXPECT_EQ(back->TimeStamp, 0.0);
}

TEST(NetworkedPlayerStateWire, RefusesWrongSizesAndNonFiniteYaw) {
    std::vector<std::uint8_t> bytes = NetworkedPlayerState({1, 2, 3}, 10.f, 0).Serialize();
    EXPECT_FALSE(NetworkedPlayerState::Deserialize(std::span(bytes).first(19)));
    bytes.push_back(0);
    EXPECT_FALSE(NetworkedPlayerState::Deserialize(bytes));
    bytes.pop_back();
    // The push and pop have restored the valid 20 bytes, so only the yaw can cause the refusal.
    // Little-endian, these four bytes are 0x7FC00000.
    bytes[16] = 0x00, bytes[17] = 0x00, bytes[18] = 0xC0, bytes[19] = 0x7F;  // NaN
    EXPECT_FALSE(NetworkedPlayerState::Deserialize(bytes));
}

TEST(NetworkedPlayerStateChange, IgnoresVerticalVelocityAndTinyNoise) {
    const NetworkedPlayerState a({1, 2, 3}, {1, 0, 1}, 90.f, 0);
    NetworkedPlayerState b = a;
    b.Velocity.y = -3.f;
    b.TimeStamp = 10.0;
    EXPECT_FALSE(b.DeltaChange(a));
    b.Position.x += 1e-8f;
    EXPECT_FALSE(b.DeltaChange(a));
    // Each check from here starts from a fresh copy of a, so one field alone must trigger the
    // change. A thousandth counts although the wire keeps only hundredths.
    NetworkedPlayerState c = a;
    c.Position.x += 0.001f;
    EXPECT_TRUE(c.DeltaChange(a));
    c = a;
    c.Velocity.z = 0.f;
    EXPECT_TRUE(c.DeltaChange(a));
    c = a;
    c.Rotation = 91.f;
    EXPECT_TRUE(c.DeltaChange(a));
    EXPECT_FALSE(NetworkedPlayerState().DeltaChange(NetworkedPlayerState()));
}

TEST(NetworkedPlayerStateSum, AddsEveryComponent) {
    const NetworkedPlayerState s = NetworkedPlayerState({1, 2, 3}, {4, 5, 6}, 10.f, 1.5) +
                                   NetworkedPlayerState({1, 1, 1}, {1, 1, 1}, 5.f, 0.5);
    EXPECT_EQ(s.Position, Vector3(2, 3, 4));
    EXPECT_EQ(s.Velocity, Vector3(5, 6, 7));
    EXPECT_FLOAT_EQ(s.Rotation, 15.f);
    EXPECT_DOUBLE_EQ(s.TimeStamp, 2.0);
}

// The circle is spread over 0 to 255, about 1.41 degrees a code: 359 * 255 / 360 is 254.3, stored
// as 254, which decodes to 358.59.
TEST(MovementDeltaCode, YawOf359) {
    EXPECT_EQ(MovementDelta::EncodeYaw(359.f), 254);
    EXPECT_NEAR(MovementDelta::DecodeYaw(254), 358.59f, 0.005f);
    EXPECT_EQ(MovementDelta::EncodeYaw(-90.f), MovementDelta::EncodeYaw(90.f));  // absolute yaw
    EXPECT_EQ(MovementDelta::EncodeYaw(360.f), 255);
}

TEST(MovementDeltaCode, StepRanges) {
    struct Case {
        float step;
        std::uint8_t code;
        float decoded;
    } cases[] = {
        {0.f, 127, 0.f},     {0.05f, 132, 0.05f}, {-0.05f, 122, -0.05f},  // truncated toward zero
        {1.28f, 255, 1.28f}, {-1.27f, 0, -1.27f}, {0.019f, 128, 0.01f},
        {3.f, 255, 1.28f},   {-3.f, 0, -1.27f},  // beyond the byte: pinned, never wrapped
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MovementDelta::EncodeStep(c.step), c.code) << c.step;
        EXPECT_NEAR(MovementDelta::DecodeStep(c.code), c.decoded, 1e-6f) << c.step;
    }
}

TEST(MovementDeltaCode, BuiltFromTwoStates) {
    const NetworkedPlayerState a({10, 0, 5}, 0.f, 100.0);
    const NetworkedPlayerState b({10.5f, -0.2f, 4.f}, 180.f, 100.25);
    const MovementDelta d(a, b);
    // The tolerance allows for truncation, which can lose almost a hundredth; the yaw's 1.5 covers
    // one code of 1.41 degrees.
    EXPECT_NEAR(d.PositionStep().x, 0.5f, 0.011f);
    EXPECT_NEAR(d.PositionStep().y, -0.2f, 0.011f);
    EXPECT_NEAR(d.PositionStep().z, -1.f, 0.011f);
    EXPECT_NEAR(d.Yaw(), 180.f, 1.5f);
    EXPECT_NEAR(d.TimeStep(), 0.25f, 0.011f);
    const MovementDelta zero(a, a);
    EXPECT_EQ(zero.PositionStep(), Vector3(0.f));
    EXPECT_EQ(zero.TimeStep(), 0.f);
}

TEST(MovementDeltaList, RoundTripAndMalformedInput) {
    std::vector<MovementDelta> deltas(3);
    deltas[1].Rotation = 9;
    deltas[2].Position.z = 200;
    const std::vector<std::uint8_t> bytes = MovementDelta::SerializeList(deltas);
    // One count byte plus three deltas of five bytes each.
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes[0], 3);
    auto back = MovementDelta::DeserializeList(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, deltas);

    EXPECT_FALSE(MovementDelta::DeserializeList({}));
    EXPECT_FALSE(MovementDelta::DeserializeList(std::span(bytes).first(15)));  // count promises more
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(1);
    EXPECT_FALSE(MovementDelta::DeserializeList(longer));
    // A count of zero is a valid empty list, unlike the input with no bytes at all, which is
    // refused.
    const std::uint8_t empty[] = {0};
    auto none = MovementDelta::DeserializeList(empty);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

// The count is a single byte, so 45 of the 300 deltas are dropped. The count must match what is
// written, or the reader would refuse the whole list.
TEST(MovementDeltaList, KeepsAtMost255) {
    std::vector<MovementDelta> deltas(300);
    const std::vector<std::uint8_t> bytes = MovementDelta::SerializeList(deltas);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes.size(), 1u + 255u * 5u);
    EXPECT_TRUE(MovementDelta::DeserializeList(bytes));
}

TEST(PredictableRandom, SameSequenceFromSameSeed) {
    PredictableRandomNumberGenerator a(42), b(42);
    // These values exceed the 32-bit signed range, hence the 64-bit type. Drawing from a and b in
    // turn also shows that neither generator advances the other.
    const std::int64_t expected[] = {3397979675, 3263785912, 3148160401, 3816158454};
    for (std::int64_t e : expected) {
        EXPECT_EQ(a.Next(), e);
        EXPECT_EQ(b.Next(), e);
    }
}

TEST(PredictableRandom, RangeDrawsReachMaxOnlyAtTheTopState) {
    // multiplier 1, increment 0 holds the state where it was seeded.
    PredictableRandomNumberGenerator top(std::int64_t{1} << 32, 1, 0, 4294967295);
    // The draw scales the state by 4294967295, so only that state reaches the maximum. One below
    // it gives 9.999999998, cut to 9.
    EXPECT_EQ(top.Next(0, 10), 10);
    EXPECT_DOUBLE_EQ(top.Next(2.0, 4.0), 4.0);
    PredictableRandomNumberGenerator below(std::int64_t{1} << 32, 1, 0, 4294967294);
    EXPECT_EQ(below.Next(0, 10), 9);
    std::int32_t out = -1;
    below.NextRef(-5, 5, out);
    EXPECT_EQ(out, 4);

    PredictableRandomNumberGenerator g(7);
    for (int i = 0; i < 2000; ++i) {
        const std::int32_t v = g.Next(3, 9);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 9);
    }
}

// The arguments are modulus, multiplier, increment and seed, so the first state is 0 * 1 - 25. A
// remainder wrapped to be non-negative would give 5 instead.
TEST(PredictableRandom, RemainderKeepsTheDividendsSign) {
    PredictableRandomNumberGenerator g(10, 1, -25, 0);
    EXPECT_EQ(g.Next(), -5);  // -25 mod 10 with the dividend's sign
}
