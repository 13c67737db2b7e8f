#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

#include <optional>

// One registry list file as the last load found it. Saves go through it, so
// that a file which exists but could not be read is never replaced by the
// little the program knows of it, and a file with lines the program could
// not keep (past the list's capacity, or not in its format) is copied to
// NAME.bak, with the person told, before a save leaves those lines out.
class ListFile
{
public:
    explicit ListFile(QString path);

    const QString &path() const { return m_path; }
    bool isUnreadable() const { return m_unreadable; }

    // The file's bytes, empty when there is no file. Nothing when it exists
    // but cannot be read; that is reported when it first happens, not at
    // every load.
    std::optional<QByteArray> read(platform::Dialogs &dialogs);
    // How many lines of what read() gave could not be kept.
    void setDroppedLines(int count) { m_droppedLines = count; }

    // Replaces the file with content, atomically, or gives the failure to
    // report (unreadable file, backup or write failure) under failureMessage.
    // The person is told here when lines are left out and a backup kept.
    platform::Result<> save(const QByteArray &content, platform::Dialogs &dialogs,
                            const QString &failureMessage);

private:
    platform::Result<> keepBackup(platform::Dialogs &dialogs, const QString &failureMessage);

    QString m_path;
    bool m_unreadable = false;
    int m_droppedLines = 0;
};
