#pragma once

#include <cstdint>
#include <random>

// The program's one pseudo-random generator: seeded from the clock once at
// start-up, or with a fixed seed in tests so drawn numbers repeat.
class RandomSource
{
public:
    RandomSource(); // seeded from the clock
    explicit RandomSource(std::uint64_t seed);

    // The next value, uniform in [0, 1).
    double next();

private:
    std::mt19937_64 m_engine;
};
