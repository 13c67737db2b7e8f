// Readers picked up while the program runs, against a pcscd of the test's
// own: started after the program, stopped and started again mid-run. The
// card poll runs on its timer with the reader watch, as in the program, and
// must use the reader again within two seconds each time, without restart.

#include "media/cardpoll.h"
#include "media/mediasession.h"
#include "media/operatorcards.h"
#include "platform/pcscmemorycards.h"
#include "platform/pcscreaderwatch.h"
#include "platform/randomsource.h"
#include "platform/readerfaults.h"
#include "platform/simulated/virtualcard.h"
#include "registry/registry.h"
#include "support/privatepcscd.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"
#include "vcard/vpcdcard.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

using namespace Qt::StringLiterals;

namespace {

constexpr int pickUpMs = 2000;

const QString notRunning = platform::cardReaderReason(platform::cardresult::noService);

// The card poll of the program over pcsc-lite, its statuses written down.
struct Program
{
    Program()
    {
        writeFile(dir.filePath(u"SiteList.txt"_s), "North, 1234 \r\n");
        cardPoll.setReaderWatch(&watch);
        QObject::connect(&cardPoll, &CardPoll::statusChanged,
                         [this](const QString &status) { statuses << status; });
        reader.initCardReader();
        cardPoll.setReaderInUse(true);
        cardPoll.Timer1->start();
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    RandomSource random {8};
    Registry registry {dir.path(), dialogs, random};
    PcscMemoryCards cards;
    CardReader reader {cards, cards, dialogs};
    MediaSession session;
    OperatorCardState operatorState;
    OperatorCards operatorCards {reader, dialogs, random, operatorState};
    platform::PcscReaderWatch watch;
    CardPoll cardPoll {reader, operatorCards, operatorState, session, registry, dialogs};
    QStringList statuses;
};

// A 64K setup card.
std::unique_ptr<VirtualCard> setupCard()
{
    auto card = std::make_unique<VirtualCard>(VirtualCard::Kind::I2c, 8192);
    VirtualCard::Bytes header(16, 0);
    header[0] = 0xA1;
    header[14] = 39; // the format marker
    header[15] = 25;
    card->setMemory(0, header);
    return card;
}

bool insert(VpcdCard &slot)
{
    std::string error;
    return slot.insert(PrivatePcscd::vpcdPort, error);
}

} // namespace

class TestReaderPickup : public QObject
{
    Q_OBJECT
public:
    explicit TestReaderPickup(PrivatePcscd &pcscd)
        : m_pcscd(pcscd)
    { }

private Q_SLOTS:
    void initTestCase();
    void serviceStartedLaterIsUsed();
    void serviceRestartedMidRunIsUsedAgain();

private:
    PrivatePcscd &m_pcscd;
};

void TestReaderPickup::initTestCase()
{
    if (!PrivatePcscd::available())
        QSKIP("a pcscd of the test's own needs root, unshare(1) and the vpcd driver");
}

void TestReaderPickup::serviceStartedLaterIsUsed()
{
    Program p;
    QTRY_COMPARE(p.cardPoll.readerReason(), notRunning);
    QVERIFY(m_pcscd.start());
    QTRY_VERIFY_WITH_TIMEOUT(p.reader.readerReady(), pickUpMs);
    QVERIFY(p.cardPoll.readerReason().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(p.statuses.contains(u"No card inserted"_s), pickUpMs);
    QVERIFY(m_pcscd.stop());
}

void TestReaderPickup::serviceRestartedMidRunIsUsedAgain()
{
    QVERIFY(m_pcscd.start());
    Program p;
    QTRY_VERIFY_WITH_TIMEOUT(p.statuses.contains(u"No card inserted"_s), pickUpMs);
    const auto card = setupCard();
    VpcdCard slot(*card);
    QVERIFY(insert(slot));
    QTRY_VERIFY_WITH_TIMEOUT(p.statuses.contains(u"64K Setup Smart Card"_s), pickUpMs);

    // The reader goes with the service, and comes back with it.
    p.statuses.clear();
    QVERIFY(m_pcscd.stop());
    QTRY_VERIFY_WITH_TIMEOUT(p.statuses.contains(notRunning), pickUpMs);
    QVERIFY(m_pcscd.start());
    QVERIFY(insert(slot));
    QTRY_VERIFY_WITH_TIMEOUT(p.statuses.contains(u"64K Setup Smart Card"_s), pickUpMs);
    QVERIFY(p.cardPoll.readerReason().isEmpty());
}

// pcsc-lite reads the socket's name once, before the first call.
int main(int argc, char *argv[])
{
    PrivatePcscd pcscd;
    qputenv("PCSCLITE_CSOCK_NAME", pcscd.socketPath().toLocal8Bit());
    QCoreApplication app(argc, argv);
    TestReaderPickup test(pcscd);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_readerpickup.moc"
