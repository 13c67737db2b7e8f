#pragma once

#include "listfile.h"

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
};

struct SiteEntry
{
    QString name;
    qint32 number = 0;
};

struct UnitEntry
{
    QString name;
    qint32 number = 0;
};

// The registries of operators, sites and units, kept in CardList.txt,
// SiteList.txt and UnitList.txt in the data folder. Every change follows one
// pattern: change the table, save the file, load it again; each load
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
    // Write the entries with a name; false after reporting a failed write,
    // which leaves the previous file whole. Lines the last load could not
    // keep are saved in NAME.bak first, and the person is told.
    bool saveCardsDataFile();
    bool saveSitesDataFile();
    bool saveUnitsDataFile();

    // Empties the site table and sets the remembered positions of the lists'
    // empty state ("None", or "Any Site"/"Unknown" after it).
    void zeroSites();

    // A number 0..65535 that no entry of the table has, deleted ones included.
    qint32 newSiteNumber() const;
    qint32 newCardNumber() const;

    QString getCardName(qint32 number) const;
    bool hasCardNumber(qint32 number) const;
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
    platform::Dialogs &m_dialogs;
    RandomSource &m_random;
    ListFile m_cardsFile;
    ListFile m_sitesFile;
    ListFile m_unitsFile;
};

// Registry lines cannot carry a comma inside a name: "A,B" would reload as
// "A". Names typed by the user are checked with this before they are stored.
bool isStorableName(const QString &name);
QString commaInNameMessage();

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
