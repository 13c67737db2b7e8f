/*
 * Checks the arguments of each memory-card call and, once they pass, hands the transfer or PSC
 * operation to the connection's MemoryCardChannel, returning PC/SC result codes for refusals. A
 * null channel, or one that identify() left NotUsable, gives invalidHandle. A transfer outside
 * zone 0 or past the card's capacity gives invalidParameter. The PIN calls accept only an SLE4442
 * and refuse other kinds as invalid handles. Only reads may reach zone 1, and only from offset 0.
 */
#include "memorycardcalls.h"

namespace platform::cardcalls {

using namespace cardresult;
using Kind = MemoryCardChannel::Kind;

namespace {

// Maps capacity to a type code: 8192 gives 14, 16384 gives 15 and 32768 gives 16. Any other
// capacity, such as the 65536 an I2C probe reports when no wrap was found, gives 17.
std::uint32_t cardTypeAttribute(const MemoryCardChannel &card)
{
    if (card.kind() == Kind::Sle4442)
        return 6;
    switch (card.capacity()) {
    case 8192:
        return 14;
    case 16384:
        return 15;
    case 32768:
        return 16;
    default:
        return 17;
    }
}

bool usable(const MemoryCardChannel *card)
{
    return card != nullptr && card->kind() != Kind::NotUsable;
}

// Why a memory transfer cannot be made on this card; success when it can:
// a usable card, zone 0, and the range within the card.
CardResult refuseTransfer(const MemoryCardChannel *card, std::uint8_t zone, std::uint32_t offset,
                          std::uint32_t length)
{
    if (!usable(card))
        return invalidHandle;
    // The sum is widened to 64 bits so it cannot wrap: offset 0xFFFFFFF0 with length 0x20 would
    // wrap to 0x10 in 32 bits and pass on an 8192-byte card.
    if (zone != mainMemory || offset + std::uint64_t(length) > std::uint64_t(card->capacity()))
        return invalidParameter;
    return success;
}

} // namespace

CardResult getAttrib(const MemoryCardChannel *card, std::uint32_t attribute, std::uint8_t *buffer,
                     std::uint32_t &length)
{
    if (!usable(card))
        return invalidHandle;
    if (attribute != 0)
        return unsupportedFeature;
    if (length < 4)
        return insufficientBuffer;
    const std::uint32_t value = cardTypeAttribute(*card);
    // Little-endian order: value 14 gives the bytes 0E 00 00 00.
    for (int i = 0; i < 4; ++i)
        buffer[i] = static_cast<std::uint8_t>(value >> (8 * i));
    length = 4;
    return success;
}

CardResult readMemory(const MemoryCardChannel *card, std::uint8_t zone, std::uint32_t offset,
                      std::uint8_t *buffer, std::uint32_t length)
{
    // Zone 1 is tried before refuseTransfer, which accepts only zone 0. It allows up to
    // securityMemorySize (4) bytes from offset 0, read through the card's own security-memory
    // command.
    if (zone == securityMemory && card != nullptr && card->kind() == Kind::Sle4442 && offset == 0
        && length <= std::uint32_t(MemoryCardChannel::securityMemorySize))
        return card->readSecurityMemory(buffer, int(length));
    if (const CardResult refused = refuseTransfer(card, zone, offset, length))
        return refused;
    return card->readMemory(int(offset), buffer, int(length));
}

CardResult writeMemory(const MemoryCardChannel *card, std::uint8_t zone, std::uint32_t offset,
                       const std::uint8_t *bytes, std::uint32_t length)
{
    if (const CardResult refused = refuseTransfer(card, zone, offset, length))
        return refused;
    return card->writeMemory(int(offset), bytes, int(length));
}

CardResult verifyPIN(const MemoryCardChannel *card, std::uint8_t pinId, const std::uint8_t *pin,
                     std::uint8_t length)
{
    if (card == nullptr || card->kind() != Kind::Sle4442)
        return invalidHandle;
    if (pinId != 0 || length != 3)
        return invalidParameter;
    return card->presentCode(pin);
}

CardResult changePIN(const MemoryCardChannel *card, std::uint8_t pinId, const std::uint8_t *oldPin,
                     std::uint8_t oldLength, const std::uint8_t *newPin, std::uint8_t newLength)
{
    if (card == nullptr || card->kind() != Kind::Sle4442)
        return invalidHandle;
    if (pinId != 0 || oldLength != 3 || newLength != 3)
        return invalidParameter;
    // The old code is presented first, so a wrong old PSC returns wrongChv or chvBlocked and
    // changeCode never runs.
    if (const CardResult rv = card->presentCode(oldPin); rv != success)
        return rv;
    return card->changeCode(newPin);
}

} // namespace platform::cardcalls
