#include "registry.h"

#include "platform/atomicfile.h"
#include "platform/cp1252.h"
#include "platform/dialogs.h"
#include "platform/numbers.h"
#include "platform/randomsource.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace registryfiles {

namespace {

// Files are written as UTF-8; a line that is not valid UTF-8 comes from an
// older installation and is read as Windows-1252.
QString decodeLine(QByteArrayView line)
{
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(line);
    return utf8.hasError() ? cp1252::toUnicode(line) : text;
}

// Calls store(line) for each line of the file until it returns the capacity.
template<typename Store>
void readLines(const QString &path, Store store)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArrayView line = lines[i];
        if (i == lines.size() - 1 && line.isEmpty())
            break; // after the final line break
        if (line.endsWith('\r'))
            line.chop(1);
        if (!store(decodeLine(line)))
            break;
    }
}

qint32 fieldNumber(const QString &field)
{
    return numbers::readInt32(field).value_or(0);
}

// Splits off the text before the first comma; nothing when there is no comma.
std::optional<std::pair<QString, QString>> splitAtComma(const QString &text)
{
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    return std::pair(text.first(comma), text.sliced(comma + 1));
}

} // namespace

QList<CardEntry> readCards(const QString &path)
{
    QList<CardEntry> cards;
    readLines(path, [&cards](const QString &line) {
        const auto first = splitAtComma(line);
        const auto second = first ? splitAtComma(first->second) : std::nullopt;
        if (second) {
            const auto third = splitAtComma(second->second);
            const QString flags = third ? third->first : second->second;
            const QString site = third ? third->second : QStringLiteral("0");
            if (!first->first.isEmpty() && !second->first.isEmpty() && !flags.isEmpty()
                && !site.isEmpty())
                cards.append({first->first, fieldNumber(second->first), fieldNumber(flags),
                              fieldNumber(site)});
        }
        return cards.size() < Registry::cardCapacity;
    });
    return cards;
}

QList<SiteEntry> readSites(const QString &path)
{
    QList<SiteEntry> sites;
    readLines(path, [&sites](const QString &line) {
        const auto fields = splitAtComma(line);
        if (fields && !fields->first.isEmpty())
            sites.append({fields->first, fieldNumber(fields->second)});
        return sites.size() < Registry::siteCapacity;
    });
    return sites;
}

QList<UnitEntry> readUnits(const QString &path)
{
    QList<UnitEntry> units;
    readLines(path, [&units](const QString &line) {
        const auto fields = splitAtComma(line);
        if (fields && !fields->first.isEmpty() && !fields->second.isEmpty())
            units.append({fields->first, fieldNumber(fields->second)});
        return units.size() < Registry::unitCapacity;
    });
    return units;
}

QString cardLine(const CardEntry &entry)
{
    return entry.name + u',' + numbers::printNumber(entry.number) + u','
           + numbers::printNumber(entry.flagBits) + u',' + numbers::printNumber(entry.siteNumber);
}

QString siteLine(const SiteEntry &entry)
{
    return entry.name + u',' + numbers::printNumber(entry.number);
}

QString unitLine(const UnitEntry &entry)
{
    return entry.name + u',' + numbers::printNumber(entry.number);
}

} // namespace registryfiles

namespace {

// Writes the line of every entry that has a name, replacing the file only
// when the whole new content was written.
template<typename Entry, typename Line>
bool saveEntries(const QString &path, const QList<Entry> &entries, Line line,
                 platform::Dialogs &dialogs, const QString &failureMessage)
{
    QByteArray content;
    for (const Entry &entry : entries) {
        if (!entry.name.isEmpty())
            content += line(entry).toUtf8() + "\r\n";
    }
    QString error;
    if (replaceFile(path, content, &error))
        return true;
    platform::reportError(dialogs, failureMessage, error);
    return false;
}

template<typename Entry>
QString nameOf(const QList<Entry> &entries, qint32 number, const QString &unknown)
{
    const auto found = std::find_if(entries.cbegin(), entries.cend(), [number](const Entry &entry) {
        return entry.number == number;
    });
    return found == entries.cend() ? unknown : found->name;
}

template<typename Entry>
bool hasNumber(const QList<Entry> &entries, qint32 number)
{
    return std::any_of(entries.cbegin(), entries.cend(),
                       [number](const Entry &entry) { return entry.number == number; });
}

template<typename Entry>
qint32 unusedNumber(const QList<Entry> &entries, RandomSource &random)
{
    for (;;) {
        const auto drawn = qint32(random.next() * 65536);
        if (!hasNumber(entries, drawn))
            return drawn;
    }
}

} // namespace

Registry::Registry(QString dataFolder, platform::Dialogs &dialogs, RandomSource &random)
    : m_dataFolder(std::move(dataFolder))
    , m_dialogs(dialogs)
    , m_random(random)
{ }

QString Registry::cardsFile() const
{
    return QDir(m_dataFolder).filePath(QStringLiteral("CardList.txt"));
}

QString Registry::sitesFile() const
{
    return QDir(m_dataFolder).filePath(QStringLiteral("SiteList.txt"));
}

QString Registry::unitsFile() const
{
    return QDir(m_dataFolder).filePath(QStringLiteral("UnitList.txt"));
}

void Registry::loadCardsDataFile(bool overWrite)
{
    cards = registryfiles::readCards(cardsFile());
    Q_EMIT cardsLoaded(overWrite);
}

void Registry::loadSitesDataFile()
{
    sites = registryfiles::readSites(sitesFile());
    if (sites.isEmpty())
        zeroSites();
    Q_EMIT sitesLoaded();
}

void Registry::loadUnitsDataFile()
{
    units = registryfiles::readUnits(unitsFile());
    maxUnitNumber = 0;
    for (const UnitEntry &unit : std::as_const(units))
        maxUnitNumber = std::max(maxUnitNumber, unit.number);
    Q_EMIT unitsLoaded();
}

bool Registry::saveCardsDataFile()
{
    return saveEntries(cardsFile(), cards, registryfiles::cardLine, m_dialogs,
                       QStringLiteral("Error Writing Card Data To File : "));
}

bool Registry::saveSitesDataFile()
{
    return saveEntries(sitesFile(), sites, registryfiles::siteLine, m_dialogs,
                       QStringLiteral("Error Writing Site Data To File : "));
}

bool Registry::saveUnitsDataFile()
{
    return saveEntries(unitsFile(), units, registryfiles::unitLine, m_dialogs,
                       QStringLiteral("Error Writing Unit Data To File : "));
}

void Registry::zeroSites()
{
    sites.clear();
    adminSitePos = 0;
    managerSitePos = 1;
    operatorSitePos = 1;
    setupSitePos = 1;
}

qint32 Registry::newSiteNumber() const
{
    return unusedNumber(sites, m_random);
}

qint32 Registry::newCardNumber() const
{
    return unusedNumber(cards, m_random);
}

QString Registry::getCardName(qint32 number) const
{
    return nameOf(cards, number, QStringLiteral(" Unknown Card"));
}

bool Registry::hasCardNumber(qint32 number) const
{
    return hasNumber(cards, number);
}

QString Registry::getSiteName(qint32 number) const
{
    return nameOf(sites, number, QStringLiteral(" Unknown Site"));
}

QString Registry::getUnitName(qint32 number) const
{
    return nameOf(units, number, QStringLiteral(" Unknown Unit"));
}

bool Registry::checkUnitNumber(qint32 number, int exceptSlot) const
{
    for (int slot = 0; slot < unitCount(); ++slot) {
        if (slot != exceptSlot && units[slot].number == number)
            return false;
    }
    return true;
}

qint32 Registry::siteNumberAt(int position) const
{
    return position >= 0 && position < siteCount() ? sites[position].number : 0;
}

bool isStorableName(const QString &name)
{
    return !name.contains(u',');
}

QString commaInNameMessage()
{
    return QStringLiteral("A name cannot contain a comma.");
}
