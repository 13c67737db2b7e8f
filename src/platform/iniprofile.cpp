#include "iniprofile.h"

#include "atomicfile.h"
#include "cp1252.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// The section name when line is a section header, else a null string.
QString sectionName(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(u'[') && trimmed.endsWith(u']'))
        return trimmed.mid(1, trimmed.size() - 2).trimmed();
    return {};
}

bool isComment(const QString &line)
{
    const QString trimmed = line.trimmed();
    return trimmed.startsWith(u';') || trimmed.startsWith(u'#');
}

// The key of a key=value line, else a null string.
QString keyName(const QString &line)
{
    const qsizetype equals = line.indexOf(u'=');
    if (equals <= 0 || isComment(line))
        return {};
    return line.first(equals).trimmed();
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString unquoted(const QString &value)
{
    if (value.size() >= 2
        && ((value.startsWith(u'"') && value.endsWith(u'"'))
            || (value.startsWith(u'\'') && value.endsWith(u'\''))))
        return value.mid(1, value.size() - 2);
    return value;
}

// The value as written: in double quotes when the reader would otherwise
// take blanks or a pair of quotes off it.
QString quoted(const QString &value)
{
    if (value.trimmed() == value && unquoted(value).size() == value.size())
        return value;
    return u'"' + value + u'"';
}

// At most maxValueLength characters, never ending in half of a surrogate
// pair, which could not be written back.
QString cut(QString value)
{
    qsizetype size = std::min<qsizetype>(value.size(), IniProfile::maxValueLength);
    if (size < value.size() && value[size - 1].isHighSurrogate())
        --size;
    value.truncate(size);
    return value;
}

// One line of the file: its bytes and its text without the line end, and
// the line end ("\r\n", "\n", or empty on a last line that has none).
struct Line
{
    QByteArray bytes;
    QByteArray end;
    QString text;
};

// The file as lines that are read as text and written back as bytes, so
// that the lines no write touches come out exactly as they went in.
class Document
{
public:
    explicit Document(const QByteArray &contents);

    // The entry's value, trimmed and unquoted; nothing when there is none.
    std::optional<QString> value(const QString &section, const QString &key) const;
    // False when the value cannot be stored; the document may then be
    // partly changed.
    bool setValue(const QString &section, const QString &key, const QString &value);
    QByteArray contents() const;

private:
    qsizetype entryLine(const QString &section, const QString &key) const;
    qsizetype endOfSection(const QString &section) const;
    bool replaceValue(Line &line, const QString &value) const;
    bool insert(qsizetype at, const QString &text);
    std::optional<QByteArray> encode(QStringView text) const;
    qsizetype encodedSize(QStringView text) const;

    bool m_utf8 = true;
    QByteArray m_lineEnd = "\n";
    QList<Line> m_lines;
};

Document::Document(const QByteArray &contents)
{
    // Stateless, so that a sequence cut short at the end counts as invalid.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(contents); // a leading byte order mark is left out
    if (utf8.hasError()) {
        m_utf8 = false;
        text = cp1252::toUnicode(contents);
    }
    const qsizetype firstEnd = contents.indexOf('\n');
    if (firstEnd > 0 && contents[firstEnd - 1] == '\r')
        m_lineEnd = "\r\n";

    // Both encodings write '\n' as the single byte 0x0A and nothing else
    // holds that byte, so bytes and text split into the same lines.
    const QList<QByteArray> byteLines = contents.split('\n');
    const QStringList textLines = text.split(u'\n');
    for (qsizetype i = 0; i < byteLines.size(); ++i) {
        Line line {byteLines[i], "\n", textLines[i]};
        if (i == byteLines.size() - 1) {
            if (line.bytes.isEmpty())
                break; // the file ended with its line end, or is empty
            line.end.clear();
        } else if (line.bytes.endsWith('\r')) {
            line.bytes.chop(1);
            line.text.chop(1);
            line.end = "\r\n";
        }
        m_lines.append(line);
    }
}

std::optional<QString> Document::value(const QString &section, const QString &key) const
{
    const qsizetype at = entryLine(section, key);
    if (at < 0)
        return std::nullopt;
    const QString &text = m_lines[at].text;
    return unquoted(text.sliced(text.indexOf(u'=') + 1).trimmed());
}

bool Document::setValue(const QString &section, const QString &key, const QString &value)
{
    if (const qsizetype at = entryLine(section, key); at >= 0)
        return replaceValue(m_lines[at], value);
    const QString entry = key + u'=' + quoted(value);
    if (const qsizetype at = endOfSection(section); at >= 0)
        return insert(at, entry);
    if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty()
        && !insert(m_lines.size(), QString()))
        return false;
    return insert(m_lines.size(), u'[' + section + u']') && insert(m_lines.size(), entry);
}

QByteArray Document::contents() const
{
    QByteArray bytes;
    for (const Line &line : m_lines)
        bytes += line.bytes + line.end;
    return bytes;
}

// The line value() reads the entry from, or -1.
qsizetype Document::entryLine(const QString &section, const QString &key) const
{
    bool inSection = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString name = sectionName(m_lines[i].text);
        if (!name.isNull())
            inSection = sameName(name, section);
        else if (inSection && sameName(keyName(m_lines[i].text), key))
            return i;
    }
    return -1;
}

// Where a new key of section goes: after the last line that is not blank
// in the section's first occurrence; -1 when there is no such section.
qsizetype Document::endOfSection(const QString &section) const
{
    qsizetype last = -1;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString name = sectionName(m_lines[i].text);
        if (!name.isNull()) {
            if (last >= 0)
                break;
            if (sameName(name, section))
                last = i;
        } else if (last >= 0 && !m_lines[i].text.trimmed().isEmpty()) {
            last = i;
        }
    }
    return last >= 0 ? last + 1 : -1;
}

// Puts the value in place of the old one, keeping the bytes around it: the
// key as spelt, the blanks, and whatever follows the old value.
bool Document::replaceValue(Line &line, const QString &value) const
{
    const QString &text = line.text;
    qsizetype start = text.indexOf(u'=') + 1;
    while (start < text.size() && text[start].isSpace())
        ++start;
    qsizetype stop = text.size();
    while (stop > start && text[stop - 1].isSpace())
        --stop;
    const QString written = quoted(value);
    const std::optional<QByteArray> bytes = encode(written);
    if (!bytes)
        return false;
    // Counted from the end of the line, where no byte order mark can be.
    const qsizetype head = line.bytes.size() - encodedSize(text.sliced(start));
    const qsizetype tail = encodedSize(text.sliced(stop));
    line.bytes = line.bytes.first(head) + *bytes + line.bytes.last(tail);
    line.text = text.first(start) + written + text.sliced(stop);
    return true;
}

bool Document::insert(qsizetype at, const QString &text)
{
    const std::optional<QByteArray> bytes = encode(text);
    if (!bytes)
        return false;
    Line line {*bytes, m_lineEnd, text};
    // Appended after a last line without a line end, the new line takes
    // over that missing end and the old last line gets one.
    if (at == m_lines.size() && !m_lines.isEmpty() && m_lines.last().end.isEmpty())
        std::swap(line.end, m_lines.last().end);
    m_lines.insert(at, line);
    return true;
}

// The text in the file's encoding; nothing when a line break would split
// the line or a character has no code in that encoding.
std::optional<QByteArray> Document::encode(QStringView text) const
{
    if (text.contains(u'\n'))
        return std::nullopt;
    if (m_utf8) {
        QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QByteArray bytes = utf8(text);
        return utf8.hasError() ? std::nullopt : std::optional(bytes);
    }
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        const std::optional<char> byte = cp1252::fromUnicode(c);
        if (!byte)
            return std::nullopt;
        bytes.append(*byte);
    }
    return bytes;
}

// The number of bytes that text read from the file took there.
qsizetype Document::encodedSize(QStringView text) const
{
    return m_utf8 ? text.toUtf8().size() : text.size();
}

} // namespace

IniProfile::IniProfile(QString path)
    : m_path(std::move(path))
{ }

IniProfile IniProfile::fromContents(QByteArray contents)
{
    IniProfile profile {QString()};
    profile.m_memory = std::move(contents);
    return profile;
}

std::optional<QByteArray> IniProfile::contents() const
{
    if (m_memory)
        return m_memory;
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly))
        return file.readAll();
    // A file that is there but cannot be read must not be overwritten as if
    // it were empty.
    if (file.exists())
        return std::nullopt;
    return QByteArray();
}

QString IniProfile::readString(const QString &section, const QString &key,
                               const QString &defaultValue) const
{
    const std::optional<QByteArray> bytes = contents();
    const std::optional<QString> value
            = bytes ? Document(*bytes).value(section, key) : std::nullopt;
    return cut(value ? *value : defaultValue.trimmed());
}

bool IniProfile::writeStrings(const QString &section, const QList<QPair<QString, QString>> &values)
{
    const std::optional<QByteArray> before = contents();
    if (!before)
        return false;
    Document document(*before);
    for (const auto &[key, value] : values) {
        if (!document.setValue(section, key, value))
            return false;
    }
    const QByteArray after = document.contents();
    if (after == *before)
        return true;
    if (m_memory) {
        m_memory = after;
        return true;
    }
    return replaceFile(m_path, after);
}
