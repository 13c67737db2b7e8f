// The card reader service's own rules, over a scripted memory-card library:
// the reader walk, the connect results, the range limits and the shut-down.

#include "media/cardcheck.h"
#include "media/cardreader.h"
#include "support/fakememorycards.h"
#include "support/scripteddialogs.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace platform::cardresult;
using platform::MsgIcon;

namespace {

// Test fixture that wires one CardReader to two fake memory-card libraries and scripted dialogs.
// The reader is declared last, so the fakes and dialogs it takes by reference are built before it.
struct Service
{
    // Both fakes start out connecting with success, so every test begins with a card that
    // connects, and rows change only what they test.
    Service() { scm.connectResult = chipdrive.connectResult = success; }

    FakeMemoryCards scm;
    FakeMemoryCards chipdrive;
    ScriptedDialogs dialogs;
    CardReader reader {scm, chipdrive, dialogs};
};

// Keeps only the MCardInitialize entries of a fake's call log, so tests can compare which reader
// names were tried, and in what order, without the other calls getting in the way.
QStringList initializeCalls(const FakeMemoryCards &cards)
{
    return cards.calls.filter(u"MCardInitialize"_s);
}

} // namespace

class TestCardReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void walksReaders_data();
    void walksReaders();
    void oldChipdriveDriverStopsTheWalk();
    void noContextNoReader();
    void connectsCard_data();
    void connectsCard();
    void limitsRanges_data();
    void limitsRanges();
    void passesCodesInOrder();
    void shutsDownOnceAndQuietlyAgain();
    void reportsReaderError();
};

// Each row gives the readers both fakes report and those that refuse initialisation. It then gives
// the expected result, the chosen name, whether the CHIPDRIVE library was picked, and the
// initialise calls each library recorded.
void TestCardReader::walksReaders_data()
{
    QTest::addColumn<QByteArrayList>("readers");
    QTest::addColumn<QByteArrayList>("refused");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("readerName");
    QTest::addColumn<bool>("chipdrive");
    QTest::addColumn<QStringList>("scmTried");
    QTest::addColumn<QStringList>("chipdriveTried");

    // A refusal moves the walk on to the next reader, and Reader B is taken on the SCM library, so
    // the CHIPDRIVE fake is never initialised.
    QTest::newRow("first refuses, second taken")
            << QByteArrayList {"Reader A", "Reader B"} << QByteArrayList {"Reader A"} << true
            << u"Reader B"_s << false
            << QStringList {u"MCardInitialize(Reader A)"_s, u"MCardInitialize(Reader B)"_s}
            << QStringList {};
    // A name holding both SCM and CHIPDRIVE is initialised on the CHIPDRIVE library, and
    // chipdriveReader then reports true.
    QTest::newRow("SCM CHIPDRIVE reader")
            << QByteArrayList {"SCM Microsystems CHIPDRIVE 00 00"} << QByteArrayList {} << true
            << u"SCM Microsystems CHIPDRIVE 00 00"_s << true << QStringList {}
            << QStringList {u"MCardInitialize(SCM Microsystems CHIPDRIVE 00 00)"_s};
    QTest::newRow("SCM reader without CHIPDRIVE")
            << QByteArrayList {"SCM Microsystems SCR 3310 00 00"} << QByteArrayList {} << true
            << u"SCM Microsystems SCR 3310 00 00"_s << false
            << QStringList {u"MCardInitialize(SCM Microsystems SCR 3310 00 00)"_s}
            << QStringList {};
    // A refused CHIPDRIVE reader does not end the walk: the next reader is tried on the SCM
    // library again.
    QTest::newRow("CHIPDRIVE refuses, next reader on SCM library")
            << QByteArrayList {"SCM CHIPDRIVE 00 00", "Reader B"}
            << QByteArrayList {"SCM CHIPDRIVE 00 00"} << true << u"Reader B"_s << false
            << QStringList {u"MCardInitialize(Reader B)"_s}
            << QStringList {u"MCardInitialize(SCM CHIPDRIVE 00 00)"_s};
    // After every listed reader refuses, one more attempt with an empty name is made on the SCM
    // library, and the walk still reports no reader.
    QTest::newRow("all refuse, then the empty name")
            << QByteArrayList {"Reader A"} << QByteArrayList {"Reader A"} << false << QString()
            << false << QStringList {u"MCardInitialize(Reader A)"_s, u"MCardInitialize()"_s}
            << QStringList {};
    // With no readers listed, the empty-name attempt is the only one made.
    QTest::newRow("no readers") << QByteArrayList {} << QByteArrayList {} << false << QString()
                                << false << QStringList {u"MCardInitialize()"_s} << QStringList {};
}

// Both fakes get the same list and the same refusals, so only the call logs show which library the
// reader chose for each name.
void TestCardReader::walksReaders()
{
    QFETCH(QByteArrayList, readers);
    QFETCH(QByteArrayList, refused);
    Service s;
    s.scm.readers = s.chipdrive.readers = readers;
    s.scm.refusedReaders = s.chipdrive.refusedReaders = refused;
    QTEST(s.reader.initCardReader(), "found");
    QTEST(s.reader.readerName(), "readerName");
    QTEST(s.reader.chipdriveReader(), "chipdrive");
    QTEST(initializeCalls(s.scm), "scmTried");
    QTEST(initializeCalls(s.chipdrive), "chipdriveTried");
}

// A TOWITOKO CHIPDRIVE name listed before a usable reader ends the walk at once. The critical
// message must be shown, and no reader is initialised on either library, not even Reader B.
void TestCardReader::oldChipdriveDriverStopsTheWalk()
{
    Service s;
    s.scm.readers = {"TOWITOKO CHIPDRIVE 00 00", "Reader B"};
    s.dialogs.expectMessage(u"Remove old Chipdrive smart card driver\r\n"
                            "Replace with version 3.1 driver"_s,
                            u"Error"_s, MsgIcon::Critical);
    QVERIFY(!s.reader.initCardReader());
    QVERIFY(initializeCalls(s.scm).isEmpty());
    QVERIFY(initializeCalls(s.chipdrive).isEmpty());
    QVERIFY(s.reader.readerName().isEmpty());
}

// When the context cannot be established, SCardEstablishContext is the only call recorded: no
// reader is listed or initialised.
void TestCardReader::noContextNoReader()
{
    Service s;
    s.scm.readers = {"Reader A"};
    s.scm.establishResult = 0x8010001D; // no service
    QVERIFY(!s.reader.initCardReader());
    QCOMPARE(s.scm.calls, QStringList {u"SCardEstablishContext"_s});
    // Without a reader the card operations still run and report no card.
    QVERIFY(s.reader.connectCard());
    QCOMPARE(s.reader.cardType(), 0);
}

// The connect result, attribute result and attribute are what the fake returns on the second
// connect. Attributes 14 to 17 double the I2C size from 8192 up to 65536, and attribute 6 gives
// type 3 with 256 bytes.
void TestCardReader::connectsCard_data()
{
    QTest::addColumn<quint32>("connectResult");
    QTest::addColumn<quint32>("attributeResult");
    QTest::addColumn<quint32>("attribute");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("cardType");
    QTest::addColumn<int>("cardSize");

    // Before each row the service holds a 32768-byte I2C card.
    QTest::newRow("no card") << noSmartcard << success << 0u << true << 0 << 0;
    // A card that cannot be used still counts as connected, with type 1 and size 0.
    QTest::newRow("card not usable") << cardNotUsable << success << 0u << true << 1 << 0;
    QTest::newRow("SLE4442") << success << success << 6u << true << 3 << 256;
    QTest::newRow("64K I2C") << success << success << 14u << true << 2 << 8192;
    QTest::newRow("128K I2C") << success << success << 15u << true << 2 << 16384;
    QTest::newRow("256K I2C") << success << success << 16u << true << 2 << 32768;
    QTest::newRow("512K I2C") << success << success << 17u << true << 2 << 65536;
    // An unknown attribute sets type 1 but leaves the 32768 bytes from the first connect in place.
    QTest::newRow("unknown attribute keeps size")
            << success << success << 99u << true << 1 << 32768;
    // Only this row makes connectCard fail, and then both type and size stay as the first connect
    // left them.
    QTest::newRow("attribute unreadable keeps all")
            << success << invalidHandle << 0u << false << 2 << 32768;
}

// The first connect, with attribute 16, puts the 32768-byte I2C state in place that the last two
// rows rely on. The fake is changed only after that connect.
void TestCardReader::connectsCard()
{
    QFETCH(quint32, connectResult);
    QFETCH(quint32, attributeResult);
    QFETCH(quint32, attribute);
    Service s;
    s.scm.readers = {"Reader A"};
    QVERIFY(s.reader.initCardReader());
    s.scm.cardTypeAttribute = 16;
    QVERIFY(s.reader.connectCard());

    s.scm.connectResult = connectResult;
    s.scm.attributeResult = attributeResult;
    s.scm.cardTypeAttribute = attribute;
    QTEST(s.reader.connectCard(), "connected");
    QTEST(s.reader.cardType(), "cardType");
    QTEST(s.reader.cardSize(), "cardSize");
    // MCardConnect is recorded with the arguments 1 and 0 in every row.
    QVERIFY(s.scm.calls.contains(u"MCardConnect(1,0)"_s));
}

// Addresses run from first to last, both included, so the count in the call is last minus first
// plus one. For example, 0 to 32767 gives MCardReadMemory(0,32768). The I2C operations take at
// most 32768 bytes per call.
void TestCardReader::limitsRanges_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("call"); // the library call made, when accepted

    QTest::newRow("I2C read 32768")
            << u"readCardBlock"_s << 0 << 32767 << true << u"MCardReadMemory(0,32768)"_s;
    QTest::newRow("I2C read 32769") << u"readCardBlock"_s << 0 << 32768 << false << QString();
    // 32768 to 65535 is accepted, so the upper half of the 65536-byte card can be reached in one
    // call.
    QTest::newRow("I2C write 32768")
            << u"writeCardBlock"_s << 32768 << 65535 << true << u"MCardWriteMemory(32768,32768)"_s;
    QTest::newRow("I2C write 32769") << u"writeCardBlock"_s << 100 << 32868 << false << QString();
    QTest::newRow("I2C reversed range") << u"readCardBlock"_s << 10 << 9 << false << QString();
    QTest::newRow("I2C negative address") << u"writeCardBlock"_s << -1 << 10 << false << QString();
    QTest::newRow("I2C beyond the image")
            << u"readCardBlock"_s << 65000 << 65537 << false << QString();
    // The SLE read of 0 to 256 is made with a count of 256, while the SLE write of 0 to 255 is
    // made with the same count. The two SLE operations count their range differently.
    QTest::newRow("SLE read 0..256")
            << u"readSLEBlock"_s << 0 << 256 << true << u"MCardReadMemory(0,256)"_s;
    QTest::newRow("SLE read 257") << u"readSLEBlock"_s << 0 << 257 << false << QString();
    QTest::newRow("SLE write 256")
            << u"writeSLEBlock"_s << 0 << 255 << true << u"MCardWriteMemory(0,256)"_s;
    QTest::newRow("SLE write 257") << u"writeSLEBlock"_s << 0 << 256 << false << QString();
    QTest::newRow("SLE write beyond the image")
            << u"writeSLEBlock"_s << 200 << 257 << false << QString();
}

// Attribute 17 makes the card a 65536-byte I2C card before any range is tried.
void TestCardReader::limitsRanges()
{
    QFETCH(QString, operation);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, call);
    Service s;
    s.scm.readers = {"Reader A"};
    QVERIFY(s.reader.initCardReader());
    s.scm.cardTypeAttribute = 17;
    QVERIFY(s.reader.connectCard());

    bool accepted = false;
    if (operation == u"readCardBlock")
        accepted = s.reader.readCardBlock(first, last);
    else if (operation == u"writeCardBlock")
        accepted = s.reader.writeCardBlock(first, last);
    else if (operation == u"readSLEBlock")
        accepted = s.reader.readSLEBlock(first, last);
    else
        accepted = s.reader.writeSLEBlock(first, last);
    QTEST(accepted, "accepted");
    // A refused range makes no card access at all, and an accepted one makes exactly one.
    QCOMPARE(s.scm.cardAccesses(), accepted ? 1 : 0);
    if (accepted)
        QCOMPARE(s.scm.calls.last(), call);
}

// Attribute 6 makes the card an SLE4442 before the codes are passed.
void TestCardReader::passesCodesInOrder()
{
    Service s;
    s.scm.readers = {"Reader A"};
    QVERIFY(s.reader.initCardReader());
    s.scm.cardTypeAttribute = 6;
    QVERIFY(s.reader.connectCard());
    QVERIFY(s.reader.verifyPIN(0x12, 0x34, 0x56));
    // The fake records the code bytes in argument order. For changePIN that is the three old
    // bytes, then the three new ones.
    QCOMPARE(s.scm.lastPin, (std::vector<std::uint8_t> {0x12, 0x34, 0x56}));
    QVERIFY(s.reader.changePIN(1, 2, 3, 0xFD, 0xFE, 0xFF));
    QCOMPARE(s.scm.lastPin, (std::vector<std::uint8_t> {1, 2, 3, 0xFD, 0xFE, 0xFF}));
    // Once the fake answers with wrongChv, both verifying and changing the code report failure.
    s.scm.pinResult = wrongChv;
    QVERIFY(!s.reader.verifyPIN(0x12, 0x34, 0x56));
    QVERIFY(!s.reader.changePIN(1, 2, 3, 4, 5, 6));
}

void TestCardReader::shutsDownOnceAndQuietlyAgain()
{
    Service never;
    // A reader that was never initialised reports false on shut-down.
    QVERIFY(!never.reader.shutdownCardReader());

    Service s;
    s.scm.readers = {"Reader A"};
    QVERIFY(s.reader.initCardReader());
    QVERIFY(s.reader.connectCard());
    QVERIFY(s.reader.shutdownCardReader());
    // The second shut-down reports false, yet the release count below shows it still released the
    // context again.
    QVERIFY(!s.reader.shutdownCardReader());
    QCOMPARE(s.scm.calls.filter(u"SCardReleaseContext"_s).size(), 2);
}

void TestCardReader::reportsReaderError()
{
    Service s;
    s.scm.readers = {"Reader A"};
    QVERIFY(s.reader.initCardReader());
    // An unreadable attribute makes checkCards report a reader error: no I2C card, the card
    // buttons disabled and the operator panel left open.
    s.scm.attributeResult = invalidHandle;
    const CardCheck check = checkCards(s.reader, true, true);
    QVERIFY(!check.i2cCard);
    QCOMPARE(check.status, u"Card Reader Error"_s);
    QVERIFY(!check.cardButtonsEnabled);
    QVERIFY(!check.closeOperatorPanel);
}

QTEST_GUILESS_MAIN(TestCardReader)
#include "tst_cardreader.moc"
