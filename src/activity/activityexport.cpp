#include "activityexport.h"

#include "registry/registry.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

namespace activity {

// Writes a line straight into the file's buffer, which the caller has made
// long enough: the formatting is the whole cost of an export, so nothing is
// built apart and copied.
class LineWriter
{
public:
    explicit LineWriter(char *at)
        : m_at(at)
    { }
    char *end() const { return m_at; }

    void put(char c) { *m_at++ = c; }
    template<std::size_t N>
    void put(const char (&text)[N])
    {
        std::memcpy(m_at, text, N - 1);
        m_at += N - 1;
    }
    void put(const QByteArray &bytes)
    {
        std::memcpy(m_at, bytes.constData(), std::size_t(bytes.size()));
        m_at += bytes.size();
    }
    void number(qint64 value) { m_at = std::to_chars(m_at, m_at + maxDigits, value).ptr; }
    // At least two digits, as the unit's clock and calendar are shown.
    void twoDigits(int value)
    {
        if (value < 0 || value > 99) {
            number(value);
            return;
        }
        m_at[0] = char('0' + value / 10);
        m_at[1] = char('0' + value % 10);
        m_at += 2;
    }
    // A number between spaces, a negative one with its sign in place of the
    // first.
    void printed(qint64 value)
    {
        if (value >= 0)
            put(' ');
        number(value);
        put(' ');
    }

    static constexpr int maxDigits = 20;

private:
    char *m_at;
};

namespace {

// The bytes a line takes at most besides its names and text: seven numbers
// with their spaces and signs, a date, a time and the separators.
constexpr qsizetype maxFixedLength = 7 * (LineWriter::maxDigits + 2) + 64;

// Room for one more line of at most length bytes at the end of out, growing
// it by half again or more so that appending stays linear.
char *roomFor(QByteArray &out, qsizetype length)
{
    const qsizetype used = out.size();
    if (out.capacity() < used + length)
        out.reserve(std::max(used + length, out.capacity() + out.capacity() / 2));
    out.resize(used + length);
    return out.data() + used;
}

QString appendToFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::Append | QIODevice::Unbuffered))
        return file.errorString();
    const qint64 before = file.size();
    errno = 0;
    if (file.write(text) == text.size())
        return {};
    QString reason = errno ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString();
    file.resize(before);
    return reason;
}

// The lines meant for one file, gathered over the whole export.
struct FileLines
{
    QString path;
    QByteArray lines;
};

} // namespace

QString siteFile(const QString &dataFolder, int site)
{
    return QDir(dataFolder).filePath(QStringLiteral("site%1.csv").arg(site));
}

QString unitFile(const QString &dataFolder, int unit)
{
    return QDir(dataFolder).filePath(QStringLiteral("unit%1.csv").arg(unit));
}

ExportLines::ExportLines(const Registry &registry, bool usDates)
    : m_registry(registry)
    , m_usDates(usDates)
{ }

void ExportLines::appendRecord(QByteArray &siteLines, QByteArray &unitLines, const Record &record)
{
    const QByteArray &name = unitName(record.unit);
    for (const Event &event : record.events) {
        const QByteArray &eventText = text(event);
        const QByteArray *card = usesCard(event.code) ? &cardName(event.value) : nullptr;
        const qsizetype length = maxFixedLength + eventText.size() + (card ? card->size() : 0);

        LineWriter site(roomFor(siteLines, length + name.size()));
        site.printed(record.unit);
        site.put(',');
        site.put(name);
        site.put(',');
        writeFields(site, event, eventText, card);
        siteLines.truncate(site.end() - siteLines.constData());

        LineWriter unit(roomFor(unitLines, length));
        writeFields(unit, event, eventText, card);
        unitLines.truncate(unit.end() - unitLines.constData());
    }
}

void ExportLines::writeDate(LineWriter &line, const PackedDate &date) const
{
    line.twoDigits(m_usDates ? date.month : date.day);
    line.put('/');
    line.twoDigits(m_usDates ? date.day : date.month);
    line.put('/');
    line.twoDigits(date.year);
}

// Fields 3 to 9 of a site file line, and the line's end.
void ExportLines::writeFields(LineWriter &line, const Event &event, const QByteArray &eventText,
                              const QByteArray *cardName) const
{
    const bool card = cardName != nullptr;
    const bool keepsValue = card || event.code == 14;
    const bool keepsCount = card || event.code == 2 || event.code == 11;
    writeDate(line, event.date);
    line.put("  ,");
    line.twoDigits(event.hour);
    line.put(':');
    line.twoDigits(event.minute);
    line.put("    ,");
    line.printed(event.code);
    line.put(',');
    line.printed(keepsValue ? event.value : 0);
    line.put(',');
    line.put(eventText);
    line.put(',');
    if (card)
        line.put(*cardName);
    line.put(',');
    line.printed(keepsCount ? event.signedValue : 0);
    line.put("\r\n");
}

const QByteArray &ExportLines::cardName(int number)
{
    auto found = m_cardNames.constFind(number);
    if (found == m_cardNames.constEnd())
        found = m_cardNames.insert(number, m_registry.getCardName(number).toUtf8());
    return *found;
}

const QByteArray &ExportLines::unitName(int number)
{
    auto found = m_unitNames.constFind(number);
    if (found == m_unitNames.constEnd())
        found = m_unitNames.insert(number, m_registry.getUnitName(number).toUtf8());
    return *found;
}

const QByteArray &ExportLines::text(const Event &event)
{
    const qint64 key = qint64(event.code) << 32 | quint32(event.value);
    auto found = m_texts.constFind(key);
    if (found == m_texts.constEnd())
        found = m_texts.insert(key, exportText(event).toUtf8());
    return *found;
}

QList<ExportError> writeActivityRecords(const QList<Record> &records, const Registry &registry,
                                        bool usDates, const QString &dataFolder)
{
    ExportLines format(registry, usDates);
    std::vector<FileLines> files;
    QHash<QString, std::size_t> fileIndex;
    auto fileFor = [&](const QString &path) {
        auto found = fileIndex.constFind(path);
        if (found == fileIndex.constEnd()) {
            found = fileIndex.insert(path, files.size());
            files.push_back({path, {}});
        }
        return *found;
    };
    for (const Record &record : records) {
        const std::size_t site = fileFor(siteFile(dataFolder, record.site));
        const std::size_t unit = fileFor(unitFile(dataFolder, record.unit));
        format.appendRecord(files[site].lines, files[unit].lines, record);
    }
    QList<ExportError> errors;
    for (const FileLines &file : files) {
        const QString reason = appendToFile(file.path, file.lines);
        if (!reason.isEmpty())
            errors.append({file.path, reason});
    }
    return errors;
}

} // namespace activity
