/*
 * Exercises the media writer's setup, manager, installer and read actions against a fake
 * memory-card library and an emulated I-Button adapter. Each test builds a fresh Bench, scripts
 * the dialogs it expects, and then calls one writer command. Afterwards it checks the card or
 * button bytes, the status, progress and button-enable signals, and whether the card and I-Button
 * polls were restarted. Read-back checks decode the image that the writer handed to the setup
 * screen with the same codec the screen uses.
 */
#include "ds2480emulator.h"
#include "media/cardcheck.h"
#include "media/cardpoll.h"
#include "media/cardreader.h"
#include "media/ibuttonpoll.h"
#include "media/mediasession.h"
#include "media/mediawriter.h"
#include "media/onewirelink.h"
#include "media/operatorcards.h"
#include "platform/iniprofile.h"
#include "platform/qtserialport.h"
#include "platform/randomsource.h"
#include "platform/simulated/ibutton.h"
#include "registry/registry.h"
#include "settings/memorycodec.h"
#include "support/fakememorycards.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

// Type attributes that the fake reader reports for the inserted card. The manager-card rows expect
// only the last two to accept a manager card.
enum CardAttribute { Card8K = 14, Card16K = 15, Card32K = 16, Card64K = 17 };

// The media actions over a scripted card library and an emulated I-Button
// adapter, with the polls they stop and start.
struct Bench
{
    // Members are built in declaration order, so dir exists before registry and every object that
    // writer refers to. The constructor body then writes the data files and starts the state.
    Bench()
    {
        // Two sites and one unit in the comma-and-CRLF form that the registry loaders read.
        writeFile(dir.filePath(u"SiteList.txt"_s), "North, 1234 \r\nSouth, 22 \r\n");
        writeFile(dir.filePath(u"UnitList.txt"_s), "A, 7 \r\n");
        // The profile maps COM3 to the emulator's slave end, which is what OpenPort(3) in
        // touchIButton opens. The file is written only here, after serialPort has been built
        // around it.
        writeFile(dir.filePath(u"Tarnell.ini"_s),
                  "[Ports]\nCOM3=" + adapter.slavePath().toLocal8Bit() + '\n');
        registry.loadSitesDataFile();
        registry.loadUnitsDataFile();
        cards.readers = {"Reader"};
        reader.initCardReader();
        // Starts as if an operator card had been handled, so tests can see when a write clears
        // this flag.
        operatorState.cardInserted = true;
        writer.setCompanyCode(1234);
        // The poll's usual idle interval. Tests compare against 200 to tell "restored" from the
        // 1000 that follows a good write.
        cardPoll.Timer1->start(200);
        QObject::connect(&writer, &MediaWriter::statusChanged,
                         [this](const QString &text) { statuses << text; });
        QObject::connect(&writer, &MediaWriter::progressChanged,
                         [this](int percent) { progress << percent; });
        QObject::connect(&writer, &MediaWriter::setupButtonsEnabled,
                         [this](bool enabled) { buttonsEnabled << enabled; });
        // A copy is kept because the signal's argument is only valid during the call. A null
        // readBack means no image reached the screen.
        QObject::connect(&writer, &MediaWriter::setupImageRead, [this](const MemoryImage &image) {
            readBack = std::make_unique<MemoryImage>(image);
        });
    }

    // The settings the setup screen shows for the image read back, when it
    // showed `current` before.
    setup::UnitSettings shownAfterRead(const setup::UnitSettings &current) const
    {
        // Decodes as a smart card, so the kind rules of that source apply, such as a read-setup
        // card carrying only footfall.
        return setup::decodeMemory(*readBack, setup::ImageSource::SmartCard, registry, current);
    }

    void insertCard(CardAttribute size)
    {
        // Makes the next connect succeed; the attribute chooses the capacity class the writer
        // sees.
        cards.connectResult = platform::cardresult::success;
        cards.cardTypeAttribute = size;
    }

    // QVERIFY inside this helper returns only from the helper. The failure is still recorded, but
    // the calling test keeps running.
    void touchIButton(IButton &button)
    {
        QVERIFY(link.OpenPort(3));
        adapter.touch(button);
        // Runs one poll tick by hand so the button is detected now rather than after the timer
        // fires. The timer is then restarted as the running application would leave it.
        iButtonPoll.Timer3_Timer();
        QVERIFY(iButtonPoll.iButtonPresent());
        iButtonPoll.Timer3->start();
    }

    QByteArray cardBytes(int first, int count) const
    {
        // No bounds check: first plus count must lie within the fake card's memory.
        return QByteArray(reinterpret_cast<const char *>(cards.memory.data()) + first, count);
    }
    // True once any write reached the fake library, whatever its result, judged by the recorded
    // call names.
    bool cardWritten() const { return !cards.calls.filter(u"MCardWriteMemory"_s).isEmpty(); }

    // Scripts the confirmation the writer asks before programming a card. Cancel lets tests take
    // the refusal path.
    void expectConfirm(MsgAnswer answer = MsgAnswer::Ok)
    {
        dialogs.expectMessage(u"Programme Smart Card ?"_s, u"Confirm"_s, MsgIcon::None,
                              MsgButtons::OkCancel, answer);
    }
    void expectProgrammed()
    {
        dialogs.expectMessage(u"Smart Card Programmed OK"_s, u"Card"_s, MsgIcon::None);
    }

    // The poll is running again and will look at the written card afresh.
    void verifyPollsResumed(int interval)
    {
        QVERIFY(cardPoll.Timer1->isActive());
        QCOMPARE(cardPoll.Timer1->interval(), interval);
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    RandomSource random {4};
    Registry registry {dir.path(), dialogs, random};
    FakeMemoryCards cards;
    CardReader reader {cards, cards, dialogs};
    Ds2480Emulator adapter;
    platform::QtSerialPort serialPort {IniProfile(dir.filePath(u"Tarnell.ini"_s))};
    OneWireLink link {serialPort};
    setup::UnitSettings settings;
    MediaSession session;
    OperatorCardState operatorState;
    OperatorCards operatorCards {reader, dialogs, random, operatorState};
    CardPoll cardPoll {reader, operatorCards, operatorState, session, registry, dialogs};
    IButtonPoll iButtonPoll {link, session, dialogs};
    // The brace list hands the writer the session and both polls, which it stops during an action
    // and starts again afterwards.
    MediaWriter writer {reader, link, registry, dialogs, {session, cardPoll, iButtonPoll}};
    QStringList statuses;
    QList<int> progress;
    QList<bool> buttonsEnabled;
    // Stays null until setupImageRead fires.
    std::unique_ptr<MemoryImage> readBack; // what the setup screen was handed
};

} // namespace

// QTest runs each private slot as one test function; a slot with the _data suffix supplies rows
// for the slot of the same name.
class TestMediaWriter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void makesSetupCard();
    void makesReadSetupCard();
    void cancelWritesNothing();
    void failedWriteIsReported();
    void noCardWritesNothing();
    void readsCardOntoScreen();
    void makesManagerCardOnlyOnLargeCards_data();
    void makesManagerCardOnlyOnLargeCards();
    void makesInstallerCard();
    void writesSetupIButton();
    void refusesOtherIButtonFamilies();
    void stopsAtFirstFailedBlock();
    void writesManagerIButtonHeader();
};

void TestMediaWriter::makesSetupCard()
{
    Bench b;
    // An 8K card is enough for a setup image.
    b.insertCard(Card8K);
    b.settings.filter = u"33"_s;
    b.expectConfirm();
    b.expectProgrammed();
    // Action 0 writes a setup card, whose kind byte is 0xA1.
    b.writer.cmdWrite_Click(0, b.settings);
    QCOMPARE(quint8(b.cardBytes(0, 1)[0]), 0xA1);
    // Address 47 holds the filter value.
    QCOMPARE(quint8(b.cardBytes(47, 1)[0]), 33);
    QCOMPARE(b.statuses, QStringList({u"Writing Card"_s, u"Card Write Complete"_s}));
    b.verifyPollsResumed(1000);
    // A write clears the handled-card flag so the poll treats the card as new.
    QVERIFY(!b.operatorState.cardInserted);
    // The setup buttons are disabled for the action and enabled again at its end.
    QCOMPARE(b.buttonsEnabled, QList<bool>({false, true}));
    QCOMPARE(b.shownAfterRead({}).filter, u"33"_s);
}

void TestMediaWriter::makesReadSetupCard()
{
    Bench b;
    b.insertCard(Card8K);
    b.settings.footfall = setup::FootfallDaily;
    b.settings.filter = u"44"_s;
    b.expectConfirm();
    b.expectProgrammed();
    // Action 1 writes a read-setup card, kind 0xA2.
    b.writer.cmdWrite_Click(1, b.settings);
    QCOMPARE(quint8(b.cardBytes(0, 1)[0]), 0xA2);
    // Read back: a read-setup card puts only its footfall byte on the screen.
    const setup::UnitSettings shown = b.shownAfterRead({});
    QCOMPARE(shown.footfall, int(setup::FootfallDaily));
    // The filter stays at the screen's default, not the 44 that was written.
    QCOMPARE(shown.filter, setup::UnitSettings().filter);
}

void TestMediaWriter::cancelWritesNothing()
{
    Bench b;
    b.insertCard(Card8K);
    b.expectConfirm(MsgAnswer::Cancel);
    b.writer.cmdWrite_Click(0, b.settings);
    QVERIFY(!b.cardWritten());
    // The status line is cleared rather than left at "Writing Card".
    QCOMPARE(b.statuses.last(), QString());
    QCOMPARE(b.reader.cardType(), 0); // the next poll reconnects
    b.verifyPollsResumed(200);
}

void TestMediaWriter::failedWriteIsReported()
{
    Bench b;
    b.insertCard(Card32K);
    // The fake library returns this error code for every write.
    b.cards.writeResult = 0x80100016;
    b.expectConfirm();
    b.dialogs.expectMessage(u"Error Programming Smart Card"_s, u"Error"_s, MsgIcon::Exclamation,
                            MsgButtons::OkCancel);
    b.writer.cmdWrite_Click(0, b.settings);
    QCOMPARE(b.statuses.last(), u"Card Write ERROR"_s);
    // A failed write hands nothing to the setup screen.
    QVERIFY(!b.readBack);
    b.verifyPollsResumed(200);
    QVERIFY(!b.operatorState.cardInserted);
}

void TestMediaWriter::noCardWritesNothing()
{
    Bench b;
    // With the reader out of use, the writer writes nothing and does not restart the card poll.
    b.cardPoll.setReaderInUse(false);
    b.writer.cmdWrite_Click(0, b.settings);
    QVERIFY(!b.cardWritten());
    QVERIFY(!b.cardPoll.Timer1->isActive()); // no card reader: the poll stays off
    // The buttons are still toggled off and back on even though nothing happened.
    QCOMPARE(b.buttonsEnabled, QList<bool>({false, true}));
}

void TestMediaWriter::readsCardOntoScreen()
{
    Bench b;
    b.insertCard(Card16K);
    b.settings.filter = u"99"_s;
    MemoryImage onCard;
    // Builds a genuine setup image and places its first 512 bytes on the fake card for the read to
    // find.
    setup::encodeMemory(b.settings, b.registry, onCard);
    std::copy_n(onCard.bytes.begin(), 512, b.cards.memory.begin());
    b.writer.cmdRead_Click();
    QCOMPARE(b.shownAfterRead({}).filter, u"99"_s);
    QCOMPARE(b.statuses, QStringList({u"Reading Card"_s, u"Card Read Complete"_s}));
    QVERIFY(!b.cardWritten());
    // Unlike a write, a read does not clear the handled-card flag.
    QVERIFY(b.operatorState.cardInserted); // reading leaves the card handled
    b.verifyPollsResumed(1000);
}

void TestMediaWriter::makesManagerCardOnlyOnLargeCards_data()
{
    QTest::addColumn<int>("attribute");
    QTest::addColumn<int>("kind"); // 0: refused
    // The row names do not follow the enum names; the attribute column is what drives the test.
    QTest::newRow("64K") << int(Card8K) << 0;
    QTest::newRow("128K") << int(Card16K) << 0;
    QTest::newRow("256K") << int(Card32K) << 0xB1;
    QTest::newRow("512K") << int(Card64K) << 0xB2;
}

void TestMediaWriter::makesManagerCardOnlyOnLargeCards()
{
    QFETCH(int, attribute);
    QFETCH(int, kind);
    Bench b;
    b.insertCard(CardAttribute(attribute));
    // Fills the first 512 bytes with 0x5A so any byte the writer leaves alone can be spotted.
    std::fill_n(b.cards.memory.begin(), 512, 0x5A);
    if (kind == 0) {
        b.dialogs.expectMessage(u"Incorrect Type of Smart Card"_s, u"Error"_s, MsgIcon::Critical);
    } else {
        b.expectConfirm();
        b.expectProgrammed();
    }
    // The manager action first checks the card size: the two smaller attributes are refused with a
    // critical error and are not written.
    b.writer.cmdManager_Click({0, false, true, false});
    b.verifyPollsResumed(kind ? 1000 : 200);
    if (kind == 0) {
        QVERIFY(!b.cardWritten());
        return;
    }
    // The kind byte from the row, followed by header bytes that are the same on both large cards.
    QCOMPARE(b.cardBytes(0, 8).toHex(), QByteArray::number(kind, 16) + "4004d2000004d2");
    QCOMPARE(quint8(b.cardBytes(256, 1)[0]), 0x5A); // only the header is written
    // The read-back shows a manager header's empty footfall byte.
    setup::UnitSettings daily;
    daily.footfall = setup::FootfallDaily;
    // The current screen is set to daily, and the read-back turns footfall off: the header's
    // footfall byte carries no footfall, and the screen does not keep the old value.
    QCOMPARE(b.shownAfterRead(daily).footfall, int(setup::FootfallOff));
}

void TestMediaWriter::makesInstallerCard()
{
    Bench b;
    b.insertCard(Card8K);
    b.expectConfirm();
    b.expectProgrammed();
    // The unit number arrives as text; 70000 fits in 32 bits and is written.
    b.writer.writeInstallerCard(b.settings, 0, u"70000"_s);
    QCOMPARE(b.cardBytes(0, 8).toHex(), "d18604d211700001"_ba);
    QCOMPARE(b.cardBytes(14, 2).toHex(), "2719"_ba);
    // Address 48 comes from the setup image that the installer card also carries.
    QCOMPARE(quint8(b.cardBytes(48, 1)[0]), 24); // the model table of the setup image
    QCOMPARE(b.statuses.last(), u"Card Write Complete"_s);

    // A number beyond 32 bits is refused, not written as unit 0.
    b.dialogs.expectMessage(u"Unit Number Too Large"_s, u"Warning"_s, MsgIcon::Exclamation);
    // An 11-digit number raises a warning. The card is left as the first write left it, which the
    // repeated compare confirms.
    b.writer.writeInstallerCard(b.settings, 0, u"99999999999"_s);
    QCOMPARE(b.cardBytes(0, 8).toHex(), "d18604d211700001"_ba);
}

void TestMediaWriter::writesSetupIButton()
{
    Bench b;
    // A DS1996, the family the writer accepts for setup I-Buttons.
    Ds1996 button(0x665544332211);
    b.touchIButton(button);
    b.dialogs.expectMessage(u"Programme I-button ?"_s, u"Confirm"_s, MsgIcon::None,
                            MsgButtons::OkCancel);
    b.settings.filter = u"55"_s;
    // Action 1 on an I-Button writes kind 0xC2.
    b.writer.cmdWrite_Click(1, b.settings);
    QCOMPARE(button.memory[0], 0xC2);
    QCOMPARE(button.memory[47], 55);
    // The screen's settings, in an image of the I-Button's kind.
    MemoryImage expected;
    setup::encodeMemory(b.settings, b.registry, expected);
    // Byte 0 is left out because encodeMemory writes the setup-card kind there; bytes 1 to 511
    // must match the screen's image exactly.
    QVERIFY(std::equal(expected.bytes.begin() + 1, expected.bytes.begin() + 512,
                       button.memory.begin() + 1));
    // The simulated button's memory starts at 0xFF, so this shows the write stopped at 512 bytes.
    QCOMPARE(button.memory[512], 0xFF); // nothing beyond the setup image
    QCOMPARE(b.progress.first(), 0);
    // Progress starts at 0 and ends with -1, which hides the bar.
    QCOMPARE(b.progress.last(), -1);
    // The I-Button poll is restarted after the action.
    QVERIFY(b.iButtonPoll.Timer3->isActive());
    QVERIFY(!b.cardWritten());
}

void TestMediaWriter::refusesOtherIButtonFamilies()
{
    Bench b;
    // A DS1990A, an identity-only button, which the writer refuses.
    Ds1990a identity(0x112233445566);
    b.touchIButton(identity);
    b.dialogs.expectMessage(u"Incorrect I-Button Type"_s, u"Error"_s, MsgIcon::Exclamation);
    b.writer.cmdWrite_Click(0, b.settings);
    QVERIFY(b.iButtonPoll.Timer3->isActive());
}

void TestMediaWriter::stopsAtFirstFailedBlock()
{
    Bench b;
    Ds1996 button(0x665544332211);
    b.touchIButton(button);
    // Nine adapter exchanges per ROM read, done twice: once before the confirmation and once after
    // it.
    constexpr int romChecks = 2 * 9; // its ROM is read before and after the question
    // The emulated button leaves 10 exchanges into the write, during the first block.
    b.adapter.leaveAfter(romChecks + 10);
    b.dialogs.expectMessage(u"Programme I-button ?"_s, u"Confirm"_s, MsgIcon::None,
                            MsgButtons::OkCancel);
    b.dialogs.expectMessage(u"Error writing I-Button"_s, u"Error"_s, MsgIcon::Exclamation);
    b.writer.cmdWrite_Click(0, b.settings);
    // Only the start and end values: no progress step is reported for a block that failed.
    QCOMPARE(b.progress, QList<int>({0, -1}));
    // The first block never landed, so byte 0 keeps the blank value.
    QCOMPARE(button.memory[0], 0xFF);
}

void TestMediaWriter::writesManagerIButtonHeader()
{
    Bench b;
    Ds1996 button(0x665544332211);
    b.touchIButton(button);
    b.dialogs.expectMessage(u"Programme I-button ?"_s, u"Confirm"_s, MsgIcon::None,
                            MsgButtons::OkCancel);
    // This manager option set writes a 0xC3 header to the I-Button.
    b.writer.cmdManager_Click({2, true, false, false});
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(button.memory.data()), 20).toHex(),
             "c3800000000004d2000000000000271900000100"_ba);
    // Only the header is written; byte 256 keeps the blank value.
    QCOMPARE(button.memory[256], 0xFF);
}

QTEST_GUILESS_MAIN(TestMediaWriter)
#include "tst_mediawriter.moc"
