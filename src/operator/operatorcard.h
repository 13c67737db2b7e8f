#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

class RandomSource;

// The operator record on an SLE4442 card's main memory: the company number
// in plain at 30..31, the cipher seeds in plain at 32 and 43, and between
// them the enciphered identity block: site, card number, flags, the card's
// own PSC and a check byte that makes the block sum to 0 mod 256.
namespace operatorcard {

using Psc = std::array<int, 3>;

// The PSC blank cards are supplied with, and the one a blanked card gets back.
inline constexpr Psc blankPSC = {0xFF, 0xFF, 0xFF};

struct Identity
{
    int site = 0;
    int number = 0;
    int flags = 0;
    Psc psc {};
};

// A blank card reads 0xFF at both company-number bytes.
bool isBlankCard(std::span<const std::int32_t> cardData);

// Draws the two seeds and a new PSC into the image (32, 43, then 39..41) and
// returns the PSC.
Psc drawSeedsAndPsc(std::span<std::int32_t> cardData, RandomSource &random);

// Completes the record around the seeds and PSC drawn before: company
// number, site, card number, flags, check byte, then enciphers the block.
void layOutRecord(std::span<std::int32_t> cardData, int companyCode, int site, int number,
                  int flags);

// Deciphers the block in place and returns the identity when its bytes sum
// to 0 mod 256; nothing for a foreign or corrupted card.
std::optional<Identity> readRecord(std::span<std::int32_t> cardData);

// Sets 30..50 to 0xFF, as a blank card reads.
void blankRecord(std::span<std::int32_t> cardData);

// The range written to the card, inclusive.
inline constexpr int recordFirst = 30;
inline constexpr int recordLast = 44;

} // namespace operatorcard
