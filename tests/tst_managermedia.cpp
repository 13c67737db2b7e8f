// The manager media workflow without a screen: a manager card through the
// scripted card library, a manager I-Button on the DS2480B emulator. Their
// records go to the export files, and the medium is cleared only when all
// of them got there, the person agreed, and it is still the medium read.

#include "activity/activityexport.h"
#include "ds2480emulator.h"
#include "media/cardreader.h"
#include "media/managermedia.h"
#include "media/onewirelink.h"
#include "platform/iniprofile.h"
#include "platform/qtserialport.h"
#include "platform/randomsource.h"
#include "platform/simulated/ibutton.h"
#include "registry/registry.h"
#include "support/activityimages.h"
#include "support/fakememorycards.h"
#include "support/filesizelimit.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;
using Outcome = ManagerMedia::MediumOutcome;
using Bytes = std::vector<std::uint8_t>;

namespace {

enum CardAttribute { Card32K = 16, Card64K = 17 };

// A manager image of two records, units 12 and 13 at site 512.
MemoryImage twoRecords(std::uint8_t kind)
{
    ImageBuilder b(kind);
    b.addRecord(512, 12, {entry(0x5000 | w0915, 0x3065, 0, 0)});
    b.addRecord(512, 13, {entry(0x6000 | w0915, 0x3065, 0, 0)});
    return b.image;
}

// The medium's bytes once its header is emptied for clearing.
Bytes cleared(Bytes bytes)
{
    bytes[16] = 0;
    bytes[17] = 0;
    bytes[18] = 1;
    bytes[19] = 0;
    return bytes;
}

// The workflow over a card library the test scripts and an emulated
// I-Button adapter, with what it told the screen.
struct Bench
{
    Bench()
    {
        writeFile(dir.filePath(u"Tarnell.ini"_s),
                  "[Ports]\nCOM3=" + adapter.slavePath().toLocal8Bit() + '\n');
        cards.readers = {"Reader"};
        reader.initCardReader();
        QObject::connect(&media, &ManagerMedia::statusChanged,
                         [this](const QString &text) { statuses << text; });
        QObject::connect(&media, &ManagerMedia::progressChanged,
                         [this](int percent) { progress << percent; });
        QObject::connect(&media, &ManagerMedia::imageRead,
                         [this](const MemoryImage &image, int cardSize) {
                             shown = std::make_unique<MemoryImage>(image);
                             shownRecords << activity::recordCount(image);
                             shownCardSize = cardSize;
                         });
        QObject::connect(&media, &ManagerMedia::imageEmptied, [this](const MemoryImage &image) {
            emptiedRecords << activity::recordCount(image);
        });
    }

    // A card holding image, connected as the card poll leaves it.
    void insertCard(CardAttribute size, const MemoryImage &image)
    {
        cards.connectResult = platform::cardresult::success;
        cards.cardTypeAttribute = size;
        std::copy_n(image.bytes.begin(), cards.memory.size(), cards.memory.begin());
        QVERIFY(reader.connectCard());
    }
    Outcome readCard() { return media.readManagerCard(u"256K Manager's Smart Card"_s, u"UK"_s); }
    bool cardWritten() const { return !cards.calls.filter(u"MCardWriteMemory"_s).isEmpty(); }

    // A manager medium of two records: a 256K card in the reader, or an
    // I-Button on its reader with its ROM read, as the polls leave them.
    void present(bool iButton)
    {
        onIButton = iButton;
        const MemoryImage image
                = twoRecords(iButton ? imagekind::managerIButton : imagekind::managerCard);
        if (!iButton) {
            insertCard(Card32K, image);
            return;
        }
        button.memory.assign(image.bytes.begin(), image.bytes.begin() + Ds1996::memorySize);
        QVERIFY(link.OpenPort(3));
        adapter.touch(button);
        rom = link.presentRom();
        QVERIFY(rom);
    }
    QString mediumName() const { return onIButton ? u"I-Button"_s : u"Card"_s; }
    Bytes mediumBytes() const { return onIButton ? button.memory : cards.memory; }
    // The medium's data, read as its poll reads it, goes through the workflow.
    Outcome save()
    {
        return onIButton ? media.saveActivityData(Bytes(button.memory), *rom, u"UK"_s) : readCard();
    }

    void expectClearQuestion(MsgAnswer answer)
    {
        dialogs.expectMessage(u"Data Saved to Files\r\n\r\nClear the %1?"_s.arg(mediumName()),
                              u"Complete"_s, MsgIcon::None, MsgButtons::YesNo, answer);
    }
    int siteLines() const
    {
        return int(readFile(activity::siteFile(dir.path(), 512)).count("\r\n"));
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    RandomSource random {9};
    Registry registry {dir.path(), dialogs, random};
    FakeMemoryCards cards;
    CardReader reader {cards, cards, dialogs};
    Ds2480Emulator adapter;
    platform::QtSerialPort serialPort {IniProfile(dir.filePath(u"Tarnell.ini"_s))};
    OneWireLink link {serialPort};
    Ds1996 button {0x665544332211};
    bool onIButton = false;
    std::optional<RomId> rom;
    ManagerMedia media {registry, reader, link, dialogs, dir.path()};

    QStringList statuses;
    QList<int> progress;
    std::unique_ptr<MemoryImage> shown; // the image last handed to the screen
    QList<int> shownRecords; // the record count of each image handed over
    int shownCardSize = -1;
    QList<int> emptiedRecords;
};

} // namespace

class TestManagerMedia : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void exportsThenOffersClearing_data();
    void exportsThenOffersClearing();
    void readsWholeCard_data();
    void readsWholeCard();
    void unreadableCardIsReported();
    void exportsEachRecordOnce();
    void emptyMediumIsNotExported();
    void failedExportKeepsMedium_data();
    void failedExportKeepsMedium();
    void swappedMediumIsNotCleared_data();
    void swappedMediumIsNotCleared();
    void failedCardClearIsReported_data();
    void failedCardClearIsReported();
    void iButtonLeavesWhileClearing_data();
    void iButtonLeavesWhileClearing();
};

void TestManagerMedia::exportsThenOffersClearing_data()
{
    QTest::addColumn<bool>("iButton");
    QTest::addColumn<bool>("clear");
    QTest::newRow("card, kept") << false << false;
    QTest::newRow("card, cleared") << false << true;
    QTest::newRow("I-Button, kept") << true << false;
    QTest::newRow("I-Button, cleared") << true << true;
}

// Both answers find the data in the files; Yes rewrites the header only,
// emptied, and No leaves the medium as it was.
void TestManagerMedia::exportsThenOffersClearing()
{
    QFETCH(bool, iButton);
    QFETCH(bool, clear);
    Bench b;
    b.present(iButton);
    b.expectClearQuestion(clear ? MsgAnswer::Yes : MsgAnswer::No);
    if (clear && !iButton)
        b.dialogs.expectMessage(u"Smart Card Programmed OK"_s, u"Card"_s, MsgIcon::None);
    const Bytes before = b.mediumBytes();
    QCOMPARE(b.save(), clear ? Outcome::Cleared : Outcome::Kept);
    QVERIFY(b.dialogs.allAnswered());
    QCOMPARE(b.siteLines(), 2);
    QCOMPARE(readFile(activity::unitFile(b.dir.path(), 13)).count("\r\n"), 1);
    QVERIFY(b.mediumBytes() == (clear ? cleared(before) : before));
    QCOMPARE(b.shownRecords, QList<int> {2});
    QCOMPARE(b.emptiedRecords, clear ? QList<int> {0} : QList<int> {});
    if (iButton && clear)
        QCOMPARE(b.progress, QList<int>({0, 12, 25, 37, 50, 62, 75, 87, -1}));
    if (!iButton) {
        // The header goes in one write and is read back.
        QCOMPARE(b.cards.calls.filter(u"MCardWriteMemory"_s),
                 clear ? QStringList {u"MCardWriteMemory(0,256)"_s} : QStringList {});
        QCOMPARE(b.statuses.last(),
                 clear ? u"Card Write Complete"_s : u"256K Manager's Smart Card"_s);
    }
}

void TestManagerMedia::readsWholeCard_data()
{
    QTest::addColumn<int>("attribute");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QStringList>("reads"); // after the mark's
    QTest::newRow("256K") << int(Card32K) << 32768 << QStringList {u"MCardReadMemory(0,32768)"_s};
    // One read spans at most 32768 bytes: the card is read in halves.
    QTest::newRow("512K") << int(Card64K) << 65536
                          << QStringList {u"MCardReadMemory(0,32768)"_s,
                                          u"MCardReadMemory(32768,32768)"_s};
}

void TestManagerMedia::readsWholeCard()
{
    QFETCH(int, attribute);
    QFETCH(int, capacity);
    QFETCH(QStringList, reads);
    Bench b;
    MemoryImage image = twoRecords(imagekind::managerCard);
    image[capacity - 1] = 0x99; // the last byte comes across too
    b.insertCard(CardAttribute(attribute), image);
    b.cards.calls.clear();
    b.expectClearQuestion(MsgAnswer::No);
    QCOMPARE(b.readCard(), Outcome::Kept);
    QCOMPARE(b.cards.calls.filter(u"MCardReadMemory"_s),
             QStringList {u"MCardReadMemory(0,64)"_s} + reads);
    QCOMPARE(b.shownCardSize, capacity);
    QCOMPARE((*b.shown)[capacity - 1], 0x99);
    QCOMPARE((*b.shown)[capacity], 0); // nothing beyond the card
    QCOMPARE(b.statuses, QStringList {u"256K Manager's Smart Card"_s});
    QCOMPARE(b.siteLines(), 2);
}

void TestManagerMedia::unreadableCardIsReported()
{
    Bench b;
    b.present(false);
    b.cards.memoryResult = 0x80100016;
    b.dialogs.expectMessage(u"Error Reading Card"_s, u"Error"_s, MsgIcon::Critical);
    QCOMPARE(b.readCard(), Outcome::Kept);
    QVERIFY(b.statuses.isEmpty());
    QVERIFY(b.shownRecords.isEmpty());
    QVERIFY(!QFile::exists(activity::siteFile(b.dir.path(), 512)));
}

// A header that announces 65535 records before an empty one: the export
// takes each record once instead of walking to every number in turn.
void TestManagerMedia::exportsEachRecordOnce()
{
    ImageBuilder image(imagekind::managerCard64K);
    image.addRecord(512, 12, {entry(0x5000 | w0915, 0x3065, 0, 0)});
    putWord(image.image, 16, 0xFFFF);
    Bench b;
    b.insertCard(Card64K, image.image);
    b.expectClearQuestion(MsgAnswer::No);
    QCOMPARE(b.readCard(), Outcome::Kept);
    QCOMPARE(b.siteLines(), 1);
    QVERIFY(QFile::exists(activity::unitFile(b.dir.path(), 0))); // the empty record's, created once
}

void TestManagerMedia::emptyMediumIsNotExported()
{
    Bench b;
    b.insertCard(Card32K, ImageBuilder(imagekind::managerCard).image);
    QCOMPARE(b.readCard(), Outcome::Kept);
    QCOMPARE(b.shownRecords, QList<int> {0});
    QCOMPARE(b.dialogs.beeps(), 1);
    QVERIFY(!b.cardWritten());
    QVERIFY(QDir(b.dir.path()).entryList({u"*.csv"_s}).isEmpty());
}

void TestManagerMedia::failedExportKeepsMedium_data()
{
    QTest::addColumn<bool>("iButton");
    QTest::addColumn<bool>("diskFull"); // else the site file's name is taken by a folder
    QTest::addColumn<int>("failedFiles"); // each is reported once
    QTest::newRow("card, disk full") << false << true << 3;
    QTest::newRow("card, site file cannot be opened") << false << false << 1;
    QTest::newRow("I-Button, disk full") << true << true << 3;
}

// Data that did not reach the files is only on the medium: the person is
// told, and the medium is not offered for clearing.
void TestManagerMedia::failedExportKeepsMedium()
{
    QFETCH(bool, iButton);
    QFETCH(bool, diskFull);
    QFETCH(int, failedFiles);
    Bench b;
    b.present(iButton);
    const Bytes before = b.mediumBytes();
    if (!diskFull)
        QVERIFY(QDir(b.dir.path()).mkdir(activity::siteFile(b.dir.path(), 512)));
    for (int file = 0; file < failedFiles; ++file)
        b.dialogs.expectErrorReport(u"Error Writing Data Record to file : "_s);
    b.dialogs.expectMessage(u"The activity data was NOT saved to files.\r\n\r\n"
                            u"The %1 was left as it is."_s.arg(b.mediumName()),
                            u"Error"_s, MsgIcon::Exclamation);
    Outcome outcome;
    {
        std::optional<FileSizeLimit> full;
        if (diskFull)
            full.emplace(0);
        outcome = b.save();
    }
    QVERIFY(b.dialogs.allAnswered());
    QCOMPARE(outcome, Outcome::Kept);
    QVERIFY(b.mediumBytes() == before);
    QVERIFY(!b.cardWritten());
    QCOMPARE(b.shownRecords, QList<int> {2});
    QVERIFY(b.emptiedRecords.isEmpty());
}

void TestManagerMedia::swappedMediumIsNotCleared_data()
{
    QTest::addColumn<bool>("iButton");
    QTest::newRow("card") << false;
    QTest::newRow("I-Button") << true;
}

// The medium read is taken away and another put in while the question is
// open: the person agrees, and neither medium is written.
void TestManagerMedia::swappedMediumIsNotCleared()
{
    QFETCH(bool, iButton);
    Bench b;
    b.present(iButton);
    const Bytes before = b.mediumBytes();
    Ds1996 other(0x000000ABCDEF);
    other.memory = b.button.memory;
    b.expectClearQuestion(MsgAnswer::Yes);
    b.dialogs.whileLastShown([&b, &other, iButton] {
        if (iButton) {
            b.adapter.remove();
            b.adapter.touch(other);
        } else {
            b.cards.insertions += 2; // out, and another in
        }
    });
    b.dialogs.expectMessage(
            u"The %1 in the reader is not the one that was read.\r\n\r\n"
            u"Nothing was written to it."_s.arg(iButton ? u"I-Button"_s : u"card"_s),
            u"Error"_s, MsgIcon::Exclamation);
    QCOMPARE(b.save(), Outcome::Kept);
    QVERIFY(b.dialogs.allAnswered());
    QVERIFY(b.mediumBytes() == before);
    QVERIFY(!b.cardWritten());
    QVERIFY(other.memory == b.button.memory);
    QCOMPARE(b.siteLines(), 2);
}

void TestManagerMedia::failedCardClearIsReported_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("the card refuses the write") << true;
    QTest::newRow("the card takes it and keeps nothing") << false;
}

// The image's header is emptied all the same: the screen browses the
// image as the clear left it.
void TestManagerMedia::failedCardClearIsReported()
{
    QFETCH(bool, refused);
    Bench b;
    b.present(false);
    if (refused)
        b.cards.writeResult = 0x80100016;
    else
        b.cards.writesLost = true;
    b.expectClearQuestion(MsgAnswer::Yes);
    b.dialogs.expectMessage(u"Error Writing Smart Card"_s, u"Error"_s, MsgIcon::Exclamation,
                            MsgButtons::OkCancel);
    QCOMPARE(b.readCard(), Outcome::ClearFailed);
    QCOMPARE(b.statuses.last(), u"Card Write ERROR"_s);
    QCOMPARE(b.emptiedRecords, QList<int> {0});
    QCOMPARE(b.siteLines(), 2);
}

void TestManagerMedia::iButtonLeavesWhileClearing_data()
{
    QTest::addColumn<int>("busBytes");
    for (int busBytes : {0, 20, 40, 60, 80, 200})
        QTest::addRow("after %d bus bytes", busBytes) << busBytes;
}

void TestManagerMedia::iButtonLeavesWhileClearing()
{
    QFETCH(int, busBytes);
    Bench b;
    b.present(true);
    // Counted from the header's first block: the ROM is read once more
    // before it, to find the same iButton still there.
    constexpr int romCheckBytes = 9;
    b.adapter.leaveAfter(romCheckBytes + busBytes);
    b.expectClearQuestion(MsgAnswer::Yes);
    b.dialogs.expectMessage(u"Error writing I-Button"_s, u"Error"_s, MsgIcon::Exclamation);
    QCOMPARE(b.save(), Outcome::ClearFailed);
    QVERIFY(b.dialogs.allAnswered());
    QCOMPARE(b.progress.last(), -1);
    QCOMPARE(b.siteLines(), 2);
}

QTEST_GUILESS_MAIN(TestManagerMedia)
#include "tst_managermedia.moc"
