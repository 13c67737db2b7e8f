#pragma once

#include "platform/memoryimage.h"

class Registry;

// What the "Manager Cards" frame asks of a new manager medium.
struct ManagerChoice
{
    int sitePosition = 0; // in the site list that ends with "Any Site"
    bool anySiteItem = false; // the list shows the "Any Site" item
    bool fullRead = false; // "Read FULL data"
    bool allSites = false; // "ANY Site"
};

// Builds the 256-byte header of an empty manager card or I-Button in bytes
// 0..255 of the image: which site's activity the units collect, how much, and
// the installation's company number. cardSize tells a card of 65536 bytes.
void encodeMemoryM(const ManagerChoice &choice, bool forIButton, int cardSize, int companyCode,
                   const Registry &registry, MemoryImage &image);
