/*
 * Runs the built orvane-setup executable as a child process. The first table gives argument sets
 * that must be answered without any display: the exit code is checked, stdout and stderr are
 * matched against regular expressions, and the spare data folder must never be created. The second
 * test starts the program on a data folder, given in either form of --data-dir, waits until it has
 * saved its settings there while still running, then kills it.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Runs the built program, as a user or a desktop launcher would.
class TestCommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answersWithoutWindow_data();
    void answersWithoutWindow();
    void dataDirHoldsTheSettings_data();
    void dataDirHoldsTheSettings();

private:
    // Shared by all rows: its path "unused" is passed as a data folder and must still not exist
    // after each run.
    QTemporaryDir m_dir;
};

void TestCommandLine::answersWithoutWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<QString>("output"); // a pattern for stdout
    QTest::addColumn<QString>("errors"); // a pattern for stderr

    // The version is escaped so its dots match literally, and the pattern is anchored to a single
    // trailing newline.
    const QString version
            = u"^orvane-setup "_s + QRegularExpression::escape(ORVANE_VERSION) + u"\n$"_s;
    const QString usage = u"Usage: \\S*orvane-setup \\[options\\]\n"_s;
    // Errors give the program name, the message, a blank line, then the usage line. The message is
    // a regex fragment, so rows escape their full stops.
    const QString usageError = u"^orvane-setup: %1\n\n"_s + usage;
    QTest::newRow("help") << QStringList {u"--help"_s} << 0
                          << u"^"_s + usage + u"(.|\n)*--version(.|\n)*--data-dir <dir>"_s
                          << u"^$"_s;
    QTest::newRow("help names the demo")
            << QStringList {u"--help"_s} << 0 << u"\n  --demo +Runs a demonstration"_s << u"^$"_s;
    QTest::newRow("version") << QStringList {u"--version"_s} << 0 << version << u"^$"_s;
    // The short -v still prints only the version, and the data folder given before it is not
    // created.
    QTest::newRow("version with a data dir")
            << QStringList {u"--data-dir"_s, m_dir.filePath(u"unused"_s), u"-v"_s} << 0 << version
            << u"^$"_s;
    QTest::newRow("data dir without a value")
            << QStringList {u"--data-dir"_s} << 2 << u"^$"_s
            << usageError.arg(u"Missing value after '--data-dir'\\."_s);
    QTest::newRow("empty data dir") << QStringList {u"--data-dir="_s} << 2 << u"^$"_s
                                    << usageError.arg(u"The data folder given is empty\\."_s);
    QTest::newRow("demo with a data dir")
            << QStringList {u"--demo"_s, u"--data-dir"_s, m_dir.filePath(u"unused"_s)} << 2
            << u"^$"_s
            << usageError.arg(u"The demo keeps its own data folder: --demo and --data-dir "
                              u"cannot go together\\."_s);
    // An unknown option wins over --help: exit 2 and nothing on stdout.
    QTest::newRow("unknown option") << QStringList {u"--verbose"_s, u"--help"_s} << 2 << u"^$"_s
                                    << usageError.arg(u"Unknown option 'verbose'\\."_s);
    QTest::newRow("stray argument") << QStringList {u"Tarnell.ini"_s} << 2 << u"^$"_s
                                    << usageError.arg(u"Unexpected argument 'Tarnell.ini'\\."_s);
}

// None of these may need a display: the program is run without one.
void TestCommandLine::answersWithoutWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitStatus);
    QFETCH(QString, output);
    QFETCH(QString, errors);

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With these variables removed, no display is at hand, so a row cannot pass by opening a
    // window.
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        environment.remove(name);
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ORVANE_SETUP_EXECUTABLE), arguments);
    // A run that does not finish within 60 seconds fails the row.
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    const QString standardOutput = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString standardError = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(QRegularExpression(output).match(standardOutput).hasMatch(),
             qPrintable(standardOutput));
    QVERIFY2(QRegularExpression(errors).match(standardError).hasMatch(), qPrintable(standardError));
    QCOMPARE(program.exitCode(), exitStatus);
    QVERIFY(!QFileInfo::exists(m_dir.filePath(u"unused"_s)));
}

void TestCommandLine::dataDirHoldsTheSettings_data()
{
    QTest::addColumn<bool>("joined");
    QTest::newRow("--data-dir DIR") << false;
    QTest::newRow("--data-dir=DIR") << true;
}

// The program starts on the folder given and saves its settings there. They
// turn both readers off, so that the program touches no device and can be
// ended at any point: killed while opening a port, it would leave the port's
// lock file behind.
void TestCommandLine::dataDirHoldsTheSettings()
{
    QFETCH(bool, joined);
    const QDir folder(m_dir.filePath(joined ? u"joined"_s : u"apart"_s));
    QVERIFY(folder.mkpath(u"."_s));
    const QString settings = folder.filePath(u"Tarnell.ini"_s);
    {
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[SetUp]\nCardON=False\nIButtonON=False\n");
    }
    // The settings count as saved once the file holds CompanyCode=, a key the file written above
    // does not contain.
    const auto saved = [&settings] {
        QFile file(settings);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("CompanyCode=");
    };

    const QStringList arguments = joined ? QStringList {u"--data-dir="_s + folder.path()}
                                         : QStringList {u"--data-dir"_s, folder.path()};
    QProcess program;
    program.start(QStringLiteral(ORVANE_SETUP_EXECUTABLE), arguments);
    QVERIFY(program.waitForStarted());
    // This waits up to 60 seconds for either the save or the end of the program. It then also
    // requires the program to be still running, so saving and then exiting, or exiting early,
    // fails.
    const bool savedWhileRunning
            = QTest::qWaitFor([&] { return program.state() != QProcess::Running || saved(); },
                              60000)
              && program.state() == QProcess::Running;
    // The program is killed whatever the outcome, and its stderr is shown if the check failed.
    program.kill();
    program.waitForFinished();
    QVERIFY2(savedWhileRunning, program.readAllStandardError().constData());
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
