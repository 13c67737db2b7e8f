#pragma once

#include "activitylog.h"

#include <QString>

class Registry;

namespace activity {

// The export files of a site and of a unit in the data folder.
QString siteFile(const QString &dataFolder, int site);
QString unitFile(const QString &dataFolder, int unit);

// Appends the events of a record to its site and unit files. A file is only
// ever appended to as a whole: a failed append is undone, so no file keeps
// part of a record. False (with the reason in error) when either append
// failed.
bool writeActivityRecord(const Record &record, const Registry &registry, bool usDates,
                         const QString &dataFolder, QString *error);

} // namespace activity
