/*
 * Enciphers and deciphers the card identity block with ciphertext feedback: encrypt and decrypt
 * walk addresses 33..42 in order, XORing each byte with what algo_a makes of the two cipher bytes
 * before it. The seeds stand in for those bytes before address 33. decrypt reads each cipher byte
 * before overwriting it, because the next keystream byte needs it.
 */
#include "cardcipher.h"

#include "platform/randomsource.h"

namespace cipher {

// Example: count 1 with value 0x81 gives 0x03, the top bit wrapping round to bit 0.
int rot_left(int count, int value)
{
    value &= 0xFF;
    for (int i = 0; i < count; ++i)
        value = ((value << 1) | (value >> 7)) & 0xFF;
    return value;
}

int algo_a(int a, int b)
{
    const int t = a ^ 0xDB;
    const int u = rot_left(3, a + b + 0x55) ^ 0x39;
    const int w = u ^ 0xA4;
    const int v = rot_left(2, u + t + 0x48) ^ 0x8A;
    return rot_left(1, v + w + 0x1E);
}

void encrypt(std::span<std::int32_t> cardData, int seedA, int seedB)
{
    int chainA = seedA;
    int chainB = seedB;
    for (int n = blockFirst; n <= blockLast; ++n) {
        const int cipherByte = (cardData[n] & 0xFF) ^ algo_a(chainA & 0xFF, chainB & 0xFF);
        cardData[n] = cipherByte;
        chainA = chainB;
        chainB = cipherByte;
    }
}

void decrypt(std::span<std::int32_t> cardData, int seedA, int seedB)
{
    int chainA = seedA;
    int chainB = seedB;
    for (int n = blockFirst; n <= blockLast; ++n) {
        const int cipherByte = cardData[n];
        cardData[n] = cipherByte ^ algo_a(chainA & 0xFF, chainB & 0xFF);
        chainA = chainB;
        chainB = cipherByte;
    }
}

int random8(RandomSource &random)
{
    // Draws again until the value is 1..255, so 0 and anything out of range are never returned.
    for (;;) {
        const int drawn = int(random.next() * 256);
        if (drawn >= 1 && drawn <= 255)
            return drawn;
    }
}

} // namespace cipher
