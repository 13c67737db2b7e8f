/*
 * Counts events per day and unit and reports those counts by day, by unit, in total or as a CSV
 * table. Events come either from records read off a medium, through summarizeRecords, or from
 * lines of the history files, and both paths feed countEvent with an hour that was checked to be
 * below 24. Tallies are kept per DayUnit in a map ordered by day first, and the per-day, per-unit
 * and total views all add them up through forEachIn for a date range. Events that cannot be placed
 * on a real day and hour are counted as unreadable instead.
 */
#include "activitysummary.h"

#include <numeric>

namespace activity {

namespace {

constexpr int hoursPerDay = 24;

bool isOperatorReset(int code)
{
    // Codes 1, 2, 11 and 15 all count as resets, so a daytime reset adds to the same totals as
    // card, switch and IR resets.
    return code == 1 || code == 2 || code == 11 || code == 15;
}

QString csvDate(const QDate &date, bool usDates)
{
    // The table writes four-digit years, unlike the two-digit years on the medium and in the
    // export.
    return date.toString(usDates ? u"MM/dd/yyyy" : u"dd/MM/yyyy");
}

} // namespace

int DayTally::switchReportCount() const
{
    return std::accumulate(switchReports.begin(), switchReports.end(), 0);
}

DayTally &DayTally::operator+=(const DayTally &other)
{
    resets += other.resets;
    clockIns += other.clockIns;
    for (int kind = 0; kind < switchReportKinds; ++kind)
        switchReports[kind] += other.switchReports[kind];
    gsmErrors += other.gsmErrors;
    footfall += other.footfall;
    for (int hour = 0; hour < hoursPerDay; ++hour) {
        resetsByHour[hour] += other.resetsByHour[hour];
        footfallByHour[hour] += other.footfallByHour[hour];
    }
    return *this;
}

void countEvent(DayTally &tally, int hour, int code, int value)
{
    // The hour indexes the 24-slot arrays unchecked, so callers must pass 0 to 23.
    if (isOperatorReset(code)) {
        ++tally.resets;
        ++tally.resetsByHour[hour];
    } else if (code == 3) {
        ++tally.clockIns;
    } else if (code >= firstSwitchReportCode && code < firstSwitchReportCode + switchReportKinds) {
        ++tally.switchReports[code - firstSwitchReportCode];
    } else if (code == 12) {
        ++tally.gsmErrors;
    } else if (code == 14) {
        // Footfall events carry their count in the value, so an event with value 12 adds 12 rather
        // than 1.
        tally.footfall += value;
        tally.footfallByHour[hour] += value;
    }
}

void ActivitySummary::noteUnreadable(const QString &where)
{
    // Every unreadable event is counted, but only the first rememberedUnreadable places are kept
    // to show.
    if (m_unreadable++ < rememberedUnreadable)
        m_firstUnreadable.append(where);
}

DateRange ActivitySummary::span() const
{
    if (m_tallies.empty())
        return {};
    // Ordered by day first, so the ends of the map are the ends of the span.
    return {QDate::fromJulianDay(m_tallies.begin()->first.julianDay),
            QDate::fromJulianDay(m_tallies.rbegin()->first.julianDay)};
}

QList<DayTally> ActivitySummary::perDay(const DateRange &range) const
{
    QList<DayTally> days(range.days());
    const qint64 first = range.first.toJulianDay();
    forEachIn(range, [&](const DayUnit &key, const DayTally &tally) {
        // Each day maps to its offset from the range's first day: for a range starting on day J, a
        // tally on J + 2 lands in slot 2, and tallies of several units on that day add together.
        days[key.julianDay - first] += tally;
    });
    return days;
}

DayTally ActivitySummary::total(const DateRange &range) const
{
    DayTally sum;
    forEachIn(range, [&](const DayUnit &, const DayTally &tally) { sum += tally; });
    return sum;
}

std::map<int, DayTally> ActivitySummary::perUnit(const DateRange &range) const
{
    std::map<int, DayTally> units;
    forEachIn(range, [&](const DayUnit &key, const DayTally &tally) { units[key.unit] += tally; });
    return units;
}

QDate calendarDate(const PackedDate &date)
{
    // The two-digit year is taken as 20yy, and a day or month that does not exist, such as month
    // 13, gives an invalid date that callers refuse.
    return QDate(2000 + date.year, date.month, date.day);
}

ActivitySummary summarizeRecords(const QList<Record> &records)
{
    ActivitySummary summary;
    for (qsizetype r = 0; r < records.size(); ++r) {
        const Record &record = records[r];
        for (qsizetype e = 0; e < record.events.size(); ++e) {
            const Event &event = record.events[e];
            const QDate day = calendarDate(event.date);
            // Such events are left out of every count and noted by their 1-based record and event
            // numbers.
            if (!day.isValid() || event.hour >= hoursPerDay) {
                summary.noteUnreadable(QStringLiteral("record %1 event %2").arg(r + 1).arg(e + 1));
                continue;
            }
            countEvent(summary.tally({day.toJulianDay(), record.unit}), event.hour, event.code,
                       event.value);
        }
    }
    return summary;
}

QByteArray tableCsv(const ActivitySummary &summary, const DateRange &range, bool usDates)
{
    QString csv
            = QStringLiteral("Date,Unit,Resets,Clock-ins,Poor switch,Fair switch,Good switch,"
                             "Excellent switch,Poor/Fair limit reached,GSM errors,Footfall\r\n");
    summary.forEachIn(range, [&](const DayUnit &key, const DayTally &tally) {
        csv += csvDate(QDate::fromJulianDay(key.julianDay), usDates) + u','
               + QString::number(key.unit) + u',' + QString::number(tally.resets) + u','
               + QString::number(tally.clockIns);
        // The switch columns follow the order of switchReports, matching the header's Poor, Fair,
        // Good and Excellent switch columns and the limit column.
        for (int reports : tally.switchReports)
            csv += u',' + QString::number(reports);
        csv += u',' + QString::number(tally.gsmErrors) + u',' + QString::number(tally.footfall)
               + QStringLiteral("\r\n");
    });
    return csv.toUtf8();
}

} // namespace activity
