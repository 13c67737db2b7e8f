#pragma once

#include <QList>
#include <QPair>
#include <QString>

// A key=value settings file with sections, read and written one key at a
// time the way Windows profile strings work: reads go to the file every time,
// and a write changes only its own line, so other sections, comments and the
// order of keys stay as the user left them.
class IniProfile
{
public:
    explicit IniProfile(QString path);

    const QString &path() const { return m_path; }

    // The value of key in section (names compared without regard to case,
    // value trimmed, one pair of surrounding quotes removed), cut to 1023
    // characters; defaultValue when the file, the section or the key is
    // missing. An empty result means the key holds nothing.
    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue) const;

    // Sets each key of section to its value: an existing line is replaced in
    // place, a new key goes after the section's last entry, a new section at
    // the end of the file. The file is replaced atomically; false when it
    // could not be written, and the old file is then left whole.
    bool writeStrings(const QString &section, const QList<QPair<QString, QString>> &values);

    static constexpr int maxValueLength = 1023;

private:
    QString m_path;
};
