/*
 * Turns the registry's tables into the items and selected position that each selection list shows.
 * An empty table becomes a lone "None" item. A remembered position that no longer fits the list
 * falls back to 0.
 */
#include "registrylists.h"

#include "registry.h"

namespace {

const QString none = QStringLiteral("None");

template<typename Entry>
QStringList namesOf(const QList<Entry> &entries)
{
    QStringList names;
    names.reserve(entries.size());
    for (const Entry &entry : entries)
        names.append(entry.name);
    return names;
}

} // namespace

ListState operatorNameList(const Registry &registry, bool overWrite)
{
    if (registry.cards.isEmpty())
        return {{none}, 0};
    return {namesOf(registry.cards), overWrite ? 0 : -1};
}

ListState adminSiteList(const Registry &registry)
{
    if (registry.sites.isEmpty())
        return {{none}, 0};
    const int position = registry.adminSitePos;
    return {namesOf(registry.sites),
            position >= 0 && position < registry.siteCount() ? position : 0};
}

ListState siteListWithExtra(const Registry &registry, const QString &extra, int rememberedPos)
{
    if (registry.sites.isEmpty())
        return {{none, extra}, 1};
    // The extra item sits at index siteCount, so that position is kept: with 3 sites, 3 selects
    // the extra item and 4 falls back to 0.
    return {namesOf(registry.sites) << extra,
            rememberedPos >= 0 && rememberedPos <= registry.siteCount() ? rememberedPos : 0};
}

ListState unitList(const Registry &registry)
{
    if (registry.units.isEmpty())
        return {{none}, 0};
    return {namesOf(registry.units), 0};
}
