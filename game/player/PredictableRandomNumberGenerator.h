// A seeded linear congruential generator whose sequence is the same on every machine, so the
// host and the clients draw the same task deck from one shared seed.
#pragma once

#include <cstdint>

namespace game {

class PredictableRandomNumberGenerator {
public:
    static constexpr std::int64_t DEFAULT_MOD1 = 2;
    static constexpr std::int64_t DEFAULT_MOD2 = 32;
    static constexpr std::int64_t DEFAULT_MULT = 1103515245;
    static constexpr std::int64_t DEFAULT_INC = 12345;
    static constexpr double DIVISOR = 4294967295.0;

    explicit PredictableRandomNumberGenerator(std::int64_t seed);
    PredictableRandomNumberGenerator(std::int64_t modulus, std::int64_t multiplier, std::int64_t increment,
                                     std::int64_t seed);

    // state = (multiplier x state + increment) mod modulus, with the remainder taking the sign
    // of the dividend; returns the new state.
    std::int64_t Next();
    // min + (max - min) x state / DIVISOR after one step; max itself only at the top state.
    double Next(double min, double max);
    std::int32_t Next(std::int32_t min, std::int32_t max);
    void NextRef(std::int32_t min, std::int32_t max, std::int32_t& result) { result = Next(min, max); }

    std::int64_t Seed() const { return _seed; }
    std::int64_t Modulus() const { return _modulus; }

private:
    std::int64_t _modulus;
    std::int64_t _multiplier;
    std::int64_t _increment;
    std::int64_t _seed;
};

}  // namespace game
