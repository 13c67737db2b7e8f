#include "activity/activityexport.h"
#include "activity/activitylog.h"
#include "ds2480emulator.h"
#include "ibutton.h"
#include "media/cardreader.h"
#include "media/onewirelink.h"
#include "platform/iniprofile.h"
#include "platform/qtserialport.h"
#include "platform/randomsource.h"
#include "registry/registry.h"
#include "settings/managerimage.h"
#include "settings/memorycodec.h"
#include "support/fakememorycards.h"
#include "support/filesizelimit.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"
#include "ui/framemanager.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace activity;

namespace {

void putWord(MemoryImage &image, int address, int value)
{
    image[address] = std::uint8_t(value >> 8);
    image[address + 1] = std::uint8_t(value & 0xFF);
}

// Builds manager images record by record.
struct ImageBuilder
{
    explicit ImageBuilder(std::uint8_t kind) { image[0] = kind; }

    bool iButton() const { return image[0] == imagekind::managerIButton; }

    // A record at the next free address with the given 8-byte events.
    int addRecord(int site, int unit, const QList<QByteArray> &events)
    {
        const int start = next;
        const int header = iButton() ? 16 : 12;
        const int length = header + 8 * int(events.size());
        putWord(image, start, length);
        putWord(image, start + 2, site);
        putWord(image, start + 4, unit);
        putWord(image, start + 6, 0x3065); // 05/03/24
        image[start + 8] = 0x14; // 14:35
        image[start + 9] = 0x35;
        for (int i = 0; i < events.size(); ++i) {
            for (int k = 0; k < 8; ++k)
                image[start + header + 8 * i + k] = std::uint8_t(events[i][k]);
        }
        next += length;
        putWord(image, 16, recordCount(image) + 1);
        return start;
    }

    MemoryImage image;
    int next = 256;
};

QByteArray entry(int w, int date, int v, int s)
{
    return QByteArray::fromHex(QByteArray::number((quint64(w) << 48) | (quint64(date) << 32)
                                                          | (quint64(v) << 16)
                                                          | quint64(s & 0xFFFF),
                                                  16)
                                       .rightJustified(16, '0'));
}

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
    Registry registry {dir.path(), dialogs, random};
    FakeMemoryCards cards;
    CardReader reader {cards, cards, dialogs};
    QString dateFormat = u"UK"_s;
};

// An emulated I-Button adapter on the real serial port code, port 3.
struct Adapter
{
    explicit Adapter(const QString &folder)
        : serialPort(IniProfile(folder + u"/Tarnell.ini"_s))
    {
        writeFile(folder + u"/Tarnell.ini"_s,
                  "[Ports]\nCOM3=" + emulator.slavePath().toLocal8Bit() + '\n');
    }
    Ds2480Emulator emulator;
    platform::QtSerialPort serialPort;
};

// The manager screen with a 32K manager card in a (fake) reader.
struct ManagerScreen : Fixture
{
    explicit ManagerScreen(const MemoryImage &image)
        : link(adapter.serialPort)
        , screen(registry, reader, link, dialogs, dir.path(), dateFormat)
    {
        cards.readers = {"Reader"};
        cards.connectResult = platform::cardresult::success;
        cards.cardTypeAttribute = 16;
        reader.initCardReader();
        reader.connectCard();
        std::copy_n(image.bytes.begin(), 512, cards.memory.begin());
        QObject::connect(&screen, &FrameManager::statusChanged,
                         [this](const QString &text) { status = text; });
    }
    // The image as read whole from the card in the reader.
    FrameManager::MediumOutcome saveFromCard(const MemoryImage &image, int cardSize = 32768)
    {
        const std::optional<CardMark> mark = reader.markCard();
        if (!mark)
            return FrameManager::MediumOutcome::Kept;
        return screen.saveActivityData(std::span(image.bytes).first(std::size_t(cardSize)), *mark);
    }
    bool cardWritten() const { return !cards.calls.filter(u"MCardWriteMemory"_s).isEmpty(); }
    QByteArray cardHeader() const
    {
        return QByteArray(reinterpret_cast<const char *>(cards.memory.data()), 256);
    }

    Adapter adapter {dir.path()};
    OneWireLink link;
    FrameManager screen;
    QString status;
};

const int w0915 = (9 << 6) | 15;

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
    void navigatesRecords();
    void savesDataThenOffersClearing();
    void exportsEachRecordOnce();
    void keepsMediumWhenDataNotSaved();
    void reportsNoData();
    void clearsManagerIButtonHeader();
    void buildsManagerHeader_data();
    void buildsManagerHeader();
};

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

void TestActivity::survivesHostileLengths_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("cardSize");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("recordTwoUnit"); // -1: no second record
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
    putWord(b.image, 256, length);
    for (int address = 256 + 24; address < MemoryImage::size; address += 8)
        b.image[address] = 0x50; // events everywhere after the record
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
    QCOMPARE(siteFileLine(event, 12, f.registry, usDates), siteLine);
    QCOMPARE(unitFileLine(event, f.registry, usDates),
             siteLine.sliced(siteLine.indexOf(u"1,") + 2));
}

void TestActivity::findsReachableRecords_data()
{
    QTest::addColumn<int>("cardSize");
    QTest::addColumn<int>("announced");
    QTest::addColumn<int>("secondLength"); // -1: as built
    QTest::addColumn<QList<int>>("units");
    QTest::newRow("all") << 32768 << 3 << -1 << QList<int> {1, 2, 3};
    QTest::newRow("fewer announced") << 32768 << 2 << -1 << QList<int> {1, 2};
    QTest::newRow("none announced") << 32768 << 0 << -1 << QList<int> {};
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
    const int second = 256 + 20;
    if (secondLength >= 0)
        putWord(b.image, second, secondLength);
    putWord(b.image, 16, announced);
    QList<int> found;
    for (const Record &record : reachableRecords(b.image, cardSize))
        found.append(record.unit);
    QCOMPARE(found, units);
}

void TestActivity::exportsRecordsAndUndoesFailedAppends()
{
    Fixture f;
    ImageBuilder b(imagekind::managerIButton);
    b.addRecord(512, 12, {entry(0x1000 | w0915, 0x3065, 345, 10)});
    b.addRecord(512, 13, {entry(0x5000, 0x3065, 0, 0), entry(0x6000, 0x3065, 0, 0)});
    const QList<Record> records = reachableRecords(b.image, 0);
    QCOMPARE(records.size(), 2);
    QString error;
    for (const Record &record : records)
        QVERIFY(writeActivityRecord(record, f.registry, false, f.dir.path(), &error));
    const QByteArray site = readFile(siteFile(f.dir.path(), 512));
    QCOMPARE(site.count("\r\n"), 3);
    QVERIFY(site.startsWith(" 12 ,Gents 1,05/03/24  ,09:15    , 1 , 345 , Card/ID Reset,Ann"));
    QCOMPARE(readFile(unitFile(f.dir.path(), 13)).count("\r\n"), 2);

    // A full disk: the append is undone, the file keeps whole lines only.
    {
        const FileSizeLimit full(site.size() + 10);
        QVERIFY(!writeActivityRecord(records[0], f.registry, false, f.dir.path(), &error));
    }
    QCOMPARE(readFile(siteFile(f.dir.path(), 512)), site);
    QVERIFY(!error.isEmpty());
}

void TestActivity::navigatesRecords()
{
    ImageBuilder b(imagekind::managerCard);
    for (int unit = 1; unit <= 3; ++unit)
        b.addRecord(512, unit, {entry(0x5000 | w0915, 0x3065, 0, 0)});
    ManagerScreen m(b.image);
    FrameManager &screen = m.screen;
    m.dialogs.expectMessage(u"Data Saved to Files\r\n\r\nClear the Card?"_s, u"Complete"_s,
                            platform::MsgIcon::None, platform::MsgButtons::YesNo,
                            platform::MsgAnswer::No);
    m.saveFromCard(b.image); // shows record 1 of 3
    QCOMPARE(screen.lblRecordSite->text(), u"North (512)"_s);
    QCOMPARE(screen.lblrecordUnit->text(), u" Unknown Unit (1)"_s);
    QCOMPARE(screen.lblReadingDate->text(), u"05/03/24 14:35"_s);
    QCOMPARE(screen.txtActivity->toPlainText(), u"05/03/24 09:15  Activity Read\n"_s);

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

    screen.showActivityRecord(4);
    QCOMPARE(screen.txtActivity->toPlainText(), u"Invalid Record Number or No Data"_s);
    QCOMPARE(screen.lblRecordCount->text(), QString());
    screen.cmdNext_Click(); // no count: nothing happens
    QCOMPARE(screen.txtActivity->toPlainText(), u"Invalid Record Number or No Data"_s);
    screen.showActivityRecord(0);
    QCOMPARE(screen.txtActivity->toPlainText(), QString());
    QCOMPARE(screen.lblRecordSite->text(), QString());
}

void TestActivity::savesDataThenOffersClearing()
{
    ImageBuilder b(imagekind::managerCard);
    b.addRecord(512, 12, {entry(0x5000 | w0915, 0x3065, 0, 0)});
    b.addRecord(512, 13, {entry(0x6000 | w0915, 0x3065, 0, 0)});
    const MemoryImage read = b.image;

    // No: the medium and the image stay as they were; the files have the data.
    {
        ManagerScreen m(b.image);
        m.dialogs.expectMessage(u"Data Saved to Files\r\n\r\nClear the Card?"_s, u"Complete"_s,
                                platform::MsgIcon::None, platform::MsgButtons::YesNo,
                                platform::MsgAnswer::No);
        QCOMPARE(m.saveFromCard(b.image), FrameManager::MediumOutcome::Kept);
        QCOMPARE(m.screen.lblRecordCount->text(), u"2"_s);
        QCOMPARE(m.screen.lblRecordNumber->text(), u"1"_s);
        QVERIFY(!m.cardWritten());
        QVERIFY(b.image.bytes == read.bytes);
        QCOMPARE(readFile(siteFile(m.dir.path(), 512)).count("\r\n"), 2);
    }
    // Yes: exactly the header is written back, emptied.
    {
        ManagerScreen m(b.image);
        m.dialogs.expectMessage(u"Data Saved to Files\r\n\r\nClear the Card?"_s, u"Complete"_s,
                                platform::MsgIcon::None, platform::MsgButtons::YesNo,
                                platform::MsgAnswer::Yes);
        m.dialogs.expectMessage(u"Smart Card Programmed OK"_s, u"Card"_s, platform::MsgIcon::None);
        QCOMPARE(m.saveFromCard(b.image), FrameManager::MediumOutcome::Cleared);
        QCOMPARE(m.status, u"Card Write Complete"_s);
        QCOMPARE(m.cards.calls.filter(u"MCardWriteMemory"_s),
                 QStringList {u"MCardWriteMemory(0,256)"_s});
        QByteArray expected(reinterpret_cast<const char *>(read.bytes.data()), 256);
        expected[16] = 0;
        expected[17] = 0;
        expected[18] = 1;
        expected[19] = 0;
        QCOMPARE(m.cardHeader().toHex(), expected.toHex());
        QCOMPARE(m.cards.memory[256], read[256]); // the records themselves stay
    }
    // Yes, but the card refuses the write, or takes it and keeps nothing: the
    // image header is emptied all the same.
    for (const bool refused : {true, false}) {
        b.image = read;
        ManagerScreen m(b.image);
        if (refused)
            m.cards.writeResult = 0x80100016;
        else
            m.cards.writesLost = true;
        m.dialogs.expectMessage(u"Data Saved to Files\r\n\r\nClear the Card?"_s, u"Complete"_s,
                                platform::MsgIcon::None, platform::MsgButtons::YesNo,
                                platform::MsgAnswer::Yes);
        m.dialogs.expectMessage(u"Error Writing Smart Card"_s, u"Error"_s,
                                platform::MsgIcon::Exclamation, platform::MsgButtons::OkCancel);
        QCOMPARE(m.saveFromCard(b.image), FrameManager::MediumOutcome::ClearFailed);
        QCOMPARE(m.status, u"Card Write ERROR"_s);
        QCOMPARE(recordCount(m.screen.image()), 0);
    }
}

void TestActivity::exportsEachRecordOnce()
{
    // A header that announces 65535 records before an empty one: the export
    // takes each record once instead of walking to every number in turn.
    ImageBuilder b(imagekind::managerCard64K);
    b.addRecord(512, 12, {entry(0x5000 | w0915, 0x3065, 0, 0)});
    putWord(b.image, 16, 0xFFFF);
    ManagerScreen m(b.image);
    m.dialogs.expectMessage(u"Data Saved to Files\r\n\r\nClear the Card?"_s, u"Complete"_s,
                            platform::MsgIcon::None, platform::MsgButtons::YesNo,
                            platform::MsgAnswer::No);
    QCOMPARE(m.saveFromCard(b.image, 65536), FrameManager::MediumOutcome::Kept);
    QCOMPARE(readFile(siteFile(m.dir.path(), 512)).count("\r\n"), 1);
    QVERIFY(QFile::exists(unitFile(m.dir.path(), 0))); // the empty record's, created once
}

void TestActivity::keepsMediumWhenDataNotSaved()
{
    ImageBuilder b(imagekind::managerCard);
    b.addRecord(512, 12, {entry(0x5000 | w0915, 0x3065, 0, 0)});
    ManagerScreen m(b.image);
    // The site file's name is taken by a folder: that append fails.
    QVERIFY(QDir(m.dir.path()).mkdir(u"site512.csv"_s));
    m.dialogs.expectErrorReport(u"Error Writing Data Record to file : "_s);
    m.dialogs.expectMessage(u"The activity data was NOT saved to files.\r\n\r\n"
                            u"The Card was left as it is."_s,
                            u"Error"_s, platform::MsgIcon::Exclamation);
    QCOMPARE(m.saveFromCard(b.image), FrameManager::MediumOutcome::Kept);
    QVERIFY(!m.cardWritten());
    QCOMPARE(recordCount(m.screen.image()), 1);
}

void TestActivity::reportsNoData()
{
    ImageBuilder b(imagekind::managerCard);
    ManagerScreen m(b.image);
    QCOMPARE(m.saveFromCard(b.image), FrameManager::MediumOutcome::Kept);
    QCOMPARE(m.screen.txtActivity->toPlainText(), u"No Data"_s);
    QCOMPARE(m.screen.lblRecordCount->text(), u"0"_s);
    QCOMPARE(m.dialogs.beeps(), 1);
    QVERIFY(!m.cardWritten());
}

void TestActivity::clearsManagerIButtonHeader()
{
    ImageBuilder b(imagekind::managerIButton);
    b.addRecord(512, 12, {entry(0x5000 | w0915, 0x3065, 0, 0)});
    Ds1996 button(0x665544332211);
    std::copy_n(b.image.bytes.begin(), Ds1996::memorySize, button.memory.begin());
    ManagerScreen m(b.image);
    QVERIFY(m.link.OpenPort(3));
    m.adapter.emulator.touch(button);
    const std::optional<RomId> rom = m.link.presentRom();
    QVERIFY(rom);
    const std::vector<std::uint8_t> before = button.memory;
    m.dialogs.expectMessage(u"Data Saved to Files\r\n\r\nClear the I-Button?"_s, u"Complete"_s,
                            platform::MsgIcon::None, platform::MsgButtons::YesNo,
                            platform::MsgAnswer::Yes);
    QCOMPARE(m.screen.saveActivityData(std::span(b.image.bytes).first(Ds1996::memorySize), *rom),
             FrameManager::MediumOutcome::Cleared);
    std::vector<std::uint8_t> expected = before;
    std::copy_n(m.screen.image().bytes.begin(), 256, expected.begin());
    QCOMPARE(expected[0], 0xC3);
    QCOMPARE(expected[17], 0); // no records
    QCOMPARE(expected[18], 1); // the next one after the header
    QVERIFY(button.memory == expected); // blocks 0..224 only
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
