/*
 * Writes content to a QSaveFile and commits it, sending every failure through one path that
 * records the reason and discards the unfinished file.
 */
#include "atomicfile.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>

bool replaceFile(const QString &path, QByteArrayView content, QString *error)
{
    QSaveFile file(path);
    auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        file.cancelWriting();
        return false;
    };
    // Unbuffered, so write() returns what really reached the file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    // Cleared first, so a nonzero errno after a short write comes from this write; otherwise Qt's
    // own error string is used.
    errno = 0;
    if (file.write(content.data(), content.size()) != content.size())
        return fail(errno ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString());
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
