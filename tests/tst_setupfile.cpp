/*
 * Checks the setup text file format: one "AAAA","VV" line with CRLF for each byte of the setup
 * image, written in upper-case hex and read back leniently. setupfile::content turns a MemoryImage
 * into text, setupfile::read clears the setup part of an image and then fills it from text, and
 * withTxtExtension decides the file name used for saving or loading.
 */
#include "settings/memorycodec.h"
#include "settings/setupfile.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestSetupFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writesQuotedHexLines();
    void readsLeniently_data();
    void readsLeniently();
    void roundTrips();
    void forcesTxtExtension_data();
    void forcesTxtExtension();
};

// Each line is 13 bytes: a quoted 4-digit address, a comma, a quoted 2-digit value and CR LF, so
// 512 lines make 6656 bytes.
void TestSetupFile::writesQuotedHexLines()
{
    MemoryImage image;
    // Byte 0 is 0xA1 and byte 1 is 37 + 0xA1 = 0xC6, which are the two lines the prefix check
    // expects.
    for (int address = 0; address < 512; ++address)
        image[address] = std::uint8_t(address * 37 + 0xA1);
    // Because the total size is exactly 512 lines, this byte must not be written.
    image[512] = 0xEE; // beyond the setup image
    const QByteArray text = setupfile::content(image);
    QVERIFY(text.startsWith("\"0000\",\"A1\"\r\n\"0001\",\"C6\"\r\n"));
    QCOMPARE(text.size(), 512 * 13);
    for (int address = 0; address < 512; ++address) {
        const QByteArray line
                = QString::asprintf("\"%04X\",\"%02X\"\r\n", address, unsigned(image[address]))
                          .toLatin1();
        QCOMPARE(text.mid(address * 13, 13), line);
    }
}

// Each row reads one line after a line that sets byte 5, and checks the
// bytes it leaves.
void TestSetupFile::readsLeniently_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("value");
    // Quotes may sit anywhere: they are removed before the address and value are parsed.
    QTest::newRow("written form") << "\"0010\",\"7F\""_ba << 0x10 << 0x7F;
    QTest::newRow("quotes anywhere") << "\"00\"1\"0\",7\"F\"\"\""_ba << 0x10 << 0x7F;
    QTest::newRow("lower case, no leading zeros") << "\"   1f\",\"  a\""_ba << 0x1F << 0x0A;
    // A line without quotes is skipped, so address 0x10 keeps the 0 it got when the setup image
    // was cleared.
    QTest::newRow("unquoted short form skipped") << "0010,7F"_ba << 0x10 << 0;
    QTest::newRow("no comma skipped") << "\"0010\" \"7F\""_ba << 0x10 << 0;
    // 0x1FF does not fit a byte, so the whole line is skipped rather than truncated.
    QTest::newRow("value above a byte skipped") << "\"0010\",\"1FF\""_ba << 0x10 << 0;
    // Unlike the skipped lines, an unparsable hex value is stored as 0.
    QTest::newRow("unreadable value is 0") << "\"0010\",\"zz\""_ba << 0x10 << 0;
    // The 0x33 fill survives here, showing that this address is neither cleared nor written.
    QTest::newRow("address beyond the image skipped") << "\"FFFF\",\"7F\""_ba << 0xFFFF << 0x33;
    // 0x400 lies outside the first 512 bytes but is still written.
    QTest::newRow("address beyond 512 kept") << "\"0400\",\"7F\""_ba << 0x400 << 0x7F;
}

void TestSetupFile::readsLeniently()
{
    QFETCH(QByteArray, line);
    QFETCH(int, address);
    MemoryImage image;
    // The 0x33 fill shows which bytes read() clears to 0 and which it leaves alone.
    image.bytes.fill(0x33);
    // The byte 5 line comes first, so a bad second line must not undo lines that were read before
    // it.
    setupfile::read("\"0005\",\"05\"\r\n" + line + "\r\n", image);
    QCOMPARE(image[5], 5);
    QTEST(int(image[address]), "value");
    QCOMPARE(image[6], 0); // the setup image was cleared first
}

void TestSetupFile::roundTrips()
{
    MemoryImage image;
    // i * 7 wraps modulo 256, so every value still fits in a byte.
    for (int i = 0; i < setupImageSize; ++i)
        image[i] = std::uint8_t(i * 7);
    MemoryImage loaded;
    // Only the setup image range is compared; bytes beyond it are outside the round trip.
    setupfile::read(setupfile::content(image), loaded);
    QVERIFY(std::equal(image.bytes.begin(), image.bytes.begin() + setupImageSize,
                       loaded.bytes.begin()));
}

void TestSetupFile::forcesTxtExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("append");
    QTest::addColumn<QString>("expected");
    // With append true, the extension after the last dot of the file name is replaced by .txt.
    QTest::newRow("other extension") << u"/a/setup.dat"_s << true << u"/a/setup.txt"_s;
    QTest::newRow("no extension, save") << u"/a/setup"_s << true << u"/a/setup.txt"_s;
    // With append false, a name without an extension is left as it is.
    QTest::newRow("no extension, load") << u"/a/setup"_s << false << u"/a/setup"_s;
    QTest::newRow("last dot") << u"/a/my.setup.dat"_s << true << u"/a/my.setup.txt"_s;
    // A dot in a folder name is not an extension, so .txt is appended.
    QTest::newRow("dot in folder only") << u"/a.b/setup"_s << true << u"/a.b/setup.txt"_s;
    QTest::newRow("upper case kept, load") << u"/a/SETUP.TXT"_s << false << u"/a/SETUP.TXT"_s;
    // An existing .txt in any letter case is kept, and so is its case.
    QTest::newRow("mixed case kept, save") << u"/a/Setup.Txt"_s << true << u"/a/Setup.Txt"_s;
}

void TestSetupFile::forcesTxtExtension()
{
    QFETCH(QString, path);
    QFETCH(bool, append);
    QTEST(setupfile::withTxtExtension(path, append), "expected");
}

QTEST_APPLESS_MAIN(TestSetupFile)
#include "tst_setupfile.moc"
