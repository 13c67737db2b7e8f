// The simulated card reader and I-Button adapter behind the platform
// interfaces, as the program's card reader service and 1-Wire link use
// them: cards identified as over PC/SC, a card that goes and comes back is
// another card, a pull part-way through a transfer, and adapter answers
// that arrive from the event loop as a serial port's do.

#include "media/cardreader.h"
#include "media/onewirelink.h"
#include "platform/simulated/ibutton.h"
#include "platform/simulated/simulatedreaders.h"
#include "platform/simulated/virtualcard.h"
#include "support/scripteddialogs.h"

#include <QTest>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;
using Kind = VirtualCard::Kind;

class TestSimulatedDevices : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cardsAreIdentified_data();
    void cardsAreIdentified();
    void cardPutBackIsAnotherCard();
    void cardPulledPartWay_data();
    void cardPulledPartWay();
    void adapterAnswersFromEventLoop();
    void iButtonReadAndWrittenThroughLink();
    void closedPortDropsAnswers();
};

namespace {

// The card reader service on the simulated reader, started.
struct CardBench
{
    CardBench() { QVERIFY(reader.initCardReader()); }

    SimulatedMemoryCards cards;
    ScriptedDialogs dialogs;
    CardReader reader {cards, cards, dialogs};
};

std::vector<std::uint8_t> counting(int size)
{
    std::vector<std::uint8_t> bytes(std::size_t(size), 0);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t(1));
    return bytes;
}

// The 1-Wire link on the simulated adapter's port, opened.
struct LinkBench
{
    LinkBench() { QVERIFY(link.OpenPort(1)); }

    SimulatedReaders readers;
    OneWireLink link {readers.serialPort};
};

} // namespace

void TestSimulatedDevices::cardsAreIdentified_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("cardType"); // as CardReader::cardType() says it
    QTest::addColumn<int>("cardSize");
    QTest::newRow("64K I2C") << Kind::I2c << 8192 << 2 << 8192;
    QTest::newRow("128K I2C") << Kind::I2c << 16384 << 2 << 16384;
    QTest::newRow("256K I2C") << Kind::I2c << 32768 << 2 << 32768;
    QTest::newRow("512K I2C") << Kind::I2c << 65536 << 2 << 65536;
    QTest::newRow("SLE4442") << Kind::Sle4442 << 0 << 3 << 256;
    QTest::newRow("processor card") << Kind::Processor << 0 << 1 << 0;
}

void TestSimulatedDevices::cardsAreIdentified()
{
    QFETCH(Kind, kind);
    QFETCH(int, capacity);
    QFETCH(int, cardType);
    QFETCH(int, cardSize);
    CardBench bench;
    QCOMPARE(bench.reader.readerName(), QString::fromLatin1(SimulatedMemoryCards::readerName));
    QVERIFY(bench.reader.connectCard());
    QCOMPARE(bench.reader.cardType(), 0); // the reader is empty

    VirtualCard card(kind, capacity);
    bench.cards.insert(card);
    QVERIFY(bench.reader.connectCard());
    QCOMPARE(bench.reader.cardType(), cardType);
    if (cardType > 1)
        QCOMPARE(bench.reader.cardSize(), cardSize);
    // A blank card is sized by writing one byte and putting it back.
    QVERIFY(std::all_of(card.memory().begin(), card.memory().end(),
                        [](std::uint8_t byte) { return byte == 0xFF; }));
}

void TestSimulatedDevices::cardPutBackIsAnotherCard()
{
    CardBench bench;
    VirtualCard card(Kind::I2c, 8192);
    bench.cards.insert(card);
    QVERIFY(bench.reader.connectCard());
    const std::uint32_t firstInsertion = bench.reader.cardInsertion();
    std::uint32_t state = 0;
    QCOMPARE(bench.reader.waitForCardState(state), 0u);
    const auto bytes = counting(300);
    std::copy(bytes.begin(), bytes.end(), bench.reader.cardBuffer.begin() + 100);
    QVERIFY(bench.reader.writeCardBlock(100, 399));

    bench.cards.remove();
    QVERIFY(bench.reader.waitForCardState(state) != 0);
    QVERIFY(!bench.reader.readCardBlock(0, 63));
    bench.cards.insert(card);
    QVERIFY(bench.reader.waitForCardState(state) != 0); // not the card connected before
    QVERIFY(bench.reader.connectCard());
    QVERIFY(bench.reader.cardInsertion() != firstInsertion);
    QVERIFY(bench.reader.readCardBlock(100, 399));
    QVERIFY(std::equal(bytes.begin(), bytes.end(), bench.reader.cardBuffer.begin() + 100));
}

void TestSimulatedDevices::cardPulledPartWay_data()
{
    QTest::addColumn<int>("pullAfter");
    // 512 bytes go in writes of 255, 255 and 2.
    QTest::newRow("at once") << 0;
    QTest::newRow("inside the first write") << 100;
    QTest::newRow("after the first write") << 255;
    QTest::newRow("inside the second write") << 300;
    QTest::newRow("inside the last write") << 511;
}

// The card leaves in the middle of a write: the bytes up to there are on
// it, the write fails, the reader is empty, and the reader says so once.
void TestSimulatedDevices::cardPulledPartWay()
{
    QFETCH(int, pullAfter);
    CardBench bench;
    VirtualCard card(Kind::I2c, 32768);
    int left = 0;
    bench.cards.setOnCardLeft([&left] { ++left; });
    bench.cards.insert(card);
    QVERIFY(bench.reader.connectCard());
    const auto bytes = counting(512);
    std::copy(bytes.begin(), bytes.end(), bench.reader.cardBuffer.begin());

    bench.cards.pullAfterBytes(pullAfter);
    QVERIFY(!bench.reader.writeCardBlock(0, 511));
    QCOMPARE(left, 1);
    QCOMPARE(bench.cards.card(), nullptr);
    const VirtualCard::Bytes memory = card.memory();
    QVERIFY(std::equal(bytes.begin(), bytes.begin() + pullAfter, memory.begin()));
    QVERIFY(std::all_of(memory.begin() + pullAfter, memory.end(),
                        [](std::uint8_t byte) { return byte == 0xFF; }));

    // The fault is spent: the card put back stays in.
    bench.cards.insert(card);
    QVERIFY(bench.reader.connectCard());
    QVERIFY(bench.reader.writeCardBlock(0, 511));
    QCOMPARE(left, 1);
}

void TestSimulatedDevices::adapterAnswersFromEventLoop()
{
    SimulatedReaders readers;
    Ds1990a button(0x00000000012C);
    readers.adapter.touch(button);
    QByteArray received;
    connect(&readers.serialPort, &platform::SerialPort::bytesReceived,
            [&received](const QByteArray &bytes) { received += bytes; });
    QVERIFY(readers.serialPort.open(1));
    // Calibration (no answer), then a reset: one presence byte.
    QVERIFY(readers.serialPort.write("\xC1\xC5"));
    QVERIFY(received.isEmpty()); // never from inside write()
    QTRY_COMPARE(received, "\xCD"_ba);
    readers.adapter.remove();
    QVERIFY(readers.serialPort.write("\xC5"));
    QTRY_COMPARE(received, "\xCD\xCF"_ba); // no presence
}

void TestSimulatedDevices::iButtonReadAndWrittenThroughLink()
{
    LinkBench bench;
    Ds1996 button(0x665544332211);
    std::iota(button.memory.begin(), button.memory.end(), std::uint8_t(0));
    bench.readers.adapter.touch(button);
    QVERIFY(bench.link.OWreset());
    QVERIFY(bench.link.OWreadSerial());
    QCOMPARE(bench.link.familyCode(), 0x0C);
    QCOMPARE(bench.link.serialBytes()[5], 0x11);

    MemoryImage image;
    QVERIFY(bench.link.OWreset());
    QVERIFY(bench.link.OWreadblock(64, image));
    QVERIFY(std::equal(button.memory.begin() + 64, button.memory.begin() + 96,
                       image.bytes.begin() + 64));
    std::fill_n(image.bytes.begin() + 64, 32, std::uint8_t(0xA5));
    QVERIFY(bench.link.OWreset());
    QVERIFY(bench.link.OWwriteblock(64, image));
    QVERIFY(std::all_of(button.memory.begin() + 64, button.memory.begin() + 96,
                        [](std::uint8_t byte) { return byte == 0xA5; }));
}

// Answers still on their way when the port closes belong to no one.
void TestSimulatedDevices::closedPortDropsAnswers()
{
    SimulatedReaders readers;
    QByteArray received;
    connect(&readers.serialPort, &platform::SerialPort::bytesReceived,
            [&received](const QByteArray &bytes) { received += bytes; });
    QVERIFY(readers.serialPort.open(1));
    QVERIFY(readers.serialPort.write("\xC1\xC5"));
    readers.serialPort.close();
    QVERIFY(!readers.serialPort.write("\xC5"));
    QCoreApplication::processEvents();
    QVERIFY(received.isEmpty());
}

QTEST_GUILESS_MAIN(TestSimulatedDevices)
#include "tst_simulateddevices.moc"
