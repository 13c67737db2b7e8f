/*
 * Tests reading activity history into per-unit, per-day tallies and summarizing those tallies. The
 * Folder fixture gives each test a temporary directory and a registry. Its read helper passes one
 * site or unit CSV file through addHistory, and describe turns the resulting ActivitySummary into
 * text lines so that a whole result can be compared at once. The cases cover every event code,
 * day-first and month-first dates, malformed lines, reading across large blocks, the round trip
 * from a card image through export, range summaries, the CSV table, and which file names count as
 * history files.
 */
#include "activity/activityexport.h"
#include "activity/activityhistory.h"
#include "activity/activitysummary.h"
#include "platform/randomsource.h"
#include "registry/registry.h"
#include "support/activityimages.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace activity;

namespace {

// The tallies as lines a failure message can show: one per unit's day with
// every count and the hours that had resets or footfall.
QStringList describeTallies(const ActivitySummary &summary)
{
    QStringList lines;
    // Each key pairs a unit with a Julian day number, so each line stands for one unit on one
    // date, and the expected strings below follow the order that tallies() yields.
    for (const auto &[key, t] : summary.tallies()) {
        QString line = QDate::fromJulianDay(key.julianDay).toString(Qt::ISODate)
                       + u" unit %1: resets %2, clock-ins %3, switch %4/%5/%6/%7/%8, gsm %9, "
                         u"footfall %10"_s.arg(key.unit)
                                 .arg(t.resets)
                                 .arg(t.clockIns)
                                 .arg(t.switchReports[0])
                                 .arg(t.switchReports[1])
                                 .arg(t.switchReports[2])
                                 .arg(t.switchReports[3])
                                 .arg(t.switchReports[4])
                                 .arg(t.gsmErrors)
                                 .arg(t.footfall);
        // Only hours with a reset or a visitor are printed, so switch, clock-in and GSM events
        // appear in the day counts but never in the hourly brackets.
        for (int hour = 0; hour < 24; ++hour) {
            if (t.resetsByHour[hour] || t.footfallByHour[hour])
                line += u" [%1h: %2 resets, %3 visitors]"_s.arg(hour)
                                .arg(t.resetsByHour[hour])
                                .arg(t.footfallByHour[hour]);
        }
        lines.append(line);
    }
    return lines;
}

// The tallies, then what was left out.
QStringList describe(const ActivitySummary &summary)
{
    QStringList lines = describeTallies(summary);
    // firstUnreadable names only some of the lines: the malformed-lines case counts ten but lists
    // five.
    if (summary.unreadable() > 0)
        lines.append(u"unreadable %1: "_s.arg(summary.unreadable())
                     + summary.firstUnreadable().join(u", "_s));
    return lines;
}

// Per-test fixture: a temporary folder for history files, and a registry that knows card 345 as
// Ann and unit 12 as Gents 1, which are the values the sample lines use.
struct Folder
{
    Folder()
    {
        registry.cards = {{u"Ann"_s, 345, 1, 0}};
        registry.units = {{u"Gents 1"_s, 12}};
    }

    // Paths come from siteFile and unitFile under the temporary folder, giving names such as
    // site12.csv and unit12.csv, as the unreadable messages show.
    HistoryFile site(int number) const
    {
        return {HistoryFile::Kind::Site, number, siteFile(dir.path(), number)};
    }
    HistoryFile unit(int number) const
    {
        return {HistoryFile::Kind::Unit, number, unitFile(dir.path(), number)};
    }

    ActivitySummary read(const HistoryFile &file, bool usDates = false) const
    {
        ActivitySummary summary;
        const platform::Result<> result = addHistory(summary, file, usDates);
        // A failed read is only warned about, and the summary is still returned with whatever was
        // counted before the failure.
        if (!result)
            qWarning() << result.failure().text;
        return summary;
    }

    void exportRecord(const Record &record, bool usDates = false) const
    {
        // Writes this one record into history files under the temporary folder and expects no
        // export errors, showing the first error's reason if there is one.
        const QList<ExportError> errors
                = writeActivityRecords({record}, registry, usDates, dir.path());
        QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).reason));
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    // The fixed seed of 3 keeps any random choice the registry makes the same on every run.
    RandomSource random {3};
    // Declared after dir, dialogs and random, so those are built first and dir.path() is ready
    // when the registry is constructed.
    Registry registry {dir.path(), dialogs, random};
};

} // namespace

class TestActivitySummary : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void countsHistoryLines_data();
    void countsHistoryLines();
    void historyCountsAsTheMediumDid_data();
    void historyCountsAsTheMediumDid();
    void unitMovedBetweenSites();
    void readsLinesAcrossBlocks_data();
    void readsLinesAcrossBlocks();
    void summarizesRanges();
    void writesTable_data();
    void writesTable();
    void findsHistoryFiles();
};

void TestActivitySummary::countsHistoryLines_data()
{
    QTest::addColumn<bool>("siteFile");
    QTest::addColumn<bool>("usDates");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QStringList>("counted");

    // One line per event code, 0 to 15. Codes 1, 2, 11 and 15 are resets, code 3 is a clock-in,
    // and codes 6, 8 and 10 fill switch slots 0, 2 and 4. Code 12 is a GSM error and code 14 adds
    // its sixth field to footfall. Codes 0, 4, 5 and 13 are read but not counted.
    const QByteArray everyCode
            = " 12 ,Gents 1,05/03/24  ,09:15    , 1 , 345 , Card/ID Reset,Ann, 10 \r\n"
              " 12 ,Gents 1,05/03/24  ,09:20    , 2 , 0 , Switch Reset,,-3 \r\n"
              " 12 ,Gents 1,05/03/24  ,10:00    , 11 , 0 , IR Reset,, 4 \r\n"
              " 12 ,Gents 1,05/03/24  ,10:05    , 15 , 0 , Daytime Reset,, 0 \r\n"
              " 12 ,Gents 1,05/03/24  ,10:10    , 3 , 345 , Clock In/Out,Ann, 0 \r\n"
              " 12 ,Gents 1,05/03/24  ,11:00    , 6 , 0 , Poor Switch,, 0 \r\n"
              " 12 ,Gents 1,05/03/24  ,11:00    , 8 , 0 , Good Switch,, 0 \r\n"
              " 12 ,Gents 1,05/03/24  ,11:00    , 8 , 0 , Good Switch,, 0 \r\n"
              " 12 ,Gents 1,05/03/24  ,11:00    , 10 , 0 , Poor/Fair limit reached,, 0 \r\n"
              " 12 ,Gents 1,05/03/24  ,12:00    , 12 , 0 , GSM Error : SIM Card,, 0 \r\n"
              " 12 ,Gents 1,05/03/24  ,10:30    , 14 , 25 , Footfall Count  25,, 0 \r\n"
              " 12 ,Gents 1,05/03/24  ,12:30    , 14 , 40 , Footfall Count  40,, 0 \r\n"
              " 12 ,Gents 1,05/03/24  ,13:00    , 4 , 0 , Setup Card,, 0 \r\n"
              " 12 ,Gents 1,05/03/24  ,13:00    , 5 , 0 , Activity Read,, 0 \r\n"
              " 12 ,Gents 1,05/03/24  ,13:00    , 13 , 0 , SMS Text sent  AB,, 0 \r\n"
              " 12 ,Gents 1,05/03/24  ,13:00    , 0 , 0 ,Unknown,, 0 \r\n";
    // Worked totals: four resets, two at 9h (09:15, 09:20) and two at 10h (10:00, 10:05). Footfall
    // is 25 at 10:30 plus 40 at 12:30, giving 65. The two Good Switch lines give the 2 in slot 2.
    const QString everyCodeCounted
            = u"2024-03-05 unit 12: resets 4, clock-ins 1, switch 1/0/2/0/1, gsm 1, footfall 65"
              u" [9h: 2 resets, 0 visitors] [10h: 2 resets, 25 visitors]"
              u" [12h: 0 resets, 40 visitors]"_s;
    QTest::newRow("site file, every code")
            << true << false << everyCode << QStringList {everyCodeCounted};

    // The unit file line is the site file line without its first two fields.
    QByteArray unitLines;
    // Splitting on the line feed leaves each carriage return in place, so adding the feed back
    // keeps the CRLF ending, and the empty piece after the last feed gets nothing added.
    for (const QByteArray &line : everyCode.split('\n'))
        unitLines += line.mid(line.indexOf(",05/") + 1) + (line.isEmpty() ? "" : "\n");
    QTest::newRow("unit file") << false << false << unitLines << QStringList {everyCodeCounted};

    // With usDates, 03/05/24 reads as the fifth of March and 12/31/23 as the last day of 2023,
    // which then sorts first.
    QTest::newRow("US dates")
            << true << true
            << QByteArray(" 12 ,Gents 1,03/05/24  ,09:15    , 2 , 0 , Switch "
                          "Reset,, 1 \r\n"
                          " 12 ,Gents 1,12/31/23  ,09:15    , 2 , 0 , Switch "
                          "Reset,, 1 \r\n")
            << QStringList {u"2023-12-31 unit 12: resets 1, clock-ins 0, switch "
                            u"0/0/0/0/0, gsm 0, footfall 0 [9h: 1 resets, 0 visitors]"_s,
                            u"2024-03-05 unit 12: resets 1, clock-ins 0, switch "
                            u"0/0/0/0/0, gsm 0, footfall 0 [9h: 1 resets, 0 visitors]"_s};
    // A day-first date past the twelfth is no month-first date: it is left
    // out, not turned round.
    QTest::newRow("UK date read as US")
            << true << true
            << QByteArray(" 12 ,Gents 1,25/03/24  ,09:15    , 2 , 0 , Switch Reset,, 1 \r\n")
            << QStringList {u"unreadable 1: site12.csv line 1"_s};

    // Lines are counted by their own date and hour, not by file order: the 23:58 footfall after
    // the 23:59 reset still lands on the 5th at 23h, and the two lines after midnight start the
    // 6th.
    QTest::newRow("straddling midnight")
            << false << false
            << QByteArray("05/03/24  ,23:59    , 15 , 0 , Daytime Reset,, 0 \r\n"
                          "05/03/24  ,23:58    , 14 , 7 , Footfall Count  7,, 0 \r\n"
                          "06/03/24  ,00:01    , 1 , 345 , Card/ID Reset,Ann, 1 \r\n"
                          "06/03/24  ,00:02    , 14 , 2 , Footfall Count  2,, 0 \r\n")
            << QStringList {u"2024-03-05 unit 12: resets 1, clock-ins 0, switch 0/0/0/0/0, gsm 0, "
                            u"footfall 7 [23h: 1 resets, 7 visitors]"_s,
                            u"2024-03-06 unit 12: resets 1, clock-ins 0, switch 0/0/0/0/0, gsm 0, "
                            u"footfall 2 [0h: 1 resets, 2 visitors]"_s};

    const QByteArray good = "05/03/24  ,09:15    , 2 , 0 , Switch Reset,, 1 \r\n";
    QTest::newRow("malformed lines")
            << false << false
            << QByteArray(good + "05/03/24  ,09:15    , 2 , 0 , Switch Reset,\r\n" // cut short
                          + "05/03/24  ,09:15    , 2 , 0 , Switch Reset,, 1 ,x\r\n" // a field more
                          + "05/03/24  ,09:15    , two , 0 , Switch Reset,, 1 \r\n"
                          + "31/02/24  ,09:15    , 2 , 0 , Switch Reset,, 1 \r\n" // no such day
                          + "05/03/24  ,24:00    , 2 , 0 , Switch Reset,, 1 \r\n" // no such hour
                          + "05/03/24  ,09:60    , 2 , 0 , Switch Reset,, 1 \r\n"
                          + "05/03/24  ,09:15    , 16 , 0 , Unknown,, 1 \r\n" // a code of 5 bits
                          + "05/03/24  ,09:15    , 14 ,-25 , Footfall Count  -25,, 0 \r\n"
                          + "05/03/24  ,09:15    , 14 , 1234567890 , Footfall Count,, 0 \r\n"
                          + "05-03-24  ,09:15    , 2 , 0 , Switch Reset,, 1 \r\n"
                          + "\r\n" // blank: no event, nothing lost
                          + good + "05/03/24  ,09:15    , 2 , 0 , Switch Reset,, 1 ")
            << QStringList {u"2024-03-05 unit 12: resets 3, clock-ins 0, switch 0/0/0/0/0, gsm 0, "
                            u"footfall 0 [9h: 3 resets, 0 visitors]"_s,
                            u"unreadable 10: unit12.csv line 2, unit12.csv line 3, unit12.csv line "
                            u"4, unit12.csv line 5, unit12.csv line 6"_s};
    // An empty unit field, or one with a stray letter, makes the whole site line unreadable even
    // though the rest of it parses.
    QTest::newRow("site line without its unit")
            << true << false << QByteArray(" ,Gents 1," + good + "x12 ,Gents 1," + good)
            << QStringList {u"unreadable 2: site12.csv line 1, site12.csv line 2"_s};
    // The first line ends in a bare line feed and the second in CRLF, and both are counted.
    QTest::newRow("line feeds alone")
            << false << false << QByteArray(QByteArray(good).replace("\r\n", "\n") + good)
            << QStringList {u"2024-03-05 unit 12: resets 2, clock-ins 0, "
                            u"switch 0/0/0/0/0, gsm 0, footfall 0 [9h: 2 "
                            u"resets, 0 visitors]"_s};
}

void TestActivitySummary::countsHistoryLines()
{
    QFETCH(bool, siteFile);
    QFETCH(bool, usDates);
    QFETCH(QByteArray, lines);
    Folder f;
    // Both kinds use number 12, which matches the unit number in the sample site lines.
    const HistoryFile file = siteFile ? f.site(12) : f.unit(12);
    QVERIFY(writeFile(file.path, lines));
    // The full description is compared, tallies and unreadable list together, so any extra or
    // missing day shows in the failure.
    QTEST(describe(f.read(file, usDates)), "counted");
}

void TestActivitySummary::historyCountsAsTheMediumDid_data()
{
    QTest::addColumn<bool>("usDates");
    QTest::newRow("day first") << false;
    QTest::newRow("month first") << true;
}

// What the export writes, read back, counts as the medium it came from: every
// code, a record read after midnight, a unit at two sites, and an event whose
// day does not exist (left out of both).
void TestActivitySummary::historyCountsAsTheMediumDid()
{
    QFETCH(bool, usDates);
    Folder f;
    ImageBuilder b(imagekind::managerCard);
    QList<QByteArray> everyCode;
    // Sixteen events, one per code 0 to 15. Each code is shifted left by 12 into the first word,
    // and each event gets its own value.
    for (int code = 0; code <= 15; ++code)
        everyCode.append(entry((code << 12) | ((code + 4) << 6) | 30, 0x3065, 100 + code, -code));
    b.addRecord(512, 12, everyCode);
    b.addRecord(512, 13,
                {entry(0xF000 | (23 << 6) | 59, 0x3065, 0, 0), entry(0xE000 | 1, 0x3066, 9, 0)});
    // Unit 12 again, this time under site 7, so the unit's history joins events from two sites.
    // Its second event is the one the medium cannot place on a day.
    b.addRecord(7, 12, {entry(0x1000 | w0915, 0x3072, 345, 2), entry(0x2000, 0x3060, 0, 0)});
    const QList<Record> records = reachableRecords(b.image, 32768);
    for (const Record &record : records)
        f.exportRecord(record, usDates);

    // The summary taken straight from the records is the reference that both history readings must
    // match.
    const ActivitySummary medium = summarizeRecords(records);
    QCOMPARE(medium.unreadable(), 1); // day 0 of March
    QCOMPARE(medium.firstUnreadable(), QStringList {u"record 3 event 2"_s});
    // Sites 512 and 7 read together, and units 12 and 13 read together, must each reproduce the
    // reference.
    ActivitySummary sites = f.read(f.site(512), usDates);
    QVERIFY(addHistory(sites, f.site(7), usDates));
    ActivitySummary units = f.read(f.unit(12), usDates);
    QVERIFY(addHistory(units, f.unit(13), usDates));
    // Checking for four unit-days keeps the comparison from passing when both sides are empty.
    QCOMPARE(describeTallies(medium).size(), 4);
    for (const ActivitySummary *history : {&sites, &units}) {
        QCOMPARE(describeTallies(*history), describeTallies(medium));
        // Each reading reports exactly one unreadable line, matching the medium's one bad event.
        QCOMPARE(history->unreadable(), 1);
    }
}

void TestActivitySummary::unitMovedBetweenSites()
{
    Folder f;
    // Unit 12 served site 1 on the 5th and 6th, then site 2 from the 7th.
    for (const auto &[site, day] : QList<std::pair<int, int>> {{1, 5}, {1, 6}, {2, 7}, {2, 8}})
        f.exportRecord({site, 12, {}, 0, 0, {{2, 8, 0, {day, 3, 24}, 0, 1}}});
    // Unit 13 at site 1 on the 7th shows that a site file keeps other units alongside the one that
    // moved away.
    f.exportRecord({1, 13, {}, 0, 0, {{2, 8, 0, {7, 3, 24}, 0, 1}}});

    // Collects the day of the month of each tally for one unit, in the order tallies() gives; the
    // expected lists assume ascending dates.
    const auto days = [](const ActivitySummary &summary, int unit) {
        QList<int> found;
        for (const auto &[key, tally] : summary.tallies()) {
            if (key.unit == unit)
                found.append(QDate::fromJulianDay(key.julianDay).day());
        }
        return found;
    };
    QCOMPARE(days(f.read(f.site(1)), 12), QList<int>({5, 6}));
    QCOMPARE(days(f.read(f.site(1)), 13), QList<int>({7}));
    QCOMPARE(days(f.read(f.site(2)), 12), QList<int>({7, 8}));
    // The unit's own file follows the unit rather than the site, so it holds all four days.
    QCOMPARE(days(f.read(f.unit(12)), 12), QList<int>({5, 6, 7, 8}));
}

void TestActivitySummary::readsLinesAcrossBlocks_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("resets");
    QTest::addColumn<int>("unreadable");
    const QByteArray line = "05/03/24  ,09:15    , 2 , 0 , Switch Reset,, 1 \r\n";
    // Lines of varied length, so block ends fall at every place in a line.
    QByteArray varied;
    // Each line adds 0 to 6 x characters to the card name field, so lengths cycle through seven
    // values and block ends fall at varying offsets.
    for (int i = 0; i < 60000; ++i)
        varied += QByteArray("05/03/24  ,09:15    , 2 , 0 , Switch Reset,") + QByteArray(i % 7, 'x')
                  + ", 1 \r\n";
    QTest::newRow("three blocks") << varied << 60000 << 0;
    QTest::newRow("a line longer than a block")
            << QByteArray(line + QByteArray(3 << 20, 'x') + "\r\n" + line) << 2 << 1;
    // With no final line ending, the long line is still reported as unreadable, after the good
    // line before it is counted.
    QTest::newRow("ending in a long line") << QByteArray(line + QByteArray(3 << 20, 'x')) << 1 << 1;
}

void TestActivitySummary::readsLinesAcrossBlocks()
{
    QFETCH(QByteArray, lines);
    Folder f;
    QVERIFY(writeFile(f.unit(12).path, lines));
    const ActivitySummary summary = f.read(f.unit(12));
    // span() covers every counted day, so this total is every reset in the file.
    QTEST(summary.total(summary.span()).resets, "resets");
    QTEST(int(summary.unreadable()), "unreadable");
}

void TestActivitySummary::summarizesRanges()
{
    ActivitySummary summary;
    const qint64 march5 = QDate(2024, 3, 5).toJulianDay();
    // countEvent takes the tally, the hour, the event code and its value. Here it is a code 1
    // reset at 9h on the 5th for unit 12.
    countEvent(summary.tally({march5, 12}), 9, 1, 0);
    countEvent(summary.tally({march5, 13}), 9, 14, 30);
    // The 8th for unit 12: footfall 5 at 18h, and next a code 7 report that fills switch slot 1.
    countEvent(summary.tally({march5 + 3, 12}), 18, 14, 5);
    countEvent(summary.tally({march5 + 3, 12}), 18, 7, 0);
    // The 14th for unit 13: a GSM error at 6h, which sets the end of the span but lies outside the
    // range below.
    countEvent(summary.tally({march5 + 9, 13}), 6, 12, 2);
    QCOMPARE(summary.span().first, QDate(2024, 3, 5));
    QCOMPARE(summary.span().last, QDate(2024, 3, 14));

    // The 4th to the 8th: a day before the first event, empty days between.
    const DateRange range {QDate(2024, 3, 4), QDate(2024, 3, 8)};
    QList<qint64> footfall;
    QList<int> resets;
    // perDay yields one tally per date in the range with units added together, including days with
    // no events, so the 4th, 6th and 7th come back as zeros.
    for (const DayTally &day : summary.perDay(range)) {
        footfall.append(day.footfall);
        resets.append(day.resets);
    }
    QCOMPARE(footfall, QList<qint64>({0, 30, 0, 0, 5}));
    QCOMPARE(resets, QList<int>({0, 1, 0, 0, 0}));

    const DayTally total = summary.total(range);
    // total adds the range's days and units hour by hour: 30 visitors at 9h from unit 13 on the
    // 5th, and 5 at 18h from unit 12 on the 8th.
    QCOMPARE(total.footfallByHour[9], 30);
    QCOMPARE(total.footfallByHour[18], 5);
    QCOMPARE(total.resetsByHour[9], 1);
    QCOMPARE(total.switchReports[1], 1);
    QCOMPARE(total.gsmErrors, 0); // the 14th is out of range

    // perUnit keys by unit and sums its days. Unit 12 gets footfall 5 from the 8th, since its 5th
    // has only a reset, and unit 13 gets 30; the 14th is excluded.
    const std::map<int, DayTally> units = summary.perUnit(range);
    QCOMPARE(units.size(), 2u);
    QCOMPARE(units.at(12).footfall, 5);
    QCOMPARE(units.at(12).switchReportCount(), 1);
    QCOMPARE(units.at(13).footfall, 30);

    // A default range, and a range whose first date is after its last, both yield no days.
    QCOMPARE(summary.perDay({}).size(), 0);
    QCOMPARE(summary.perDay({QDate(2024, 3, 8), QDate(2024, 3, 4)}).size(), 0);
}

void TestActivitySummary::writesTable_data()
{
    QTest::addColumn<bool>("usDates");
    QTest::addColumn<QByteArray>("rows");
    // Rows come only for unit-days that have a tally, with none for empty days. The columns follow
    // the header, and the 1 on the 8th is the code 7 report under Fair switch.
    QTest::newRow("day first") << false
                               << QByteArray("05/03/2024,12,1,0,0,0,0,0,0,0,0\r\n"
                                             "05/03/2024,13,0,0,0,0,0,0,0,0,30\r\n"
                                             "08/03/2024,12,0,0,0,1,0,0,0,0,5\r\n");
    QTest::newRow("month first") << true
                                 << QByteArray("03/05/2024,12,1,0,0,0,0,0,0,0,0\r\n"
                                               "03/05/2024,13,0,0,0,0,0,0,0,0,30\r\n"
                                               "03/08/2024,12,0,0,0,1,0,0,0,0,5\r\n");
}

void TestActivitySummary::writesTable()
{
    QFETCH(bool, usDates);
    ActivitySummary summary;
    const qint64 march5 = QDate(2024, 3, 5).toJulianDay();
    countEvent(summary.tally({march5, 12}), 9, 1, 0);
    countEvent(summary.tally({march5, 13}), 9, 14, 30);
    countEvent(summary.tally({march5 + 3, 12}), 18, 14, 5);
    countEvent(summary.tally({march5 + 3, 12}), 18, 7, 0);
    countEvent(summary.tally({march5 + 9, 13}), 6, 12, 2); // after the range
    const QByteArray header = "Date,Unit,Resets,Clock-ins,Poor switch,Fair switch,Good switch,"
                              "Excellent switch,Poor/Fair limit reached,GSM errors,Footfall\r\n";
    QFETCH(QByteArray, rows);
    // The range runs from the 1st to the 8th, so the 14th's GSM error yields no row.
    QCOMPARE(tableCsv(summary, {QDate(2024, 3, 1), QDate(2024, 3, 8)}, usDates), header + rows);
}

void TestActivitySummary::findsHistoryFiles()
{
    Folder f;
    // Of these names only site12, site3 and unit7 are expected to be found. The leading zero,
    // non-digit, missing or negative number, other prefixes, extra suffix and capital S are all
    // rejected.
    for (const char *name : {"site12.csv", "site3.csv", "unit7.csv", "site012.csv", "siteX.csv",
                             "site.csv", "site-1.csv", "notes.csv", "site5.csv.bak", "Site4.csv"})
        QVERIFY(writeFile(f.dir.filePath(QLatin1String(name)), "x"));
    // A directory named like a unit file must not be listed.
    QVERIFY(QDir(f.dir.path()).mkdir(u"unit9.csv"_s));
    QStringList found;
    for (const HistoryFile &file : historyFiles(f.dir.path()))
        found.append(u"%1 %2 %3"_s.arg(file.kind == HistoryFile::Kind::Site ? u"site"_s : u"unit"_s)
                             .arg(file.number)
                             .arg(QFileInfo(file.path).fileName()));
    // Expected order: sites by number, with 3 before 12 rather than by name, then units.
    QCOMPARE(found,
             QStringList({u"site 3 site3.csv"_s, u"site 12 site12.csv"_s, u"unit 7 unit7.csv"_s}));

    ActivitySummary summary;
    // Unit 8 has no file, so addHistory fails with a message that names the missing path.
    const platform::Result<> missing = addHistory(summary, f.unit(8), false);
    QVERIFY(!missing);
    QVERIFY(missing.failure().text.contains(u"unit8.csv"_s));
}

QTEST_GUILESS_MAIN(TestActivitySummary)
#include "tst_activitysummary.moc"
