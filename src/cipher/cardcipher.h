#pragma once

#include <cstdint>
#include <span>

class RandomSource;

// The byte cipher that protects the ten-byte identity block of an operator
// card (card addresses 33..42): a byte stream with ciphertext feedback whose
// only key is two seed bytes stored in plain beside the block (addresses 32
// and 43). Units decipher it with the same algorithm, so every step is fixed.
namespace cipher {

inline constexpr int blockFirst = 33;
inline constexpr int blockLast = 42;

// Rotates the low 8 bits of value left by count places.
int rot_left(int count, int value);

// The keystream byte for the two previous cipher bytes.
int algo_a(int a, int b);

// Encipher or decipher addresses 33..42 of a card image in place.
void encrypt(std::span<std::int32_t> cardData, int seedA, int seedB);
void decrypt(std::span<std::int32_t> cardData, int seedA, int seedB);

// A random byte 1..255, for cipher seeds and PSCs.
int random8(RandomSource &random);

} // namespace cipher
