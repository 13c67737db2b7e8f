/*
 * Tests the 1-Wire link from end to end over real serial port code. An emulated adapter answers on
 * a pseudo-terminal, and simulated iButtons are touched to its bus or taken off it. Bench writes a
 * settings file that maps port 3 to the emulator's terminal and builds the serial port and the
 * link on it. Its open() then drops the power-up traffic, so each test compares only its own
 * bytes. Tests drive reset, ROM reads and block reads and writes. They check what the emulator
 * received on the line and what ended up in the image or in the iButton's memory. Emulator
 * settings such as shorted, alarming, silent, throttled, leaving or bouncing mid-transfer check
 * that failures are reported and leave data untouched.
 */
#include "ds2480emulator.h"
#include "media/onewirelink.h"
#include "platform/iniprofile.h"
#include "platform/qtserialport.h"
#include "platform/simulated/ibutton.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int adapterPort = 3;

// Lets command and reply bytes above 0x7F be written as plain hex ints.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int value : values)
        result.append(char(value));
    return result;
}

// One 0xFF for each byte the link reads back; the tests expect 8 for a ROM and 32 for a block.
QByteArray readSlots(int count)
{
    return QByteArray(count, char(0xFF));
}

// The link on the real serial port code, opened on port 3, which the
// settings file maps to an emulated adapter's pseudo-terminal.
struct Bench
{
    // The settings file is written in the body, once the emulator exists and can name its
    // terminal. The port is not opened until open().
    Bench()
        : serialPort(IniProfile(folder.filePath(u"Tarnell.ini"_s)))
        , link(serialPort)
    {
        QFile ini(folder.filePath(u"Tarnell.ini"_s));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[Ports]\nCOM3=" + adapter.slavePath().toLocal8Bit() + '\n');
    }

    // Opens the port and forgets the power-up traffic.
    bool open()
    {
        const bool opened = link.OpenPort(adapterPort);
        // Cleared after opening, so received() holds only the bytes a test sends itself.
        adapter.clearReceived();
        return opened;
    }

    // Keep this order, because members are built top to bottom: serialPort's initialiser uses
    // folder's path, and link is given serialPort.
    QTemporaryDir folder;
    Ds2480Emulator adapter;
    platform::QtSerialPort serialPort;
    MemoryImage image;
    OneWireLink link;
    Ds1996 memoryButton {0x665544332211};
};

} // namespace

class TestOneWireLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void portNumbersMapToDevices_data();
    void portNumbersMapToDevices();
    void opensAdapterPortAndReopens();
    void resetRepliesTellPresence_data();
    void resetRepliesTellPresence();
    void readsRom_data();
    void readsRom();
    void readsBlockAtItsAddress();
    void writesBlockThatReadsBackIntact_data();
    void writesBlockThatReadsBackIntact();
    void failedWriteIsNotReportedAsDone_data();
    void failedWriteIsNotReportedAsDone();
    void blockCutShortIsNotRead();
    void silentAdapterTimesOutEveryTransaction();
    void sendDuringWaitIsRefused();
    void replyBeyondBufferIsDropped();
    void throttledAdapterKeepsLinePace();
    void emulatorAnswersAsTheAdapter_data();
    void emulatorAnswersAsTheAdapter();
};

void TestOneWireLink::portNumbersMapToDevices_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("device");
    QTest::newRow("mapped") << "[Ports]\nCOM3=/dev/ttyUSB0\n"_ba << 3 << u"/dev/ttyUSB0"_s;
    // An unmapped port falls back to a device numbered one below it. Port 2 gives /dev/ttyS1 and
    // port 1 gives /dev/ttyS0. An empty COM20 entry counts as unmapped and gives /dev/ttyS19.
    QTest::newRow("another port mapped")
            << "[Ports]\nCOM3=/dev/ttyUSB0\n"_ba << 2 << u"/dev/ttyS1"_s;
    QTest::newRow("no section") << "[SetUp]\nCOMport=1\n"_ba << 1 << u"/dev/ttyS0"_s;
    QTest::newRow("empty entry") << "[Ports]\nCOM20=\n"_ba << 20 << u"/dev/ttyS19"_s;
}

void TestOneWireLink::portNumbersMapToDevices()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, port);
    QTemporaryDir folder;
    QFile file(folder.filePath(u"Tarnell.ini"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ini);
    file.close();
    QTEST(platform::serialDeviceName(IniProfile(file.fileName()), port), "device");
}

void TestOneWireLink::opensAdapterPortAndReopens()
{
    Bench bench;
    QVERIFY2(bench.adapter.isReady(), qPrintable(bench.adapter.errorString()));
    bench.adapter.touch(bench.memoryButton);
    QVERIFY(bench.open());
    QVERIFY(bench.link.isPortOpen());
    QVERIFY(bench.link.OWreset());

    // Opening again closes first and powers the adapter up afresh, so its
    // first byte is taken for calibration again.
    QSignalSpy powerUps(&bench.adapter, &Ds2480Emulator::poweredUp);
    QVERIFY(bench.open());
    QVERIFY(bench.link.OWreset());
    QCOMPARE(powerUps.count(), 1);

    bench.link.closePort();
    QVERIFY(!bench.link.isPortOpen());
    // Once closed, a reset must fail instead of using a stale port.
    QVERIFY(!bench.link.OWreset());

    QFile ini(bench.folder.filePath(u"Tarnell.ini"_s));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Port 3 is remapped to a file that does not exist, and the test expects OpenPort to use the
    // rewritten mapping and report failure.
    ini.write("[Ports]\nCOM3=" + bench.folder.filePath(u"no-such-device"_s).toLocal8Bit() + '\n');
    ini.close();
    QVERIFY(!bench.link.OpenPort(adapterPort));
}

void TestOneWireLink::resetRepliesTellPresence_data()
{
    QTest::addColumn<bool>("touched");
    QTest::addColumn<bool>("shorted");
    QTest::addColumn<bool>("alarming");
    QTest::addColumn<int>("reply");
    QTest::addColumn<bool>("presence");
    // Only the 0xCD reply counts as presence. The shorted (0xCC), alarming (0xCE) and empty-bus
    // (0xCF) replies all make OWreset return false.
    QTest::newRow("presence pulse") << true << false << false << 0xCD << true;
    QTest::newRow("no iButton") << false << false << false << 0xCF << false;
    QTest::newRow("shorted bus") << true << true << false << 0xCC << false;
    QTest::newRow("alarming presence") << true << false << true << 0xCE << false;
}

void TestOneWireLink::resetRepliesTellPresence()
{
    QFETCH(bool, touched);
    QFETCH(bool, shorted);
    QFETCH(bool, alarming);
    Bench bench;
    if (touched)
        bench.adapter.touch(bench.memoryButton);
    bench.adapter.setShorted(shorted);
    bench.adapter.setAlarming(alarming);
    QVERIFY(bench.open());
    QTEST(bench.link.OWreset(), "presence");
    // A reset is two bytes on the line and one byte back, and that byte is left in the link's
    // receive buffer where the test can inspect it.
    QCOMPARE(bench.adapter.received(), bytes({0xE3, 0xC5}));
    QCOMPARE(bench.link.rxCount(), 1);
    QTEST(int(bench.link.rxBuffer()[0]), "reply");
}

void TestOneWireLink::readsRom_data()
{
    QTest::addColumn<quint8>("family");
    QTest::addColumn<quint64>("serial");
    QTest::addColumn<QByteArray>("serialBytes");
    QTest::addColumn<int>("crc");
    // A crc of -1 skips the CRC check for that row; only the worked example has a known CRC.
    QTest::newRow("memory iButton") << quint8(0x0C) << quint64(0x665544332211)
                                    << bytes({0x66, 0x55, 0x44, 0x33, 0x22, 0x11}) << -1;
    // The worked example of the 1-Wire CRC: ROM 02 1C B8 01 00 00 00, CRC A2.
    QTest::newRow("crc example") << quint8(0x02) << quint64(0x000001B81C)
                                 << bytes({0x00, 0x00, 0x00, 0x01, 0xB8, 0x1C}) << 0xA2;
    QTest::newRow("identity iButton") << quint8(0x01) << quint64(0x00000000012C)
                                      << bytes({0x00, 0x00, 0x00, 0x00, 0x01, 0x2C}) << -1;
}

void TestOneWireLink::readsRom()
{
    QFETCH(quint8, family);
    QFETCH(quint64, serial);
    QFETCH(QByteArray, serialBytes);
    QFETCH(int, crc);
    Bench bench;
    IButton button(family, serial);
    if (crc >= 0)
        QCOMPARE(int(button.rom()[7]), crc);
    bench.adapter.touch(button);
    QVERIFY(bench.open());
    QVERIFY(bench.link.OWreset());
    bench.adapter.clearReceived();
    QVERIFY(bench.link.OWreadSerial());
    // Two command bytes, then eight read slots, one for each ROM byte.
    QCOMPARE(bench.adapter.received(), bytes({0xE1, 0x33}) + readSlots(8));
    QCOMPARE(bench.link.familyCode(), int(family));
    const auto &got = bench.link.serialBytes();
    // Serial bytes come most significant first, so 0x665544332211 reads as 66 55 44 33 22 11, with
    // the family code reported separately.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(got.data()), qsizetype(got.size())),
             serialBytes);

    // Taken off, or with the bus shorted, the ROM read fails and the last
    // identity stays.
    bench.adapter.remove();
    QVERIFY(!bench.link.OWreadSerial());
    bench.adapter.touch(button);
    bench.adapter.setShorted(true);
    QVERIFY(!bench.link.OWreadSerial());
    QCOMPARE(bench.link.familyCode(), int(family));
}

void TestOneWireLink::readsBlockAtItsAddress()
{
    Bench bench;
    for (int i = 0; i < Ds1996::memorySize; ++i)
        bench.memoryButton.memory[std::size_t(i)] = std::uint8_t(i * 7 + (i >> 8));
    bench.adapter.touch(bench.memoryButton);
    // Markers on the bytes just before and just after the block 0x120 to 0x13F catch a read that
    // stores outside its 32 bytes.
    bench.image[0x11F] = 0x5A;
    bench.image[0x140] = 0xA5;
    QVERIFY(bench.open());
    QVERIFY(bench.link.OWreset());
    bench.adapter.clearReceived();

    QVERIFY(bench.link.OWreadblock(0x0120, bench.image));
    // The address goes low byte first, so 0x0120 is sent as 0x20, 0x01, followed by 32 read slots.
    QVERIFY(bench.adapter.received().startsWith(bytes({0xE1, 0xCC, 0xF0, 0x20, 0x01})
                                                + readSlots(32)));
    for (int address = 0x120; address <= 0x13F; ++address)
        QCOMPARE(bench.image[address], bench.memoryButton.memory[std::size_t(address)]);
    QCOMPARE(bench.image[0x11F], 0x5A);
    QCOMPARE(bench.image[0x140], 0xA5);

    // The last block of the iButton, and an address whose block would run
    // past the end of the image.
    QVERIFY(bench.link.OWreset());
    // 8160 + 31 = 8191, the last byte of the iButton's memory.
    QVERIFY(bench.link.OWreadblock(8160, bench.image));
    QCOMPARE(bench.image[8191], bench.memoryButton.memory[8191]);
    // From size - 31, a 32-byte block would end one byte past the image, so the read is refused.
    QVERIFY(!bench.link.OWreadblock(MemoryImage::size - 31, bench.image));
}

void TestOneWireLink::writesBlockThatReadsBackIntact_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("block");
    QByteArray counting;
    for (int i = 0; i < 32; ++i)
        counting.append(char(i + 1));
    QByteArray withEscapes = counting;
    // 0xE3 sits at the first byte, the last byte and two neighbouring positions. A data 0xE3 goes
    // on the line twice, so these rows check that such bytes still arrive intact.
    withEscapes[0] = char(0xE3);
    withEscapes[7] = char(0xE3);
    withEscapes[8] = char(0xE3);
    withEscapes[31] = char(0xE3);
    QTest::newRow("first block") << 0 << counting;
    QTest::newRow("0xE3 data bytes") << 0x0120 << withEscapes;
    QTest::newRow("all 0xE3") << 0x1000 << QByteArray(32, char(0xE3));
    QTest::newRow("last block, all ones") << 8160 << QByteArray(32, char(0xFF));
}

void TestOneWireLink::writesBlockThatReadsBackIntact()
{
    QFETCH(int, address);
    QFETCH(QByteArray, block);
    Bench bench;
    // Zeroing the memory first lets the checks below prove that only the 32 addressed bytes
    // changed.
    std::fill(bench.memoryButton.memory.begin(), bench.memoryButton.memory.end(), 0x00);
    bench.adapter.touch(bench.memoryButton);
    for (int i = 0; i < 32; ++i)
        bench.image[address + i] = std::uint8_t(block[i]);
    QVERIFY(bench.open());
    QVERIFY(bench.link.OWreset());
    QVERIFY(bench.link.OWwriteblock(address, bench.image));

    const auto written = bench.memoryButton.memory.begin() + address;
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&*written), 32), block);
    QVERIFY(std::all_of(bench.memoryButton.memory.begin(), written, [](auto b) { return b == 0; }));
    QVERIFY(std::all_of(written + 32, bench.memoryButton.memory.end(),
                        [](auto b) { return b == 0; }));

    // The image is overwritten with 0x42 before the read-back, so bytes that match can only have
    // come from the iButton.
    std::fill_n(bench.image.bytes.begin() + address, 32, std::uint8_t(0x42));
    QVERIFY(bench.link.OWreset());
    QVERIFY(bench.link.OWreadblock(address, bench.image));
    for (int i = 0; i < 32; ++i)
        QCOMPARE(bench.image[address + i], std::uint8_t(block[i]));
}

void TestOneWireLink::failedWriteIsNotReportedAsDone_data()
{
    // The write's bus traffic: write scratchpad (36 bytes), read scratchpad
    // (37), copy scratchpad (5), read the scratchpad's status (5). An
    // iButton that bounces is back for the next reset.
    QTest::addColumn<int>("busBytes");
    QTest::addColumn<bool>("bounces");
    QTest::addColumn<bool>("shorted");
    QTest::addColumn<bool>("written");
    QTest::newRow("left during the data") << 20 << false << false << false;
    QTest::newRow("left while the scratchpad is checked") << 36 + 10 << false << false << false;
    QTest::newRow("left before the authorisation ends") << 36 + 37 + 3 << false << false << false;
    QTest::newRow("left after the copy") << 36 + 37 + 5 << false << false << false;
    QTest::newRow("bounced during the data") << 20 << true << false << false;
    QTest::newRow("bounced while the scratchpad is checked") << 36 + 10 << true << false << false;
    QTest::newRow("bounced before the authorisation ends") << 36 + 37 + 3 << true << false << false;
    // Only an iButton that is back after the whole copy lets the write be reported as done; every
    // other row must report failure.
    QTest::newRow("bounced after the copy") << 36 + 37 + 5 << true << false << true;
    QTest::newRow("shorted bus") << -1 << false << true << false;
}

void TestOneWireLink::failedWriteIsNotReportedAsDone()
{
    QFETCH(int, busBytes);
    QFETCH(bool, bounces);
    QFETCH(bool, shorted);
    QFETCH(bool, written);
    Bench bench;
    bench.adapter.touch(bench.memoryButton);
    for (int i = 0; i < 32; ++i)
        bench.image[0x40 + i] = std::uint8_t(0x80 + i);
    QVERIFY(bench.open());
    QVERIFY(bench.link.OWreset());
    if (bounces)
        bench.adapter.bounceAfter(busBytes);
    else
        bench.adapter.leaveAfter(busBytes);
    bench.adapter.setShorted(shorted);

    QCOMPARE(bench.link.OWwriteblock(0x40, bench.image), written);
    // A write reported as failed may still have reached the iButton when it
    // left after the copy; one reported as done always has. Either way the
    // page changes all at once or not at all.
    const bool copied = bench.memoryButton.memory[0x40] == 0x80;
    // An iButton that left just after the copy (36 + 37 + 5 = 78 bus bytes) has its page changed
    // even though the write reports failure.
    if (written || busBytes == 36 + 37 + 5)
        QVERIFY(copied);
    else
        QVERIFY(!copied);
    // 0x5F is the block's last byte. If the page was copied it holds 0x80 + 31 = 0x9F; if not, it
    // holds the 0xFF the memory started with. A half-copied page fails here.
    QCOMPARE(bench.memoryButton.memory[0x5F], copied ? 0x9F : 0xFF);
}

void TestOneWireLink::blockCutShortIsNotRead()
{
    Bench bench;
    std::fill(bench.memoryButton.memory.begin(), bench.memoryButton.memory.end(), 0x11);
    bench.adapter.touch(bench.memoryButton);
    QVERIFY(bench.open());
    QVERIFY(bench.link.OWreset());
    bench.adapter.leaveAfter(20);
    QVERIFY(!bench.link.OWreadblock(0x200, bench.image));
    // The image starts as all zero, so any byte that is set would show that part of the cut-short
    // block was stored.
    QVERIFY(std::all_of(bench.image.bytes.begin(), bench.image.bytes.end(),
                        [](auto b) { return b == 0; }));
}

void TestOneWireLink::silentAdapterTimesOutEveryTransaction()
{
    Bench bench;
    bench.adapter.touch(bench.memoryButton);
    bench.adapter.setSilent(true);
    bench.image[0x20] = 0x33;
    const MemoryImage before = bench.image;
    QVERIFY(bench.open());

    QElapsedTimer clock;
    clock.start();
    QVERIFY(!bench.link.OWreset());
    // The first reset waits out the whole reply timeout, with 2 ms of slack for the clock.
    QVERIFY(clock.elapsed() >= OneWireLink::replyTimeoutMs - 2);
    QVERIFY(!bench.link.OWreadSerial());
    QVERIFY(!bench.link.OWreadblock(0x20, bench.image));
    QVERIFY(!bench.link.OWwriteblock(0x20, bench.image));
    // The four failed calls together stay under four timeouts plus a second, so together they wait
    // no more than about one timeout each.
    QVERIFY(clock.elapsed() < 4 * OneWireLink::replyTimeoutMs + 1000);
    QCOMPARE(bench.link.rxCount(), 0);
    QVERIFY(bench.image.bytes == before.bytes);
    // No timer may be left running after the last timeout.
    QVERIFY(!bench.link.Timer2->isActive());
}

void TestOneWireLink::sendDuringWaitIsRefused()
{
    Bench bench;
    bench.adapter.setThrottled(true); // 150 bus bytes take about 160 ms
    QVERIFY(bench.open());
    QVERIFY(!bench.link.OWreset()); // calibrates; nobody on the bus
    bench.adapter.clearReceived();

    bool nestedResult = true;
    bool sawWaiting = false;
    // The single shot fires while OWsend is waiting for its 150 replies, so the nested reset runs
    // inside that wait and must be refused.
    QTimer::singleShot(10, &bench.link, [&] {
        sawWaiting = bench.link.isWaiting();
        nestedResult = bench.link.OWreset();
    });
    QVERIFY(bench.link.OWsend(bytes({0xE1}) + readSlots(150), 150));
    QVERIFY(sawWaiting);
    QVERIFY(!nestedResult);
    QCOMPARE(bench.link.rxCount(), 150);
    // The adapter received only the outer send's bytes, so the refused reset put nothing on the
    // line.
    QCOMPARE(bench.adapter.received(), bytes({0xE1}) + readSlots(150));
}

void TestOneWireLink::replyBeyondBufferIsDropped()
{
    Bench bench;
    QVERIFY(bench.open());
    QVERIFY(!bench.link.OWreset()); // calibrates; nobody on the bus
    const int sent = OneWireLink::rxCapacity + 99;
    // More replies come back than the buffer holds. OWsend reports failure, keeps the first
    // rxCapacity bytes and drops the rest.
    QVERIFY(!bench.link.OWsend(bytes({0xE1}) + readSlots(sent), sent));
    QCOMPARE(bench.link.rxCount(), OneWireLink::rxCapacity);
    // Nobody is on the bus, so each read slot comes back as 0xFF, right up to the buffer's last
    // slot.
    QCOMPARE(bench.link.rxBuffer()[OneWireLink::rxCapacity - 1], 0xFF);
}

void TestOneWireLink::throttledAdapterKeepsLinePace()
{
    Bench bench;
    bench.adapter.touch(bench.memoryButton);
    bench.adapter.setThrottled(true);
    QVERIFY(bench.open());
    QVERIFY(bench.link.OWreset());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(bench.link.OWreadblock(0, bench.image));
    // 37 bytes down the line and one more byte time for the last answer,
    // then the presence check: 2 bytes down and the answer.
    const qint64 lineMinimumNs = (37 + 1 + 2 + 1) * Ds2480Emulator::byteTimeNs;
    // With throttling on, the block read cannot finish sooner than those 41 byte times at line
    // speed.
    QVERIFY(clock.nsecsElapsed() >= lineMinimumNs);
}

void TestOneWireLink::emulatorAnswersAsTheAdapter_data()
{
    // Raw line traffic from power-up, with a DS1996 full of 0x5A on the bus.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("firstByte"); // of the iButton's memory afterwards
    // The first byte after power-up goes to calibration and gets no reply, so only 0xC5 is
    // answered.
    QTest::newRow("first byte calibrates") << bytes({0xC1, 0xC5}) << bytes({0xCD}) << 0x5A;
    QTest::newRow("reset at every speed")
            << bytes({0xE3, 0xC1, 0xC5, 0xC9, 0xCD}) << bytes({0xCD, 0xCD, 0xCD, 0xCD}) << 0x5A;
    QTest::newRow("E3 twice is one data byte")
            << bytes({0xE3, 0xC5, 0xE1, 0xE3, 0xE3, 0xFF}) << bytes({0xCD, 0xE3, 0xFF}) << 0x5A;
    QTest::newRow("E3 once returns to command mode")
            << bytes({0xE3, 0xC5, 0xE1, 0xFF, 0xE3, 0xC5}) << bytes({0xCD, 0xFF, 0xCD}) << 0x5A;
    // The address bytes FE 1F give 0x1FFE, the second-to-last byte of memory. Two 0x5A come back,
    // and the third read slot gets 0xFF.
    QTest::newRow("read memory runs to the end")
            << bytes({0xE3, 0xC5, 0xE1, 0xCC, 0xF0, 0xFE, 0x1F, 0xFF, 0xFF, 0xFF})
            << bytes({0xCD, 0xCC, 0xF0, 0xFE, 0x1F, 0x5A, 0x5A, 0xFF}) << 0x5A;
    const QByteArray writeTwoBytes
            = bytes({0xE3, 0xC5, 0xE1, 0xCC, 0x0F, 0x00, 0x00, 0x11, 0x22, 0xE3, 0xC5});
    const QByteArray wroteTwoBytes = bytes({0xCD, 0xCC, 0x0F, 0x00, 0x00, 0x11, 0x22, 0xCD});
    const QByteArray readStatus = bytes({0xE3, 0xC5, 0xE1, 0xCC, 0xAA, 0xFF, 0xFF, 0xFF});
    // The two copy rows differ only in the copy's last byte, 0x1F against 0x01. Only with 0x01
    // does memory[0] become 0x11, and the status read then ends in 0x81 instead of 0x01.
    QTest::newRow("copy refused without the right E/S")
            << writeTwoBytes + bytes({0xE1, 0xCC, 0x55, 0x00, 0x00, 0x1F}) + readStatus
            << wroteTwoBytes
                       + bytes({0xCC, 0x55, 0x00, 0x00, 0x1F, 0xCD, 0xCC, 0xAA, 0x00, 0x00, 0x01})
            << 0x5A;
    QTest::newRow("copy of what was written")
            << writeTwoBytes + bytes({0xE1, 0xCC, 0x55, 0x00, 0x00, 0x01}) + readStatus
            << wroteTwoBytes
                       + bytes({0xCC, 0x55, 0x00, 0x00, 0x01, 0xCD, 0xCC, 0xAA, 0x00, 0x00, 0x81})
            << 0x11;
}

void TestOneWireLink::emulatorAnswersAsTheAdapter()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, reply);
    Bench bench;
    std::fill(bench.memoryButton.memory.begin(), bench.memoryButton.memory.end(), 0x5A);
    bench.adapter.touch(bench.memoryButton);
    QVERIFY(bench.open());
    // The expected reply length tells OWsend how many bytes to wait for, so the comparison covers
    // the whole reply.
    QVERIFY(bench.link.OWsend(line, int(reply.size())));
    const auto *received = reinterpret_cast<const char *>(bench.link.rxBuffer().data());
    QCOMPARE(QByteArray(received, bench.link.rxCount()), reply);
    QTEST(int(bench.memoryButton.memory[0]), "firstByte");
}

QTEST_GUILESS_MAIN(TestOneWireLink)
#include "tst_onewirelink.moc"
