#pragma once

#include "activity/activitysummary.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>

class QChart;

// The charts of the charts screen, drawn from an activity summary: each one
// new, for the screen or for a file.
namespace charts {

enum class ChartKind { EventsPerDay, FootfallPerDay, HourOfDay, SwitchQuality };
inline constexpr int chartKinds = 4;

// What every chart is drawn from: the summary's tallies in a range of days.
struct ChartInput
{
    const activity::ActivitySummary &summary;
    activity::DateRange range;
    bool usDates = false; // dates month first
    std::function<QString(int unit)> unitLabel;
    QString subject; // what the data are, for the title: "Site: North (512)"
};

// What a chart shows; its title adds the subject and the days.
QString chartTitle(ChartKind kind);

// A new chart of the input, owned by the caller. Hovering a bar or a point
// shows its exact counts.
QChart *makeChart(ChartKind kind, const ChartInput &input);

// The chart drawn at a size in pixels, as PNG or SVG.
QByteArray chartPng(ChartKind kind, const ChartInput &input, QSize size);
QByteArray chartSvg(ChartKind kind, const ChartInput &input, QSize size);

// A day as the charts and the date fields show it: dd/mm/yy, or mm/dd/yy.
QString dayLabel(const QDate &day, bool usDates);

} // namespace charts
