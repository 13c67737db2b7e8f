#pragma once

#include "activitysummary.h"
#include "platform/result.h"

#include <QList>
#include <QString>

// The site and unit files that the export appends to, read back for the
// charts.
namespace activity {

struct HistoryFile
{
    enum class Kind { Site, Unit };
    Kind kind = Kind::Site;
    int number = 0; // the site's or the unit's
    QString path;
};

// The site and unit files in a data folder: sites first, each kind by number.
QList<HistoryFile> historyFiles(const QString &dataFolder);

// Counts the events of a history file into a summary. The file's dates are
// month first with usDates (DateFormat "US"), day first otherwise. A line
// that is not one the export writes, or whose date or time does not exist,
// is counted as unreadable and left out, never guessed at. Fails only when
// the file cannot be read.
platform::Result<> addHistory(ActivitySummary &summary, const HistoryFile &file, bool usDates);

} // namespace activity
