#include "activityexport.h"

#include "registry/registry.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <deque>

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

// The free end of a buffer, written through a pointer: the buffer's size is
// only brought up to date when it must grow and when the writing is over.
class BufferEnd
{
public:
    explicit BufferEnd(QByteArray &buffer)
        : m_buffer(buffer)
        , m_used(buffer.size())
    {
        buffer.resize(buffer.capacity());
    }
    ~BufferEnd() { m_buffer.truncate(m_used); }
    BufferEnd(const BufferEnd &) = delete;
    BufferEnd &operator=(const BufferEnd &) = delete;

    // Room for length more bytes, growing by half again or more so that
    // appending stays linear.
    char *room(qsizetype length)
    {
        if (m_buffer.size() - m_used < length) {
            m_buffer.truncate(m_used);
            m_buffer.reserve(std::max(m_used + length, m_buffer.capacity() * 3 / 2));
            m_buffer.resize(m_buffer.capacity());
        }
        return m_buffer.data() + m_used;
    }
    void wrote(const char *end) { m_used = end - m_buffer.constData(); }

private:
    QByteArray &m_buffer;
    qsizetype m_used;
};

// One file of an export: opened once, appended to a piece at a time as its
// lines gather, so that the buffer stays small and warm, and closed at the
// end. A piece that fails undoes the whole append, and the file takes no more.
class ExportFile
{
public:
    explicit ExportFile(const QString &path)
        : m_file(path)
    {
        m_lines.reserve(pieceSize + pieceMargin);
    }

    QByteArray &lines() { return m_lines; }
    void writeIfFull()
    {
        if (m_lines.size() >= pieceSize)
            writePiece();
    }
    // Why the append failed; empty when it was done.
    QString finish()
    {
        writePiece();
        m_file.close();
        return m_reason;
    }
    QString path() const { return m_file.fileName(); }

private:
    static constexpr qsizetype pieceSize = qsizetype(64) * 1024;
    // Room for the line that fills a piece. The whole buffer stays under
    // malloc's mmap threshold, so each export reuses warm heap memory
    // instead of mapping fresh pages and faulting them in.
    static constexpr qsizetype pieceMargin = qsizetype(4) * 1024;

    void writePiece()
    {
        if (m_reason.isEmpty() && open()) {
            errno = 0;
            if (m_file.write(m_lines) != m_lines.size()) {
                m_reason = errno ? QString::fromLocal8Bit(std::strerror(errno))
                                 : m_file.errorString();
                m_file.resize(m_before);
            }
        }
        m_lines.resize(0);
    }
    bool open()
    {
        if (m_file.isOpen())
            return true;
        if (!m_file.open(QIODevice::Append | QIODevice::Unbuffered)) {
            m_reason = m_file.errorString();
            return false;
        }
        m_before = m_file.size();
        return true;
    }

    QFile m_file;
    QByteArray m_lines;
    qint64 m_before = 0;
    QString m_reason;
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
    // A site line is the unit's number and name, then the unit line: the
    // fields are written once and copied.
    QByteArray prefix(LineWriter::maxDigits + 3 + unitName(record.unit).size(), Qt::Uninitialized);
    LineWriter start(prefix.data());
    start.printed(record.unit);
    start.put(',');
    start.put(unitName(record.unit));
    start.put(',');
    prefix.truncate(start.end() - prefix.constData());

    BufferEnd siteEnd(siteLines);
    BufferEnd unitEnd(unitLines);
    for (const Event &event : record.events) {
        const QByteArray &eventText = text(event);
        const QByteArray *card = usesCard(event.code) ? &cardName(event.value) : nullptr;
        const qsizetype length = maxFixedLength + eventText.size() + (card ? card->size() : 0);

        LineWriter site(siteEnd.room(prefix.size() + length));
        site.put(prefix);
        const char *fields = site.end();
        writeFields(site, event, eventText, card);
        siteEnd.wrote(site.end());

        const auto fieldsLength = std::size_t(site.end() - fields);
        char *unit = unitEnd.room(qsizetype(fieldsLength));
        std::memcpy(unit, fields, fieldsLength);
        unitEnd.wrote(unit + fieldsLength);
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

// Events of a kind often repeat their value, so the text of the last one
// of each kind is kept at hand before the table of all of them.
const QByteArray &ExportLines::text(const Event &event)
{
    const qint64 key = qint64(event.code) << 32 | quint32(event.value);
    LastText &last = m_lastTexts[std::size_t(event.code) % m_lastTexts.size()];
    if (last.key == key)
        return last.text;
    auto found = m_texts.constFind(key);
    if (found == m_texts.constEnd())
        found = m_texts.insert(key, exportText(event).toUtf8());
    last = {key, *found};
    return last.text;
}

QList<ExportError> writeActivityRecords(const QList<Record> &records, const Registry &registry,
                                        bool usDates, const QString &dataFolder)
{
    std::deque<ExportFile> files;
    QHash<qint64, ExportFile *> fileIndex;
    auto fileFor = [&](bool site, int number) {
        const qint64 key = qint64(site) << 32 | quint32(number);
        auto found = fileIndex.constFind(key);
        if (found == fileIndex.constEnd()) {
            files.emplace_back(site ? siteFile(dataFolder, number) : unitFile(dataFolder, number));
            found = fileIndex.insert(key, &files.back());
        }
        return *found;
    };
    ExportLines format(registry, usDates);
    for (const Record &record : records) {
        ExportFile *site = fileFor(true, record.site);
        ExportFile *unit = fileFor(false, record.unit);
        format.appendRecord(site->lines(), unit->lines(), record);
        site->writeIfFull();
        unit->writeIfFull();
    }
    QList<ExportError> errors;
    for (ExportFile &file : files) {
        const QString reason = file.finish();
        if (!reason.isEmpty())
            errors.append({file.path(), reason});
    }
    return errors;
}

} // namespace activity
