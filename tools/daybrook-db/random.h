// The generator's random numbers: a seeded SplitMix64 stream with its own bounded draws, so
// that a seed gives the same practice with every compiler and standard library.
#pragma once

#include <cstdint>

namespace dbtool {

class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number in 0..bound-1 (bound > 0), without modulo bias worth speaking of.
    std::uint32_t Below(std::uint32_t bound) {
        return static_cast<std::uint32_t>(((Next() >> 32) * bound) >> 32);
    }
    // A number in low..high, both included (low <= high).
    std::int32_t Between(std::int32_t low, std::int32_t high) {
        return low + static_cast<std::int32_t>(Below(static_cast<std::uint32_t>(high - low) + 1));
    }
    // True with the given chance in a thousand.
    bool PerMille(std::uint32_t chance) { return Below(1000) < chance; }

  private:
    std::uint64_t state_;
};

}  // namespace dbtool
