// Why a reader cannot be used, in words a site administrator can act on:
// the PC/SC results and serial-port failures, and the fault the card
// reader service keeps from its last look.

#include "media/cardreader.h"
#include "platform/readerfaults.h"
#include "support/fakememorycards.h"
#include "support/scripteddialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace platform::cardresult;
using platform::CardResult;
using platform::PortFault;
using platform::PortProblem;

class TestReaderFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cardResultsSayWhatToDo_data();
    void cardResultsSayWhatToDo();
    void portFaultsSayWhatToDo_data();
    void portFaultsSayWhatToDo();
    void portFailureIsDiagnosed_data();
    void portFailureIsDiagnosed();
    void cardReaderKeepsWhyItFailed_data();
    void cardReaderKeepsWhyItFailed();
    void readerRemovedInUseIsLost();
    void oldDriverToldOnceWhileLookingAgain();
};

void TestReaderFaults::cardResultsSayWhatToDo_data()
{
    QTest::addColumn<CardResult>("result");
    // An empty string requires cardReaderReason to return nothing. Otherwise the reason must
    // contain these words, so the wording can change around them.
    QTest::addColumn<QString>("words"); // what the reason must say; empty: no reason
    // A lost context means the reader or service is gone and the card reader has to build a new
    // one; card-level results keep the context.
    QTest::addColumn<bool>("lost"); // the context must be made afresh

    QTest::newRow("success") << success << QString() << false;
    QTest::newRow("no card") << noSmartcard << QString() << false;
    QTest::newRow("card taken out") << removedCard << QString() << false;
    QTest::newRow("card not usable") << cardNotUsable << QString() << false;
    QTest::newRow("service not running")
            << noService << u"systemctl enable --now pcscd.socket"_s << true;
    QTest::newRow("service stopped")
            << serviceStopped << u"systemctl enable --now pcscd.socket"_s << true;
    QTest::newRow("no reader") << noReadersAvailable << u"No card reader is attached"_s << true;
    QTest::newRow("refused by policy") << noAccess << u"policy"_s << false;
    QTest::newRow("security violation") << securityViolation << u"policy"_s << false;
    QTest::newRow("card held") << sharingViolation << u"held by another program"_s << false;
    QTest::newRow("card silent") << unresponsiveCard << u"does not answer"_s << false;
    QTest::newRow("card unpowered") << unpoweredCard << u"does not answer"_s << false;
    QTest::newRow("reader removed") << unknownReader << u"reader was removed"_s << true;
    QTest::newRow("reader unavailable") << readerUnavailable << u"reader was removed"_s << true;
    // A result with no row of its own is reported by its hex code.
    QTest::newRow("anything else") << CardResult(0x80100013) << u"error 0x80100013"_s << false;
}

void TestReaderFaults::cardResultsSayWhatToDo()
{
    QFETCH(CardResult, result);
    QFETCH(QString, words);
    const QString reason = platform::cardReaderReason(result);
    if (words.isEmpty())
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
    else
        QVERIFY2(reason.contains(words), qPrintable(reason));
    // QTEST compares against the "lost" column of the current row.
    QTEST(platform::readerLost(result), "lost");
}

void TestReaderFaults::portFaultsSayWhatToDo_data()
{
    QTest::addColumn<PortProblem>("problem");
    QTest::addColumn<QStringList>("words");

    const QString port = u"/dev/ttyUSB0"_s;
    // A default PortProblem stands for no fault and must give an empty reason. Every other row
    // names the device in its reason.
    QTest::newRow("fine") << PortProblem {} << QStringList();
    QTest::newRow("missing") << PortProblem {PortFault::Missing, port}
                             << QStringList {port, u"does not exist"_s};
    QTest::newRow("permission") << PortProblem {PortFault::PermissionDenied, port}
                                << QStringList {port, u"dialout"_s,
                                                u"sudo usermod -aG dialout $USER"_s};
    // A lock fault carries the pid of the holder, which the reason quotes.
    QTest::newRow("locked") << PortProblem {PortFault::Locked, port, 4321}
                            << QStringList {port, u"another program (process 4321)"_s};
    QTest::newRow("no adapter") << PortProblem {PortFault::NoAdapter, port}
                                << QStringList {port, u"No I-Button adapter answers"_s};
    // The Other fault passes on the text it was given, here Qt's own error string.
    QTest::newRow("other") << PortProblem {PortFault::Other, port, 0, u"Unknown error"_s}
                           << QStringList {port, u"Unknown error"_s};
}

void TestReaderFaults::portFaultsSayWhatToDo()
{
    QFETCH(PortProblem, problem);
    QFETCH(QStringList, words);
    const QString reason = platform::serialPortReason(problem);
    QCOMPARE(reason.isEmpty(), words.isEmpty());
    for (const QString &word : words)
        QVERIFY2(reason.contains(word), qPrintable(reason));
}

void TestReaderFaults::portFailureIsDiagnosed_data()
{
    // Only ttyUSB0 is ever created. The "missing" row asks about ttyGone, which never exists.
    QTest::addColumn<QString>("device"); // in a folder of the test's own
    QTest::addColumn<QByteArray>("lockFile");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<PortFault>("fault");
    QTest::addColumn<bool>("ourPid"); // the lock names this process

    QTest::newRow("missing") << u"ttyGone"_s << QByteArray() << true << PortFault::Missing << false;
    // %1 is replaced with this process's pid, so the lock names a live process and must be
    // reported as Locked with that pid. The stale-lock row has no %1 and keeps its fixed pid,
    // which is reported as Other with lockPid 0.
    QTest::newRow("locked") << u"ttyUSB0"_s << "%1\norvane\nhost\n"_ba << true << PortFault::Locked
                            << true;
    QTest::newRow("stale lock") << u"ttyUSB0"_s << "999999999\n"_ba << true << PortFault::Other
                                << false;
    QTest::newRow("not ours to use")
            << u"ttyUSB0"_s << QByteArray() << false << PortFault::PermissionDenied << false;
    QTest::newRow("other") << u"ttyUSB0"_s << QByteArray() << true << PortFault::Other << false;
}

void TestReaderFaults::portFailureIsDiagnosed()
{
    QFETCH(QString, device);
    QFETCH(QByteArray, lockFile);
    QFETCH(bool, readable);
    QFETCH(PortFault, fault);
    QFETCH(bool, ourPid);
    // Root bypasses file permissions, so a device with every permission removed would still open
    // and the PermissionDenied row could not fail as expected.
    if (!readable && ::geteuid() == 0)
        QSKIP("root may use any device");
    QTemporaryDir dir;
    QFile port(dir.filePath(u"ttyUSB0"_s));
    QVERIFY(port.open(QIODevice::WriteOnly));
    port.close();
    // An empty permission set leaves the device unreadable by anyone except root.
    if (!readable)
        QVERIFY(port.setPermissions(QFileDevice::Permissions()));
    if (!lockFile.isEmpty()) {
        // The lock file is written into the same temporary folder, which is passed below as the
        // only lock directory searched.
        QFile lock(dir.filePath(u"LCK..ttyUSB0"_s));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(
                QString::fromLatin1(lockFile).arg(QCoreApplication::applicationPid()).toLatin1());
    }

    // The last argument is the error text carried into the Other fault when no specific cause is
    // found.
    const PortProblem problem
            = platform::diagnosePort(dir.filePath(device), {dir.path()}, u"as Qt says it"_s);
    QCOMPARE(problem.fault, fault);
    QCOMPARE(problem.device, dir.filePath(device));
    QCOMPARE(problem.lockPid, ourPid ? QCoreApplication::applicationPid() : 0);
}

void TestReaderFaults::cardReaderKeepsWhyItFailed_data()
{
    QTest::addColumn<CardResult>("established");
    QTest::addColumn<QByteArrayList>("readers");
    QTest::addColumn<QByteArrayList>("refused");
    QTest::addColumn<CardResult>("fault");

    // A failed context keeps its own result. With a context, an empty reader list gives
    // noReadersAvailable, and a listed reader the library refuses gives unknownReader.
    QTest::newRow("service down") << noService << QByteArrayList() << QByteArrayList() << noService;
    QTest::newRow("no reader") << success << QByteArrayList() << QByteArrayList()
                               << noReadersAvailable;
    QTest::newRow("reader refused")
            << success << QByteArrayList {"Reader"} << QByteArrayList {"Reader"} << unknownReader;
    QTest::newRow("reader found") << success << QByteArrayList {"Reader"} << QByteArrayList()
                                  << success;
}

void TestReaderFaults::cardReaderKeepsWhyItFailed()
{
    QFETCH(CardResult, established);
    QFETCH(CardResult, fault);
    FakeMemoryCards cards;
    ScriptedDialogs dialogs;
    cards.establishResult = established;
    QFETCH(QByteArrayList, readers);
    QFETCH(QByteArrayList, refused);
    cards.readers = readers;
    cards.refusedReaders = refused;
    CardReader reader(cards, cards, dialogs);

    // initCardReader's return, readerReady and lastFault must all agree: success only when a
    // reader was taken up.
    QCOMPARE(reader.initCardReader(), fault == success);
    QCOMPARE(reader.readerReady(), fault == success);
    QCOMPARE(reader.lastFault(), fault);
}

void TestReaderFaults::readerRemovedInUseIsLost()
{
    FakeMemoryCards cards;
    ScriptedDialogs dialogs;
    cards.readers = {"Reader"};
    CardReader reader(cards, cards, dialogs);
    QVERIFY(reader.initCardReader());

    // The reader goes away while in use. Connecting still returns true, but there is no card type,
    // the reader is no longer ready, and the fault is kept.
    cards.connectResult = readerUnavailable;
    QVERIFY(reader.connectCard());
    QCOMPARE(reader.cardType(), 0);
    QVERIFY(!reader.readerReady());
    QCOMPARE(reader.lastFault(), readerUnavailable);

    // Plugged back: a context made afresh finds it.
    cards.connectResult = noSmartcard;
    cards.calls.clear();
    QVERIFY(reader.restartCardReader());
    QVERIFY(reader.readerReady());
    // Restarting must release everything it held before making a new context, in this order. Only
    // the first four calls are compared, so what follows the new context can vary.
    QCOMPARE(cards.calls.mid(0, 4),
             (QStringList {u"MCardDisconnect"_s, u"MCardShutdown"_s, u"SCardReleaseContext"_s,
                           u"SCardEstablishContext"_s}));
}

void TestReaderFaults::oldDriverToldOnceWhileLookingAgain()
{
    FakeMemoryCards cards;
    ScriptedDialogs dialogs;
    // A reader reported under this name must be turned down with the critical message below, and
    // init fails.
    cards.readers = {"TOWITOKO CHIPDRIVE 0"};
    CardReader reader(cards, cards, dialogs);
    dialogs.expectMessage(
            u"Remove old Chipdrive smart card driver\r\nReplace with version 3.1 driver"_s,
            u"Error"_s, platform::MsgIcon::Critical);
    QVERIFY(!reader.initCardReader());
    // The card poll looks again every second: the message is not repeated.
    QVERIFY(!reader.restartCardReader());
    QVERIFY(dialogs.allAnswered());
}

QTEST_GUILESS_MAIN(TestReaderFaults)
#include "tst_readerfaults.moc"
