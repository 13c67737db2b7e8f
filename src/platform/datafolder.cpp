/*
 * Picks the data folder in order: the given folder, then a portable folder beside the executable,
 * then the per-user data folder.
 */
#include "datafolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

QString createdPrivately(const QString &folder)
{
    // An existing folder is used as it is; owner-only permissions go only on one made here, and a
    // failed mkpath gives an empty path.
    if (QDir(folder).exists())
        return QDir(folder).absolutePath();
    if (!QDir().mkpath(folder))
        return {};
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QDir(folder).absolutePath();
}

} // namespace

QString resolveDataFolder(const QString &givenFolder, const QString &executableFolder)
{
    if (!givenFolder.isEmpty())
        return createdPrivately(givenFolder);
    if (QFile::exists(QDir(executableFolder).filePath(QStringLiteral("Tarnell.ini"))))
        return QDir(executableFolder).absolutePath();
    return createdPrivately(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}
