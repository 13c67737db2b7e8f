#pragma once

#include "listfile.h"
#include "platform/result.h"

#include <QList>
#include <QObject>
#include <QString>

namespace platform {
class Dialogs;
}
class RandomSource;

// Operator option bits, stored with each card entry and on operator cards.
enum OperatorFlag : qint32 {
    ResetTimersFlag = 1,
    ClockInFlag = 2,
    AnySiteFlag = 128,
};

struct CardEntry
{
    QString name; // empty: deleted, dropped by the next save
    qint32 number = 0; // card number, or an I-Button's reference number
    qint32 flagBits = 0;
    qint32 siteNumber = 0;

    bool operator==(const CardEntry &) const = default;
};

struct SiteEntry
{
    QString name;
    qint32 number = 0;

    bool operator==(const SiteEntry &) const = default;
};

struct UnitEntry
{
    QString name;
    qint32 number = 0;

    bool operator==(const UnitEntry &) const = default;
};

// The registries of operators, sites and units, kept in CardList.txt,
// SiteList.txt and UnitList.txt in the data folder. The tables are read
// here and changed through the transactions below: each checks the change,
// applies it, saves the file and loads it again, or puts the table back as
// it was, so the screens never show what the file does not hold. Each load
// announces itself so the screens rebuild their lists.
class Registry : public QObject
{
    Q_OBJECT
public:
    static constexpr int cardCapacity = 500;
    static constexpr int siteCapacity = 50;
    static constexpr int unitCapacity = 500;

    Registry(const QString &dataFolder, platform::Dialogs &dialogs, RandomSource &random);

    QList<CardEntry> cards;
    QList<SiteEntry> sites;
    QList<UnitEntry> units;
    qint32 maxUnitNumber = 0; // highest unit number met by the last load

    // Remembered list positions of the four site lists, put back after the
    // lists are rebuilt.
    int adminSitePos = 0;
    int managerSitePos = 0;
    int operatorSitePos = 0;
    int setupSitePos = 0;

    int cardCount() const { return int(cards.size()); }
    int siteCount() const { return int(sites.size()); }
    int unitCount() const { return int(units.size()); }

    // A file that exists but cannot be read loads as an empty list, is
    // reported, and is not replaced by any save until a load reads it.
    void loadCardsDataFile(bool overWrite);
    void loadSitesDataFile();
    void loadUnitsDataFile();
    // Write the entries with a name, or give the failure to report; a failed
    // write leaves the previous file whole. Lines the last load could not
    // keep are saved in NAME.bak first, and the person is told.
    platform::Result<> saveCardsDataFile();
    platform::Result<> saveSitesDataFile();
    platform::Result<> saveUnitsDataFile();

    // The checks of the transactions, for screens that check before asking
    // the person more: room for one more entry, a name a line can carry, a
    // unit number no other unit has (the unit in exceptSlot may keep its own).
    platform::Result<> operatorRoom() const;
    platform::Result<> siteRoom() const;
    platform::Result<> unitRoom() const;
    static platform::Result<> storableName(const QString &name);
    platform::Result<> checkUnit(const UnitEntry &unit, int exceptSlot = -1) const;

    // The transactions. A refused change leaves everything as it was; a
    // failed save puts the table (and the remembered site positions) back
    // and announces it as a load does, so a screen that showed the change
    // ahead of the save shows the table again. Deleting an operator loads
    // the card table with overWrite, every other card change without.
    platform::Result<> addOperator(const CardEntry &entry);
    platform::Result<> changeOperator(int slot, const CardEntry &entry);
    platform::Result<> deleteOperator(int slot);
    // A new site gets a number no site has, and the administration list's
    // remembered position.
    platform::Result<> addSite(const QString &name);
    platform::Result<> renameSite(int position, const QString &name);
    platform::Result<> deleteSite(int position);
    platform::Result<> addUnit(const UnitEntry &unit);
    platform::Result<> changeUnit(int slot, const UnitEntry &unit);
    platform::Result<> deleteUnit(int slot);

    // An operator card the table does not know, listed until the next load
    // and saved with the next card transaction. False when the table is full.
    bool addUnsavedOperator(const CardEntry &entry);

    // A number 0..65535 that no entry of the table has, deleted ones included.
    qint32 newSiteNumber() const;
    qint32 newCardNumber() const;

    QString getCardName(qint32 number) const;
    bool hasCardNumber(qint32 number) const;
    // The slot of the operator with that card number; -1 when none has it.
    int findCard(qint32 number) const;
    QString getSiteName(qint32 number) const;
    QString getUnitName(qint32 number) const;

    // True when no unit other than the one in slot exceptSlot has the number.
    bool checkUnitNumber(qint32 number, int exceptSlot = -1) const;

    // The site number at a site-list position; 0 for the positions after the
    // registered sites ("Any Site", "Unknown") and for no selection.
    qint32 siteNumberAt(int position) const;

    QString cardsFile() const;
    QString sitesFile() const;
    QString unitsFile() const;

Q_SIGNALS:
    void cardsLoaded(bool overWrite);
    void sitesLoaded();
    void unitsLoaded();

private:
    // Empties the site table and sets the remembered positions of the lists'
    // empty state ("None", or "Any Site"/"Unknown" after it).
    void zeroSites();

    // The site table with the positions that a change of it may move.
    struct SiteTable
    {
        QList<SiteEntry> sites;
        int adminSitePos, managerSitePos, operatorSitePos, setupSitePos;
    };
    SiteTable siteTable() const;
    void restore(const SiteTable &table);

    // Save the changed table and load it again; on failure put back what it
    // was before the change.
    platform::Result<> commitCards(QList<CardEntry> before, bool overWrite);
    platform::Result<> commitSites(const SiteTable &before);
    platform::Result<> commitUnits(QList<UnitEntry> before);

    platform::Dialogs &m_dialogs;
    RandomSource &m_random;
    ListFile m_cardsFile;
    ListFile m_sitesFile;
    ListFile m_unitsFile;
};

// A unit number typed beyond 32 bits is refused, not read as 0.
void refuseTooLargeUnitNumber(platform::Dialogs &dialogs);

// Reading and writing the three line formats, in memory.
namespace registryfiles {
// The entries a list file's content holds, and how many of its lines could
// not be kept: not in the format, a number beyond 32 bits, or past the
// list's capacity.
template<typename Entry>
struct Parsed
{
    QList<Entry> entries;
    int droppedLines = 0;
};
Parsed<CardEntry> parseCards(const QByteArray &content);
Parsed<SiteEntry> parseSites(const QByteArray &content);
Parsed<UnitEntry> parseUnits(const QByteArray &content);
QString cardLine(const CardEntry &entry);
QString siteLine(const SiteEntry &entry);
QString unitLine(const UnitEntry &entry);
} // namespace registryfiles
