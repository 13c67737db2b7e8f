/*
 * Fills the header of a blank manager card or I-Button from the frame's choices, the site table
 * and the company code. The first 256 bytes are zeroed first, so nothing from an earlier image
 * remains in them.
 */
#include "managerimage.h"

#include "memorycodec.h"
#include "registry/registry.h"

#include <algorithm>

void encodeMemoryM(const ManagerChoice &choice, bool forIButton, int cardSize, int companyCode,
                   const Registry &registry, MemoryImage &image)
{
    std::fill_n(image.bytes.begin(), 256, 0);
    if (forIButton) {
        image[0] = imagekind::managerIButton;
        image[18] = 1; // records start right after the header
    } else {
        image[0] = cardSize == 65536 ? imagekind::managerCard64K : imagekind::managerCard;
    }
    image[1] = std::uint8_t((choice.fullRead ? 0x40 : 0)
                            | (choice.allSites || choice.anySiteItem ? 0x80 : 0));
    // No selection counts as the position after the last site.
    const qint32 site = registry.siteNumberAt(choice.sitePosition) & 0xFFFF;
    // High byte first: site 0x1234 puts 0x12 at 2 and 0x34 at 3. The company code is split the
    // same way into bytes 6 and 7, keeping its low 16 bits.
    image[2] = std::uint8_t(site >> 8);
    image[3] = std::uint8_t(site & 0xFF);
    image[6] = std::uint8_t((companyCode >> 8) & 0xFF);
    image[7] = std::uint8_t(companyCode & 0xFF);
    image[14] = formatMarkerHigh;
    image[15] = formatMarkerLow;
}
