/*
 * Drives the FrameCharts screen against activity written into a temporary folder and checks what
 * it shows and saves. Each test builds a ChartsBench, which owns the folder, the scripted dialogs,
 * the registry and the screen, registers one site and two units, and can write forty days of
 * records through writeActivityRecords. A test then calls showCharts and reads back the source
 * combo, the date range, bar sets through bars(), the note label, the tooltip or the saved files.
 * Any save or message dialog must be scripted on the ScriptedDialogs before the click that raises
 * it, and allAnswered confirms that every scripted dialog was used.
 */
#include "activity/activityexport.h"
#include "platform/randomsource.h"
#include "registry/registry.h"
#include "support/activityimages.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"
#include "ui/framecharts.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

using namespace Qt::StringLiterals;
using Format = FrameCharts::PictureFormat;

namespace {

// The charts screen over a data folder of its own.
struct ChartsBench
{
    // The body runs after every member is built, so the screen already exists when the site and
    // units are set; their names and numbers are what the source combo later shows, as in "Site:
    // North (512)".
    ChartsBench()
    {
        registry.sites = {{u"North"_s, 512}};
        registry.units = {{u"Gents 1"_s, 12}, {u"Ladies 1"_s, 13}};
    }

    // Forty days of history at site 512, from 1 March 2024: on day d, d
    // resets by unit 12 at 08:00 and a footfall count of 10 * d by unit 13 at
    // 14:00; a good switch report by unit 12 every day. The dates are written
    // as DateFormat "US" says when usDates is set.
    void exportForty(bool usDates = false) const
    {
        // Day d lands on 1 March plus d - 1 days, so day 10 is 10 March and day 40 is 9 April, the
        // newest day in the folder.
        for (int day = 1; day <= 40; ++day) {
            // Day and month come from the shifted QDate, so the month rolls over at 31 March; the
            // year is given as 24.
            const activity::PackedDate date {QDate(2024, 3, 1).addDays(day - 1).day(),
                                             QDate(2024, 3, 1).addDays(day - 1).month(), 24};
            activity::Record gents {512, 12, date, 9, 0, {}};
            // One reset event per day number, so day 10 carries ten resets and day 40 carries
            // forty, which are the first and last bars that chartsLastMonthOfSite expects.
            for (int reset = 0; reset < day; ++reset)
                gents.events.append({15, 8, 0, date, 0, 0});
            // This single extra event per day is the daily switch report that the hover test reads
            // back as "Switch reports: 1".
            gents.events.append({8, 8, 30, date, 0, 0});
            // The footfall count is 10 * day, so day 40 gives the 400 seen on the footfall tab and
            // in the saved table.
            const activity::Record ladies {512, 13, date, 9, 0, {{14, 14, 0, date, 10 * day, 0}}};
            // Each day is written by its own call, and an empty returned list means that the write
            // reported nothing.
            QVERIFY(activity::writeActivityRecords({gents, ladies}, registry, usDates, dir.path())
                            .isEmpty());
        }
    }

    // The counts of one bar set of the chart on a tab.
    QList<qreal> bars(int tab, const QString &set) const
    {
        // Reads only the first series of the tab's chart and looks up the bar set by its label.
        const auto *series
                = qobject_cast<QAbstractBarSeries *>(screen.chartView[tab]->chart()->series()[0]);
        for (QBarSet *barSet : series->barSets()) {
            if (barSet->label() == set) {
                QList<qreal> values;
                for (int i = 0; i < barSet->count(); ++i)
                    values.append(barSet->at(i));
                return values;
            }
        }
        // An empty list when no bar set has that label; the empty-folder test relies on this for
        // "Resets".
        return {};
    }

    // The declaration order is the construction order: the folder exists before the registry and
    // the screen take its path, and the registry is built before the screen that uses it.
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    RandomSource random {5};
    Registry registry {dir.path(), dialogs, random};
    FrameCharts screen {registry, dialogs, dir.path()};
};

} // namespace

class TestFrameCharts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void chartsLastMonthOfSite();
    void savesChartPictures_data();
    void savesChartPictures();
    void savesTableThroughDialog();
    void emptyFolderSaysWhereDataComeFrom();
    void chartsMediumReadLast();
    void hoverShowsExactCounts();
};

void TestFrameCharts::chartsLastMonthOfSite()
{
    ChartsBench s;
    s.exportForty();
    // The "UK" date style with false for the second argument, which the medium test shows selects
    // the site history rather than the last medium read.
    s.screen.showCharts(u"UK"_s, false);
    QCOMPARE(s.screen.cmbChartSource->currentText(), u"Site: North (512)"_s);
    // The default range is the last 31 days up to the newest day: 10 March to 31 March is 22 days
    // and 1 to 9 April is 9 more, giving 31 bars that run from 10 to 40 resets.
    QCOMPARE(s.screen.dtpChartFrom->date(), QDate(2024, 3, 10));
    QCOMPARE(s.screen.dtpChartTo->date(), QDate(2024, 4, 9));
    QCOMPARE(s.screen.dtpChartFrom->displayFormat(), u"dd/MM/yyyy"_s);
    QList<qreal> resets = s.bars(0, u"Resets"_s);
    QCOMPARE(resets.size(), 31);
    QCOMPARE(resets.first(), 10);
    QCOMPARE(resets.last(), 40);
    QCOMPARE(s.bars(1, u"Footfall"_s).last(), 400);

    // Moving the start date to 8 April redraws the charts with two days, 39 and 40 resets, and
    // raises the end date's minimum so the range cannot be turned around.
    s.screen.dtpChartFrom->setDate(QDate(2024, 4, 8));
    QCOMPARE(s.bars(0, u"Resets"_s), QList<qreal>({39, 40}));
    QCOMPARE(s.screen.dtpChartTo->minimumDate(), QDate(2024, 4, 8));
    // The note names the CSV file of the site the charts were read from.
    QVERIFY(s.screen.lblChartNote->text().contains(u"site512.csv"_s));
    QVERIFY(s.dialogs.allAnswered());
}

void TestFrameCharts::savesChartPictures_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<Format>("format");
    QTest::addColumn<QSize>("size");
    // There is one row per tab, 0 to 3, with PNG and SVG mixed and a different size in each row.
    QTest::newRow("events, PNG") << 0 << Format::Png << QSize(800, 500);
    QTest::newRow("footfall, SVG") << 1 << Format::Svg << QSize(1200, 700);
    QTest::newRow("hours, SVG") << 2 << Format::Svg << QSize(640, 400);
    QTest::newRow("switches, PNG") << 3 << Format::Png << QSize(320, 240);
}

void TestFrameCharts::savesChartPictures()
{
    QFETCH(int, tab);
    QFETCH(Format, format);
    QFETCH(QSize, size);
    ChartsBench s;
    s.exportForty();
    s.screen.showCharts(u"UK"_s, false);
    s.screen.tabCharts->setCurrentIndex(tab);
    const QString path = s.dir.filePath(u"chart"_s);
    // saveChart draws the tab made current just above at the size asked for.
    QVERIFY(s.screen.saveChart(path, format, size));
    const QByteArray picture = readFile(path);
    // Anything over 1000 bytes rules out an empty or header-only file.
    QVERIFY(picture.size() > 1000);
    if (format == Format::Png) {
        const QImage image = QImage::fromData(picture, "PNG");
        QCOMPARE(image.size(), size);
        // Drawn on: bars, lines and text, not just the background.
        QSet<QRgb> colours;
        // Every fourth pixel in each direction is sampled; more than three distinct colours shows
        // that more than the background was painted.
        for (int y = 0; y < size.height(); y += 4) {
            for (int x = 0; x < size.width(); x += 4)
                colours.insert(image.pixel(x, y));
        }
        QVERIFY(colours.size() > 3);
    } else {
        QSvgRenderer svg(picture);
        QVERIFY(svg.isValid());
        // Both the SVG's default size and its view box must equal the requested size, starting at
        // the origin.
        QCOMPARE(svg.defaultSize(), size);
        QCOMPARE(svg.viewBox(), QRect(QPoint(), size));
    }
}

void TestFrameCharts::savesTableThroughDialog()
{
    ChartsBench s;
    // The records are written with US dates and shown in the "US" style, so the table rows read
    // 04/09/2024 for 9 April.
    s.exportForty(true);
    s.screen.showCharts(u"US"_s, false);
    // Starting on 9 April leaves one day, so the table holds only day 40's two rows.
    s.screen.dtpChartFrom->setDate(QDate(2024, 4, 9));
    const QString path = s.dir.filePath(u"report"_s);
    // The name is given without an extension and the file appears with ".csv" added.
    s.dialogs.expectSaveFile(path);
    s.screen.cmdSaveTable->click();
    const QByteArray table = readFile(path + u".csv"_s);
    QVERIFY(table.startsWith("Date,Unit,"));
    // Rows end in CRLF; 40 is day forty's reset count for unit 12 and 400 its footfall for unit
    // 13.
    QVERIFY(table.endsWith("\r\n04/09/2024,12,40,0,0,0,1,0,0,0,0\r\n"
                           "04/09/2024,13,0,0,0,0,0,0,0,0,400\r\n"));

    // The same name again: kept unless the user agrees to replace it.
    s.screen.dtpChartFrom->setDate(QDate(2024, 4, 1));
    s.dialogs.expectSaveFile(path);
    // The overwrite prompt is answered Cancel, so the table written for 9 April must stay byte for
    // byte although the range now starts on 1 April.
    s.dialogs.expectMessage(u"Overwrite Existing File"_s, u"Warning"_s,
                            platform::MsgIcon::Exclamation, platform::MsgButtons::OkCancel,
                            platform::MsgAnswer::Cancel);
    s.screen.cmdSaveTable->click();
    QCOMPARE(readFile(path + u".csv"_s), table);
    QVERIFY(s.dialogs.allAnswered());
}

void TestFrameCharts::emptyFolderSaysWhereDataComeFrom()
{
    ChartsBench s;
    // With no data written and no date style, the screen has no sources to list.
    s.screen.showCharts(QString(), false);
    QCOMPARE(s.screen.cmbChartSource->count(), 0);
    QVERIFY(!s.screen.dtpChartFrom->isEnabled());
    // Every tab still has a chart, so bars() can read one without data.
    for (QChartView *view : s.screen.chartView)
        QVERIFY(view->chart());
    QVERIFY(s.bars(0, u"Resets"_s).isEmpty());
    const QString note = s.screen.lblChartNote->text();
    // The note gives the folder in native separators and the site<N>.csv pattern that the data are
    // looked for under.
    QVERIFY2(note.contains(QDir::toNativeSeparators(s.dir.path()))
                     && note.contains(u"site<N>.csv"_s),
             qPrintable(note));
    QVERIFY(!s.screen.cmdSavePng->isEnabled());
    QVERIFY(s.dialogs.allAnswered()); // no error was shown
}

void TestFrameCharts::chartsMediumReadLast()
{
    ChartsBench s;
    s.exportForty();
    // A manager I-Button image with two records at site 512, for units 12 and 13, whose entry
    // values are used as they stand.
    ImageBuilder b(imagekind::managerIButton);
    b.addRecord(512, 12,
                {entry(0x1000 | w0915, 0x3065, 345, 1), entry(0x2000 | w0915, 0x3065, 0, 1)});
    b.addRecord(512, 13, {entry(0x1000 | w0915, 0x3066, 345, 1), entry(0x9000, 0x3060, 0, 0)});
    // The image is handed on as the last medium read.
    s.screen.takeMedium(b.image, 0);
    // From the main options the history comes first.
    s.screen.showCharts(QString(), false);
    QCOMPARE(s.screen.cmbChartSource->currentText(), u"Site: North (512)"_s);

    // Passing true selects the medium as the source; its records give two reset bars, 2 and 1,
    // with the range starting on 5 March.
    s.screen.showCharts(QString(), true);
    QCOMPARE(s.screen.cmbChartSource->currentText(), u"Manager I-Button read last"_s);
    QCOMPARE(s.bars(0, u"Resets"_s), QList<qreal>({2, 1}));
    QCOMPARE(s.screen.dtpChartFrom->date(), QDate(2024, 3, 5));
    QVERIFY2(s.screen.lblChartNote->text().contains(u"1 event could not be read"_s),
             qPrintable(s.screen.lblChartNote->text()));

    // Then from the main options the choice made before stays.
    s.screen.showCharts(QString(), false);
    QCOMPARE(s.screen.cmbChartSource->currentText(), u"Manager I-Button read last"_s);
}

void TestFrameCharts::hoverShowsExactCounts()
{
    ChartsBench s;
    s.exportForty();
    // The window is sized and shown, and the test waits for it to be exposed, so the chart has
    // real geometry for the mapping below and the mouse events.
    s.screen.resize(1000, 700);
    s.screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.screen));
    s.screen.showCharts(u"UK"_s, false);
    QChartView *view = s.screen.chartView[0];
    QChart *chart = view->chart();
    // The middle of the last day's bar.
    const QPointF bar = chart->mapToPosition(QPointF(30, 20), chart->series()[0]);
    // The point is taken from chart coordinates to scene coordinates to viewport coordinates,
    // where the mouse events are sent.
    const QPoint at = view->mapFromScene(chart->mapToScene(bar));
    // The first move starts 3 pixels to the left, so the second move is a real movement onto the
    // bar and triggers the hover.
    QTest::mouseMove(view->viewport(), at - QPoint(3, 0));
    QTest::mouseMove(view->viewport(), at);
    // QTRY_VERIFY polls, since the tooltip appears only after event processing.
    QTRY_VERIFY(QToolTip::isVisible());
    // The tooltip dates use the short UK style, day/month/two-digit year, and list every count for
    // the day, zeros included.
    QCOMPARE(QToolTip::text(),
             u"09/04/24\nResets: 40\nClock-ins: 0\nSwitch reports: 1\nGSM errors: 0"_s);
}

QTEST_MAIN(TestFrameCharts)
#include "tst_framecharts.moc"
