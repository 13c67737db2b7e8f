#pragma once

#include "activitylog.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <compare>
#include <limits>
#include <map>

// Counts of what the units reported, per day and per unit, for the charts:
// from the records of a manager medium just read or from the site and unit
// files the export appends to.
namespace activity {

// The switch quality reports, codes 6 to 10, in this order.
inline constexpr int switchReportKinds = 5;
inline constexpr int firstSwitchReportCode = 6;

struct DayTally
{
    int resets = 0; // operator resets: codes 1, 2, 11 and 15
    int clockIns = 0; // code 3
    std::array<int, switchReportKinds> switchReports {}; // codes 6..10
    int gsmErrors = 0; // code 12
    qint64 footfall = 0; // the counts (V) of code 14, summed
    std::array<int, 24> resetsByHour {};
    std::array<qint64, 24> footfallByHour {};

    int switchReportCount() const;
    DayTally &operator+=(const DayTally &other);
};

struct DayUnit
{
    qint64 julianDay = 0;
    int unit = 0;
    auto operator<=>(const DayUnit &) const = default;
};

struct DateRange
{
    QDate first;
    QDate last;
    // None for a range of invalid dates, or one that ends before it starts.
    qint64 days() const
    {
        return first.isValid() ? std::max<qint64>(first.daysTo(last) + 1, 0) : 0;
    }
};

class ActivitySummary
{
public:
    // The tally of a unit's day, empty when new. It stays where it is while
    // the summary lives, so a reader may keep it for the next event.
    DayTally &tally(DayUnit dayUnit) { return m_tallies[dayUnit]; }
    // An event or a line that could not be read: counted, and the first few
    // remembered by where they are ("site12.csv line 7").
    void noteUnreadable(const QString &where);

    const std::map<DayUnit, DayTally> &tallies() const { return m_tallies; }
    qint64 unreadable() const { return m_unreadable; }
    const QStringList &firstUnreadable() const { return m_firstUnreadable; }
    bool isEmpty() const { return m_tallies.empty(); }

    // The days from the first to the last event counted; invalid dates when
    // nothing was.
    DateRange span() const;

    // The tallies of the days of a range, summed over the units, one per day
    // whether anything happened on it or not.
    QList<DayTally> perDay(const DateRange &range) const;
    // Everything in a range, summed over days and units.
    DayTally total(const DateRange &range) const;
    // Everything in a range per unit, summed over days.
    std::map<int, DayTally> perUnit(const DateRange &range) const;

    // Calls visit(dayUnit, tally) for each tally of a range, by day, then unit.
    template<typename Visit>
    void forEachIn(const DateRange &range, Visit visit) const
    {
        if (range.days() == 0)
            return;
        const auto end = m_tallies.upper_bound(
                {range.last.toJulianDay(), std::numeric_limits<int>::max()});
        for (auto it
             = m_tallies.lower_bound({range.first.toJulianDay(), std::numeric_limits<int>::min()});
             it != end; ++it)
            visit(it->first, it->second);
    }

private:
    static constexpr int rememberedUnreadable = 5;

    std::map<DayUnit, DayTally> m_tallies;
    qint64 m_unreadable = 0;
    QStringList m_firstUnreadable;
};

// Counts one event at an hour (0..23) into a day's tally; codes that are
// not charted leave it as it is.
void countEvent(DayTally &tally, int hour, int code, int value);

// The day of a packed date: its two-digit year is in this century. Invalid
// for a day that does not exist.
QDate calendarDate(const PackedDate &date);

// The events of the records of a manager image. An event whose date or hour
// does not exist counts as unreadable.
ActivitySummary summarizeRecords(const QList<Record> &records);

// The tallies of a range per day and unit as CSV, a header line first; dates
// day first, or month first with usDates.
QByteArray tableCsv(const ActivitySummary &summary, const DateRange &range, bool usDates);

} // namespace activity
