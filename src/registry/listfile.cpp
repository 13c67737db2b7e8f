/*
 * Wraps one list file's path together with two pieces of state from the last read: whether the
 * file existed but could not be read, and how many of its lines the parser dropped. save() checks
 * both before it writes. It refuses to replace an unreadable file, and it backs up a file with
 * dropped lines before the atomic replace.
 */
#include "listfile.h"

#include "platform/atomicfile.h"
#include "platform/dialogs.h"

#include <QFile>

ListFile::ListFile(QString path)
    : m_path(std::move(path))
{ }

std::optional<QByteArray> ListFile::read(platform::Dialogs &dialogs)
{
    QFile file(m_path);
    // A missing file reads as empty and counts as readable, so a first save can create it.
    if (!file.exists()) {
        m_unreadable = false;
        return QByteArray();
    }
    QByteArray content;
    if (file.open(QIODevice::ReadOnly))
        content = file.readAll();
    if (file.isOpen() && file.error() == QFileDevice::NoError) {
        m_unreadable = false;
        return content;
    }
    if (!m_unreadable)
        platform::reportError(dialogs, QStringLiteral("Error Reading File : ") + m_path,
                              file.errorString()
                                      + QStringLiteral("\nThe file is left as it is until it "
                                                       "can be read."));
    m_unreadable = true;
    // An unreadable file's dropped-line count no longer applies, since save() refuses such a file
    // anyway.
    m_droppedLines = 0;
    return std::nullopt;
}

platform::Result<> ListFile::save(const QByteArray &content, platform::Dialogs &dialogs,
                                  const QString &failureMessage)
{
    if (m_unreadable)
        return platform::fileFailure(
                failureMessage,
                m_path + QStringLiteral(" could not be read, so it is not replaced."));
    if (m_droppedLines > 0) {
        platform::Result<> kept = keepBackup(dialogs, failureMessage);
        if (!kept)
            return kept;
    }
    QString error;
    if (!replaceFile(m_path, content, &error))
        return platform::fileFailure(failureMessage, error);
    // Reset so that a second save without a reload does not back the file up and warn again.
    m_droppedLines = 0;
    return platform::Done {};
}

platform::Result<> ListFile::keepBackup(platform::Dialogs &dialogs, const QString &failureMessage)
{
    const QString backup = m_path + QStringLiteral(".bak");
    QFile original(m_path);
    QString error;
    // When the original cannot be opened, replaceFile() never runs and error stays empty, so the
    // file's own error text is reported instead.
    if (!original.open(QIODevice::ReadOnly) || !replaceFile(backup, original.readAll(), &error))
        return platform::fileFailure(failureMessage,
                                     error.isEmpty() ? original.errorString() : error);
    dialogs.messageBox(
            QStringLiteral("%1 line(s) of %2 could not be read: they are past the list's limit "
                           "or not in its format, and are left out when it is saved.\r\n\r\n"
                           "The file as it was is kept as %3.")
                    .arg(m_droppedLines)
                    .arg(m_path, backup),
            QStringLiteral("Warning"), platform::MsgIcon::Exclamation);
    return platform::Done {};
}
