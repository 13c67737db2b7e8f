/*
 * Checks the card cipher helpers against fixed values and properties. rot_left keeps results to 8
 * bits, and algo_a is matched against reference outputs. encrypt and decrypt work on a 257-entry
 * card image: they change only the block, undo each other with matching seeds, and let a changed
 * byte spoil the bytes after it. random8 draws from 1 to 255.
 */
#include "cipher/cardcipher.h"
#include "platform/randomsource.h"

#include <QTest>

#include <array>

using namespace cipher;

class TestCipher : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rotatesLeft_data();
    void rotatesLeft();
    void matchesKeystreamReference_data();
    void matchesKeystreamReference();
    void enciphersTheReferenceBlock();
    void roundTripsOnlyTheBlock();
    void wrongSeedsOrChangedBytesBreakTheBlock();
    void drawsBytesOneTo255();
};

void TestCipher::rotatesLeft_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    // Results are masked to 8 bits: with a count of 0, 0x1A5 loses its ninth bit and becomes 0xA5.
    // A count of 8 is a full turn, and a negative count leaves 0x81 as it was.
    QTest::newRow("count 0") << 0 << 0x1A5 << 0xA5;
    QTest::newRow("count 8") << 8 << 0xA5 << 0xA5;
    QTest::newRow("negative count") << -2 << 0x81 << 0x81;
    QTest::newRow("bit 7 into bit 0") << 1 << 0x80 << 0x01;
    // 0x155 rotated left by 3 gives 0xAA once it is kept to 8 bits.
    QTest::newRow("wider value") << 3 << 0x155 << 0xAA;
}

void TestCipher::rotatesLeft()
{
    QFETCH(int, count);
    QFETCH(int, value);
    QTEST(rot_left(count, value), "expected");
}

void TestCipher::matchesKeystreamReference_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("expected");
    QTest::newRow("0, 0") << 0 << 0 << 0x4B;
    QTest::newRow("1, 2") << 1 << 2 << 0xF6;
    QTest::newRow("255, 255") << 255 << 255 << 0xB7;
    QTest::newRow("0x12, 0x34") << 0x12 << 0x34 << 0x61;
}

void TestCipher::matchesKeystreamReference()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QTEST(algo_a(a, b), "expected");
}

void TestCipher::enciphersTheReferenceBlock()
{
    // An all-zero card enciphered with the seeds 1 and 2 must give this exact block. Deciphering
    // with the same seeds brings back all zeros.
    std::array<std::int32_t, 257> card {};
    encrypt(card, 1, 2);
    QByteArray block;
    for (int n = blockFirst; n <= blockLast; ++n)
        block.append(char(card[n]));
    QCOMPARE(block.toHex(), QByteArray("f6e07f985f5cafd4bb6e"));
    decrypt(card, 1, 2);
    QCOMPARE(card, (std::array<std::int32_t, 257> {}));
}

void TestCipher::roundTripsOnlyTheBlock()
{
    std::array<std::int32_t, 257> card;
    for (int n = 0; n < 257; ++n)
        card[n] = (n * 37) & 0xFF;
    const auto original = card;
    RandomSource random(3);
    // Each round deciphers before the next begins, so every round starts from the original image
    // with new seeds.
    for (int round = 0; round < 100; ++round) {
        const int seedA = random8(random);
        const int seedB = random8(random);
        encrypt(card, seedA, seedB);
        // Entries 0, 32, 43 and 256, just outside the block and at its ends, must keep their
        // values.
        for (int n : {32, 43, 0, 256})
            QCOMPARE(card[n], original[n]);
        decrypt(card, seedA, seedB);
        QCOMPARE(card, original);
    }
}

void TestCipher::wrongSeedsOrChangedBytesBreakTheBlock()
{
    // A block whose bytes sum to 0 mod 256, as operator cards carry it.
    std::array<std::int32_t, 257> card {};
    const std::array<int, 9> plain = {0x02, 0x00, 0x0F, 0xB5, 0, 3, 0x11, 0x22, 0x33};
    int sum = 0;
    for (int i = 0; i < 9; ++i) {
        card[blockFirst + i] = plain[i];
        sum += plain[i];
    }
    // The last block byte balances the sum. Here the plain bytes add up to 303, 303 % 256 is 47,
    // and 256 - 47 = 209, so the block sums to 0 mod 256.
    card[blockLast] = (256 - sum % 256) & 0xFF;
    const auto original = card;
    auto blockSum = [](const std::array<std::int32_t, 257> &c) {
        int s = 0;
        for (int n = blockFirst; n <= blockLast; ++n)
            s += c[n];
        return s & 0xFF;
    };

    encrypt(card, 0x10, 0x20);
    auto changed = card;
    // One bit flipped in the enciphered entry 36 spoils entries 36 to 38 after deciphering, while
    // entry 39 comes back intact.
    changed[36] ^= 0x01;
    decrypt(changed, 0x10, 0x20);
    QVERIFY(blockSum(changed) != 0);
    for (int n = 36; n <= 38; ++n) // the changed byte and the two after it
        QVERIFY(changed[n] != original[n]);
    QCOMPARE(changed[39], original[39]);

    // A second seed off by one leaves a block whose sum is no longer 0.
    decrypt(card, 0x10, 0x21);
    QVERIFY(blockSum(card) != 0);
}

void TestCipher::drawsBytesOneTo255()
{
    RandomSource random(77);
    std::array<int, 256> seen {};
    // 20000 draws: 0 must never appear, and both ends of the range, 1 and 255, must.
    for (int i = 0; i < 20000; ++i)
        ++seen[random8(random)];
    QCOMPARE(seen[0], 0);
    QVERIFY(seen[1] > 0);
    QVERIFY(seen[255] > 0);
}

QTEST_APPLESS_MAIN(TestCipher)
#include "tst_cipher.moc"
