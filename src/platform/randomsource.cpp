/*
 * Seeds a 64-bit Mersenne Twister from the clock or a given value and scales its output into [0,
 * 1).
 */
#include "randomsource.h"

#include <chrono>

RandomSource::RandomSource()
    : RandomSource(std::uint64_t(std::chrono::system_clock::now().time_since_epoch().count()))
{ }

RandomSource::RandomSource(std::uint64_t seed)
    : m_engine(seed)
{ }

double RandomSource::next()
{
    return double(m_engine() >> 11) * 0x1.0p-53; // 53 random bits, never 1.0
}
