// The card and I-Button polls without any screen: what each medium brings
// up, said once, and nothing while another action holds the media.

#include "ds2480emulator.h"
#include "media/cardpoll.h"
#include "media/ibuttonpoll.h"
#include "media/mediasession.h"
#include "media/onewirelink.h"
#include "media/operatorcards.h"
#include "platform/iniprofile.h"
#include "platform/qtserialport.h"
#include "platform/randomsource.h"
#include "platform/readerfaults.h"
#include "platform/readerwatch.h"
#include "platform/simulated/ibutton.h"
#include "registry/registry.h"
#include "support/fakememorycards.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::MsgIcon;

namespace {

// Card type attribute values the fake card library reports; the test maps the first to a "64K"
// status and the second to "256K", so the status text depends on which of the two is set.
constexpr std::uint32_t card8K = 14;
constexpr std::uint32_t card32K = 16;

// Gives each screen the word the event log uses. The switch covers every Screen value listed here;
// any other value falls through to an empty string.
QString screenName(Screen screen)
{
    switch (screen) {
    case Screen::Options:
        return u"options"_s;
    case Screen::Setup:
        return u"setup"_s;
    case Screen::Operator:
        return u"operator"_s;
    case Screen::Manager:
        return u"manager"_s;
    }
    return {};
}

// Both polls over a scripted card library and an emulated I-Button adapter,
// with every signal they give written down in order.
struct Polls
{
    // The site list gives the installer row its "North" name for site 1234. The ini maps COM3 to
    // the emulator's slave device, so the link's OpenPort(3) reaches the emulated adapter. Signals
    // are recorded only from the end of the constructor, so nothing said while setting up reaches
    // events.
    Polls()
    {
        writeFile(dir.filePath(u"SiteList.txt"_s), "North, 1234 \r\n");
        writeFile(dir.filePath(u"Tarnell.ini"_s),
                  "[Ports]\nCOM3=" + adapter.slavePath().toLocal8Bit() + '\n');
        cards.readers = {"Reader"};
        reader.initCardReader();
        link.OpenPort(3);
        record();
    }

    // Every lambda holds this through say, so a Polls must stay where it was built: copying or
    // moving it would leave the lambdas writing into the old object's events list.
    void record()
    {
        auto say = [this](const QString &event) {
            events << event;
        };
        QObject::connect(&cardPoll, &CardPoll::statusChanged,
                         [say](const QString &status) { say(u"status "_s + status); });
        QObject::connect(&cardPoll, &CardPoll::cardButtonsEnabled,
                         [say](bool on) { say(on ? u"buttons on"_s : u"buttons off"_s); });
        QObject::connect(&cardPoll, &CardPoll::screenWanted,
                         [say](Screen screen) { say(u"screen "_s + screenName(screen)); });
        QObject::connect(&cardPoll, &CardPoll::setupImageRead,
                         [say](const MemoryImage &image, setup::ImageSource) {
                             // Only address 47 is logged, and image() and the I-Button test both
                             // put 77 there, so "setup image 77" shows that the bytes under test
                             // reached the signal.
                             say(u"setup image %1"_s.arg(image[47]));
                         });
        QObject::connect(&cardPoll, &CardPoll::blankCardFound, [say] { say(u"blank"_s); });
        QObject::connect(&cardPoll, &CardPoll::cardLeft, [say] { say(u"card left"_s); });
        QObject::connect(&cardPoll, &CardPoll::managerCardFound,
                         [say](const QString &status) { say(u"manager card "_s + status); });

        QObject::connect(&iButtonPoll, &IButtonPoll::statusChanged,
                         [say](const QString &status) { say(u"status "_s + status); });
        QObject::connect(&iButtonPoll, &IButtonPoll::screenWanted,
                         [say](Screen screen) { say(u"screen "_s + screenName(screen)); });
        QObject::connect(&iButtonPoll, &IButtonPoll::iButtonLeft,
                         [say] { say(u"I-Button left"_s); });
        QObject::connect(&iButtonPoll, &IButtonPoll::operatorIButton,
                         [say](qint32 reference) { say(u"operator %1"_s.arg(reference)); });
        QObject::connect(&iButtonPoll, &IButtonPoll::setupImageRead,
                         [say](const MemoryImage &image, setup::ImageSource) {
                             say(u"setup image %1"_s.arg(image[47]));
                         });
        QObject::connect(&iButtonPoll, &IButtonPoll::managerIButtonRead,
                         [say](std::span<const std::uint8_t> memory, const RomId &) {
                             // Logs the size and the last byte, so a short or truncated read shows
                             // up as a smaller count or a different last value; the manager row
                             // expects 8192 and 99.
                             say(u"manager I-Button %1 bytes, last %2"_s.arg(memory.size())
                                         .arg(memory.back()));
                         });
    }

    // Each insertion changes the connect result and the type attribute, copies the bytes to the
    // start of the card memory and bumps the insertion counter. The fake card memory must be at
    // least as long as firstBytes.
    void insertCard(std::uint32_t size, const QByteArray &firstBytes)
    {
        cards.connectResult = platform::cardresult::success;
        cards.cardTypeAttribute = size;
        ++cards.insertions;
        std::copy(firstBytes.begin(), firstBytes.end(), cards.memory.begin());
    }

    // Removal also bumps the insertion counter, so a remove followed by an insert still counts as
    // a change.
    void removeCard()
    {
        cards.connectResult = platform::cardresult::noSmartcard;
        ++cards.insertions;
    }

    // Members are built in declaration order, and later ones take earlier ones by reference. The
    // directory comes first because the registry and the serial port use its paths. The card
    // reader needs the fake cards, and the polls need everything above them. Reordering would hand
    // an object to another before it exists.
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    RandomSource random {8};
    Registry registry {dir.path(), dialogs, random};
    FakeMemoryCards cards;
    CardReader reader {cards, cards, dialogs};
    Ds2480Emulator adapter;
    platform::QtSerialPort serialPort {IniProfile(dir.filePath(u"Tarnell.ini"_s))};
    OneWireLink link {serialPort};
    MediaSession session;
    OperatorCardState operatorState;
    OperatorCards operatorCards {reader, dialogs, random, operatorState};
    CardPoll cardPoll {reader, operatorCards, operatorState, session, registry, dialogs};
    IButtonPoll iButtonPoll {link, session, dialogs};
    QStringList events;
};

// A reader watch the test speaks for.
class ToldWatch final : public platform::ReaderWatch
{
public:
    // The test only records that start was called; it watches nothing.
    void start() override { started = true; }
    // Returning false stands for a watch that has lost the service. In that case the poll must
    // look at the reader on every tick.
    bool watching() const override { return live; }
    // Lets the test decide exactly when the poll learns that the reader changed.
    void tell() { Q_EMIT changed(); }

    bool started = false;
    bool live = true;
};

// The first bytes of an image of the given kind, with or without the
// format marker, and 77 at address 47 to tell it by.
QByteArray image(quint8 kind, bool marked = true)
{
    QByteArray bytes(48, '\0');
    bytes[0] = char(kind);
    // Bytes 2 and 3 hold the site big-endian: 0x04D2 is 1234, which matches SiteList.txt, so the
    // installer card resolves to "North".
    bytes[2] = char(0x04); // site 1234
    bytes[3] = char(0xD2);
    bytes[5] = 7; // unit 7
    // An unmarked image leaves bytes 14 and 15 zero. The test reads byte 14 to decide whether the
    // blank-card dialog will be shown.
    if (marked) {
        bytes[14] = 39;
        bytes[15] = 25;
    }
    bytes[47] = 77;
    return bytes;
}

} // namespace

class TestPolls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cardBringsUpWhatFitsIt_data();
    void cardBringsUpWhatFitsIt();
    void readerStatesAreSaidOnce();
    void readerErrorSaysWhy();
    void heldSessionLeavesCardForNextTick();
    void iButtonBringsUpWhatFitsIt_data();
    void iButtonBringsUpWhatFitsIt();
    void iButtonLeavingIsSaidOnce();
    void partReadIButtonShowsNothing();
    void readerPluggedInWhileRunningIsUsed();
    void stoppedServiceIsReconnected();
    void watchedReaderIsAskedOnlyAfterAChange();
    void watchedMissingReaderIsLookedForWhenTold();
    void closedPortIsOpenedAgain();
};

void TestPolls::cardBringsUpWhatFitsIt_data()
{
    QTest::addColumn<quint32>("size");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("after"); // what follows the card's size and screen
    // Every row starts with the same three events, the size status, "buttons on" and "screen
    // setup", which the test adds itself. Only what differs per card kind is listed here, in the
    // order it is said.
    QTest::newRow("blank") << card8K << image(0xA1, false)
                           << QStringList {u"status 64K Blank Setup / Manager Card"_s, u"blank"_s,
                                           u"screen options"_s};
    QTest::newRow("setup") << card8K << image(0xA1)
                           << QStringList {u"status 64K Setup Smart Card"_s, u"setup image 77"_s,
                                           u"screen setup"_s};
    QTest::newRow("read setup") << card8K << image(0xA2)
                                << QStringList {u"status 64K Blank Setup / Manager Card"_s,
                                                u"screen options"_s};
    QTest::newRow("installer") << card8K << image(0xD1)
                               << QStringList {u"screen options"_s,
                                               u"status Installer Smart Card \"North\" (unit 7)"_s};
    QTest::newRow("manager") << card32K << image(0xB1)
                             << QStringList {u"manager card 256K Manager's Smart Card"_s};
}

void TestPolls::cardBringsUpWhatFitsIt()
{
    QFETCH(quint32, size);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, after);
    Polls p;
    p.insertCard(size, bytes);
    // Only an unmarked card brings up the blank-card message box. Marked cards, including the
    // "read setup" row, expect no dialog.
    if (!bytes[14])
        p.dialogs.expectMessage(u"Blank Setup / Manager Card"_s, u"Card"_s, MsgIcon::None);
    p.cardPoll.Timer1_Timer();
    // The second tick with the same card must add nothing; the expected list holds one pass only.
    p.cardPoll.Timer1_Timer(); // the same card: handled once
    const QString sized = size == card8K ? u"status 64K"_s : u"status 256K"_s;
    QCOMPARE(p.events, QStringList({sized, u"buttons on"_s, u"screen setup"_s}) + after);
    QVERIFY(p.operatorState.cardInserted);
}

void TestPolls::readerStatesAreSaidOnce()
{
    Polls p;
    // With the I-Button on, the empty status names both media.
    p.cardPoll.setIButtonOn(true);
    p.cardPoll.Timer1_Timer();
    p.cardPoll.Timer1_Timer();
    QCOMPARE(p.events, QStringList({u"status No card or I-Button inserted"_s, u"buttons off"_s,
                                    u"card left"_s}));

    p.events.clear();
    p.insertCard(card8K, image(0xA1));
    p.cardPoll.Timer1_Timer();
    p.removeCard();
    p.cardPoll.Timer1_Timer();
    p.cardPoll.Timer1_Timer();
    // Only the last three events are compared, because the insert before them produces its own
    // card-kind events.
    QCOMPARE(p.events.mid(p.events.size() - 3),
             QStringList(
                     {u"status No card or I-Button inserted"_s, u"buttons off"_s, u"card left"_s}));
    QVERIFY(!p.operatorState.cardInserted);

    // A state another action already said is not said again.
    Polls told;
    // State 0 matches an empty reader. Once noted, the first tick finds nothing new to say.
    told.cardPoll.noteCardState(0);
    told.cardPoll.Timer1_Timer();
    QVERIFY(told.events.isEmpty());
}

void TestPolls::readerErrorSaysWhy()
{
    Polls p;
    p.insertCard(card8K, image(0xA1));
    // The card connects but reading its type attribute fails. The poll first says "Card Reader
    // Error" and turns the buttons off, then gives the reason; the second tick repeats none of it.
    p.cards.attributeResult = platform::cardresult::unresponsiveCard;
    p.cardPoll.Timer1_Timer();
    p.cardPoll.Timer1_Timer();
    const QString why = platform::cardReaderReason(platform::cardresult::unresponsiveCard);
    QCOMPARE(p.events,
             QStringList({u"status Card Reader Error"_s, u"buttons off"_s, u"status "_s + why}));
}

void TestPolls::heldSessionLeavesCardForNextTick()
{
    Polls p;
    p.insertCard(card8K, image(0xA1));
    {
        // While the hold lives the tick must neither emit nor touch the card. The hold is released
        // at the closing brace, so the next tick handles the card.
        const MediaSession::Hold hold = p.session.tryHold();
        p.cardPoll.Timer1_Timer();
        QVERIFY(p.events.isEmpty());
        QCOMPARE(p.cards.cardAccesses(), 0);
    }
    p.cardPoll.Timer1_Timer();
    QVERIFY(p.events.contains(u"status 64K Setup Smart Card"_s));
}

void TestPolls::iButtonBringsUpWhatFitsIt_data()
{
    QTest::addColumn<int>("family"); // 1: identity, 0x0C: memory
    QTest::addColumn<int>("kind"); // byte 0 of a memory I-Button
    QTest::addColumn<QStringList>("after"); // what follows its status
    // 4660 is 0x1234, the last four hex digits of the serial 0xAB1234 shown in the status.
    QTest::newRow("operator") << 1 << 0
                              << QStringList {u"status S/No I-Button: 000000AB1234 (4660)"_s,
                                              u"screen operator"_s, u"operator 4660"_s};
    QTest::newRow("setup") << 0x0C << 0xC1
                           << QStringList {u"status Memory I-Button: 000000AB1234"_s,
                                           u"setup image 77"_s, u"screen setup"_s};
    QTest::newRow("manager") << 0x0C << 0xC3
                             << QStringList {u"status Memory I-Button: 000000AB1234"_s,
                                             u"manager I-Button 8192 bytes, last 99"_s};
    QTest::newRow("blank") << 0x0C << 0xFF
                           << QStringList {u"status Memory I-Button: 000000AB1234"_s};
}

void TestPolls::iButtonBringsUpWhatFitsIt()
{
    QFETCH(int, family);
    QFETCH(int, kind);
    QFETCH(QStringList, after);
    Polls p;
    Ds1990a identity(0xAB1234);
    Ds1996 memory(0xAB1234);
    // Byte 0 picks the image kind: 0xC1 setup, 0xC3 manager, 0xFF blank. Byte 47 and the last byte
    // are the values the recorded signals print. Both devices are built, but only the one for the
    // row's family is touched.
    memory.memory[0] = std::uint8_t(kind);
    memory.memory[47] = 77;
    memory.memory.back() = 99;
    if (family == 1)
        p.adapter.touch(identity);
    else
        p.adapter.touch(memory);
    // Each row's events start with a bare "status I-Button " before the device-specific status.
    p.iButtonPoll.Timer3_Timer();
    p.iButtonPoll.Timer3_Timer(); // still on the reader: handled once
    QCOMPARE(p.events, QStringList {u"status I-Button "_s} + after);
    QVERIFY(p.iButtonPoll.iButtonPresent());
}

void TestPolls::iButtonLeavingIsSaidOnce()
{
    Polls p;
    Ds1990a identity(0xAB1234);
    p.adapter.touch(identity);
    p.iButtonPoll.Timer3_Timer();
    p.adapter.remove();
    // Events are cleared after removal, so only what the ticks say about leaving is compared.
    p.events.clear();
    p.iButtonPoll.Timer3_Timer();
    p.iButtonPoll.Timer3_Timer();
    QCOMPARE(p.events, QStringList({u"status No card or I-Button inserted"_s, u"I-Button left"_s}));
    QVERIFY(!p.iButtonPoll.iButtonPresent());
}

void TestPolls::partReadIButtonShowsNothing()
{
    Polls p;
    Ds1996 memory(0xAB1234);
    memory.memory[0] = 0xC3;
    p.adapter.touch(memory);
    // The device leaves partway through the memory read. The poll must show the read-error box and
    // stop after the memory status, with no setup or manager event.
    p.adapter.leaveAfter(400);
    p.dialogs.expectMessage(u"I-Button read error"_s, u"Error"_s, MsgIcon::Exclamation);
    p.iButtonPoll.Timer3_Timer();
    QCOMPARE(p.events,
             QStringList({u"status I-Button "_s, u"status Memory I-Button: 000000AB1234"_s}));
}

void TestPolls::readerPluggedInWhileRunningIsUsed()
{
    Polls p;
    // Shutting down and emptying the reader list leaves no reader to find, so the first tick
    // reports noReadersAvailable.
    p.reader.shutdownCardReader();
    p.cards.readers.clear();
    p.cardPoll.Timer1_Timer();
    p.cardPoll.Timer1_Timer(); // still none: said once
    const QString noReader = platform::cardReaderReason(platform::cardresult::noReadersAvailable);
    QCOMPARE(p.events, QStringList {u"status "_s + noReader});
    QCOMPARE(p.cardPoll.readerReason(), noReader);
    // Looked for again on the poll's own ticks, a second apart.
    QCOMPARE(p.cardPoll.Timer1->interval(), 1000);

    p.events.clear();
    p.cards.readers = {"Reader"};
    p.insertCard(card8K, image(0xA1));
    p.cardPoll.Timer1_Timer();
    // The reader's name is said before the card's size, showing that the reader was taken up and
    // the card read on the same tick.
    QCOMPARE(p.events.mid(0, 2), QStringList({u"status Reader"_s, u"status 64K"_s}));
    QVERIFY(p.events.contains(u"status 64K Setup Smart Card"_s));
    QVERIFY(p.cardPoll.readerReason().isEmpty());
    QCOMPARE(p.cardPoll.Timer1->interval(), 200);
}

void TestPolls::stoppedServiceIsReconnected()
{
    Polls p;
    p.cardPoll.Timer1_Timer(); // an empty reader
    p.events.clear();
    // Both establishing a context and connecting fail with a stopped service. The stopped reason
    // follows the card-left events and is said once across both ticks.
    p.cards.establishResult = platform::cardresult::serviceStopped;
    p.cards.connectResult = platform::cardresult::serviceStopped;
    p.cardPoll.Timer1_Timer();
    p.cardPoll.Timer1_Timer(); // still stopped: said once
    const QString stopped = platform::cardReaderReason(platform::cardresult::serviceStopped);
    QCOMPARE(p.events, QStringList({u"buttons off"_s, u"card left"_s, u"status "_s + stopped}));
    QVERIFY(!p.reader.readerReady());

    // Started again: a new context, and the reader is used as before.
    p.events.clear();
    p.cards.calls.clear();
    p.cards.establishResult = platform::cardresult::success;
    // No card is inserted after the restart, so the tick should end in the empty-reader statuses.
    p.cards.connectResult = platform::cardresult::noSmartcard;
    p.cardPoll.Timer1_Timer();
    QVERIFY(p.cards.calls.contains(u"SCardEstablishContext"_s));
    QVERIFY(p.reader.readerReady());
    QCOMPARE(p.events, QStringList({u"status Reader"_s, u"status No card inserted"_s,
                                    u"buttons off"_s, u"card left"_s}));
}

void TestPolls::watchedReaderIsAskedOnlyAfterAChange()
{
    Polls p;
    ToldWatch watch;
    p.cardPoll.setReaderWatch(&watch);
    // Putting the reader in use starts the watch. From then on a tick looks at the reader only
    // after the watch reports a change.
    p.cardPoll.setReaderInUse(true);
    QVERIFY(watch.started);
    p.cardPoll.Timer1_Timer(); // the first look: an empty reader
    p.cards.calls.clear();
    p.insertCard(card8K, image(0xA1));
    p.cardPoll.Timer1_Timer();
    // The card was inserted without a change from the watch, so this tick makes no library calls
    // at all.
    QVERIFY(p.cards.calls.isEmpty());

    watch.tell();
    p.cardPoll.Timer1_Timer();
    QVERIFY(p.events.contains(u"status 64K Setup Smart Card"_s));

    // Written meanwhile: looked at again with no change in the reader.
    p.cards.calls.clear();
    // resume(true) asks for a look without any change from the watch; an empty call list here
    // would mean the look was skipped.
    p.cardPoll.resume(true);
    p.cardPoll.Timer1_Timer();
    QVERIFY(!p.cards.calls.isEmpty());

    // Told while another action holds the media: looked at after it.
    p.events.clear();
    p.removeCard();
    watch.tell();
    {
        // The change was reported while the media were held. That tick cannot look, but the change
        // must not be lost: the tick after the hold reports the removal.
        const MediaSession::Hold hold = p.session.tryHold();
        p.cardPoll.Timer1_Timer();
    }
    p.cardPoll.Timer1_Timer();
    QCOMPARE(p.events,
             QStringList({u"status No card inserted"_s, u"buttons off"_s, u"card left"_s}));

    // A watch that lost the service leaves the looking to every tick.
    p.cards.calls.clear();
    watch.live = false;
    // With the watch no longer live the tick falls back to looking on its own.
    p.cardPoll.Timer1_Timer();
    QVERIFY(!p.cards.calls.isEmpty());
}

void TestPolls::watchedMissingReaderIsLookedForWhenTold()
{
    Polls p;
    ToldWatch watch;
    p.cardPoll.setReaderWatch(&watch);
    p.reader.shutdownCardReader();
    p.cards.readers.clear();
    // The first tick finds no reader. The second, with no change from the watch, must not ask the
    // library again.
    p.cardPoll.Timer1_Timer();
    p.cards.calls.clear();
    p.cardPoll.Timer1_Timer();
    QVERIFY(p.cards.calls.isEmpty());

    p.cards.readers = {"Reader"};
    watch.tell();
    p.cardPoll.Timer1_Timer();
    QVERIFY(p.reader.readerReady());
    QVERIFY(p.events.contains(u"status Reader"_s));
}

void TestPolls::closedPortIsOpenedAgain()
{
    Polls p;
    // Port 3 matches the COM3 entry written by Polls, so reopening uses the emulated adapter.
    p.iButtonPoll.setPortNumber(3);
    p.link.closePort(); // as when the adapter's device went away
    Ds1990a identity(0xAB1234);
    p.adapter.touch(identity);
    // A single tick must reopen the closed port and then read the touched device. An empty adapter
    // reason and the I-Button status as the first event show both happened.
    p.iButtonPoll.Timer3_Timer();
    QVERIFY(p.link.isPortOpen());
    QVERIFY(p.iButtonPoll.adapterReason().isEmpty());
    QCOMPARE(p.events.value(0), u"status I-Button "_s);
}

QTEST_GUILESS_MAIN(TestPolls)
#include "tst_polls.moc"
