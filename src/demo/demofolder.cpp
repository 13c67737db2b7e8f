/*
 * Makes the demo's data folder. prepareFolder refuses when another program holds the folder's lock
 * file; otherwise it wipes and recreates the folder, then writes a settings file and the site,
 * unit and card lists. The lists come from the fixed functions here, which the demo media also
 * use, so the numbers on the media match the files.
 */
#include "demofolder.h"

#include "platform/atomicfile.h"
#include "platform/iniprofile.h"
#include "platform/instancelock.h"
#include "settings/settings.h"

#include <QDir>

namespace demo {

namespace {

const QString lockFileName = QStringLiteral("orvane-setup.lock");

// Writes one line per entry, each ended with CR LF, through replaceFile; an empty list gives an
// empty file.
template<typename Entry>
bool writeList(const QString &path, const QList<Entry> &entries,
               QString (*line)(const Entry &entry))
{
    QByteArray content;
    for (const Entry &entry : entries)
        content += line(entry).toUtf8() + "\r\n";
    return replaceFile(path, content);
}

bool writeSettings(const QString &folder)
{
    Settings settings;
    settings.CompanyCode = companyCode;
    settings.COMport = 1;
    settings.IButtonON = true;
    settings.CardON = true;
    settings.ReadSetup = true;
    settings.DateFormat = QStringLiteral("UK");
    IniProfile profile(QDir(folder).filePath(QStringLiteral("Tarnell.ini")));
    return saveSettings(settings, profile);
}

bool writeRegistry(const QString &folder)
{
    const QDir dir(folder);
    // Stops at the first list that fails, and files already written stay.
    return writeList(dir.filePath(QStringLiteral("SiteList.txt")), sites(), registryfiles::siteLine)
           && writeList(dir.filePath(QStringLiteral("UnitList.txt")), units(),
                        registryfiles::unitLine)
           && writeList(dir.filePath(QStringLiteral("CardList.txt")), operators(),
                        registryfiles::cardLine);
}

bool inUse(const QString &folder)
{
    // Every outcome except HeldElsewhere, a failure to lock included, counts as not in use.
    platform::InstanceLock lock(QDir(folder).filePath(lockFileName));
    // Unlocked again when lock goes.
    return lock.tryLock() == platform::InstanceLock::Outcome::HeldElsewhere;
}

} // namespace

QList<SiteEntry> sites()
{
    return {{QStringLiteral("North Station"), 512},
            {QStringLiteral("Riverside Park"), 513},
            {QStringLiteral("Market Hall"), 514}};
}

QList<UnitEntry> units()
{
    return {{QStringLiteral("Gents 1"), 12},
            {QStringLiteral("Ladies 1"), 13},
            {QStringLiteral("Accessible"), 14},
            {QStringLiteral("Baby Change"), 15}};
}

QList<CardEntry> operators()
{
    return {cardOperator(),
            {QStringLiteral("Tom Reyes"), 346, ResetTimersFlag | ClockInFlag, 513},
            {QStringLiteral("Lena Fischer"), 347, ResetTimersFlag | AnySiteFlag, 0},
            iButtonOperator()};
}

CardEntry cardOperator()
{
    return {QStringLiteral("Anna Berg"), 345, ResetTimersFlag, 512};
}

CardEntry iButtonOperator()
{
    return {QStringLiteral("Sam Okafor"), qint32(operatorIButtonSerial & 0xFFFF), ResetTimersFlag,
            514};
}

platform::Result<> prepareFolder(const QString &folder)
{
    const platform::Failure failure {
            QStringLiteral("The demo's data folder cannot be made afresh: ") + folder};
    // An empty path is refused before anything can be removed.
    if (folder.isEmpty())
        return failure;
    if (inUse(folder))
        return platform::Failure {QStringLiteral("A demo is already running.")};
    QDir dir(folder);
    // An existing folder is removed with everything in it, so nothing from an earlier run is left.
    if (dir.exists() && !dir.removeRecursively())
        return failure;
    if (!QDir().mkpath(folder) || !writeSettings(folder) || !writeRegistry(folder))
        return failure;
    return platform::Done {};
}

} // namespace demo
