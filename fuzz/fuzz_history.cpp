// Site and unit files are plain text that anyone may have edited, cut short
// or filled with something else: any content of either kind, read with
// either date order, is counted without harm, and every line is either
// counted or reported, never both.
#include "activity/activityhistory.h"
#include "fuzzsupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const QTemporaryDir dir;
    const bool siteFile = data[0] & 1;
    const bool usDates = data[0] & 2;
    const activity::HistoryFile file {siteFile ? activity::HistoryFile::Kind::Site
                                               : activity::HistoryFile::Kind::Unit,
                                      7, dir.filePath(QStringLiteral("history.csv"))};
    const QByteArray content(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QFile out(file.path);
    fuzz::check(out.open(QIODevice::WriteOnly) && out.write(content) == content.size(),
                "cannot write the input");
    out.close();

    activity::ActivitySummary summary;
    fuzz::check(bool(activity::addHistory(summary, file, usDates)), "a written file not read");
    const qint64 lines = content.count('\n') + 1;
    const activity::DayTally total = summary.total(summary.span());
    const qint64 counted
            = total.resets + total.clockIns + total.switchReportCount() + total.gsmErrors;
    fuzz::check(summary.unreadable() + counted <= lines, "more events than lines");
    fuzz::check(summary.firstUnreadable().size() == std::min<qint64>(summary.unreadable(), 5),
                "unreadable lines not remembered");
    for (const auto &[key, tally] : summary.tallies())
        fuzz::check(tally.footfall >= 0 && (siteFile || key.unit == 7), "a count out of place");
    return 0;
}
