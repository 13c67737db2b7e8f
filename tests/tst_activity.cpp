/*
 * Tests how manager images are decoded into activity records and events, how event texts and
 * export lines are built, how records are written to per-site and per-unit CSV files, and how the
 * manager screen browses records. Images come from ImageBuilder. Events are found through
 * locateRecord or reachableRecords with a card size, which bounds what can be read. Fixture
 * supplies a registry with one known card, site and unit, so tests can check both the known-name
 * and the unknown-number cases. Export tests point writeActivityRecords at temporary folders and
 * use FileSizeLimit to make appends fail partway.
 */
#include "activity/activityexport.h"
#include "activity/activitylog.h"
#include "platform/randomsource.h"
#include "registry/registry.h"
#include "settings/managerimage.h"
#include "support/activityimages.h"
#include "support/filesizelimit.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"
#include "ui/framemanager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace activity;

namespace {

// The registry knows card 345 as Ann, site 512 as North and unit 12 as Gents 1. Any other number
// shows up as unknown in the texts the tests check.
struct Fixture
{
    Fixture()
    {
        registry.cards = {{u"Ann"_s, 345, 1, 0}};
        registry.sites = {{u"North"_s, 512}};
        registry.units = {{u"Gents 1"_s, 12}};
    }
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    RandomSource random {9};
    // Declared after dir, dialogs and random because it is built from them, and members are
    // initialised in declaration order.
    Registry registry {dir.path(), dialogs, random};
};

// The manager screen over a fixture's registry.
struct ManagerScreen : Fixture
{
    // Built after the Fixture base, so the registry it is given already holds the fixture's lists.
    FrameManager screen {registry};
};

} // namespace

class TestActivity : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decodesEventFields();
    void textsOfEveryCode_data();
    void textsOfEveryCode();
    void readsEventsAtMediumOffset_data();
    void readsEventsAtMediumOffset();
    void survivesHostileLengths_data();
    void survivesHostileLengths();
    void writesExportLines_data();
    void writesExportLines();
    void findsReachableRecords_data();
    void findsReachableRecords();
    void exportsRecordsAndUndoesFailedAppends();
    void failureAfterAPieceUndoesTheWholeAppend();
    void fullCardExportIsByteForByteAsBefore_data();
    void fullCardExportIsByteForByteAsBefore();
    void navigatesRecords();
    void browsesEmptiedImage();
    void reportsNoData();
    void buildsManagerHeader_data();
    void buildsManagerHeader();
};

// Checks one event end to end. Card 345 resolves to Ann through the registry, and a negative value
// is shown as " - 10" followed by five asterisks.
void TestActivity::decodesEventFields()
{
    Fixture f;
    ImageBuilder b(imagekind::managerCard);
    b.addRecord(512, 12, {entry(0x1A4F, 0x3065, 345, 0xFFF6)});
    const Record record = *locateRecord(b.image, 1, 32768);
    QCOMPARE(record.events.size(), 1);
    const Event &e = record.events[0];
    QCOMPARE(e.code, 1);
    QCOMPARE(e.hour, 9);
    QCOMPARE(e.minute, 15);
    QCOMPARE(e.date.day, 5);
    QCOMPARE(e.date.month, 3);
    QCOMPARE(e.date.year, 24);
    QCOMPARE(e.signedValue, -10);
    QCOMPARE(displayLine(e, f.registry), u"05/03/24 09:15  Card/ID Reset Ann  - 10  *****"_s);
}

// One row per event code, plus extra rows where the value v chooses the text. A card number
// missing from the registry shows as "Unknown Card (7)". A negative s gets the asterisks. Code 4
// tells the installer card (1) from the setup card (2). A code 12 value with no matching row
// leaves the detail empty. Code 0 has no leading space. Exported texts leave out names and s, and
// keep only the value-bearing parts of codes 12 to 14.
void TestActivity::textsOfEveryCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("v");
    QTest::addColumn<int>("s");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("exported");
    QTest::newRow("1 known card") << 1 << 345 << 10 << u" Card/ID Reset Ann   10"_s
                                  << u" Card/ID Reset"_s;
    QTest::newRow("1 unknown card")
            << 1 << 7 << 3 << u" Card/ID Reset  Unknown Card (7)  3"_s << u" Card/ID Reset"_s;
    QTest::newRow("2") << 2 << 0 << -2 << u" Switch Reset   - 2  *****"_s << u" Switch Reset"_s;
    QTest::newRow("3") << 3 << 345 << 0 << u" Clock In/Out Ann (345)"_s << u" Clock In/Out"_s;
    QTest::newRow("4 installer") << 4 << 1 << 0 << u" Installer Card"_s << u" Installer Card"_s;
    QTest::newRow("4 setup") << 4 << 2 << 0 << u" Setup Card"_s << u" Setup Card"_s;
    QTest::newRow("5") << 5 << 0 << 0 << u" Activity Read"_s << u" Activity Read"_s;
    QTest::newRow("6") << 6 << 0 << 0 << u" Poor Switch"_s << u" Poor Switch"_s;
    QTest::newRow("7") << 7 << 0 << 0 << u" Fair Switch"_s << u" Fair Switch"_s;
    QTest::newRow("8") << 8 << 0 << 0 << u" Good Switch"_s << u" Good Switch"_s;
    QTest::newRow("9") << 9 << 0 << 0 << u" Excellent Switch"_s << u" Excellent Switch"_s;
    QTest::newRow("10") << 10 << 0 << 0 << u" Poor/Fair limit reached"_s
                        << u" Poor/Fair limit reached"_s;
    QTest::newRow("11") << 11 << 0 << 4 << u" IR Reset    4"_s << u" IR Reset"_s;
    QTest::newRow("12 board") << 12 << 1 << 0 << u" GSM Error : No SMS board"_s
                              << u" GSM Error : No SMS board"_s;
    QTest::newRow("12 SIM") << 12 << 2 << 0 << u" GSM Error : SIM Card"_s
                            << u" GSM Error : SIM Card"_s;
    QTest::newRow("12 network") << 12 << 3 << 0 << u" GSM Error : No Network"_s
                                << u" GSM Error : No Network"_s;
    QTest::newRow("12 phone") << 12 << 6 << 0 << u" GSM Error : Phone No 3"_s
                              << u" GSM Error : Phone No 3"_s;
    QTest::newRow("12 other") << 12 << 9 << 0 << u" GSM Error : "_s << u" GSM Error : "_s;
    QTest::newRow("13") << 13 << 0x1AB << 0 << u" SMS Text sent  AB"_s << u" SMS Text sent  AB"_s;
    QTest::newRow("14") << 14 << 4021 << 0 << u" Footfall Count  4021"_s
                        << u" Footfall Count  4021"_s;
    QTest::newRow("15") << 15 << 0 << 0 << u" Daytime Reset"_s << u" Daytime Reset"_s;
    QTest::newRow("0") << 0 << 0 << 0 << u"Unknown"_s << u"Unknown"_s;
}

void TestActivity::textsOfEveryCode()
{
    QFETCH(int, code);
    QFETCH(int, v);
    QFETCH(int, s);
    Fixture f;
    // Hour, minute and date are fixed, arbitrary values. Neither text includes them, because they
    // are added only by displayLine and the export lines.
    const Event e {code, 1, 2, {3, 4, 5}, v, s};
    QTEST(displayText(e, f.registry), "display");
    QTEST(exportText(e), "exported");
}

void TestActivity::readsEventsAtMediumOffset_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("card") << int(imagekind::managerCard);
    QTest::newRow("I-Button") << int(imagekind::managerIButton);
}

// Runs the same layout on a card and on an I-Button, whose events start at different offsets in a
// record. Record 2 is found only if record 1's length is taken correctly on both media.
void TestActivity::readsEventsAtMediumOffset()
{
    QFETCH(int, kind);
    ImageBuilder b {std::uint8_t(kind)};
    b.addRecord(1, 2,
                {entry(0x5000 | w0915, 0x3065, 0, 0), entry(0, 0xFFFF, 9, 9),
                 entry(0x0140, 0x3065, 0, 0)});
    b.addRecord(3, 4, {entry(0xF000, 0x3065, 0, 0)});
    const Record first = *locateRecord(b.image, 1, 32768);
    QCOMPARE(first.events.size(), 2); // the entry starting with 0 is empty
    QCOMPARE(first.events[0].code, 5);
    QCOMPARE(first.events[1].code, 0); // non-zero first byte: shown as "Unknown"
    QCOMPARE(locateRecord(b.image, 2, 32768)->unit, 4);
    QCOMPARE(locateRecord(b.image, 2, 32768)->events[0].code, 15);
}

// Rows: a zero length, which must not make the walk loop; a length running past an 8 KB card; one
// past the whole 64 KB image; and one past an I-Button. recordTwoUnit is the unit that record 2
// should resolve to.
void TestActivity::survivesHostileLengths_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("cardSize");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("recordTwoUnit"); // -1: no second record
    // A zero length does not advance the walk, so record 2 is record 1 again, with unit 7.
    QTest::newRow("length 0 repeats") << int(imagekind::managerCard) << 32768 << 0 << 7;
    QTest::newRow("past the card") << int(imagekind::managerCard) << 8192 << 0xFFFF << -1;
    QTest::newRow("past the image") << int(imagekind::managerCard64K) << 65536 << 0xFFFF << -1;
    QTest::newRow("past the I-Button") << int(imagekind::managerIButton) << 0 << 0x3000 << -1;
}

void TestActivity::survivesHostileLengths()
{
    QFETCH(int, kind);
    QFETCH(int, cardSize);
    QFETCH(int, length);
    ImageBuilder b {std::uint8_t(kind)};
    b.addRecord(1, 7, {entry(0x5000, 0x3065, 0, 0)});
    // Overwrites the length word of record 1, which sits in the record's first two bytes at offset
    // 256.
    putWord(b.image, 256, length);
    // Puts a non-empty first byte in every 8-byte slot after the record. An over-long length then
    // reads real-looking events all the way, so only the medium bound can stop it.
    for (int address = 256 + 24; address < MemoryImage::size; address += 8)
        b.image[address] = 0x50; // events everywhere after the record
    // The word at 16 holds the announced record count; here it is 3, so records 2 and 3 are looked
    // up at all.
    putWord(b.image, 16, 3);
    const Record first = *locateRecord(b.image, 1, cardSize);
    QVERIFY(first.events.size() <= 8192); // bounded by the medium
    const std::optional<Record> second = locateRecord(b.image, 2, cardSize);
    QFETCH(int, recordTwoUnit);
    QCOMPARE(second ? second->unit : -1, recordTwoUnit);
    QVERIFY(!locateRecord(b.image, 3, 0)); // a card of unknown size holds nothing
}

void TestActivity::writesExportLines_data()
{
    QTest::addColumn<Event>("event");
    QTest::addColumn<bool>("usDates");
    QTest::addColumn<QString>("siteLine");
    // The US row swaps day and month, so 05/03/24 becomes 03/05/24. In the footfall row the last
    // column is 0 although s is 77, and in the switch reset row the value column is 0 although v
    // is 99. So these codes decide which of v and s are exported.
    const Event reset {1, 9, 15, {5, 3, 24}, 345, 10};
    QTest::newRow("card reset, UK")
            << reset << false
            << u" 12 ,Gents 1,05/03/24  ,09:15    , 1 , 345 , Card/ID Reset,Ann, 10 \r\n"_s;
    QTest::newRow("card reset, US")
            << reset << true
            << u" 12 ,Gents 1,03/05/24  ,09:15    , 1 , 345 , Card/ID Reset,Ann, 10 \r\n"_s;
    QTest::newRow("footfall")
            << Event {14, 23, 0, {31, 12, 99}, 4021, 77} << false
            << u" 12 ,Gents 1,31/12/99  ,23:00    , 14 , 4021 , Footfall Count  4021,, 0 \r\n"_s;
    QTest::newRow("switch reset below zero")
            << Event {2, 0, 5, {1, 1, 0}, 99, -3} << false
            << u" 12 ,Gents 1,01/01/00  ,00:05    , 2 , 0 , Switch Reset,,-3 \r\n"_s;
}

void TestActivity::writesExportLines()
{
    QFETCH(Event, event);
    QFETCH(bool, usDates);
    QFETCH(QString, siteLine);
    Fixture f;
    ExportLines lines(f.registry, usDates);
    Record record;
    record.unit = 12;
    record.events = {event};
    QByteArray site;
    QByteArray unit;
    lines.appendRecord(site, unit, record);
    QCOMPARE(QString::fromUtf8(site), siteLine);
    // The unit file line is the site line cut after "Gents 1,". For the UK reset it is "05/03/24
    // ,09:15    , 1 , 345 , Card/ID Reset,Ann, 10 \r\n". The first "1," in every row lies in the
    // unit name, because " 12 ," holds none.
    QCOMPARE(QString::fromUtf8(unit), siteLine.sliced(siteLine.indexOf(u"1,") + 2));
}

// Three records of 20 bytes each: a 12-byte card header plus one 8-byte event. announced goes into
// the count word at 16, and secondLength, if not -1, overwrites record 2's length. units is the
// unit sequence the walk must return.
void TestActivity::findsReachableRecords_data()
{
    QTest::addColumn<int>("cardSize");
    QTest::addColumn<int>("announced");
    QTest::addColumn<int>("secondLength"); // -1: as built
    QTest::addColumn<QList<int>>("units");
    QTest::newRow("all") << 32768 << 3 << -1 << QList<int> {1, 2, 3};
    QTest::newRow("fewer announced") << 32768 << 2 << -1 << QList<int> {1, 2};
    QTest::newRow("none announced") << 32768 << 0 << -1 << QList<int> {};
    // With an 8 KB card and a count that is too large, a fourth record of unit 0 is read after the
    // three built ones before the walk stops.
    QTest::newRow("more announced than the card holds")
            << 8192 << 0xFFFF << -1 << QList<int> {1, 2, 3, 0};
    // Every number after an empty record would find it again: it is taken once.
    QTest::newRow("length 0") << 65536 << 0xFFFF << 0 << QList<int> {1, 2};
    QTest::newRow("past the card") << 8192 << 3 << 0x7000 << QList<int> {1, 2};
    QTest::newRow("card of unknown size") << 0 << 3 << -1 << QList<int> {};
}

void TestActivity::findsReachableRecords()
{
    QFETCH(int, cardSize);
    QFETCH(int, announced);
    QFETCH(int, secondLength);
    QFETCH(QList<int>, units);
    ImageBuilder b(imagekind::managerCard);
    for (int unit = 1; unit <= 3; ++unit)
        b.addRecord(512, unit, {entry(0x5000, 0x3065, 0, 0)});
    // Record 1 starts at 256 and is 20 bytes long, so record 2 and its length word start at 276.
    const int second = 256 + 20;
    if (secondLength >= 0)
        putWord(b.image, second, secondLength);
    putWord(b.image, 16, announced);
    QList<int> found;
    for (const Record &record : reachableRecords(b.image, cardSize))
        found.append(record.unit);
    QCOMPARE(found, units);
}

// With card size 0, I-Button records are still found. Both records belong to site 512, so the site
// file gets one line from unit 12 plus two from unit 13's two events, and unit 13's own file gets
// two lines.
void TestActivity::exportsRecordsAndUndoesFailedAppends()
{
    Fixture f;
    ImageBuilder b(imagekind::managerIButton);
    b.addRecord(512, 12, {entry(0x1000 | w0915, 0x3065, 345, 10)});
    b.addRecord(512, 13, {entry(0x5000, 0x3065, 0, 0), entry(0x6000, 0x3065, 0, 0)});
    const QList<Record> records = reachableRecords(b.image, 0);
    QCOMPARE(records.size(), 2);
    QVERIFY(writeActivityRecords(records, f.registry, false, f.dir.path()).isEmpty());
    const QByteArray site = readFile(siteFile(f.dir.path(), 512));
    QCOMPARE(site.count("\r\n"), 3);
    QVERIFY(site.startsWith(" 12 ,Gents 1,05/03/24  ,09:15    , 1 , 345 , Card/ID Reset,Ann"));
    QCOMPARE(readFile(unitFile(f.dir.path(), 13)).count("\r\n"), 2);

    // A full disk: the append is undone, the file keeps whole lines only.
    QList<ExportError> errors;
    {
        // Lets the site file grow by only 10 bytes, less than one exported line. The limit is
        // lifted at the end of the block, before the file is read back.
        const FileSizeLimit full(site.size() + 10);
        errors = writeActivityRecords(records.first(1), f.registry, false, f.dir.path());
    }
    // The failed append is taken back, so the file holds exactly the bytes it had before, not a
    // partial line.
    QCOMPARE(readFile(siteFile(f.dir.path(), 512)), site);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors[0].file, siteFile(f.dir.path(), 512));
    QVERIFY(!errors[0].reason.isEmpty());
}

// A file too long to be written in one piece: a failure after some pieces
// went out takes them back too, and the other files are written whole.
void TestActivity::failureAfterAPieceUndoesTheWholeAppend()
{
    // The first export, with no limit, gives the reference contents of every file. The second goes
    // to a folder where site512.csv already holds one line, under a per-file limit of 80 000
    // bytes.
    Fixture f;
    const QList<Record> records = reachableRecords(fullManagerCard(), 32768);
    QVERIFY(writeActivityRecords(records, f.registry, false, f.dir.path()).isEmpty());
    QTemporaryDir partly;
    const QByteArray earlier = "earlier\r\n";
    writeFile(siteFile(partly.path(), 512), earlier);
    constexpr qint64 limit = 80'000; // more than one piece
    QList<ExportError> errors;
    {
        const FileSizeLimit full(limit);
        errors = writeActivityRecords(records, f.registry, false, partly.path());
    }
    QStringList failed;
    for (const ExportError &error : std::as_const(errors))
        failed << QFileInfo(error.file).fileName();
    QVERIFY(failed.contains(u"site7.csv"_s)); // 100 KB: its first piece went out

    const QDir whole(f.dir.path());
    // A file must fail exactly when its earlier bytes plus its export exceed the limit. A failed
    // file must still hold only its earlier bytes, and every other file must hold the earlier
    // bytes followed by the complete export.
    for (const QString &name : whole.entryList(QDir::Files)) {
        const QByteArray before = name == u"site512.csv"_s ? earlier : QByteArray();
        const QByteArray after = before + readFile(whole.filePath(name));
        QCOMPARE(failed.contains(name), after.size() > limit);
        QCOMPARE(readFile(QDir(partly.path()).filePath(name)),
                 failed.contains(name) ? before : after);
    }
}

void TestActivity::fullCardExportIsByteForByteAsBefore_data()
{
    QTest::addColumn<bool>("usDates");
    QTest::addColumn<QStringList>("digests"); // "file sha256" of every file made
    QTest::newRow("day first")
            << false
            << QStringList {
                       u"site512.csv 7c102c647e1db39a60a25a6482d4f0768ca04684205f6bd8c6095f234bd1eb75"_s,
                       u"site513.csv db9ae29ab4d4f9b08e3691c5b4c4aa8dcf7ea5ac6ef7832f7622ca0706ece53d"_s,
                       u"site7.csv b93d8c32b6ee446669d4e8f2656f0e9ede24e3cf8e2f59ee388440073f82e4f7"_s,
                       u"unit12.csv b8d6be6db1ed309777a371fd696485ef87fde9536198e3045225fe46c64754c1"_s,
                       u"unit13.csv 5fbafe9067d3636d32a96b51048b8713ed01ff275b9fc606dd4475b31b0ba067"_s,
                       u"unit14.csv 568a65dcc0983b6b8fcb79b9545a5db9243c6345393ba981528941952eddd0ae"_s,
                       u"unit99.csv d8c819d7fed43fe5ca97500661aef710e4430b0d4982a8d8f2f78bbdbe0c38d7"_s};
    QTest::newRow("US")
            << true
            << QStringList {
                       u"site512.csv 409da370ab5452be9400bc5511096df0c1aacaece4c115c086fd10f9d22fcb0c"_s,
                       u"site513.csv e688d3c6d6faa185deeade3dc437b57c1ecab9fdb1c5759cbd0f3c36474e90d5"_s,
                       u"site7.csv be57b74f547a5b806bb3295a8c1a9d768c2e75de13dff0b90fb5717e29a87d6b"_s,
                       u"unit12.csv 9981416ea32730771c6a2179263761a5f1b2c951abe58e41d074d00afd76b1e0"_s,
                       u"unit13.csv d74a2b9e422839624fafe0d5f24f90a2c5627c54b3266fcd723adfe47467dd4c"_s,
                       u"unit14.csv fcd72e709c65bbefdfd789d4d9bbe3f25a9022ed71e92a6e839a6fcca1bcf2d2"_s,
                       u"unit99.csv 2ac543c7ca219591a009efbf87491cc89053dabbdc8788fee4cafd52150dbfe9"_s};
}

// The files of a full card, record kinds and names of every sort, hold
// exactly the bytes the record-by-record export of earlier versions wrote
// (their digests were taken from it).
void TestActivity::fullCardExportIsByteForByteAsBefore()
{
    // The registry adds non-ASCII card and unit names, so the digests also cover how those names
    // are encoded in the files.
    QFETCH(bool, usDates);
    QFETCH(QStringList, digests);
    Fixture f;
    f.registry.cards = {{u"Ann"_s, 345, 1, 0}, {u"Åse Ødegård"_s, 346, 1, 0}};
    f.registry.units = {{u"Gents 1"_s, 12}, {u"Café Süd"_s, 13}};
    const QList<Record> records = reachableRecords(fullManagerCard(), 32768);
    QCOMPARE(records.size(), 180);
    QVERIFY(writeActivityRecords(records, f.registry, usDates, f.dir.path()).isEmpty());
    QStringList made;
    const QDir dir(f.dir.path());
    // Files are listed by name, so the comparison with digests checks the set of files and their
    // order as well as their contents.
    for (const QString &name : dir.entryList({u"*.csv"_s}, QDir::Files, QDir::Name)) {
        const QByteArray bytes = readFile(dir.filePath(name));
        made << name + u' '
                        + QString::fromLatin1(
                                QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)
                                        .toHex());
    }
    QCOMPARE(made, digests);
}

// All three records are at site 512, which is known as North. Units 1 to 3 are not in the registry
// and so show as "Unknown Unit (n)".
void TestActivity::navigatesRecords()
{
    ImageBuilder b(imagekind::managerCard);
    for (int unit = 1; unit <= 3; ++unit)
        b.addRecord(512, unit, {entry(0x5000 | w0915, 0x3065, 0, 0)});
    ManagerScreen m;
    FrameManager &screen = m.screen;
    screen.showImage(b.image, 32768); // shows record 1 of 3
    QCOMPARE(screen.lblRecordNumber->text(), u"1"_s);
    QCOMPARE(screen.lblRecordCount->text(), u"3"_s);
    QCOMPARE(screen.lblRecordSite->text(), u"North (512)"_s);
    QCOMPARE(screen.lblrecordUnit->text(), u" Unknown Unit (1)"_s);
    QCOMPARE(screen.lblReadingDate->text(), u"05/03/24 14:35"_s);
    QCOMPARE(screen.txtActivity->toPlainText(), u"05/03/24 09:15  Activity Read\n"_s);

    // The buttons stop at the ends: Previous on record 1 and Next on the last record leave the
    // number as it was.
    screen.cmdPrevious_Click(); // at the first record: nothing changes
    QCOMPARE(screen.lblRecordNumber->text(), u"1"_s);
    screen.cmdLast_Click();
    QCOMPARE(screen.lblrecordUnit->text(), u" Unknown Unit (3)"_s);
    screen.cmdNext_Click();
    QCOMPARE(screen.lblRecordNumber->text(), u"3"_s);
    screen.cmdPrevious_Click();
    QCOMPARE(screen.lblRecordNumber->text(), u"2"_s);
    screen.cmdFirst_Click();
    QCOMPARE(screen.lblRecordNumber->text(), u"1"_s);

    // Asking for record 4 of 3 shows the no-data text and blanks the count. With no count, Next
    // has nothing to step through.
    screen.showActivityRecord(4);
    QCOMPARE(screen.txtActivity->toPlainText(), u"Invalid Record Number or No Data"_s);
    QCOMPARE(screen.lblRecordCount->text(), QString());
    screen.cmdNext_Click(); // no count: nothing happens
    QCOMPARE(screen.txtActivity->toPlainText(), u"Invalid Record Number or No Data"_s);
    // Record 0 clears the activity text and the record labels.
    screen.showActivityRecord(0);
    QCOMPARE(screen.txtActivity->toPlainText(), QString());
    QCOMPARE(screen.lblRecordSite->text(), QString());
}

// Once the medium's header is emptied for clearing, the records shown stay
// but no longer count: browsing finds none.
void TestActivity::browsesEmptiedImage()
{
    // Showing reads the count of 2. After the count word at 16 is set to 0, followImage keeps
    // record 1 and its labels on screen, but Next then finds no record 2 in the image it follows.
    ImageBuilder b(imagekind::managerCard);
    for (int unit = 1; unit <= 2; ++unit)
        b.addRecord(512, unit, {entry(0x5000 | w0915, 0x3065, 0, 0)});
    ManagerScreen m;
    m.screen.showImage(b.image, 32768);
    putWord(b.image, 16, 0);
    m.screen.followImage(b.image);
    QCOMPARE(m.screen.lblrecordUnit->text(), u" Unknown Unit (1)"_s);
    QCOMPARE(m.screen.lblRecordCount->text(), u"2"_s);
    m.screen.cmdNext_Click();
    QCOMPARE(m.screen.txtActivity->toPlainText(), u"Invalid Record Number or No Data"_s);
    QCOMPARE(recordCount(m.screen.image()), 0);
}

void TestActivity::reportsNoData()
{
    // A freshly built image with no records shows "No Data" and a count of 0 in both labels.
    ImageBuilder b(imagekind::managerCard);
    ManagerScreen m;
    m.screen.showImage(b.image, 32768);
    QCOMPARE(m.screen.txtActivity->toPlainText(), u"No Data"_s);
    QCOMPARE(m.screen.lblRecordNumber->text(), u"0"_s);
    QCOMPARE(m.screen.lblRecordCount->text(), u"0"_s);
}

void TestActivity::buildsManagerHeader_data()
{
    QTest::addColumn<bool>("forIButton");
    QTest::addColumn<int>("cardSize");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("anySiteItem");
    QTest::addColumn<bool>("fullRead");
    QTest::addColumn<bool>("allSites");
    QTest::addColumn<QByteArray>("header"); // bytes 0..19
    QTest::newRow("card, full read, any site")
            << false << 32768 << 0 << false << true << true
            << QByteArray::fromHex("b1c00200000004d2000000000000271900000000");
    QTest::newRow("64K card, Any Site item")
            << false << 65536 << 1 << true << false << false
            << QByteArray::fromHex("b2800000000004d2000000000000271900000000");
    QTest::newRow("I-Button") << true << 0 << 0 << false << false << false
                              << QByteArray::fromHex("c3000200000004d2000000000000271900000100");
}

// encodeMemoryM gets the screen's choices, the medium, the card size and site 1234. The expected
// header row gives bytes 0 to 19 of what it should write.
void TestActivity::buildsManagerHeader()
{
    QFETCH(bool, forIButton);
    QFETCH(int, cardSize);
    QFETCH(int, position);
    QFETCH(bool, anySiteItem);
    QFETCH(bool, fullRead);
    QFETCH(bool, allSites);
    QFETCH(QByteArray, header);
    Fixture f;
    MemoryImage image;
    // Filling the image with 0x77 first shows which bytes encodeMemoryM writes. Bytes 0 to 19 get
    // the header, 20 to 255 are zeroed, and everything from 256 on must still hold the fill.
    image.bytes.fill(0x77);
    encodeMemoryM({position, anySiteItem, fullRead, allSites}, forIButton, cardSize, 1234,
                  f.registry, image);
    const QByteArray bytes(reinterpret_cast<const char *>(image.bytes.data()), 512);
    QCOMPARE(bytes.left(20).toHex(), header.toHex());
    QCOMPARE(bytes.mid(20, 236), QByteArray(236, 0));
    QCOMPARE(bytes.mid(256, 256), QByteArray(256, 0x77)); // beyond the header: untouched
}

QTEST_MAIN(TestActivity)
#include "tst_activity.moc"
