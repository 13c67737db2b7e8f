#include "activityexport.h"

#include "registry/registry.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

namespace activity {

namespace {

void appendNumber(std::string &out, qint64 value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// At least two digits, as the unit's clock and calendar are shown.
void appendTwoDigits(std::string &out, int value)
{
    if (value >= 0 && value < 10)
        out += '0';
    appendNumber(out, value);
}

// A number between spaces, a negative one with its sign in place of the first.
void appendPrinted(std::string &out, qint64 value)
{
    if (value >= 0)
        out += ' ';
    appendNumber(out, value);
    out += ' ';
}

void appendBytes(std::string &out, const QByteArray &bytes)
{
    out.append(bytes.constData(), std::size_t(bytes.size()));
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

void ExportLines::appendSiteLine(QByteArray &out, const Event &event, int unit)
{
    // A line is put together in a reused buffer and appended in one piece:
    // small appends to the file's buffer would cost more than the formatting.
    m_line.clear();
    appendPrinted(m_line, unit);
    m_line += ',';
    appendBytes(m_line, unitName(unit));
    m_line += ',';
    appendFields(event);
    out.append(m_line.data(), qsizetype(m_line.size()));
}

void ExportLines::appendUnitLine(QByteArray &out, const Event &event)
{
    m_line.clear();
    appendFields(event);
    out.append(m_line.data(), qsizetype(m_line.size()));
}

void ExportLines::appendDate(const PackedDate &date)
{
    appendTwoDigits(m_line, m_usDates ? date.month : date.day);
    m_line += '/';
    appendTwoDigits(m_line, m_usDates ? date.day : date.month);
    m_line += '/';
    appendTwoDigits(m_line, date.year);
}

// Fields 3 to 9 of a site file line, and the line's end.
void ExportLines::appendFields(const Event &event)
{
    const bool card = usesCard(event.code);
    const bool keepsValue = card || event.code == 14;
    const bool keepsCount = card || event.code == 2 || event.code == 11;
    appendDate(event.date);
    m_line += "  ,";
    appendTwoDigits(m_line, event.hour);
    m_line += ':';
    appendTwoDigits(m_line, event.minute);
    m_line += "    ,";
    appendPrinted(m_line, event.code);
    m_line += ',';
    appendPrinted(m_line, keepsValue ? event.value : 0);
    m_line += ',';
    appendBytes(m_line, text(event));
    m_line += ',';
    if (card)
        appendBytes(m_line, cardName(event.value));
    m_line += ',';
    appendPrinted(m_line, keepsCount ? event.signedValue : 0);
    m_line += "\r\n";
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
        for (const Event &event : record.events) {
            format.appendSiteLine(files[site].lines, event, record.unit);
            format.appendUnitLine(files[unit].lines, event);
        }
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
