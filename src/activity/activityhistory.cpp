#include "activityhistory.h"

#include "activityexport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace activity {

namespace {

// The fields of one line, read left to right. The export writes no comma
// inside a field (registry names cannot hold one), so a comma always ends a
// field. Years, counts and card numbers have at most a few digits: longer
// digit runs are refused rather than overflowed.
class Fields
{
public:
    Fields(const char *begin, const char *end)
        : m_at(begin)
        , m_end(end)
    { }

    // A number as the export prints it: " 12 ", "-5 ". Only a signed field
    // may hold a minus sign.
    bool number(int &value, bool isSigned = false)
    {
        skipBlanks();
        const bool negative = isSigned && m_at != m_end && *m_at == '-';
        if (negative)
            ++m_at;
        if (!digits(value, maxNumberDigits))
            return false;
        if (negative)
            value = -value;
        skipBlanks();
        return endOfField();
    }

    bool text()
    {
        if (m_lineEnded)
            return false;
        m_at = std::find(m_at, m_end, ',');
        return endOfField();
    }

    // Two numbers of at most three digits with a separator between them and
    // blanks after.
    bool pair(char separator, int &first, int &second)
    {
        return digits(first, 3) && take(separator) && digits(second, 3);
    }

    // "dd/mm/yy" and the blanks after it.
    bool date(int &first, int &second, int &year)
    {
        const bool read = pair('/', first, second) && take('/') && digits(year, 3);
        skipBlanks();
        return read && endOfField();
    }

    bool time(int &hour, int &minute)
    {
        const bool read = pair(':', hour, minute);
        skipBlanks();
        return read && endOfField();
    }

    // The last field was read and nothing follows it.
    bool allRead() const { return m_lineEnded; }

private:
    static constexpr int maxNumberDigits = 9;

    void skipBlanks()
    {
        while (m_at != m_end && *m_at == ' ')
            ++m_at;
    }

    bool take(char c)
    {
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    bool digits(int &value, int most)
    {
        if (m_lineEnded)
            return false;
        value = 0;
        int count = 0;
        for (; m_at != m_end && *m_at >= '0' && *m_at <= '9'; ++m_at, ++count) {
            if (count == most)
                return false;
            value = value * 10 + (*m_at - '0');
        }
        return count > 0;
    }

    // A field ends at a comma, which starts the next one, or at the line's end.
    bool endOfField()
    {
        if (m_at == m_end) {
            m_lineEnded = true;
            return true;
        }
        return take(',');
    }

    const char *m_at;
    const char *m_end;
    bool m_lineEnded = false;
};

// Event codes take four bits.
constexpr int maxCode = 15;

struct HistoryEvent
{
    DayUnit dayUnit;
    int hour = 0;
    int code = 0;
    int value = 0;
};

// One line of a site file (unit, unit name, then the fields of a unit file
// line) or of a unit file (date, time, code, V, event text, card name, S).
std::optional<HistoryEvent> parseLine(const char *begin, const char *end, const HistoryFile &file,
                                      bool usDates)
{
    Fields fields(begin, end);
    HistoryEvent event;
    event.dayUnit.unit = file.number;
    if (file.kind == HistoryFile::Kind::Site
        && !(fields.number(event.dayUnit.unit) && fields.text()))
        return std::nullopt;
    int first = 0, second = 0, year = 0, minute = 0, signedValue = 0;
    if (!(fields.date(first, second, year) && fields.time(event.hour, minute)
          && fields.number(event.code) && fields.number(event.value) && fields.text()
          && fields.text() && fields.number(signedValue, true) && fields.allRead()))
        return std::nullopt;
    const QDate day
            = usDates ? calendarDate({second, first, year}) : calendarDate({first, second, year});
    if (!day.isValid() || event.hour > 23 || minute > 59 || event.code > maxCode)
        return std::nullopt;
    event.dayUnit.julianDay = day.toJulianDay();
    return event;
}

// Counts the lines of one file as they come, in blocks.
class HistoryReader
{
public:
    HistoryReader(ActivitySummary &summary, const HistoryFile &file, bool usDates)
        : m_summary(summary)
        , m_file(file)
        , m_name(QFileInfo(file.path).fileName())
        , m_usDates(usDates)
    { }

    void line(const char *begin, const char *end)
    {
        ++m_lineNumber;
        if (end != begin && end[-1] == '\r')
            --end;
        if (begin == end)
            return; // a blank line holds no event to lose
        const std::optional<HistoryEvent> event = parseLine(begin, end, m_file, m_usDates);
        if (!event) {
            unreadableLine();
            return;
        }
        if (!m_tally || event->dayUnit != m_dayUnit) {
            m_dayUnit = event->dayUnit;
            m_tally = &m_summary.tally(m_dayUnit);
        }
        countEvent(*m_tally, event->hour, event->code, event->value);
    }

    // A line too long to be an export line: it is counted here and its
    // bytes up to the next line end are passed over.
    void overlongLine()
    {
        ++m_lineNumber;
        unreadableLine();
    }

private:
    void unreadableLine()
    {
        m_summary.noteUnreadable(QStringLiteral("%1 line %2").arg(m_name).arg(m_lineNumber));
    }

    ActivitySummary &m_summary;
    HistoryFile m_file;
    QString m_name;
    bool m_usDates;
    qint64 m_lineNumber = 0;
    DayUnit m_dayUnit;
    DayTally *m_tally = nullptr;
};

// "site12.csv" or "unit7.csv" as the export names them; nothing for another
// name.
std::optional<HistoryFile> historyFileOf(const QString &dataFolder, const QString &name)
{
    for (const auto &[kind, prefix] :
         {std::pair {HistoryFile::Kind::Site, QLatin1String("site")},
          std::pair {HistoryFile::Kind::Unit, QLatin1String("unit")}}) {
        if (!name.startsWith(prefix) || !name.endsWith(QLatin1String(".csv")))
            continue;
        bool isNumber = false;
        const int number = QStringView(name).sliced(4, name.size() - 8).toInt(&isNumber);
        const QString path = kind == HistoryFile::Kind::Site ? siteFile(dataFolder, number)
                                                             : unitFile(dataFolder, number);
        // Only the name the export gives that number ("site012.csv" is not one).
        if (isNumber && number >= 0 && QFileInfo(path).fileName() == name)
            return HistoryFile {kind, number, path};
    }
    return std::nullopt;
}

} // namespace

QList<HistoryFile> historyFiles(const QString &dataFolder)
{
    QList<HistoryFile> files;
    const QStringList names
            = QDir(dataFolder)
                      .entryList({QStringLiteral("site*.csv"), QStringLiteral("unit*.csv")},
                                 QDir::Files);
    for (const QString &name : names) {
        if (std::optional<HistoryFile> file = historyFileOf(dataFolder, name))
            files.append(*file);
    }
    std::sort(files.begin(), files.end(), [](const HistoryFile &a, const HistoryFile &b) {
        return std::pair(a.kind, a.number) < std::pair(b.kind, b.number);
    });
    return files;
}

platform::Result<> addHistory(ActivitySummary &summary, const HistoryFile &file, bool usDates)
{
    QFile in(file.path);
    if (!in.open(QIODevice::ReadOnly))
        return platform::Failure {QStringLiteral("Error Reading File : ") + file.path
                                  + QStringLiteral("\r\n") + in.errorString()};
    HistoryReader reader(summary, file, usDates);
    // Read in blocks; a line's start that a block cut off moves to the front.
    constexpr qint64 blockSize = 1 << 20;
    std::vector<char> buffer(blockSize);
    qint64 kept = 0;
    bool skippingOverlong = false;
    for (;;) {
        const qint64 got = in.read(buffer.data() + kept, blockSize - kept);
        if (got < 0)
            return platform::Failure {QStringLiteral("Error Reading File : ") + file.path
                                      + QStringLiteral("\r\n") + in.errorString()};
        const char *lineStart = buffer.data();
        const char *end = lineStart + kept + got;
        if (got == 0) {
            if (kept > 0 && !skippingOverlong)
                reader.line(lineStart, end);
            return platform::Done {};
        }
        while (const void *found = std::memchr(lineStart, '\n', size_t(end - lineStart))) {
            const char *lineEnd = static_cast<const char *>(found);
            if (!skippingOverlong)
                reader.line(lineStart, lineEnd);
            skippingOverlong = false;
            lineStart = lineEnd + 1;
        }
        kept = end - lineStart;
        if (kept == blockSize) {
            if (!skippingOverlong)
                reader.overlongLine();
            skippingOverlong = true;
            kept = 0;
        }
        std::memmove(buffer.data(), lineStart, size_t(kept));
    }
}

} // namespace activity
