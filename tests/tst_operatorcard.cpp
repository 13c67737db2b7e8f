/*
 * Tests the operator record on a 257-entry card image. Seeds and a PSC are drawn, a record is laid
 * out and read back, and one changed byte must make readRecord refuse the card. Blanking must
 * leave a card that isBlankCard accepts.
 */
#include "operator/operatorcard.h"
#include "platform/randomsource.h"

#include <QTest>

#include <array>

using namespace operatorcard;
using CardImage = std::array<std::int32_t, 257>;

class TestOperatorCard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recordRoundTrips_data();
    void recordRoundTrips();
    void changedByteIsRefused();
    void blankingMakesBlankCard();
};

void TestOperatorCard::recordRoundTrips_data()
{
    QTest::addColumn<int>("site");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("flags");
    QTest::newRow("reset timers") << 512 << 4021 << 1;
    QTest::newRow("clock in, any site") << 0 << 300 << 130;
    QTest::newRow("both, any site") << 65535 << 0 << 131;
}

void TestOperatorCard::recordRoundTrips()
{
    QFETCH(int, site);
    QFETCH(int, number);
    QFETCH(int, flags);
    CardImage card;
    // 0x5A marks untouched bytes, so card[44] still holding it shows that the record stops before
    // there.
    card.fill(0x5A);
    // Seeding with site + number makes each row draw the same seeds and PSC on every run.
    RandomSource random(site + number);
    const Psc psc = drawSeedsAndPsc(card, random);
    for (int byte : psc)
        QVERIFY(byte >= 1 && byte <= 255);
    const int seedA = card[32];
    const int seedB = card[43];
    layOutRecord(card, 1234, site, number, flags);
    // 1234 is 0x04D2, stored high byte first.
    QCOMPARE(card[30], 0x04); // company number in plain
    QCOMPARE(card[31], 0xD2);
    QCOMPARE(card[32], seedA);
    QCOMPARE(card[43], seedB);
    QCOMPARE(card[44], 0x5A); // rewritten as read
    QVERIFY(!isBlankCard(card));

    const std::optional<Identity> identity = readRecord(card);
    QVERIFY(identity);
    QCOMPARE(identity->site, site);
    QCOMPARE(identity->number, number);
    QCOMPARE(identity->flags, flags);
    QCOMPARE(identity->psc, psc);
    QCOMPARE(card[35], (number >> 8) & 0xFF); // the image stays deciphered
}

void TestOperatorCard::changedByteIsRefused()
{
    CardImage card {};
    RandomSource random(1);
    drawSeedsAndPsc(card, random);
    layOutRecord(card, 1, 300, 300, 3);
    // A single flipped bit inside the record must make readRecord return nothing.
    card[37] ^= 0x40;
    QVERIFY(!readRecord(card));
}

void TestOperatorCard::blankingMakesBlankCard()
{
    CardImage card {};
    blankRecord(card);
    QVERIFY(isBlankCard(card));
    QCOMPARE(card[29], 0);
    QCOMPARE(card[50], 0xFF);
    QCOMPARE(card[51], 0);
}

QTEST_APPLESS_MAIN(TestOperatorCard)
#include "tst_operatorcard.moc"
