// The I-Button adapter picked up while the program runs: a port that
// failed to open, or whose device went away, is opened again by the poll
// once it can be, and the reason is said once meanwhile.

#include "ds2480emulator.h"
#include "media/ibuttonpoll.h"
#include "media/mediasession.h"
#include "media/onewirelink.h"
#include "platform/iniprofile.h"
#include "platform/qtserialport.h"
#include "platform/readerfaults.h"
#include "platform/simulated/ibutton.h"
#include "support/fakeserialport.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestAdapterPickup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void failedPortIsOpenedAgain();
    void adapterUnpluggedAndPluggedBackIsUsedAgain();
};

void TestAdapterPickup::failedPortIsOpenedAgain()
{
    ScriptedDialogs dialogs;
    FakeSerialPort port;
    OneWireLink link(port);
    MediaSession session;
    IButtonPoll poll(link, session, dialogs);
    QStringList statuses;
    QObject::connect(&poll, &IButtonPoll::statusChanged,
                     [&statuses](const QString &status) { statuses << status; });
    port.opens = false;
    port.failure = {platform::PortFault::Missing, u"/dev/ttyUSB0"_s};
    poll.setPortNumber(3);
    poll.Timer3_Timer();
    poll.Timer3_Timer(); // still missing: said once
    QCOMPARE(statuses, QStringList {platform::serialPortReason(port.failure)});
    QCOMPARE(port.openedPorts, QList<int>({3, 3}));

    // Back, but nothing answers on it: said once, and the port is opened
    // afresh at every tick until an adapter answers.
    port.opens = true;
    poll.Timer3_Timer();
    poll.Timer3_Timer();
    QCOMPARE(port.openedPorts.size(), 4);
    QCOMPARE(statuses.size(), 2);
    QVERIFY2(statuses.last().contains(u"No I-Button adapter answers on serial port COM3"_s),
             qPrintable(statuses.last()));
}

void TestAdapterPickup::adapterUnpluggedAndPluggedBackIsUsedAgain()
{
    // The adapter's device under a name of its own, as udev gives a USB
    // adapter, which goes with the adapter and comes back with it.
    QTemporaryDir dir;
    const QString device = dir.filePath(u"ttyAdapter"_s);
    auto adapter = std::make_unique<Ds2480Emulator>();
    QVERIFY(QFile::link(adapter->slavePath(), device));
    writeFile(dir.filePath(u"Tarnell.ini"_s), "[Ports]\nCOM3=" + device.toLocal8Bit() + '\n');
    ScriptedDialogs dialogs;
    platform::QtSerialPort port {IniProfile(dir.filePath(u"Tarnell.ini"_s))};
    OneWireLink link(port);
    MediaSession session;
    IButtonPoll poll(link, session, dialogs);
    QStringList statuses;
    QObject::connect(&poll, &IButtonPoll::statusChanged,
                     [&statuses](const QString &status) { statuses << status; });
    poll.setPortNumber(3);
    QVERIFY(link.OpenPort(3));

    adapter.reset();
    QVERIFY(QFile::remove(device));
    poll.Timer3_Timer(); // nothing answers: the port is let go
    QVERIFY(!link.isPortOpen());
    poll.Timer3_Timer();
    poll.Timer3_Timer();
    QCOMPARE(statuses,
             QStringList({platform::serialPortReason({platform::PortFault::NoAdapter, device}),
                          platform::serialPortReason({platform::PortFault::Missing, device})}));

    adapter = std::make_unique<Ds2480Emulator>();
    QVERIFY(QFile::link(adapter->slavePath(), device));
    Ds1990a identity(0xAB1234);
    adapter->touch(identity);
    poll.Timer3_Timer();
    QVERIFY(link.isPortOpen());
    QCOMPARE(statuses.value(2), u"I-Button "_s);
    QVERIFY(poll.lastIButton().has_value());
    QVERIFY(poll.adapterReason().isEmpty());
}

QTEST_GUILESS_MAIN(TestAdapterPickup)
#include "tst_adapterpickup.moc"
