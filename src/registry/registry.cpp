/*
 * Reads and writes the three comma-separated registry lists (cards, sites and units) kept in the
 * data folder. Each load goes through a ListFile for the bytes, and a registryfiles parser then
 * turns the lines into entries up to the list's capacity. The parser's dropped-line count is
 * handed back to the ListFile so that the next save can back the file up first. Saves rebuild the
 * whole file from the in-memory list as UTF-8 with CRLF line ends. Lookups search the lists by
 * number, and new site and card numbers are drawn at random until one is unused.
 */
#include "registry.h"

#include "platform/cp1252.h"
#include "platform/dialogs.h"
#include "platform/numbers.h"
#include "platform/randomsource.h"

#include <QDir>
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
    // The whole line is decoded first; any invalid sequence sends the entire line to the
    // Windows-1252 decoder, not just the bad bytes.
    return utf8.hasError() ? cp1252::toUnicode(line) : text;
}

// Splits off the text before the first comma; nothing when there is no comma.
std::optional<std::pair<QString, QString>> splitAtComma(const QString &text)
{
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    // For example, "Ann,42,7" gives "Ann" and "42,7".
    return std::pair(text.first(comma), text.sliced(comma + 1));
}

// Reads each line of content with parse; a line it cannot read, or one past
// the capacity, is counted as dropped. Blank lines are neither.
template<typename Entry, typename Parse>
Parsed<Entry> parseLines(const QByteArray &content, int capacity, Parse parse)
{
    Parsed<Entry> parsed;
    const QList<QByteArray> lines = content.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArrayView line = lines[i];
        // Lines are split at LF alone, so the CR left over from CRLF files is dropped here.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const std::optional<Entry> entry = parse(decodeLine(line));
        // Once the entries reach capacity, each further line counts as dropped even if it parses,
        // so the next save leaves it out after backing the file up.
        if (entry && parsed.entries.size() < capacity)
            parsed.entries.append(*entry);
        else
            ++parsed.droppedLines;
    }
    return parsed;
}

std::optional<CardEntry> parseCard(const QString &line)
{
    const auto first = splitAtComma(line);
    const auto second = first ? splitAtComma(first->second) : std::nullopt;
    if (!second)
        return std::nullopt;
    const auto third = splitAtComma(second->second);
    // A card line needs at least two commas. With only two, the third field is the flags and the
    // site defaults to "0", so "Ann,42,7" gives site 0 and "Ann,42,7,3" gives site 3. Anything
    // past the third comma stays in the site field.
    const QString flags = third ? third->first : second->second;
    const QString site = third ? third->second : QStringLiteral("0");
    if (first->first.isEmpty() || second->first.isEmpty() || flags.isEmpty() || site.isEmpty())
        return std::nullopt;
    // A number beyond 32 bits makes the line unreadable, not a 0.
    const auto number = numbers::readInt32(second->first);
    const auto flagBits = numbers::readInt32(flags);
    const auto siteNumber = numbers::readInt32(site);
    if (!number || !flagBits || !siteNumber)
        return std::nullopt;
    return CardEntry {first->first, *number, *flagBits, *siteNumber};
}

// A site or unit line: a name, a comma and a number.
template<typename Entry>
std::optional<Entry> parseNamedNumber(const QString &line, bool numberRequired)
{
    const auto fields = splitAtComma(line);
    // Sites may leave the number empty, and such a line is kept only if readInt32 accepts an empty
    // field; units must always give a number.
    if (!fields || fields->first.isEmpty() || (numberRequired && fields->second.isEmpty()))
        return std::nullopt;
    const auto number = numbers::readInt32(fields->second);
    if (!number)
        return std::nullopt;
    return Entry {fields->first, *number};
}

} // namespace

Parsed<CardEntry> parseCards(const QByteArray &content)
{
    return parseLines<CardEntry>(content, Registry::cardCapacity, parseCard);
}

Parsed<SiteEntry> parseSites(const QByteArray &content)
{
    return parseLines<SiteEntry>(content, Registry::siteCapacity, [](const QString &line) {
        return parseNamedNumber<SiteEntry>(line, false);
    });
}

Parsed<UnitEntry> parseUnits(const QByteArray &content)
{
    return parseLines<UnitEntry>(content, Registry::unitCapacity, [](const QString &line) {
        return parseNamedNumber<UnitEntry>(line, true);
    });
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

// Writes the line of every entry that has a name.
template<typename Entry, typename Line>
platform::Result<> saveEntries(ListFile &file, const QList<Entry> &entries, Line line,
                               platform::Dialogs &dialogs, const QString &failureMessage)
{
    QByteArray content;
    for (const Entry &entry : entries) {
        // Entries with an empty name are left out of the file.
        if (!entry.name.isEmpty())
            content += line(entry).toUtf8() + "\r\n";
    }
    return file.save(content, dialogs, failureMessage);
}

// The entries of a list file; none when it cannot be read.
template<typename Entry, typename Parse>
QList<Entry> loadEntries(ListFile &file, platform::Dialogs &dialogs, Parse parse)
{
    // An unreadable file parses as empty, so the list comes back empty and no lines count as
    // dropped.
    const registryfiles::Parsed<Entry> parsed = parse(file.read(dialogs).value_or(QByteArray()));
    file.setDroppedLines(parsed.droppedLines);
    return parsed.entries;
}

template<typename Entry>
QString nameOf(const QList<Entry> &entries, qint32 number, const QString &unknown)
{
    const auto found = std::find_if(entries.cbegin(), entries.cend(), [number](const Entry &entry) {
        return entry.number == number;
    });
    // The first entry with the number wins; the unknown text is returned when no entry has it.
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
        // Redraws until the number matches no entry's number; the loop ends only when a draw
        // misses them all.
        const auto drawn = qint32(random.next() * 65536);
        if (!hasNumber(entries, drawn))
            return drawn;
    }
}

} // namespace

// All three files sit directly in dataFolder under fixed names.
Registry::Registry(const QString &dataFolder, platform::Dialogs &dialogs, RandomSource &random)
    : m_dialogs(dialogs)
    , m_random(random)
    , m_cardsFile(QDir(dataFolder).filePath(QStringLiteral("CardList.txt")))
    , m_sitesFile(QDir(dataFolder).filePath(QStringLiteral("SiteList.txt")))
    , m_unitsFile(QDir(dataFolder).filePath(QStringLiteral("UnitList.txt")))
{ }

QString Registry::cardsFile() const
{
    return m_cardsFile.path();
}

QString Registry::sitesFile() const
{
    return m_sitesFile.path();
}

QString Registry::unitsFile() const
{
    return m_unitsFile.path();
}

void Registry::loadCardsDataFile(bool overWrite)
{
    cards = loadEntries<CardEntry>(m_cardsFile, m_dialogs, registryfiles::parseCards);
    // overWrite is only passed on to the signal's receivers.
    Q_EMIT cardsLoaded(overWrite);
}

void Registry::loadSitesDataFile()
{
    sites = loadEntries<SiteEntry>(m_sitesFile, m_dialogs, registryfiles::parseSites);
    // An empty or unreadable site list also resets the four site positions through zeroSites().
    if (sites.isEmpty())
        zeroSites();
    Q_EMIT sitesLoaded();
}

void Registry::loadUnitsDataFile()
{
    units = loadEntries<UnitEntry>(m_unitsFile, m_dialogs, registryfiles::parseUnits);
    // Recomputed from zero on each load, so with no units, or only negative unit numbers, it stays
    // 0.
    maxUnitNumber = 0;
    for (const UnitEntry &unit : std::as_const(units))
        maxUnitNumber = std::max(maxUnitNumber, unit.number);
    Q_EMIT unitsLoaded();
}

platform::Result<> Registry::saveCardsDataFile()
{
    // The prefix becomes failureMessage, and ListFile decides which failure detail follows it.
    return saveEntries(m_cardsFile, cards, registryfiles::cardLine, m_dialogs,
                       QStringLiteral("Error Writing Card Data To File : "));
}

platform::Result<> Registry::saveSitesDataFile()
{
    return saveEntries(m_sitesFile, sites, registryfiles::siteLine, m_dialogs,
                       QStringLiteral("Error Writing Site Data To File : "));
}

platform::Result<> Registry::saveUnitsDataFile()
{
    return saveEntries(m_unitsFile, units, registryfiles::unitLine, m_dialogs,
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

int Registry::findCard(qint32 number) const
{
    // Returns the slot of the first card with the number, or -1 when no card has it, for callers
    // that need the index rather than the entry.
    for (int slot = 0; slot < cardCount(); ++slot) {
        if (cards[slot].number == number)
            return slot;
    }
    return -1;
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
    // Passing a unit's own slot as exceptSlot lets it keep its number while it is being edited;
    // passing -1 checks every slot.
    for (int slot = 0; slot < unitCount(); ++slot) {
        if (slot != exceptSlot && units[slot].number == number)
            return false;
    }
    return true;
}

qint32 Registry::siteNumberAt(int position) const
{
    // Positions outside the list, including -1, give 0.
    return position >= 0 && position < siteCount() ? sites[position].number : 0;
}

void refuseTooLargeUnitNumber(platform::Dialogs &dialogs)
{
    // Only shows the warning; refusing the number is left to the caller.
    dialogs.messageBox(QStringLiteral("Unit Number Too Large"), QStringLiteral("Warning"),
                       platform::MsgIcon::Exclamation);
}
