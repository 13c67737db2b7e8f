#include "iniprofile.h"

#include "atomicfile.h"

#include <QFile>
#include <QStringList>

namespace {

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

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

} // namespace

IniProfile::IniProfile(QString path)
    : m_path(std::move(path))
{ }

QString IniProfile::readString(const QString &section, const QString &key,
                               const QString &defaultValue) const
{
    bool inSection = false;
    for (const QString &line : readLines(m_path)) {
        const QString name = sectionName(line);
        if (!name.isNull()) {
            inSection = sameName(name, section);
        } else if (inSection && sameName(keyName(line), key)) {
            const QString value = line.sliced(line.indexOf(u'=') + 1).trimmed();
            return unquoted(value).left(maxValueLength);
        }
    }
    return defaultValue.trimmed().left(maxValueLength);
}

bool IniProfile::writeStrings(const QString &section, const QList<QPair<QString, QString>> &values)
{
    QStringList lines = readLines(m_path);
    for (const auto &[key, value] : values) {
        const QString entry = key + u'=' + value;
        qsizetype header = -1; // line of the section header
        qsizetype lastEntry = -1; // last non-blank line of the section
        qsizetype existing = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString name = sectionName(lines[i]);
            if (!name.isNull()) {
                if (header >= 0)
                    break;
                if (sameName(name, section))
                    header = lastEntry = i;
            } else if (header >= 0) {
                if (!lines[i].trimmed().isEmpty())
                    lastEntry = i;
                if (sameName(keyName(lines[i]), key)) {
                    existing = i;
                    break;
                }
            }
        }
        if (existing >= 0) {
            lines[existing] = entry;
        } else if (header >= 0) {
            lines.insert(lastEntry + 1, entry);
        } else {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines.append(QString());
            lines.append(u'[' + section + u']');
            lines.append(entry);
        }
    }

    return replaceFile(m_path, lines.join(u'\n').toUtf8() + '\n');
}
