#pragma once

#include <cstdint>

// What the program knows of a medium from its first bytes and its ROM: the
// facts every reader, writer and codec of an image shares.

// Byte 0 of every I2C-card and memory I-Button image: what the medium is.
namespace imagekind {
inline constexpr std::uint8_t setupCard = 0xA1;
inline constexpr std::uint8_t readSetupCard = 0xA2;
inline constexpr std::uint8_t managerCard = 0xB1;
inline constexpr std::uint8_t managerCard64K = 0xB2; // on a card of 65536 bytes
inline constexpr std::uint8_t setupIButton = 0xC1;
inline constexpr std::uint8_t readSetupIButton = 0xC2;
inline constexpr std::uint8_t managerIButton = 0xC3;
inline constexpr std::uint8_t installerCard = 0xD1;
} // namespace imagekind

// Bytes 14 and 15 of every setup, installer and manager image; a card
// without them is blank.
inline constexpr std::uint8_t formatMarkerHigh = 39;
inline constexpr std::uint8_t formatMarkerLow = 25;
// Bytes 0..511 hold a setup or installer image.
inline constexpr int setupImageSize = 512;

// I-Button family codes (first ROM byte).
namespace ibuttonfamily {
inline constexpr int identity = 0x01; // operator I-Button: a serial number only
inline constexpr int memory = 0x0C; // 64-kbit memory I-Button (DS1996)
} // namespace ibuttonfamily

// Bytes of a memory I-Button.
inline constexpr int iButtonMemorySize = 8192;
