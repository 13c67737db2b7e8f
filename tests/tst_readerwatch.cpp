// The reader watch against pcscd and the vpcd reader: each card put in or
// taken out is told, and stopping ends the wait inside pcscd at once.

#include "platform/pcscreaderwatch.h"
#include "platform/simulated/virtualcard.h"
#include "support/virtualcardslot.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

class TestReaderWatch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cardsComingAndGoingAreTold();
    void stoppingEndsTheWait();
};

void TestReaderWatch::cardsComingAndGoingAreTold()
{
    platform::PcscReaderWatch watch;
    QSignalSpy changed(&watch, &platform::ReaderWatch::changed);
    watch.start();
    // Once watching, it tells so: what came before is looked at.
    QVERIFY(changed.wait(5000));
    QVERIFY(watch.watching());
    QVERIFY(!changed.wait(300)); // nothing happens, nothing is told

    VirtualCardSlot slot;
    VirtualCard card(VirtualCard::Kind::Sle4442);
    QVERIFY(slot.insert(card));
    QTRY_VERIFY_WITH_TIMEOUT(changed.size() >= 2, 2000);
    const qsizetype told = changed.size();
    QVERIFY(slot.pull());
    QTRY_VERIFY_WITH_TIMEOUT(changed.size() > told, 2000);
}

void TestReaderWatch::stoppingEndsTheWait()
{
    platform::PcscReaderWatch watch;
    QSignalSpy changed(&watch, &platform::ReaderWatch::changed);
    watch.start();
    QVERIFY(changed.wait(5000));
    QElapsedTimer clock;
    clock.start();
    watch.stop();
    QVERIFY(!watch.watching());
    QVERIFY2(clock.elapsed() < 1000, "the wait in pcscd was not cancelled");
    // Started again, it watches again.
    watch.start();
    QVERIFY(changed.wait(5000));
    QVERIFY(watch.watching());
}

QTEST_GUILESS_MAIN(TestReaderWatch)
#include "tst_readerwatch.moc"
