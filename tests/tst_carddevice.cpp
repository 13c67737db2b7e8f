// The card reader service through the whole stack: pcsc-lite, pcscd, the
// vpcd reader driver and the virtual memory card.

#include "media/cardcheck.h"
#include "media/cardreader.h"
#include "media/mediawriter.h"
#include "platform/memoryimage.h"
#include "platform/pcscmemorycards.h"
#include "platform/randomsource.h"
#include "platform/simulated/virtualcard.h"
#include "support/fakeserialport.h"
#include "support/scripteddialogs.h"
#include "support/virtualcardslot.h"
#include "ui/form1.h"
#include "ui/framesetup.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using Kind = VirtualCard::Kind;
using Bytes = VirtualCard::Bytes;

namespace {

struct CardShape
{
    Kind kind;
    int capacity;
};

// Contents in which no 64 bytes repeat at another address.
Bytes pattern(int size, int seed = 0)
{
    // Each byte is 7*i plus 13 for every full 256 bytes, plus the seed, kept to its low 8 bits.
    // For example, with seed 0, byte 1 is 7 and byte 256 is (1792 + 13) & 0xFF = 13. So each
    // 256-byte page is shifted against the one before it.
    Bytes bytes(std::size_t(size), 0);
    for (int i = 0; i < size; ++i)
        bytes[std::size_t(i)] = std::uint8_t((i * 7 + (i >> 8) * 13 + seed) & 0xFF);
    return bytes;
}

// Copies count bytes of the reader's buffer, starting at first. There is no bounds check, so first
// + count must stay within cardBuffer.
Bytes cardBytes(const CardReader &reader, int first, int count)
{
    return Bytes(reader.cardBuffer.begin() + first, reader.cardBuffer.begin() + first + count);
}

// Takes the first CardReader::sleSize bytes of cardData, the buffer the SLE reads and writes use,
// not cardBuffer.
Bytes sleBytes(const CardReader &reader)
{
    return Bytes(reader.cardData.begin(), reader.cardData.begin() + CardReader::sleSize);
}

} // namespace

// Lets QTest::addColumn<Kind> and QFETCH(Kind, ...) carry the card kind enum in data rows.
Q_DECLARE_METATYPE(Kind)

class TestCardDevice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void noCard();
    void identifiesCards_data();
    void identifiesCards();
    void readsAndWritesI2cRanges();
    void refusesOverlongRangeWithoutCardAccess();
    void failedReadLeavesBufferAlone();
    void cardPulledMidWriteFailsTheWrite();
    void readsWholeSleCard();
    void sleCodeIsCountedAndLocks();
    void sleWritesNeedAcceptedCodeAndKeepItAcrossConnects();
    void sleProtectedByteFailsTheWrite();
    void changesSleCode();
    void waitsForCardState();
    void checkCards_data();
    void checkCards();
    void readCardImage();
    void startupReportsInsertedCard();

private:
    std::unique_ptr<VirtualCard> insert(Kind kind, int capacity = 0);

    ScriptedDialogs m_dialogs;
    PcscMemoryCards m_cards;
    // m_reader is built from m_cards and m_dialogs, so those two must stay declared above it:
    // members are constructed in declaration order, and moving them below would hand the reader
    // objects not yet constructed. The same m_cards object fills both of the reader's first two
    // parameters.
    CardReader m_reader {m_cards, m_cards, m_dialogs};
    VirtualCardSlot m_slot;
    std::unique_ptr<VirtualCard> m_card;
};

void TestCardDevice::initTestCase()
{
    // Every later test needs the running reader service, so the suite stops here without it. The
    // reader found must be the vpcd one, not a chipdrive reader.
    QVERIFY2(m_reader.initCardReader(), "pcscd with the vpcd reader is not running");
    QCOMPARE(m_reader.readerName(), QLatin1String(VirtualCardSlot::readerName));
    QVERIFY(!m_reader.chipdriveReader());
}

void TestCardDevice::init()
{
    // Drops any card the fixture still holds, so each test starts without a leftover card object.
    m_card.reset();
}

void TestCardDevice::cleanup()
{
    // Runs after every test, including noCard where nothing was inserted, and the pull must still
    // report success there.
    QVERIFY(m_slot.pull());
}

void TestCardDevice::cleanupTestCase()
{
    // Shutdown succeeds once; the second call must report false.
    QVERIFY(m_reader.shutdownCardReader());
    QVERIFY(!m_reader.shutdownCardReader());
}

std::unique_ptr<VirtualCard> TestCardDevice::insert(Kind kind, int capacity)
{
    // The caller owns the card through the returned pointer. If the slot refuses it, the card is
    // destroyed here and nullptr comes back, which is why every caller checks it with QVERIFY.
    auto card = std::make_unique<VirtualCard>(kind, capacity);
    if (!m_slot.insert(*card))
        return nullptr;
    return card;
}

void TestCardDevice::noCard()
{
    // An empty reader still connects; the missing card shows only as type 0 and size 0.
    QVERIFY(m_reader.connectCard());
    QCOMPARE(m_reader.cardType(), 0);
    QCOMPARE(m_reader.cardSize(), 0);
}

void TestCardDevice::identifiesCards_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<bool>("written");
    QTest::addColumn<int>("cardType");
    QTest::addColumn<int>("cardSize");
    // Each I2C size is tried blank and fully written, and the reported size must equal the
    // capacity either way. The SLE row expects 256 and the processor card 0.
    for (const int capacity : {8192, 16384, 32768, 65536}) {
        QTest::addRow("I2C %d blank", capacity) << Kind::I2c << capacity << false << 2 << capacity;
        QTest::addRow("I2C %d written", capacity) << Kind::I2c << capacity << true << 2 << capacity;
    }
    QTest::newRow("SLE4442") << Kind::Sle4442 << 256 << true << 3 << 256;
    QTest::newRow("processor card") << Kind::Processor << 0 << false << 1 << 0;
}

void TestCardDevice::identifiesCards()
{
    QFETCH(Kind, kind);
    QFETCH(int, capacity);
    QFETCH(bool, written);
    VirtualCard card(kind, capacity);
    // The whole card is filled, so the size probe meets written contents instead of a blank card.
    if (written)
        card.setMemory(0, pattern(card.capacity()));
    const Bytes before = card.memory();
    QVERIFY(m_slot.insert(card));

    QVERIFY(m_reader.connectCard());
    QTEST(m_reader.cardType(), "cardType");
    QTEST(m_reader.cardSize(), "cardSize");
    // Finding the size of a blank card writes byte 0 and puts it back.
    QCOMPARE(card.memory(), before);
}

void TestCardDevice::readsAndWritesI2cRanges()
{
    const auto card = insert(Kind::I2c, 65536);
    QVERIFY(card);
    const Bytes contents = pattern(65536);
    card->setMemory(0, contents);
    QVERIFY(m_reader.connectCard());

    // Both bounds are inclusive: 32768..65535 is exactly the upper 32768 bytes.
    QVERIFY(m_reader.readCardBlock(32768, 65535));
    QCOMPARE(cardBytes(m_reader, 32768, 32768), Bytes(contents.begin() + 32768, contents.end()));

    const Bytes image = pattern(512, 99);
    std::copy(image.begin(), image.end(), m_reader.cardBuffer.begin() + 1000);
    // 1000..1511 is 512 bytes. The neighbours at 999 and 1512 are compared afterwards to show
    // nothing spilled past either end.
    QVERIFY(m_reader.writeCardBlock(1000, 1511));
    const Bytes onCard = card->memory();
    QCOMPARE(Bytes(onCard.begin() + 1000, onCard.begin() + 1512), image);
    QCOMPARE(onCard[999], contents[999]);
    QCOMPARE(onCard[1512], contents[1512]);
}

void TestCardDevice::refusesOverlongRangeWithoutCardAccess()
{
    const auto card = insert(Kind::I2c, 32768);
    QVERIFY(card);
    card->setMemory(0, pattern(32768));
    QVERIFY(m_reader.connectCard());

    // The command count taken before the refused calls shows the ranges are turned down before any
    // command reaches the card. One byte past the end, 0..32768, is refused, while 0..32767 then
    // reads the whole card. The SLE read with 257 is refused, while readsWholeSleCard accepts 256.
    const int apdus = card->apduCount();
    QVERIFY(!m_reader.readCardBlock(0, 32768));
    QVERIFY(!m_reader.writeCardBlock(0, 32768));
    QVERIFY(!m_reader.readSLEBlock(0, 257));
    QCOMPARE(card->apduCount(), apdus);

    QVERIFY(m_reader.readCardBlock(0, 32767));
    QCOMPARE(cardBytes(m_reader, 0, 32768), pattern(32768));
}

void TestCardDevice::failedReadLeavesBufferAlone()
{
    const auto card = insert(Kind::I2c, 8192);
    QVERIFY(card);
    QVERIFY(m_reader.connectCard());
    card->failReads(true);
    // The buffer is prefilled with a marker so that any partial copy from the failing read would
    // show.
    m_reader.cardBuffer.fill(0x5A);
    QVERIFY(!m_reader.readCardBlock(0, 511));
    QCOMPARE(cardBytes(m_reader, 0, 512), Bytes(512, 0x5A));
}

void TestCardDevice::cardPulledMidWriteFailsTheWrite()
{
    const auto card = insert(Kind::I2c, 32768);
    QVERIFY(card);
    QVERIFY(m_reader.connectCard());
    // The second of the three write commands for 512 bytes never completes.
    card->pullAfterWrites(1);
    std::fill_n(m_reader.cardBuffer.begin(), 512, 0x11);
    // Only the returned result is checked here, not what reached the card.
    QVERIFY(!m_reader.writeCardBlock(0, 511));
}

void TestCardDevice::readsWholeSleCard()
{
    const auto card = insert(Kind::Sle4442);
    QVERIFY(card);
    // Seed 5 makes the contents differ from a blank SLE card's 0xFF bytes.
    card->setMemory(0, pattern(256, 5));
    QVERIFY(m_reader.connectCard());
    QVERIFY(m_reader.readSLEBlock(0, 256));
    QCOMPARE(sleBytes(m_reader), pattern(256, 5));
}

void TestCardDevice::sleCodeIsCountedAndLocks()
{
    const auto card = insert(Kind::Sle4442);
    QVERIFY(card);
    card->setPsc({0x12, 0x34, 0x56});
    QVERIFY(m_reader.connectCard());

    // A wrong code costs one of three tries; the right code brings the count back to 3.
    QVERIFY(!m_reader.verifyPIN(0xFF, 0xFF, 0xFF));
    QCOMPARE(card->triesLeft(), 2);
    QVERIFY(m_reader.verifyPIN(0x12, 0x34, 0x56));
    QCOMPARE(card->triesLeft(), 3);

    for (int i = 0; i < 3; ++i)
        QVERIFY(!m_reader.verifyPIN(0, 0, 0));
    QCOMPARE(card->triesLeft(), 0);
    // Locked for good: even the right code, writes and a change are refused.
    QVERIFY(!m_reader.verifyPIN(0x12, 0x34, 0x56));
    // The buffer is zeroed so that any accepted write would change the all-0xFF card. The card's
    // memory still being all 0xFF then proves every call was refused.
    m_reader.cardData.fill(0);
    QVERIFY(!m_reader.writeSLEBlock(32, 63));
    QVERIFY(!m_reader.changePIN(0x12, 0x34, 0x56, 1, 2, 3));
    QCOMPARE(card->memory(), Bytes(256, 0xFF));
    QCOMPARE(card->psc(), (VirtualCard::Code {0x12, 0x34, 0x56}));
}

void TestCardDevice::sleWritesNeedAcceptedCodeAndKeepItAcrossConnects()
{
    const auto card = insert(Kind::Sle4442);
    QVERIFY(card);
    QVERIFY(m_reader.connectCard());
    // Each byte holds its own address, so the checks after the write show exactly which bytes
    // landed.
    for (int i = 0; i < 256; ++i)
        m_reader.cardData[std::size_t(i)] = i;

    // The chip ignores the write; the service must not report it done.
    QVERIFY(!m_reader.writeSLEBlock(32, 255));
    QCOMPARE(card->memory(), Bytes(256, 0xFF));

    // The default code of an unused card is FF FF FF.
    QVERIFY(m_reader.verifyPIN(0xFF, 0xFF, 0xFF));
    // The card poll connects again and again; the PSC must stay accepted.
    QVERIFY(m_reader.connectCard());
    QCOMPARE(m_reader.cardType(), 3);
    // The range 32..255 includes both bounds: byte 255 is written, and byte 31 keeps its 0xFF.
    QVERIFY(m_reader.writeSLEBlock(32, 255));
    const Bytes onCard = card->memory();
    QCOMPARE(onCard[32], 32);
    QCOMPARE(onCard[255], 255);
    QCOMPARE(onCard[31], 0xFF);
}

void TestCardDevice::sleProtectedByteFailsTheWrite()
{
    const auto card = insert(Kind::Sle4442);
    QVERIFY(card);
    // Byte 20 is protected. Writing 0x00 over its 0xFF must fail the whole write and leave the
    // byte as it was.
    card->protectByte(20);
    QVERIFY(m_reader.connectCard());
    QVERIFY(m_reader.verifyPIN(0xFF, 0xFF, 0xFF));

    m_reader.cardData.fill(0xFF);
    m_reader.cardData[20] = 0x00;
    QVERIFY(!m_reader.writeSLEBlock(0, 31));
    QCOMPARE(card->memory()[20], 0xFF);
    // Writing what a protected byte already holds does no harm.
    m_reader.cardData[20] = 0xFF;
    m_reader.cardData[21] = 0x21;
    QVERIFY(m_reader.writeSLEBlock(0, 31));
    QCOMPARE(card->memory()[21], 0x21);
}

void TestCardDevice::changesSleCode()
{
    const auto card = insert(Kind::Sle4442);
    QVERIFY(card);
    QVERIFY(m_reader.connectCard());
    // A wrong old code is refused and leaves the code as FF FF FF.
    QVERIFY(!m_reader.changePIN(1, 2, 3, 4, 5, 6));
    QCOMPARE(card->psc(), (VirtualCard::Code {0xFF, 0xFF, 0xFF}));
    QVERIFY(m_reader.changePIN(0xFF, 0xFF, 0xFF, 4, 5, 6));
    QCOMPARE(card->psc(), (VirtualCard::Code {4, 5, 6}));
    QVERIFY(m_reader.verifyPIN(4, 5, 6));
}

void TestCardDevice::waitsForCardState()
{
    const auto card = insert(Kind::I2c, 16384);
    QVERIFY(card);
    QVERIFY(m_reader.connectCard());
    std::uint32_t state = 0;
    // With a card present the wait returns success. After the pull, the same call must return
    // something else.
    QCOMPARE(m_reader.waitForCardState(state), platform::cardresult::success);
    QVERIFY(m_slot.pull());
    QVERIFY(m_reader.waitForCardState(state) != platform::cardresult::success);
}

void TestCardDevice::checkCards_data()
{
    QTest::addColumn<int>("kind"); // -1: no card
    QTest::addColumn<int>("capacity");
    QTest::addColumn<bool>("msgON");
    QTest::addColumn<bool>("iButtonON");
    QTest::addColumn<bool>("i2cCard");
    QTest::addColumn<QString>("status"); // empty: the status line is left alone
    QTest::addColumn<bool>("buttons");
    QTest::addColumn<bool>("closesPanel");

    // The value -1 in the kind column means no card is inserted; real kinds are cast to int to
    // share that column.
    const int none = -1;
    const int i2c = int(Kind::I2c);
    // Every case runs both with messages on and quietly. Quiet I2C and processor rows expect no
    // status and, for I2C, no buttons. The no-card and SLE rows set their status either way.
    for (const bool msgON : {true, false}) {
        const char *msg = msgON ? "msgON" : "quiet";
        QTest::addRow("no card, I-Buttons, %s", msg)
                << none << 0 << msgON << true << false << u"No card or I-Button inserted"_s << false
                << true;
        QTest::addRow("no card, cards only, %s", msg)
                << none << 0 << msgON << false << false << u"No card inserted"_s << false << true;
        QTest::addRow("processor card, %s", msg)
                << int(Kind::Processor) << 0 << msgON << true << false
                << (msgON ? u"Invalid Card Type"_s : QString()) << false << false;
        QTest::addRow("SLE4442, %s", msg) << int(Kind::Sle4442) << 0 << msgON << true << false
                                          << u"Invalid Card Reader status"_s << false << false;
        const QList<std::pair<int, QString>> sizes {{8192, u"64K I2C smart card"_s},
                                                    {16384, u"128K I2C smart card"_s},
                                                    {32768, u"256K I2C smart card"_s},
                                                    {65536, u"512K I2C smart card"_s}};
        for (const auto &[capacity, name] : sizes)
            QTest::addRow("I2C %d, %s", capacity, msg)
                    << i2c << capacity << msgON << true << true << (msgON ? name : QString())
                    << msgON << false;
    }
}

void TestCardDevice::checkCards()
{
    QFETCH(int, kind);
    QFETCH(int, capacity);
    QFETCH(bool, msgON);
    QFETCH(bool, iButtonON);
    QFETCH(QString, status);
    std::unique_ptr<VirtualCard> card;
    // The card lives until the end of the test, so it stays inserted while checkCards runs.
    if (kind >= 0) {
        card = insert(Kind(kind), capacity);
        QVERIFY(card);
    }
    // The leading :: calls the free function, not this test slot of the same name.
    const CardCheck check = ::checkCards(m_reader, msgON, iButtonON);
    QTEST(check.i2cCard, "i2cCard");
    // An unset status maps to an empty string, matching rows where the status line is left alone.
    QCOMPARE(check.status.value_or(QString()), status);
    QTEST(check.cardButtonsEnabled, "buttons");
    QTEST(check.closeOperatorPanel, "closesPanel");
}

void TestCardDevice::readCardImage()
{
    const auto card = insert(Kind::I2c, 8192);
    QVERIFY(card);
    Bytes setup = pattern(512, 3);
    setup[0] = 0xA1;
    setup[14] = 0x27;
    setup[15] = 0x19;
    card->setMemory(0, setup);
    QVERIFY(m_reader.connectCard());

    MemoryImage image;
    // The image is prefilled with 0x77. Byte 512 still holding 0x77 afterwards shows only the
    // first 512 bytes are taken from the card.
    image.bytes.fill(0x77);
    const CardImageRead done = ::readCardImage(m_reader, image, u"Card Read Complete"_s);
    QVERIFY(done.read);
    QCOMPARE(done.status, u"Card Read Complete"_s);
    QCOMPARE(Bytes(image.bytes.begin(), image.bytes.begin() + 512), setup);
    QCOMPARE(image[512], 0x77);

    card->failReads(true);
    image.bytes.fill(0x77);
    // The message passed in is not used on failure. The status becomes "Card Read ERROR", and
    // image[0] keeps 0x77 because nothing is copied.
    const CardImageRead failed = ::readCardImage(m_reader, image, u"Card Write Complete"_s);
    QVERIFY(!failed.read);
    QCOMPARE(failed.status, u"Card Read ERROR"_s);
    QCOMPARE(image[0], 0x77);
}

void TestCardDevice::startupReportsInsertedCard()
{
    const auto card = insert(Kind::I2c, 32768);
    QVERIFY(card);
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    RandomSource random(1);
    PcscMemoryCards cards;
    FakeSerialPort serialPort;
    // The form gets its own PcscMemoryCards, again in two roles, and a fake serial port, so only
    // the card reader is real.
    MachineServices machine {dir.path(), dialogs, random, cards, cards, serialPort};
    Form1 form(machine);
    QVERIFY(form.Form_Load());
    QCOMPARE(form.LabelSt->text(), u"256K I2C smart card"_s);
    QVERIFY(!form.noCardReader());
    QVERIFY(form.framesetup()->cmdRead->isEnabled());

    // A setup card read onto the setup screen.
    setup::UnitSettings written;
    written.filter = u"77"_s;
    written.days[2].nightStart = 5;
    form.framesetup()->setValues(written);
    // The chosen values are encoded into the form's memory image. Its first 512 bytes are put on
    // the card, and the screen is reset to defaults, so the read that follows must bring the
    // written values back.
    form.framesetup()->encodeMemory();
    card->setMemory(
            0, Bytes(form.memoryImage().bytes.begin(), form.memoryImage().bytes.begin() + 512));
    form.framesetup()->setValues({});
    form.mediaWriter->cmdRead_Click();
    QCOMPARE(form.LabelSt->text(), u"Card Read Complete"_s);
    QCOMPARE(form.framesetup()->values(), written);
    form.close();
}

QTEST_MAIN(TestCardDevice)
#include "tst_carddevice.moc"
