/*
 * Builds one of four Qt charts of unit activity from a ChartInput, and renders charts to PNG or
 * SVG bytes. makeChart picks a builder. Each builder takes tallies for input.range from
 * input.summary, fills bar or line series, and attaches axes through the shared helpers. Hover
 * signals are connected to lambdas that capture copies of the tallies, so tooltips keep working
 * after input is gone. Export goes through paintChart, which puts a fresh chart in a temporary
 * scene that owns and deletes it.
 */
#include "activitycharts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QCursor>
#include <QGraphicsScene>
#include <QHorizontalPercentBarSeries>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QRegularExpression>
#include <QStackedBarSeries>
#include <QSvgGenerator>
#include <QToolTip>
#include <QValueAxis>

#include <cmath>

using activity::DayTally;

namespace charts {

namespace {

// Up to a month every day has its label; longer ranges label every n-th day.
constexpr int mostDayLabels = 31;
// Bounds both the hour-of-day categories and the hour index taken from a hovered line point.
constexpr int hoursPerDay = 24;

// A bar kind's legend name and colour; the same kind is reused across charts so a series always
// keeps one colour.
struct BarKind
{
    const char *name;
    QRgb color;
};

constexpr BarKind resetsKind {"Resets", 0xff1f77b4};
constexpr BarKind clockInsKind {"Clock-ins", 0xff2ca02c};
constexpr BarKind switchReportsKind {"Switch reports", 0xffff7f0e};
constexpr BarKind gsmErrorsKind {"GSM errors", 0xffd62728};
constexpr BarKind footfallKind {"Footfall", 0xff9467bd};
// Codes 6 to 10, worst to best, then the limit warning.
constexpr std::array<BarKind, activity::switchReportKinds> switchKinds {
        {{"Poor", 0xffd62728},
         {"Fair", 0xffffbb33},
         {"Good", 0xff98df8a},
         {"Excellent", 0xff2ca02c},
         {"Poor/Fair limit reached", 0xff7f7f7f}}};

// Border and fill share the colour, so stacked segments show no outline of another colour.
QBarSet *barSet(const BarKind &kind)
{
    auto *set = new QBarSet(QString::fromLatin1(kind.name));
    set->setColor(QColor(kind.color));
    set->setBorderColor(QColor(kind.color));
    return set;
}

// Hover signals report both entering and leaving; leaving hides the tip.
void showTip(bool shown, const QString &text)
{
    if (shown)
        QToolTip::showText(QCursor::pos(), text);
    else
        QToolTip::hideText();
}

// A count axis from 0 with whole-number ticks: steps of 1, 2 or 5 times a
// power of ten, about five of them.
QValueAxis *countAxis(const QString &title, qreal largest)
{
    // Aims for about five ticks. For largest 37, rough is 7.4 and power is 1; the loop tries 1, 2,
    // 5 and ends at 10, giving ticks 0, 10, 20, 30, 40.
    const qreal rough = std::max<qreal>(largest, 1) / 5;
    const qreal power = std::pow(10, std::floor(std::log10(rough)));
    qreal step = power;
    // The first step that reaches rough stops the search; 10 times power is the last candidate.
    for (qreal factor : {2, 5, 10}) {
        if (step >= rough)
            break;
        step = factor * power;
    }
    // Keeps steps whole. For largest 0, rough is 0.2 and step 0.2, which rounds up to 1, giving a
    // 0..1 axis.
    step = std::max<qreal>(std::ceil(step), 1);
    auto *axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setLabelFormat(QStringLiteral("%d"));
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    // The top is rounded up to a whole step so the highest bar sits under a labelled tick.
    axis->setRange(0, std::ceil(std::max<qreal>(largest, 1) / step) * step);
    return axis;
}

QCategoryAxis *dayAxis(const ChartInput &input)
{
    auto *axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const qint64 days = input.range.days();
    // This is ceiling division, so at most 31 labels appear. For 90 days the step is 3, giving
    // labels at days 0, 3, ..., 87.
    const qint64 step = std::max<qint64>((days + mostDayLabels - 1) / mostDayLabels, 1);
    for (qint64 day = 0; day < days; day += step)
        axis->append(dayLabel(input.range.first.addDays(day), input.usDates), qreal(day));
    // Bars sit on whole positions from 0, so half a position of margin each side centres them. An
    // empty range still gets a width of one.
    axis->setRange(-0.5, qreal(std::max<qint64>(days, 1)) - 0.5);
    axis->setLabelsAngle(-90);
    axis->setGridLineVisible(false);
    return axis;
}

// Titled with what it shows, so a saved picture says it too.
QChart *newChart(ChartKind kind, const ChartInput &input)
{
    // The title names the subject and the dates, so the picture still says what it shows once
    // saved.
    auto *chart = new QChart;
    QString title = chartTitle(kind);
    if (!input.subject.isEmpty())
        title += QStringLiteral(", ") + input.subject;
    if (input.range.days() > 0)
        title += QStringLiteral(", %1 to %2")
                         .arg(dayLabel(input.range.first, input.usDates),
                              dayLabel(input.range.last, input.usDates));
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

// Both series in hourOfDay share one hour axis, so an axis is added only when the chart lacks it.
// A series must be on the chart before it can attach axes.
void attach(QChart *chart, QAbstractSeries *series, QAbstractAxis *x, QAbstractAxis *y,
            Qt::Alignment yAlignment = Qt::AlignLeft)
{
    chart->addSeries(series);
    if (!chart->axes(Qt::Horizontal).contains(x))
        chart->addAxis(x, Qt::AlignBottom);
    if (!chart->axes().contains(y))
        chart->addAxis(y, yAlignment);
    series->attachAxis(x);
    series->attachAxis(y);
}

QString eventsTip(const QDate &day, const DayTally &tally, bool usDates)
{
    return dayLabel(day, usDates)
           + QStringLiteral("\nResets: %1\nClock-ins: %2\nSwitch reports: %3\nGSM errors: %4")
                     .arg(tally.resets)
                     .arg(tally.clockIns)
                     .arg(tally.switchReportCount())
                     .arg(tally.gsmErrors);
}

QChart *eventsPerDay(const ChartInput &input)
{
    // Series indices follow this list, which is why hover handlers add the index to the first
    // date.
    const QList<DayTally> days = input.summary.perDay(input.range);
    const std::array<std::pair<BarKind, int (*)(const DayTally &)>, 4> kinds {{
            {resetsKind,
             [](const DayTally &t) {
                 return t.resets;
             }},
            {clockInsKind,
             [](const DayTally &t) {
                 return t.clockIns;
             }},
            {switchReportsKind,
             [](const DayTally &t) {
                 return t.switchReportCount();
             }},
            {gsmErrorsKind,
             [](const DayTally &t) {
                 return t.gsmErrors;
             }},
    }};
    auto *series = new QStackedBarSeries;
    int largest = 0;
    for (const auto &[kind, count] : kinds) {
        QBarSet *set = barSet(kind);
        for (const DayTally &day : days)
            set->append(count(day));
        series->append(set);
    }
    // Bars are stacked, so the axis must reach the tallest stack, the sum of all four kinds, not
    // the largest single kind.
    for (const DayTally &day : days)
        largest = std::max(largest,
                           day.resets + day.clockIns + day.switchReportCount() + day.gsmErrors);
    const QDate first = input.range.first;
    // days is copied into the lambda because the local list is gone once the chart is returned.
    QObject::connect(series, &QStackedBarSeries::hovered, series,
                     [days, first, usDates = input.usDates](bool shown, int index) {
                         showTip(shown, eventsTip(first.addDays(index), days[index], usDates));
                     });
    QChart *chart = newChart(ChartKind::EventsPerDay, input);
    attach(chart, series, dayAxis(input), countAxis(QStringLiteral("Events"), largest));
    return chart;
}

QChart *footfallPerDay(const ChartInput &input)
{
    const QList<DayTally> days = input.summary.perDay(input.range);
    QBarSet *set = barSet(footfallKind);
    qint64 largest = 0;
    for (const DayTally &day : days) {
        set->append(qreal(day.footfall));
        largest = std::max(largest, day.footfall);
    }
    auto *series = new QBarSeries;
    series->append(set);
    const QDate first = input.range.first;
    QObject::connect(
            series, &QBarSeries::hovered, series,
            [days, first, usDates = input.usDates](bool shown, int index) {
                showTip(shown,
                        dayLabel(first.addDays(index), usDates)
                                + QStringLiteral("\nFootfall: %1").arg(days[index].footfall));
            });
    QChart *chart = newChart(ChartKind::FootfallPerDay, input);
    attach(chart, series, dayAxis(input), countAxis(QStringLiteral("Visitors"), qreal(largest)));
    // A single set needs no legend; the title and axis title already name it.
    chart->legend()->hide();
    return chart;
}

QString hourTip(int hour, const DayTally &total)
{
    return QStringLiteral("%1:00 to %1:59\nResets: %2\nFootfall: %3")
            .arg(hour, 2, 10, QLatin1Char('0'))
            .arg(total.resetsByHour[hour])
            .arg(total.footfallByHour[hour]);
}

QChart *hourOfDay(const ChartInput &input)
{
    // One tally over the whole range; its per-hour arrays give each hour its total across all
    // days.
    const DayTally total = input.summary.total(input.range);
    QBarSet *resets = barSet(resetsKind);
    auto *footfall = new QLineSeries;
    footfall->setName(QString::fromLatin1(footfallKind.name));
    footfall->setColor(QColor(footfallKind.color));
    footfall->setPointsVisible(true);
    auto *hours = new QBarCategoryAxis;
    for (int hour = 0; hour < hoursPerDay; ++hour) {
        hours->append(QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')));
        resets->append(total.resetsByHour[hour]);
        footfall->append(hour, qreal(total.footfallByHour[hour]));
    }
    auto *bars = new QBarSeries;
    bars->append(resets);
    QObject::connect(bars, &QBarSeries::hovered, bars,
                     [total](bool shown, int hour) { showTip(shown, hourTip(hour, total)); });
    // A line hover gives a position, not an index. It is rounded to the nearest hour and clamped
    // to 0..23 in case the pointer lies beyond the first or last point.
    QObject::connect(
            footfall, &QLineSeries::hovered, footfall, [total](const QPointF &point, bool shown) {
                showTip(shown, hourTip(std::clamp(qRound(point.x()), 0, hoursPerDay - 1), total));
            });
    hours->setTitleText(QStringLiteral("Hour of day"));
    QChart *chart = newChart(ChartKind::HourOfDay, input);
    // Resets and footfall get their own count axes, on the left and right, so a series with small
    // counts is not flattened by one with large counts.
    attach(chart, bars, hours,
           countAxis(QStringLiteral("Resets"),
                     *std::max_element(total.resetsByHour.begin(), total.resetsByHour.end())));
    attach(chart, footfall, hours,
           countAxis(QStringLiteral("Footfall"),
                     qreal(*std::max_element(total.footfallByHour.begin(),
                                             total.footfallByHour.end()))),
           Qt::AlignRight);
    return chart;
}

QChart *switchQuality(const ChartInput &input)
{
    QList<std::pair<QString, DayTally>> units;
    for (const auto &[unit, tally] : input.summary.perUnit(input.range)) {
        // Units without switch reports are left out. This keeps every percent bar meaningful and
        // keeps the tooltip's division off zero.
        if (tally.switchReportCount() > 0)
            units.append({input.unitLabel(unit), tally});
    }
    auto *series = new QHorizontalPercentBarSeries;
    for (int kind = 0; kind < activity::switchReportKinds; ++kind) {
        QBarSet *set = barSet(switchKinds[kind]);
        for (const auto &unit : units)
            set->append(unit.second.switchReports[kind]);
        series->append(set);
        // The hover index is the unit's position in units. Rounding is to the nearest percent: 3
        // of 8 reports gives 37.5, shown as 38%.
        QObject::connect(set, &QBarSet::hovered, set, [units, kind](bool shown, int index) {
            const DayTally &tally = units[index].second;
            const int count = tally.switchReports[kind];
            showTip(shown,
                    QStringLiteral("%1\n%2: %3 of %4 (%5%)")
                            .arg(units[index].first, QString::fromLatin1(switchKinds[kind].name))
                            .arg(count)
                            .arg(tally.switchReportCount())
                            .arg(qRound(100.0 * count / tally.switchReportCount())));
        });
    }
    auto *unitAxis = new QBarCategoryAxis;
    for (const auto &unit : units)
        unitAxis->append(unit.first);
    auto *share = new QValueAxis;
    share->setRange(0, 100);
    share->setLabelFormat(QStringLiteral("%d%"));
    share->setTitleText(QStringLiteral("Share of switch reports"));
    QChart *chart = newChart(ChartKind::SwitchQuality, input);
    // Attached by hand because attach() puts the first axis at the bottom, while here units run
    // down the left and shares along the bottom.
    chart->addSeries(series);
    chart->addAxis(unitAxis, Qt::AlignLeft);
    chart->addAxis(share, Qt::AlignBottom);
    series->attachAxis(unitAxis);
    series->attachAxis(share);
    return chart;
}

void paintChart(QPaintDevice &device, ChartKind kind, const ChartInput &input, QSize size)
{
    // The scene takes ownership of the chart and deletes it when this function returns.
    QGraphicsScene scene;
    QChart *chart = makeChart(kind, input);
    scene.addItem(chart);
    // The chart is sized to the target before rendering, and the same rectangle is used as source
    // and target, so one scene unit becomes one pixel.
    chart->resize(size);
    QPainter painter(&device);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(), size);
    scene.render(&painter, area, area);
}

} // namespace

QString chartTitle(ChartKind kind)
{
    switch (kind) {
    case ChartKind::EventsPerDay:
        return QStringLiteral("Events per Day");
    case ChartKind::FootfallPerDay:
        return QStringLiteral("Footfall per Day");
    case ChartKind::HourOfDay:
        return QStringLiteral("Resets and Footfall by Hour");
    case ChartKind::SwitchQuality:
        return QStringLiteral("Switch Quality by Unit");
    }
    // Reached only for a value outside the four kinds.
    return {};
}

QChart *makeChart(ChartKind kind, const ChartInput &input)
{
    switch (kind) {
    case ChartKind::EventsPerDay:
        return eventsPerDay(input);
    case ChartKind::FootfallPerDay:
        return footfallPerDay(input);
    case ChartKind::HourOfDay:
        return hourOfDay(input);
    case ChartKind::SwitchQuality:
        return switchQuality(input);
    }
    return nullptr;
}

QByteArray chartPng(ChartKind kind, const ChartInput &input, QSize size)
{
    // A new QImage's pixels are not initialised, so it is filled white before the chart is painted
    // over it.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    paintChart(image, kind, input, size);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    return png.data();
}

QByteArray chartSvg(ChartKind kind, const ChartInput &input, QSize size)
{
    QBuffer svg;
    QSvgGenerator generator;
    generator.setOutputDevice(&svg);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(), size));
    generator.setTitle(chartTitle(kind));
    // The painter in paintChart ends when that function returns, so the generator has written the
    // whole document before svg.data() is read.
    paintChart(generator, kind, input, size);
    // The generator states the size in millimetres at its resolution; the
    // picture was asked for in pixels, which is what a plain number means.
    static const QRegularExpression statedSize(
            QStringLiteral(R"(<svg width="[^"]*" height="[^"]*")"));
    // Only the first width and height pair in the opening svg tag is matched, replacing the
    // millimetre values with plain pixel numbers.
    return QString::fromUtf8(svg.data())
            .replace(statedSize, QStringLiteral(R"(<svg width="%1" height="%2")")
                                         .arg(size.width())
                                         .arg(size.height()))
            .toUtf8();
}

QString dayLabel(const QDate &day, bool usDates)
{
    // Two-digit years; US order puts the month first, so 5 March 2024 reads 03/05/24 against
    // 05/03/24.
    return day.toString(usDates ? u"MM/dd/yy" : u"dd/MM/yy");
}

} // namespace charts
