#pragma once

#include "memoryimage.h"
#include "unitsettings.h"

#include <QString>

#include <cstdint>

class Registry;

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
inline constexpr int setupImageSize = 512;

namespace setup {

// Where an image to be decoded came from.
enum class ImageSource { IButton = 0, SmartCard = 1, SetupFile = 2 };

// Fills bytes 0..511 of the image from the settings, clamping or defaulting
// every number silently. The filter value is written back into settings, so
// the screen shows what was encoded.
void encodeMemory(UnitSettings &settings, const Registry &registry, MemoryImage &image);

// The message that refuses an image of the wrong kind for its medium, or an
// empty string when the image may be decoded.
QString kindRefusal(const MemoryImage &image, ImageSource source);

// The settings an accepted image puts on the screen that shows current: a
// setup image (or any setup file) in full; a read-setup or manager card only
// its footfall byte. The site position is that of the registered site with
// the image's number, else the position after the last site.
UnitSettings decodeMemory(const MemoryImage &image, ImageSource source, const Registry &registry,
                          UnitSettings current);

} // namespace setup
