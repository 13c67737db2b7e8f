#include "ds2480emulator.h"
#include "platform/iniprofile.h"
#include "platform/terminationsignals.h"
#include "support/testfiles.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>

using namespace Qt::StringLiterals;

namespace {

constexpr int startTimeoutMs = 60'000; // the sanitizers make start-up slow
constexpr int exitTimeoutMs = 30'000;

// The places QSerialPort may have locked a device in: LCK.. and the path
// below /dev with '/' as '_', in the first of these folders it can use.
QStringList lockFiles(const QString &device)
{
    QString name = device;
    if (name.startsWith(u"/dev/"_s))
        name.remove(0, 5);
    name = u"LCK.."_s + name.replace(u'/', u'_');
    QStringList paths;
    for (const QString &folder :
         {u"/var/lock"_s, u"/etc/locks"_s, u"/var/spool/locks"_s, u"/var/spool/uucp"_s, u"/tmp"_s,
          u"/var/tmp"_s, u"/var/lock/lockdev"_s, u"/run/lock"_s})
        paths.append(folder + u'/' + name);
    return paths;
}

bool anyExists(const QStringList &paths)
{
    return std::any_of(paths.cbegin(), paths.cend(),
                       [](const QString &path) { return QFile::exists(path); });
}

} // namespace

// The real program, started on a data folder whose I-Button adapter is an
// emulated one and whose card reader is off, ended by a signal.
class TestShutdown : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signalsWaitUntilStarted();
    void signalClosesLikeTheUser_data();
    void signalClosesLikeTheUser();
};

// Signals caught before start() are reported after it, in order; the
// actions they had before come back with the end of the watch.
void TestShutdown::signalsWaitUntilStarted()
{
    struct sigaction before = {};
    QCOMPARE(::sigaction(SIGHUP, nullptr, &before), 0);
    {
        platform::TerminationSignals caught;
        QSignalSpy received(&caught, &platform::TerminationSignals::received);
        QCOMPARE(::raise(SIGHUP), 0);
        QCOMPARE(::raise(SIGTERM), 0);
        QCoreApplication::processEvents();
        QVERIFY(received.isEmpty());
        caught.start();
        QVERIFY(received.wait(exitTimeoutMs));
        QCOMPARE(received, (QList<QList<QVariant>> {{SIGHUP}, {SIGTERM}}));
    }
    struct sigaction after = {};
    QCOMPARE(::sigaction(SIGHUP, nullptr, &after), 0);
    QVERIFY(after.sa_handler == before.sa_handler);
}

void TestShutdown::signalClosesLikeTheUser_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestShutdown::signalClosesLikeTheUser()
{
    QFETCH(int, signalNumber);
    Ds2480Emulator adapter;
    QVERIFY2(adapter.isReady(), qPrintable(adapter.errorString()));
    QTemporaryDir data;
    const QString settingsFile = data.filePath(u"Tarnell.ini"_s);
    const QByteArray settings = "[SetUp]\nCardON=False\nIButtonON=True\nCOMport=1\n\n[Ports]\nCOM1="
                                + adapter.slavePath().toLocal8Bit() + '\n';
    QVERIFY(writeFile(settingsFile, settings));

    QSignalSpy opened(&adapter, &Ds2480Emulator::poweredUp);
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    program.setProcessEnvironment(environment);
    QSignalSpy finished(&program, &QProcess::finished);
    program.start(QStringLiteral(ORVANE_SETUP_PROGRAM), {u"--data-dir"_s, data.path()});
    QVERIFY(opened.wait(startTimeoutMs));
    const QStringList locks = lockFiles(adapter.slavePath());
    QVERIFY(anyExists(locks));

    // The settings saved at start are taken away, so that only the save on
    // the way out can bring them back.
    QVERIFY(writeFile(settingsFile, settings));
    QCOMPARE(::kill(pid_t(program.processId()), signalNumber), 0);
    // The event loop runs meanwhile, so the adapter answers the program.
    QVERIFY(finished.wait(exitTimeoutMs));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(!anyExists(locks));
    const IniProfile saved(settingsFile);
    QCOMPARE(saved.readString(u"SetUp"_s, u"DateFormat"_s, u"missing"_s), u"UK"_s);
    QCOMPARE(saved.readString(u"SetUp"_s, u"CardON"_s, u"missing"_s), u"False"_s);
}

QTEST_GUILESS_MAIN(TestShutdown)
#include "tst_shutdown.moc"
