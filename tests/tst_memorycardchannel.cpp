/*
 * Tests card identification and memory access through MemoryCardChannel, with a VirtualCard behind
 * a small in-process transport. The transport passes each APDU to the virtual card and copies back
 * its answer; an empty answer stands for a card pulled during the command. The tests cover the
 * kind and capacity reported for each card type, a blank card's probe leaving memory unchanged or
 * close to it, and SLE4442 writes being accepted only after the PSC.
 */
#include "platform/memorycardchannel.h"
#include "platform/simulated/virtualcard.h"

#include <QTest>

#include <algorithm>

using platform::CardResult;
using platform::MemoryCardChannel;
using Kind = MemoryCardChannel::Kind;
namespace cardresult = platform::cardresult;

// QTest data columns of these enum types need them registered as metatypes.
Q_DECLARE_METATYPE(VirtualCard::Kind)
Q_DECLARE_METATYPE(MemoryCardChannel::Kind)

namespace {

// The reader with a virtual card on it: a card pulled in the middle of a
// command leaves an empty answer, as pcsc-lite gives one.
class VirtualCardTransport final : public platform::CardTransport
{
public:
    // Holds a reference, so the card must outlive the transport; each test keeps both as locals in
    // the same scope.
    explicit VirtualCardTransport(VirtualCard &card)
        : m_card(card)
    { }

    CardResult transmit(std::span<const std::uint8_t> apdu, std::span<std::uint8_t> reply,
                        std::size_t &replyLength) override
    {
        const std::optional<VirtualCard::Bytes> answer
                = m_card.process(VirtualCard::Bytes(apdu.begin(), apdu.end()));
        // Answers longer than the reply buffer are cut to fit. A missing answer gives length 0
        // while the call still reports success.
        replyLength = answer ? std::min(answer->size(), reply.size()) : 0;
        if (answer)
            std::copy_n(answer->begin(), replyLength, reply.begin());
        return cardresult::success;
    }

    // The ATR is truncated the same way to the caller's buffer.
    CardResult status(std::span<std::uint8_t> atr, std::size_t &atrLength) override
    {
        const VirtualCard::Bytes bytes = m_card.atr();
        atrLength = std::min(bytes.size(), atr.size());
        std::copy_n(bytes.begin(), atrLength, atr.begin());
        return cardresult::success;
    }

private:
    VirtualCard &m_card;
};

} // namespace

class TestMemoryCardChannel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identifiesCards_data();
    void identifiesCards();
    void blankProbeSurvivesPulledCard();
    void readsBackSle4442Writes();
};

void TestMemoryCardChannel::identifiesCards_data()
{
    QTest::addColumn<VirtualCard::Kind>("cardKind");
    QTest::addColumn<int>("cardCapacity");
    QTest::addColumn<bool>("blank");
    QTest::addColumn<MemoryCardChannel::Kind>("kind");
    QTest::addColumn<int>("capacity");
    // Each I2C size is tried written and blank, and must be reported with its exact byte capacity.
    for (const int size : {8192, 16384, 32768, 65536}) {
        const QByteArray name = QByteArray::number(size);
        QTest::newRow("I2C " + name)
                << VirtualCard::Kind::I2c << size << false << Kind::I2c << size;
        QTest::newRow("blank I2C " + name)
                << VirtualCard::Kind::I2c << size << true << Kind::I2c << size;
    }
    // The capacity column is ignored for non-I2C cards; an SLE4442 must report 256 bytes, and a
    // processor card is unusable with 0.
    QTest::newRow("SLE4442") << VirtualCard::Kind::Sle4442 << 0 << true << Kind::Sle4442 << 256;
    QTest::newRow("processor card")
            << VirtualCard::Kind::Processor << 0 << true << Kind::NotUsable << 0;
}

void TestMemoryCardChannel::identifiesCards()
{
    QFETCH(VirtualCard::Kind, cardKind);
    QFETCH(int, cardCapacity);
    QFETCH(bool, blank);
    VirtualCard card(cardKind, cardCapacity);
    // A non-blank card gets a header that starts with a manager-card kind byte, so identification
    // can read it without probing.
    if (!blank)
        card.setMemory(0, {0xB1, 0x00, 0x12, 0x34, 0x56});
    const VirtualCard::Bytes before = card.memory();
    VirtualCardTransport transport(card);
    MemoryCardChannel channel(transport);
    channel.identify();
    QTEST(channel.kind(), "kind");
    QTEST(channel.capacity(), "capacity");
    // Compared in full, so the probe must restore every byte it touched.
    QVERIFY(card.memory() == before); // a blank card's probe puts byte 0 back
}

void TestMemoryCardChannel::blankProbeSurvivesPulledCard()
{
    // Pulled during the probe's first and second write: never identified,
    // and byte 0 of the card is 0xFF or, at worst, the probe's marker.
    for (const int writes : {0, 1}) {
        VirtualCard card(VirtualCard::Kind::I2c, 16384);
        card.pullAfterWrites(writes);
        VirtualCardTransport transport(card);
        MemoryCardChannel channel(transport);
        channel.identify();
        QCOMPARE(channel.kind(), Kind::NotUsable);
        const VirtualCard::Bytes memory = card.memory();
        // Bytes 1 to 16383 must all stay 0xFF; byte 0 is left out of the count because it may hold
        // the probe's marker.
        QCOMPARE(std::count(memory.begin() + 1, memory.end(), 0xFF), 16383);
    }
}

void TestMemoryCardChannel::readsBackSle4442Writes()
{
    VirtualCard card(VirtualCard::Kind::Sle4442);
    VirtualCardTransport transport(card);
    MemoryCardChannel channel(transport);
    channel.identify();
    const std::uint8_t bytes[] = {1, 2, 3};
    // Before the PSC is accepted the card drops writes while answering 90 00.
    QCOMPARE(channel.writeMemory(40, bytes, 3), cardresult::notTransacted);
    const std::uint8_t wrong[] = {1, 2, 3};
    // A wrong code is refused with wrongChv and does not unlock the card.
    QCOMPARE(channel.presentCode(wrong), cardresult::wrongChv);
    const std::uint8_t psc[] = {0xFF, 0xFF, 0xFF};
    QCOMPARE(channel.presentCode(psc), cardresult::success);
    QCOMPARE(channel.writeMemory(40, bytes, 3), cardresult::success);
    std::uint8_t read[3] {};
    QCOMPARE(channel.readMemory(40, read, 3), cardresult::success);
    // After the PSC is accepted, the same write reads back byte for byte.
    QVERIFY(std::equal(read, read + 3, bytes));
}

QTEST_GUILESS_MAIN(TestMemoryCardChannel)
#include "tst_memorycardchannel.moc"
