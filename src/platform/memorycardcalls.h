#pragma once

#include "memorycardchannel.h"

// The memory-card library's calls on a connected card, with their argument
// checks and result codes, for every library that reaches its cards through
// a MemoryCardChannel. card is the connection's channel, nullptr when the
// handle names no open connection.
namespace platform::cardcalls {

// Attribute 0: the card type, 6 for an SLE4442, 14..17 for I2C cards of
// 8192..65536 bytes, as four little-endian bytes.
CardResult getAttrib(const MemoryCardChannel *card, std::uint32_t attribute, std::uint8_t *buffer,
                     std::uint32_t &length);
// Zone 0 within the card, or zone 1 (an SLE4442's security memory) from 0.
CardResult readMemory(const MemoryCardChannel *card, std::uint8_t zone, std::uint32_t offset,
                      std::uint8_t *buffer, std::uint32_t length);
CardResult writeMemory(const MemoryCardChannel *card, std::uint8_t zone, std::uint32_t offset,
                       const std::uint8_t *bytes, std::uint32_t length);
CardResult verifyPIN(const MemoryCardChannel *card, std::uint8_t pinId, const std::uint8_t *pin,
                     std::uint8_t length);
// Presents the old PSC, then sets the new one.
CardResult changePIN(const MemoryCardChannel *card, std::uint8_t pinId, const std::uint8_t *oldPin,
                     std::uint8_t oldLength, const std::uint8_t *newPin, std::uint8_t newLength);

} // namespace platform::cardcalls
