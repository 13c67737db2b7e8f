// Operator cards through the whole stack: pcsc-lite, pcscd, the vpcd reader
// driver and a virtual SLE4442 with its PSC and error counter.

#include "media/cardreader.h"
#include "media/operatorcards.h"
#include "media/operatorworkflow.h"
#include "platform/pcscmemorycards.h"
#include "platform/randomsource.h"
#include "platform/simulated/virtualcard.h"
#include "registry/registry.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"
#include "support/virtualcardslot.h"

#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <memory>

using namespace Qt::StringLiterals;
using operatorcard::Psc;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;
using Code = VirtualCard::Code;
using Bytes = VirtualCard::Bytes;

namespace {

constexpr int companyCode = 1234;

Code codeOf(const Psc &psc)
{
    return {std::uint8_t(psc[0]), std::uint8_t(psc[1]), std::uint8_t(psc[2])};
}

Bytes recordOf(const Bytes &memory)
{
    return Bytes(memory.begin() + operatorcard::recordFirst,
                 memory.begin() + operatorcard::recordLast + 1);
}

} // namespace

class TestOperatorDevice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void programmedCardReadsBack_data();
    void programmedCardReadsBack();
    void reprogramBlankAndProgramAgain();
    void failedRecordWriteIsAnErrorAndPutsCardBack();
    void failedBlankingPutsCardBack();
    void cardPulledBetweenPscChangeAndRecordWrite();
    void lastTryIsNotSpentOnAStrandedPsc();
    void workflowKeepsRegistryAndCardInStep();

private:
    // What the card poll does when a card goes in: read it, decode it, and
    // present the PSC its record names. False for an unusable card.
    bool insertAndPresent(VirtualCard &card);
    void expectProgrammed();
    // The workflow's question, then the card programmed.
    void expectProgramming();

    ScriptedDialogs m_dialogs;
    RandomSource m_random {11};
    PcscMemoryCards m_library;
    CardReader m_reader {m_library, m_library, m_dialogs};
    OperatorCardState m_state;
    OperatorCards m_cards {m_reader, m_dialogs, m_random, m_state};
    VirtualCardSlot m_slot;
};

void TestOperatorDevice::initTestCase()
{
    QVERIFY2(m_reader.initCardReader(), "pcscd with the vpcd reader is not running");
}

void TestOperatorDevice::init()
{
    m_state = OperatorCardState();
}

void TestOperatorDevice::cleanup()
{
    QVERIFY(m_slot.pull());
    QVERIFY(m_dialogs.allAnswered());
}

void TestOperatorDevice::cleanupTestCase()
{
    m_reader.shutdownCardReader();
}

bool TestOperatorDevice::insertAndPresent(VirtualCard &card)
{
    if (!m_slot.insert(card) || !m_reader.connectCard() || m_reader.cardType() != 3
        || !m_reader.readSLEBlock(0, CardReader::sleSize))
        return false;
    m_state.cardMark = m_reader.markCard();
    if (operatorcard::isBlankCard(m_reader.cardData))
        return m_cards.presentCardPIN(operatorcard::blankPSC);
    return m_cards.decodeSLEcard() && m_cards.presentCardPIN(m_state.cardPIN);
}

void TestOperatorDevice::expectProgrammed()
{
    m_dialogs.expectMessage(u"Smart Card Programmed OK"_s, u"Card"_s, MsgIcon::None);
}

void TestOperatorDevice::expectProgramming()
{
    m_dialogs.expectMessage(u"Programme Smart Card ?"_s, u"Confirm"_s, MsgIcon::None,
                            MsgButtons::OkCancel, MsgAnswer::Ok);
    expectProgrammed();
}

void TestOperatorDevice::programmedCardReadsBack_data()
{
    QTest::addColumn<int>("site");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("flags");
    // Every flag combination is laid out by the screen tests; here the
    // numbers that span both bytes.
    QTest::newRow("reset timers") << 512 << 4021 << 1;
    QTest::newRow("clock in, any site, 300") << 300 << 300 << 130;
    QTest::newRow("both, any site, top numbers") << 65535 << 65535 << 131;
}

void TestOperatorDevice::programmedCardReadsBack()
{
    QFETCH(int, site);
    QFETCH(int, number);
    QFETCH(int, flags);
    VirtualCard card(VirtualCard::Kind::Sle4442);
    QVERIFY(insertAndPresent(card));
    expectProgrammed();
    QVERIFY(m_cards.encodeSLEcard({u"Operator"_s, number, flags, site}, companyCode));
    QCOMPARE(card.psc(), codeOf(m_state.cardPIN));
    QCOMPARE(card.memory()[30], 0x04);
    QCOMPARE(card.memory()[31], 0xD2);
    QCOMPARE(card.memory()[45], 0xFF); // beyond the record

    // Next time it goes in, the card is known by its own record.
    m_state = OperatorCardState();
    QVERIFY(insertAndPresent(card));
    QCOMPARE(m_state.cardSite, site);
    QCOMPARE(m_state.cardNumber, number);
    QCOMPARE(m_state.cardFlags, flags);
    QCOMPARE(card.triesLeft(), 3);
}

void TestOperatorDevice::reprogramBlankAndProgramAgain()
{
    VirtualCard card(VirtualCard::Kind::Sle4442);
    QVERIFY(insertAndPresent(card));
    expectProgrammed();
    QVERIFY(m_cards.encodeSLEcard({u"A"_s, 4021, 1, 512}, companyCode));
    // Still in the reader: new options over the PSC it was just given.
    expectProgrammed();
    QVERIFY(m_cards.encodeSLEcard({u"A"_s, 4021, 131, 300}, companyCode));
    QVERIFY(insertAndPresent(card));
    QCOMPARE(m_state.cardFlags, 131);
    QCOMPARE(m_state.cardSite, 300);

    m_dialogs.expectMessage(u"Smart Card Blanked OK"_s, u"Card"_s, MsgIcon::None);
    QVERIFY(m_cards.blankSLEcard());
    QCOMPARE(recordOf(card.memory()), Bytes(15, 0xFF));
    QCOMPARE(card.psc(), (Code {0xFF, 0xFF, 0xFF}));
    // The blanked card, still in the reader, takes a new operator at once.
    expectProgrammed();
    QVERIFY(m_cards.encodeSLEcard({u"B"_s, 77, 2, 512}, companyCode));
    QVERIFY(insertAndPresent(card));
    QCOMPARE(m_state.cardNumber, 77);
    QCOMPARE(card.triesLeft(), 3);
}

void TestOperatorDevice::failedRecordWriteIsAnErrorAndPutsCardBack()
{
    VirtualCard card(VirtualCard::Kind::Sle4442);
    card.protectByte(30); // stays 0xFF: the company number cannot be written
    QVERIFY(insertAndPresent(card));
    const Bytes before = card.memory();
    m_dialogs.expectMessage(u"Error Programming Smart Card"_s, u"Error"_s, MsgIcon::Critical);
    QVERIFY(!m_cards.encodeSLEcard({u"A"_s, 4021, 1, 512}, companyCode));

    QCOMPARE(card.memory(), before);
    QCOMPARE(card.psc(), (Code {0xFF, 0xFF, 0xFF}));
    QCOMPARE(m_state.cardPIN, operatorcard::blankPSC);
    QVERIFY(!m_state.stranded);
    QVERIFY(insertAndPresent(card)); // still a blank card that takes the blank PSC
    QCOMPARE(card.triesLeft(), 3);
}

void TestOperatorDevice::failedBlankingPutsCardBack()
{
    VirtualCard card(VirtualCard::Kind::Sle4442);
    QVERIFY(insertAndPresent(card));
    expectProgrammed();
    QVERIFY(m_cards.encodeSLEcard({u"A"_s, 4021, 3, 512}, companyCode));
    const Bytes programmed = card.memory();
    const Code psc = card.psc();
    card.protectByte(30); // now holds 0x04 for good

    m_dialogs.expectMessage(u"Error Writing Smart Card"_s, u"Error"_s, MsgIcon::Critical);
    QVERIFY(!m_cards.blankSLEcard());
    QCOMPARE(card.memory(), programmed);
    QCOMPARE(card.psc(), psc);
    QVERIFY(insertAndPresent(card));
    QCOMPARE(m_state.cardNumber, 4021);
    QCOMPARE(card.triesLeft(), 3);
}

// The card leaves the reader after taking its new PSC and before its record
// is written. It keeps its old record and the new PSC. The program remembers
// both; the next time a card whose record names the old PSC goes in, it is
// offered the new PSC first and, when it takes it, given the old one back:
// the card reads as it did before programming, with all three tries.
void TestOperatorDevice::cardPulledBetweenPscChangeAndRecordWrite()
{
    VirtualCard card(VirtualCard::Kind::Sle4442);
    QVERIFY(insertAndPresent(card));
    card.pullAfterWrites(1); // gone at the record write, after the PSC change
    m_dialogs.expectMessage(u"Error Programming Smart Card"_s, u"Error"_s, MsgIcon::Critical);
    QVERIFY(!m_cards.encodeSLEcard({u"A"_s, 4021, 1, 512}, companyCode));
    QVERIFY(m_state.stranded);
    QCOMPARE(card.psc(), codeOf(m_state.stranded->chipPIN));
    QCOMPARE(card.memory(), Bytes(256, 0xFF));

    // Another blank card first: it refuses the stranded PSC, takes its own,
    // and has its three tries back.
    VirtualCard other(VirtualCard::Kind::Sle4442);
    QVERIFY(insertAndPresent(other));
    QCOMPARE(other.triesLeft(), 3);
    QVERIFY(m_state.stranded);

    card.pullAfterWrites(INT_MAX);
    QVERIFY(insertAndPresent(card));
    QCOMPARE(card.psc(), (Code {0xFF, 0xFF, 0xFF}));
    QCOMPARE(card.triesLeft(), 3);
    QVERIFY(!m_state.stranded);
    expectProgrammed();
    QVERIFY(m_cards.encodeSLEcard({u"A"_s, 4021, 1, 512}, companyCode));
    QVERIFY(insertAndPresent(card));
    QCOMPARE(m_state.cardNumber, 4021);
}

// A card whose record names the stranded PSC, down to its last try: either
// PSC may be wrong, and a wrong one locks it. Neither is presented.
void TestOperatorDevice::lastTryIsNotSpentOnAStrandedPsc()
{
    VirtualCard card(VirtualCard::Kind::Sle4442);
    QVERIFY(insertAndPresent(card));
    card.pullAfterWrites(1);
    m_dialogs.expectMessage(u"Error Programming Smart Card"_s, u"Error"_s, MsgIcon::Critical);
    QVERIFY(!m_cards.encodeSLEcard({u"A"_s, 4021, 1, 512}, companyCode));
    QVERIFY(m_state.stranded);
    const Code chipCode = card.psc();

    card.pullAfterWrites(INT_MAX);
    card.setTriesLeft(1);
    m_dialogs.expectMessage(u"This card has one try of its PIN left, and which PIN it holds is "
                            u"not certain: it may have been taken out while its PIN was being "
                            u"changed.\r\n\r\nNo PIN was tried, so the card keeps its last "
                            u"try. It cannot be programmed or blanked here."_s,
                            u"Warning"_s, MsgIcon::Exclamation);
    QVERIFY(!insertAndPresent(card));
    QCOMPARE(card.triesLeft(), 1);
    QCOMPARE(card.psc(), chipCode);
    QVERIFY(m_state.stranded); // still known for when the card has its tries back

    // With two tries left the stranded PSC is offered, as before.
    card.setTriesLeft(2);
    QVERIFY(insertAndPresent(card));
    QCOMPARE(card.triesLeft(), 3);
    QVERIFY(!m_state.stranded);
}

// The operator workflow over the real reader stack: a new operator is
// registered under the number its card holds, and a change reaches both.
void TestOperatorDevice::workflowKeepsRegistryAndCardInStep()
{
    QTemporaryDir dir;
    Registry registry(dir.path(), m_dialogs, m_random);
    QVERIFY(writeFile(registry.sitesFile(), "North, 512 \r\nDepot, 300 \r\n"));
    registry.loadSitesDataFile();
    MediaSession session;
    OperatorWorkflow workflow(registry, m_cards, m_state, session, m_dialogs,
                              u"Orvane Setup Utility"_s);

    VirtualCard card(VirtualCard::Kind::Sle4442);
    QVERIFY(insertAndPresent(card));
    m_state.cardInserted = true;
    workflow.openBlankCard();
    expectProgramming();
    QCOMPARE(workflow.programmeCard({u"Ann"_s, true, false, false, 1, 0}, companyCode),
             PanelAfter::Closed);
    QCOMPARE(registry.cardCount(), 1);
    const CardEntry ann = registry.cards.first();
    QCOMPARE(ann.flagBits, 1);
    QCOMPARE(ann.siteNumber, 300);

    // Back in the reader, the card names the registered operator.
    m_state = OperatorCardState();
    QVERIFY(insertAndPresent(card));
    m_state.cardInserted = true;
    const OperatorCardView shown = workflow.openOperatorCard();
    QCOMPARE(shown.number, ann.number);
    QCOMPARE(shown.name, std::optional<QString>(u"Ann"_s));
    QCOMPARE(shown.sitePosition, std::optional<int>(1));
    expectProgramming();
    QCOMPARE(workflow.programmeCard({u"Ann B"_s, true, true, true, 2, ann.number}, companyCode),
             PanelAfter::Closed);

    QVERIFY(insertAndPresent(card));
    QCOMPARE(m_state.cardNumber, ann.number);
    QCOMPARE(m_state.cardFlags, 131);
    QCOMPARE(m_state.cardSite, 0);
    QCOMPARE(card.triesLeft(), 3);
    QCOMPARE(readFile(registry.cardsFile()),
             u"Ann B, %1 , 131 , 0 \r\n"_s.arg(ann.number).toLatin1());
}

QTEST_MAIN(TestOperatorDevice)
#include "tst_operatordevice.moc"
