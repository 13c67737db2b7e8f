// The changes to the registry: each checked, applied, saved and loaded
// again, or undone in memory when its file cannot be written.

#include "registry.h"

using platform::Done;
using platform::Failure;
using platform::MsgIcon;
using platform::Result;

namespace {

// A full table is refused under the title Error with the critical icon; the other refusals below
// use Warning with the exclamation icon.
Failure tableFull(const QString &text)
{
    return {text, QStringLiteral("Error"), MsgIcon::Critical};
}

Failure warning(const QString &text)
{
    return {text, QStringLiteral("Warning"), MsgIcon::Exclamation};
}

} // namespace

// Refuses once the count reaches the capacity: with 499 operators one more fits, with 500 none
// does.
Result<> Registry::operatorRoom() const
{
    if (cardCount() >= cardCapacity)
        return tableFull(QStringLiteral("Too Many Cards - limit is 500"));
    return Done {};
}

Result<> Registry::siteRoom() const
{
    if (siteCount() >= siteCapacity)
        return tableFull(QStringLiteral("Too Many Sites - limit is 50"));
    return Done {};
}

Result<> Registry::unitRoom() const
{
    if (unitCount() >= unitCapacity)
        return tableFull(QStringLiteral("Too Many Units - limit is 500"));
    return Done {};
}

Result<> Registry::storableName(const QString &name)
{
    // A line cannot carry a comma inside a name: "A,B" would reload as "A".
    if (name.contains(u','))
        return warning(QStringLiteral("A name cannot contain a comma."));
    return Done {};
}

// The name is checked before the number, so a name with a comma is reported even when the number
// also clashes.
Result<> Registry::checkUnit(const UnitEntry &unit, int exceptSlot) const
{
    Result<> name = storableName(unit.name);
    if (!name)
        return name;
    if (!checkUnitNumber(unit.number, exceptSlot))
        return warning(QStringLiteral("Unit Number Already Exists"));
    return Done {};
}

// Room is checked before the name, so a full table is reported first. The copy taken before the
// append is what commitCards puts back if the file cannot be written.
Result<> Registry::addOperator(const CardEntry &entry)
{
    Result<> room = operatorRoom();
    if (!room)
        return room;
    Result<> name = storableName(entry.name);
    if (!name)
        return name;
    QList<CardEntry> before = cards;
    cards.append(entry);
    return commitCards(std::move(before), false);
}

// slot must index an existing entry; only the new name is checked.
Result<> Registry::changeOperator(int slot, const CardEntry &entry)
{
    Result<> name = storableName(entry.name);
    if (!name)
        return name;
    QList<CardEntry> before = cards;
    cards[slot] = entry;
    return commitCards(std::move(before), false);
}

// Deleting only empties the name. The save leaves nameless entries out, so the reload drops this
// one; true makes that reload announce cardsLoaded(true).
Result<> Registry::deleteOperator(int slot)
{
    QList<CardEntry> before = cards;
    cards[slot].name.clear();
    return commitCards(std::move(before), true);
}

// Only the room is checked; the name does not pass through storableName here.
bool Registry::addUnsavedOperator(const CardEntry &entry)
{
    if (!operatorRoom())
        return false;
    cards.append(entry);
    return true;
}

Result<> Registry::addSite(const QString &name)
{
    Result<> room = siteRoom();
    if (!room)
        return room;
    Result<> storable = storableName(name);
    if (!storable)
        return storable;
    // The snapshot comes before zeroSites and the append, so a failed save restores both the table
    // and all four remembered positions.
    const SiteTable before = siteTable();
    const qint32 number = newSiteNumber();
    if (sites.isEmpty())
        zeroSites();
    sites.append({name, number});
    // The new site is last: with 4 sites after the append, the administration list remembers
    // position 3.
    adminSitePos = siteCount() - 1;
    return commitSites(before);
}

Result<> Registry::renameSite(int position, const QString &name)
{
    Result<> storable = storableName(name);
    if (!storable)
        return storable;
    const SiteTable before = siteTable();
    // position must be below siteCount. The administration list then remembers the renamed site.
    sites[position].name = name;
    adminSitePos = position;
    return commitSites(before);
}

Result<> Registry::deleteSite(int position)
{
    const SiteTable before = siteTable();
    sites[position].name.clear();
    return commitSites(before);
}

Result<> Registry::addUnit(const UnitEntry &unit)
{
    Result<> room = unitRoom();
    if (!room)
        return room;
    // With the default exceptSlot of -1, every existing unit's number counts as taken.
    Result<> checked = checkUnit(unit);
    if (!checked)
        return checked;
    QList<UnitEntry> before = units;
    units.append(unit);
    return commitUnits(std::move(before));
}

Result<> Registry::changeUnit(int slot, const UnitEntry &unit)
{
    // Passing slot lets the edited unit keep its own number while still refusing any other unit's.
    Result<> checked = checkUnit(unit, slot);
    if (!checked)
        return checked;
    QList<UnitEntry> before = units;
    units[slot] = unit;
    return commitUnits(std::move(before));
}

Result<> Registry::deleteUnit(int slot)
{
    QList<UnitEntry> before = units;
    units[slot].name.clear();
    return commitUnits(std::move(before));
}

Registry::SiteTable Registry::siteTable() const
{
    return {sites, adminSitePos, managerSitePos, operatorSitePos, setupSitePos};
}

void Registry::restore(const SiteTable &table)
{
    sites = table.sites;
    adminSitePos = table.adminSitePos;
    managerSitePos = table.managerSitePos;
    operatorSitePos = table.operatorSitePos;
    setupSitePos = table.setupSitePos;
}

// On success the reload replaces cards with what the file holds and announces it. On failure the
// old table is moved back and the signal is sent by hand, so screens rebuild from it. The save's
// result is returned either way for the caller to report.
Result<> Registry::commitCards(QList<CardEntry> before, bool overWrite)
{
    Result<> saved = saveCardsDataFile();
    if (saved) {
        loadCardsDataFile(overWrite);
    } else {
        cards = std::move(before);
        Q_EMIT cardsLoaded(overWrite);
    }
    return saved;
}

Result<> Registry::commitSites(const SiteTable &before)
{
    // Same order as commitCards, but the restore also puts back the four remembered list positions
    // that addSite and renameSite may have moved.
    Result<> saved = saveSitesDataFile();
    if (saved) {
        loadSitesDataFile();
    } else {
        restore(before);
        Q_EMIT sitesLoaded();
    }
    return saved;
}

Result<> Registry::commitUnits(QList<UnitEntry> before)
{
    Result<> saved = saveUnitsDataFile();
    if (saved) {
        loadUnitsDataFile();
    } else {
        units = std::move(before);
        Q_EMIT unitsLoaded();
    }
    return saved;
}
