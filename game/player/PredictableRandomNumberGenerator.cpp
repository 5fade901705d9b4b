/*
 * Steps one number through a linear congruential formula and scales it into a range. Each draw
 * takes exactly one step, so two machines with equal seeds agree only while they make the same
 * draws in the same order.
 */
#include "game/player/PredictableRandomNumberGenerator.h"

#include <cmath>

namespace game {

PredictableRandomNumberGenerator::PredictableRandomNumberGenerator(std::int64_t seed)
    : PredictableRandomNumberGenerator(std::int64_t{1} << DEFAULT_MOD2, DEFAULT_MULT, DEFAULT_INC, seed) {}

// A modulus of 0 would make the remainder in Next undefined, so it is replaced by 2^32.
PredictableRandomNumberGenerator::PredictableRandomNumberGenerator(std::int64_t modulus,
                                                                   std::int64_t multiplier,
                                                                   std::int64_t increment, std::int64_t seed)
    : _modulus(modulus == 0 ? (std::int64_t{1} << DEFAULT_MOD2) : modulus),
      _multiplier(multiplier),
      _increment(increment),
      _seed(seed) {}

std::int64_t PredictableRandomNumberGenerator::Next() {
    // 64-bit two's-complement wrap on overflow, the same on every machine.
    const std::uint64_t product =
        static_cast<std::uint64_t>(_multiplier) * static_cast<std::uint64_t>(_seed) +
        static_cast<std::uint64_t>(_increment);
    // With the default parameters, seed 1 becomes 1103527590. Seeds from 0 to 2^32 - 1 keep the
    // state in that range, as the product then fits in 63 bits.
    _seed = static_cast<std::int64_t>(product) % _modulus;
    return _seed;
}

double PredictableRandomNumberGenerator::Next(double min, double max) {
    Next();
    return min + (max - min) * (static_cast<double>(_seed) / DIVISOR);
}

std::int32_t PredictableRandomNumberGenerator::Next(std::int32_t min, std::int32_t max) {
    Next();
    // State 1103527590 with min 0 and max 10 gives about 2.57, cut to 2. Widening max to double
    // first keeps max - min from overflowing.
    const double value = static_cast<double>(_seed) / DIVISOR * (static_cast<double>(max) - min) + min;
    return static_cast<std::int32_t>(std::trunc(value));
}

}  // namespace game
