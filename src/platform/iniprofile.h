#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// A key=value settings file with sections, read and written one key at a
// time the way Windows profile strings work: reads go to the file every time,
// and a write changes only the values it sets. Every other byte stays as it
// was, so a file copied from a Windows PC keeps its Windows-1252 text, CRLF
// line ends, comments, blank lines, other sections, the spelling of its keys
// and a missing final line break.
//
// A file is read as UTF-8 when it is valid UTF-8 and as Windows-1252
// otherwise; new text goes into it in the same encoding. A file made from
// nothing is UTF-8 with LF line ends.
class IniProfile
{
public:
    explicit IniProfile(QString path);
    // A profile kept in memory instead of a file, starting from contents:
    // writes change contents() and nothing on disk.
    static IniProfile fromContents(QByteArray contents);

    // Empty for a profile kept in memory.
    const QString &path() const { return m_path; }

    // The bytes of the file as they are now: empty when it does not exist,
    // nothing when it exists but cannot be read.
    std::optional<QByteArray> contents() const;

    // The value of key in section (names compared without regard to case,
    // value trimmed, one pair of surrounding quotes removed), cut to 1023
    // characters; defaultValue when the file, the section or the key is
    // missing. An empty result means the key holds nothing. With the same
    // section named twice, the first entry of the key in either counts.
    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue) const;

    // Sets each key of section to its value: the entry readString() reads is
    // given the new value in place, a new key goes after the last entry of
    // the section's first occurrence, a new section at the end of the file;
    // new lines end as the file's first line does. A value that the reader
    // would change (blanks or a pair of quotes around it) is written in
    // double quotes, so that it reads back as given.
    //
    // The file is replaced atomically, and not at all when nothing changed.
    // False when it cannot be read or written, or when a value cannot be
    // stored: it holds a line break, or a character the file's encoding has
    // no code for. Rather than mangle that character or convert the whole
    // file to another encoding, the write is refused; the old file is then
    // left whole.
    bool writeStrings(const QString &section, const QList<QPair<QString, QString>> &values);

    static constexpr int maxValueLength = 1023;

private:
    QString m_path;
    std::optional<QByteArray> m_memory; // the contents of a profile kept in memory
};
