// CardList.txt, SiteList.txt and UnitList.txt from any installation: each
// reads without harm within its capacity, and what was read is saved and
// read back unchanged.
#include "fuzzsupport.h"
#include "platform/randomsource.h"
#include "registry/registry.h"

namespace {

template<typename Entry>
bool sameEntries(const QList<Entry> &a, const QList<Entry> &b,
                 bool (*same)(const Entry &, const Entry &))
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), same);
}

bool sameCard(const CardEntry &a, const CardEntry &b)
{
    return a.name == b.name && a.number == b.number && a.flagBits == b.flagBits
           && a.siteNumber == b.siteNumber;
}

bool sameSite(const SiteEntry &a, const SiteEntry &b)
{
    return a.name == b.name && a.number == b.number;
}

bool sameUnit(const UnitEntry &a, const UnitEntry &b)
{
    return a.name == b.name && a.number == b.number;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::NoDialogs dialogs;
    RandomSource random(1);
    Registry registry(fuzz::scratchFolder(), dialogs, random);
    fuzz::inputFile(QStringLiteral("CardList.txt"), data, size);
    fuzz::inputFile(QStringLiteral("SiteList.txt"), data, size);
    fuzz::inputFile(QStringLiteral("UnitList.txt"), data, size);
    registry.loadCardsDataFile(false);
    registry.loadSitesDataFile();
    registry.loadUnitsDataFile();
    fuzz::check(registry.cardCount() <= Registry::cardCapacity
                        && registry.siteCount() <= Registry::siteCapacity
                        && registry.unitCount() <= Registry::unitCapacity,
                "more entries than the capacity");
    for (const CardEntry &card : std::as_const(registry.cards))
        fuzz::check(!card.name.isEmpty() && isStorableName(card.name), "card name not storable");

    fuzz::check(registry.saveCardsDataFile() && registry.saveSitesDataFile()
                        && registry.saveUnitsDataFile(),
                "registry not saved");
    Registry again(fuzz::scratchFolder(), dialogs, random);
    again.loadCardsDataFile(false);
    again.loadSitesDataFile();
    again.loadUnitsDataFile();
    fuzz::check(sameEntries(registry.cards, again.cards, sameCard), "cards changed by saving");
    fuzz::check(sameEntries(registry.sites, again.sites, sameSite), "sites changed by saving");
    fuzz::check(sameEntries(registry.units, again.units, sameUnit), "units changed by saving");
    return 0;
}
