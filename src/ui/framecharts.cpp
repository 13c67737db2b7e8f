/*
 * Builds the charts screen. A source list holds the manager medium read last and the site and unit
 * history files found in the data folder, two date fields bound the days, and tabs hold one chart
 * view per chart kind. Choosing a source reads it into m_summary, then offerDays fits the date
 * fields to its span, then rangeChosen redraws every chart from chartInput. showCharts is the
 * entry point each time the screen is shown: it relists the sources and selects one again. The
 * save buttons write the chart on the current tab as PNG or SVG, or the counts as CSV, to a file
 * the user picks.
 */
#include "framecharts.h"

#include "named.h"
#include "platform/atomicfile.h"
#include "platform/dialogs.h"
#include "platform/medium.h"
#include "registry/registry.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

// Item data of the medium's entry in cmbChartSource; file entries carry their index in m_files,
// which starts at 0, so the two never collide.
constexpr int mediumSource = -1;
// A month of days is what a collection round usually covers.
constexpr int defaultDays = 31;
// Saving a chart that is not on screen draws it at this size.
constexpr QSize fallbackPictureSize(960, 600);

// The constructor adds the tabs in kind order, so a tab index is also the chart kind it shows; the
// cast relies on index being below chartKinds.
charts::ChartKind kindAt(int index)
{
    return charts::ChartKind(index);
}

// The tab captions, and the file names' ends.
const std::array<std::pair<const char *, const char *>, charts::chartKinds> chartPages {{
        {"Events per Day", "events-per-day"},
        {"Footfall per Day", "footfall-per-day"},
        {"Hour of Day", "hour-of-day"},
        {"Switch Quality", "switch-quality"},
}};

// "1 line could not be read and is left out", "3 events could not ...".
QString leftOut(qint64 count, bool events)
{
    // events is true for the medium source, whose unreadable items are counted as events rather
    // than file lines, as sourceNote passes it.
    const QString what = events ? QStringLiteral("event") : QStringLiteral("line");
    return count == 1 ? QStringLiteral("1 %1 could not be read and is left out").arg(what)
                      : QStringLiteral("%1 %2s could not be read and are left out")
                                .arg(count)
                                .arg(what);
}

} // namespace

FrameCharts::FrameCharts(const Registry &registry, platform::Dialogs &dialogs, QString dataFolder,
                         QWidget *parent)
    : ChartsScreen(QStringLiteral("Charts"), parent)
    , lblChartSource(named(new QLabel(QStringLiteral("Data")), "lblChartSource"))
    , cmbChartSource(named(new QComboBox, "cmbChartSource"))
    , lblChartFrom(named(new QLabel(QStringLiteral("From")), "lblChartFrom"))
    , dtpChartFrom(named(new QDateEdit, "dtpChartFrom"))
    , lblChartTo(named(new QLabel(QStringLiteral("To")), "lblChartTo"))
    , dtpChartTo(named(new QDateEdit, "dtpChartTo"))
    , lblChartNote(valueLabel("lblChartNote", QStringLiteral("Where the counts come from")))
    , tabCharts(named(new QTabWidget, "tabCharts"))
    , cmdSavePng(named(new QPushButton(QStringLiteral("Save Chart as PNG")), "cmdSavePng"))
    , cmdSaveSvg(named(new QPushButton(QStringLiteral("Save Chart as SVG")), "cmdSaveSvg"))
    , cmdSaveTable(named(new QPushButton(QStringLiteral("Save Table as CSV")), "cmdSaveTable"))
    , m_registry(registry)
    , m_dialogs(dialogs)
    , m_dataFolder(std::move(dataFolder))
{
    setObjectName(QStringLiteral("FrameCharts"));
    cmdBack = named(new QPushButton(QStringLiteral("Back")), "cmdBack");
    lblChartNote->setWordWrap(true);
    // One view per chart kind, its accessible name the chart's title and its tab caption taken
    // from chartPages at the same index.
    for (int kind = 0; kind < charts::chartKinds; ++kind) {
        chartView[kind] = named(new QChartView, "chartView", kind);
        chartView[kind]->setAccessibleName(charts::chartTitle(kindAt(kind)));
        chartView[kind]->setRenderHint(QPainter::Antialiasing);
        tabCharts->addTab(chartView[kind], QString::fromLatin1(chartPages[kind].first));
    }

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildChoices());
    layout->addWidget(lblChartNote);
    layout->addWidget(tabCharts, 1);
    layout->addWidget(buildButtons());

    // activated fires only on a user's choice, not on the setCurrentIndex calls in showCharts,
    // which therefore call sourceChosen themselves; date changes go to rangeChosen unless a
    // QSignalBlocker holds them.
    connect(cmbChartSource, &QComboBox::activated, this, &FrameCharts::sourceChosen);
    connect(dtpChartFrom, &QDateEdit::dateChanged, this, &FrameCharts::rangeChosen);
    connect(dtpChartTo, &QDateEdit::dateChanged, this, &FrameCharts::rangeChosen);
    connect(cmdSavePng, &QPushButton::clicked, this, &FrameCharts::cmdSavePng_Click);
    connect(cmdSaveSvg, &QPushButton::clicked, this, &FrameCharts::cmdSaveSvg_Click);
    connect(cmdSaveTable, &QPushButton::clicked, this, &FrameCharts::cmdSaveTable_Click);
}

QWidget *FrameCharts::buildChoices()
{
    lblChartSource->setBuddy(cmbChartSource);
    lblChartFrom->setBuddy(dtpChartFrom);
    lblChartTo->setBuddy(dtpChartTo);
    cmbChartSource->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cmbChartSource->setMinimumContentsLength(24);
    for (QDateEdit *date : {dtpChartFrom, dtpChartTo})
        date->setCalendarPopup(true);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lblChartSource);
    layout->addWidget(cmbChartSource);
    layout->addSpacing(24);
    layout->addWidget(lblChartFrom);
    layout->addWidget(dtpChartFrom);
    layout->addWidget(lblChartTo);
    layout->addWidget(dtpChartTo);
    layout->addStretch(1);
    return row;
}

QWidget *FrameCharts::buildButtons()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QPushButton *save : {cmdSavePng, cmdSaveSvg, cmdSaveTable})
        layout->addWidget(save);
    layout->addStretch(1);
    // Back sits at the right end, after the stretch, apart from the save buttons.
    layout->addWidget(cmdBack);
    return row;
}

void FrameCharts::takeMedium(const MemoryImage &image, int cardSize)
{
    // The medium is summarized once here, so choosing it later only copies m_medium; its shown
    // name follows the image's first byte.
    m_medium = activity::summarizeRecords(activity::reachableRecords(image, cardSize));
    m_mediumName = image[0] == imagekind::managerIButton ? QStringLiteral("Manager I-Button")
                                                         : QStringLiteral("Manager Card");
}

void FrameCharts::showCharts(const QString &dateFormat, bool mediumFirst)
{
    // Any dateFormat other than "US" means day-first dates; the same flag goes to the history
    // reader and the CSV writer.
    m_usDates = dateFormat == u"US";
    const QString dateShown
            = m_usDates ? QStringLiteral("MM/dd/yyyy") : QStringLiteral("dd/MM/yyyy");
    for (QDateEdit *date : {dtpChartFrom, dtpChartTo})
        date->setDisplayFormat(dateShown);
    // The chosen entry is remembered by its text, because listSources clears the list and file
    // indexes can shift; it is looked up by that text afterwards.
    const QString chosen = cmbChartSource->currentText();
    listSources();
    const int again = cmbChartSource->findText(chosen);
    // Order of preference: the medium when mediumFirst is set and one has been read, then the
    // entry shown before, then the first file (data 0); with none of these the index is left as
    // refilling left it.
    if (mediumFirst && m_medium)
        cmbChartSource->setCurrentIndex(cmbChartSource->findData(mediumSource));
    else if (again >= 0)
        cmbChartSource->setCurrentIndex(again);
    else if (!m_files.isEmpty())
        cmbChartSource->setCurrentIndex(cmbChartSource->findData(0));
    // Called directly because setCurrentIndex does not emit activated, so the charts are rebuilt
    // on every showCharts.
    sourceChosen();
}

void FrameCharts::listSources()
{
    // m_files is refreshed on every call, and each file entry stores its position in it as item
    // data.
    m_files = activity::historyFiles(m_dataFolder);
    cmbChartSource->clear();
    if (m_medium)
        cmbChartSource->addItem(m_mediumName + QStringLiteral(" read last"), mediumSource);
    for (int i = 0; i < m_files.size(); ++i) {
        const activity::HistoryFile &file = m_files[i];
        const bool site = file.kind == activity::HistoryFile::Kind::Site;
        // The entry shows the registry name trimmed and the number, such as "Site: <name> (12)".
        const QString name = site ? m_registry.getSiteName(file.number).trimmed()
                                  : m_registry.getUnitName(file.number).trimmed();
        cmbChartSource->addItem((site ? QStringLiteral("Site: ") : QStringLiteral("Unit: ")) + name
                                        + QStringLiteral(" (%1)").arg(file.number),
                                i);
    }
    // With no medium and no files the list is empty and disabled; sourceNote then explains where
    // data would come from.
    cmbChartSource->setEnabled(cmbChartSource->count() > 0);
}

void FrameCharts::sourceChosen()
{
    // Order matters: offerDays needs the new summary's span, and rangeChosen draws from the dates
    // offerDays has just set.
    readChosenData();
    offerDays(m_summary.span());
    rangeChosen();
}

void FrameCharts::readChosenData()
{
    // Both are cleared first so a failed or absent source never shows the previous source's counts
    // or error.
    m_summary = {};
    m_readFailure.reset();
    // No entry chosen: the charts draw from the empty summary.
    if (cmbChartSource->currentIndex() < 0)
        return;
    const int source = cmbChartSource->currentData().toInt();
    if (source == mediumSource) {
        // The medium entry is listed only while m_medium has a value.
        m_summary = *m_medium;
        return;
    }
    // Counts are added into the emptied summary; a failure is kept so its text replaces the source
    // note.
    const platform::Result<> read = activity::addHistory(m_summary, m_files[source], m_usDates);
    if (!read)
        m_readFailure = read.failure();
}

// The fields offer the days from the first to the last event and start on
// the last month of them; without data they rest on today, greyed out.
void FrameCharts::offerDays(const activity::DateRange &span)
{
    // A span of zero days means no events, and the fields are disabled.
    const bool anyDay = span.days() > 0;
    const activity::DateRange offered
            = anyDay ? span : activity::DateRange {QDate::currentDate(), QDate::currentDate()};
    // Blocked so the changes below do not run rangeChosen before both fields are set; sourceChosen
    // calls it once afterwards.
    const QSignalBlocker quietFrom(dtpChartFrom);
    const QSignalBlocker quietTo(dtpChartTo);
    for (QDateEdit *date : {dtpChartFrom, dtpChartTo}) {
        date->setEnabled(anyDay);
        // The range is set before the dates, so setDate is not clamped by the previous source's
        // range.
        date->setDateRange(offered.first, offered.last);
    }
    // Example: a span from 10 Feb to 31 Mar starts at 1 Mar, 31 Mar minus 30 days; a span from 10
    // to 20 Mar starts at 10 Mar, its first day.
    dtpChartFrom->setDate(std::max(offered.first, offered.last.addDays(1 - defaultDays)));
    dtpChartTo->setDate(offered.last);
}

void FrameCharts::rangeChosen()
{
    // Each end keeps the other from passing it.
    const QSignalBlocker quietFrom(dtpChartFrom);
    const QSignalBlocker quietTo(dtpChartTo);
    // Disabled fields mean no data, and their range of today alone is left as it is; otherwise
    // From can go no later than To and To no earlier than From, and the blockers keep any clamping
    // from calling rangeChosen again.
    if (dtpChartFrom->isEnabled()) {
        dtpChartFrom->setMaximumDate(dtpChartTo->date());
        dtpChartTo->setMinimumDate(dtpChartFrom->date());
    }
    drawCharts();
}

charts::ChartInput FrameCharts::chartInput() const
{
    // Stays default-constructed when the fields are disabled, that is when the summary has no
    // days.
    activity::DateRange range;
    if (dtpChartFrom->isEnabled())
        range = {dtpChartFrom->date(), dtpChartTo->date()};
    // Units are labelled through the registry when the charts draw; the lambda holds this, so the
    // input must not outlive the screen.
    return {m_summary, range, m_usDates, [this](int unit) { return unitLabel(unit); },
            cmbChartSource->currentText()};
}

QString FrameCharts::unitLabel(int unit) const
{
    // Example: unit 7 named "Hall  " becomes "Hall (7)".
    return m_registry.getUnitName(unit).trimmed() + QStringLiteral(" (%1)").arg(unit);
}

void FrameCharts::drawCharts()
{
    // One input serves every kind, so all tabs show the same data and days.
    const charts::ChartInput input = chartInput();
    for (int kind = 0; kind < charts::chartKinds; ++kind) {
        // The view lets go of its old chart when it takes the new one.
        QChart *old = chartView[kind]->chart();
        chartView[kind]->setChart(charts::makeChart(kindAt(kind), input));
        delete old;
    }
    lblChartNote->setText(sourceNote());
    // Saving needs a listed source, because sourceTag and the save paths read its item data.
    for (QPushButton *save : {cmdSavePng, cmdSaveSvg, cmdSaveTable})
        save->setEnabled(cmbChartSource->count() > 0);
}

QString FrameCharts::sourceNote() const
{
    if (cmbChartSource->count() == 0)
        return QStringLiteral("No activity data yet. The charts count the events in the site and "
                              "unit files (site<N>.csv, unit<N>.csv) in %1; reading a manager "
                              "card or I-Button adds its events to them.")
                .arg(QDir::toNativeSeparators(m_dataFolder));
    const int source = cmbChartSource->currentData().toInt();
    // A read failure replaces the whole note, the counts' source and left-out details included.
    if (m_readFailure)
        return m_readFailure->text;
    QString note = source == mediumSource
                           ? QStringLiteral("Counted from the %1 read last; its events "
                                            "are in the site and unit files too.")
                                     .arg(m_mediumName)
                           : QStringLiteral("Counted from %1.")
                                     .arg(QDir::toNativeSeparators(m_files[source].path));
    // Example: 5 unreadable lines with 3 listed gives " 5 lines could not be read and are left out
    // (a, b, c, …)."; the ellipsis appears only when more were left out than listed.
    if (m_summary.unreadable() > 0)
        note += QStringLiteral(" %1 (%2%3).")
                        .arg(leftOut(m_summary.unreadable(), source == mediumSource),
                             m_summary.firstUnreadable().join(QStringLiteral(", ")),
                             m_summary.unreadable() > m_summary.firstUnreadable().size()
                                     ? QStringLiteral(", …")
                                     : QString());
    return note;
}

QString FrameCharts::sourceTag() const
{
    const int source = cmbChartSource->currentData().toInt();
    // Example: site12.csv gives "site12"; completeBaseName drops only the last extension.
    return source == mediumSource ? QStringLiteral("manager-medium")
                                  : QFileInfo(m_files[source].path).completeBaseName();
}

QString FrameCharts::pickFile(const QString &title, const QString &filter,
                              const QString &suggestedName)
{
    // The extension comes from the suggested name, such as ".png".
    const QString extension = u'.' + QFileInfo(suggestedName).suffix();
    QString path
            = m_dialogs.saveFileName(title, QDir(m_dataFolder).filePath(suggestedName), filter);
    if (path.isEmpty())
        return {};
    // Added when missing, case ignored, so "chart" becomes "chart.png" and "chart.PNG" stays; the
    // overwrite check below then tests this final path.
    if (!path.endsWith(extension, Qt::CaseInsensitive))
        path += extension;
    // Any answer but OK to the warning abandons the save.
    if (QFile::exists(path)
        && m_dialogs.messageBox(QStringLiteral("Overwrite Existing File"),
                                QStringLiteral("Warning"), MsgIcon::Exclamation,
                                MsgButtons::OkCancel)
                   != MsgAnswer::Ok)
        return {};
    return path;
}

bool FrameCharts::writeFile(const QString &path, const QByteArray &content)
{
    QString error;
    // On failure replaceFile's error text is shown after the fixed message, and false is returned.
    if (replaceFile(path, content, &error))
        return true;
    platform::reportError(m_dialogs, QStringLiteral("Error Writing Data To File : "), error);
    return false;
}

bool FrameCharts::saveChart(const QString &path, PictureFormat format, QSize size)
{
    // The chart is drawn anew from chartInput in the current tab's kind rather than taken from the
    // view.
    const charts::ChartKind kind = kindAt(tabCharts->currentIndex());
    return writeFile(path, format == PictureFormat::Png
                                   ? charts::chartPng(kind, chartInput(), size)
                                   : charts::chartSvg(kind, chartInput(), size));
}

bool FrameCharts::saveTable(const QString &path)
{
    // The counts are limited to chartInput's range, which is default-constructed when the date
    // fields are disabled.
    return writeFile(path, activity::tableCsv(m_summary, chartInput().range, m_usDates));
}

// The size of the chart on screen, so the picture shows what the user sees.
QSize FrameCharts::pictureSize() const
{
    const QSize shown = tabCharts->currentWidget()->size();
    // A view smaller than a third of the fallback in either dimension, under 320 by 200, is
    // replaced: an 800 by 500 view is saved at 800 by 500, a 300 by 500 one at 960 by 600.
    return shown.width() >= fallbackPictureSize.width() / 3
                           && shown.height() >= fallbackPictureSize.height() / 3
                   ? shown
                   : fallbackPictureSize;
}

void FrameCharts::savePicture(PictureFormat format)
{
    const bool png = format == PictureFormat::Png;
    // The suggested name joins the source tag, the chart's file-name end and the extension, such
    // as "site12-events-per-day.png", in the data folder.
    const QString path = pickFile(
            QStringLiteral("Save Chart"),
            png ? QStringLiteral("PNG image (*.png)") : QStringLiteral("SVG image (*.svg)"),
            sourceTag() + u'-' + QLatin1String(chartPages[tabCharts->currentIndex()].second)
                    + (png ? QStringLiteral(".png") : QStringLiteral(".svg")));
    // saveChart's result is not needed here, because writeFile has already reported a failed
    // write.
    if (!path.isEmpty())
        saveChart(path, format, pictureSize());
}

void FrameCharts::cmdSavePng_Click()
{
    savePicture(PictureFormat::Png);
}

void FrameCharts::cmdSaveSvg_Click()
{
    savePicture(PictureFormat::Svg);
}

void FrameCharts::cmdSaveTable_Click()
{
    // The suggested name is such as "site12-counts.csv".
    const QString path = pickFile(QStringLiteral("Save Table"), QStringLiteral("CSV table (*.csv)"),
                                  sourceTag() + QStringLiteral("-counts.csv"));
    if (!path.isEmpty())
        saveTable(path);
}

ChartsScreen *orvaneMakeChartsScreen(const Registry &registry, platform::Dialogs &dialogs,
                                     const QString &dataFolder)
{
    // The screen is created without a parent, so the caller takes ownership.
    return new FrameCharts(registry, dialogs, dataFolder);
}
