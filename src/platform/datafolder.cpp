#include "datafolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

QString dataDirArgument(const QStringList &arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--data-dir"));
    if (at >= 0 && at + 1 < arguments.size())
        return arguments[at + 1];
    for (const QString &argument : arguments) {
        if (argument.startsWith(QStringLiteral("--data-dir=")))
            return argument.sliced(argument.indexOf(u'=') + 1);
    }
    return {};
}

QString createdPrivately(const QString &folder)
{
    if (QDir(folder).exists())
        return QDir(folder).absolutePath();
    if (!QDir().mkpath(folder))
        return {};
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QDir(folder).absolutePath();
}

} // namespace

QString resolveDataFolder(const QStringList &arguments, const QString &executableFolder)
{
    const QString given = dataDirArgument(arguments);
    if (!given.isEmpty())
        return createdPrivately(given);
    if (QFile::exists(QDir(executableFolder).filePath(QStringLiteral("Tarnell.ini"))))
        return QDir(executableFolder).absolutePath();
    return createdPrivately(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}
