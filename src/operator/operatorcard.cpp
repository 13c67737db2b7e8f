/*
 * Builds and reads the operator record in a card image. Seeds and PSC are drawn first;
 * layOutRecord() then writes big-endian fields and the check byte and enciphers with the seeds at
 * 32 and 43. readRecord() deciphers with those same seeds and checks the sum.
 */
#include "operatorcard.h"

#include "cipher/cardcipher.h"

#include <algorithm>

namespace operatorcard {

namespace {

// Big-endian: 0x1234 at 33 puts 0x12 at 33 and 0x34 at 34.
void putWord(std::span<std::int32_t> cardData, int address, int value)
{
    cardData[address] = (value >> 8) & 0xFF;
    cardData[address + 1] = value & 0xFF;
}

int blockSum(std::span<const std::int32_t> cardData, int last)
{
    int sum = 0;
    for (int address = cipher::blockFirst; address <= last; ++address)
        sum = (sum + cardData[address]) & 0xFF;
    return sum;
}

} // namespace

bool isBlankCard(std::span<const std::int32_t> cardData)
{
    return cardData[30] == 0xFF && cardData[31] == 0xFF;
}

Psc drawSeedsAndPsc(std::span<std::int32_t> cardData, RandomSource &random)
{
    for (int address : {32, 43, 39, 40, 41})
        cardData[address] = cipher::random8(random);
    return {cardData[39], cardData[40], cardData[41]};
}

void layOutRecord(std::span<std::int32_t> cardData, int companyCode, int site, int number,
                  int flags)
{
    putWord(cardData, 30, companyCode);
    putWord(cardData, 33, site);
    putWord(cardData, 35, number);
    putWord(cardData, 37, flags);
    // With the bytes through 41 summing to 0x37, the check byte is 256 - 0x37 = 0xC9, bringing the
    // sum to 0 mod 256; the & 0xFF turns a sum of 0 into 0 rather than 256.
    cardData[cipher::blockLast] = (256 - blockSum(cardData, 41)) & 0xFF;
    cipher::encrypt(cardData, cardData[32], cardData[43]);
}

std::optional<Identity> readRecord(std::span<std::int32_t> cardData)
{
    cipher::decrypt(cardData, cardData[32], cardData[43]);
    // The image stays deciphered even when the check fails.
    if (blockSum(cardData, cipher::blockLast) != 0)
        return std::nullopt;
    return Identity {cardData[33] * 256 + cardData[34],
                     cardData[35] * 256 + cardData[36],
                     cardData[37] * 256 + cardData[38],
                     {cardData[39], cardData[40], cardData[41]}};
}

void blankRecord(std::span<std::int32_t> cardData)
{
    std::fill(cardData.begin() + 30, cardData.begin() + 51, 0xFF);
}

} // namespace operatorcard
