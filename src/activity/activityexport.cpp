#include "activityexport.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

namespace activity {

namespace {

bool appendToFile(const QString &path, const QByteArray &text, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::Append | QIODevice::Unbuffered)) {
        *error = file.errorString();
        return false;
    }
    const qint64 before = file.size();
    errno = 0;
    if (file.write(text) == text.size())
        return true;
    *error = errno ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString();
    file.resize(before);
    return false;
}

} // namespace

QString siteFile(const QString &dataFolder, int site)
{
    return QDir(dataFolder).filePath(QStringLiteral("site%1.csv").arg(site));
}

QString unitFile(const QString &dataFolder, int unit)
{
    return QDir(dataFolder).filePath(QStringLiteral("unit%1.csv").arg(unit));
}

bool writeActivityRecord(const Record &record, const Registry &registry, bool usDates,
                         const QString &dataFolder, QString *error)
{
    QString siteLines;
    QString unitLines;
    for (const Event &event : record.events) {
        siteLines += siteFileLine(event, record.unit, registry, usDates);
        unitLines += unitFileLine(event, registry, usDates);
    }
    const bool siteWritten
            = appendToFile(siteFile(dataFolder, record.site), siteLines.toUtf8(), error);
    const bool unitWritten
            = appendToFile(unitFile(dataFolder, record.unit), unitLines.toUtf8(), error);
    return siteWritten && unitWritten;
}

} // namespace activity
