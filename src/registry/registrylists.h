#pragma once

#include <QStringList>

class Registry;

// What a selection list filled from the registry shows: its items and the
// selected position (-1 for none).
struct ListState
{
    QStringList items;
    int selected = 0;
};

// Operator names (cmbNames): "None" alone when there are none. With
// overWrite the first entry is selected, otherwise nothing is.
ListState operatorNameList(const Registry &registry, bool overWrite);

// The administration screen's site list (cmbSites): "None" alone when empty;
// the remembered position when it is a site, else the first.
ListState adminSiteList(const Registry &registry);

// A site list that ends with an extra item ("Any Site" or "Unknown"), which
// stays selectable; "None" and the extra item, the extra selected, when
// empty. A remembered position beyond the extra item falls back to 0.
ListState siteListWithExtra(const Registry &registry, const QString &extra, int rememberedPos);

// Unit names (cmbUnits): "None" alone when there are none; first selected.
ListState unitList(const Registry &registry);
