#pragma once

#include "platform/medium.h"
#include "platform/memoryimage.h"
#include "unitsettings.h"

#include <QString>

#include <cstdint>

class Registry;

namespace setup {

// Where an image to be decoded came from.
enum class ImageSource { IButton = 0, SmartCard = 1, SetupFile = 2 };

// Fills bytes 0..511 of the image from the settings, clamping or defaulting
// every number silently. The filter value is written back into settings, so
// the screen shows what was encoded.
void encodeMemory(UnitSettings &settings, const Registry &registry, MemoryImage &image);

// Makes a setup image (from encodeMemory) an installer card's: the site
// the units are for and the first unit number they take from it.
void layOutInstaller(MemoryImage &image, qint32 site, qint32 firstUnit);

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
