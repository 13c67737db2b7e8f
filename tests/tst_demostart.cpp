// The program started with --demo, as a person would start it: it makes
// its demo folder afresh in the cache folder and writes nowhere else, not
// in the usual data folder, not in the settings or data folders of the
// desktop.

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Entry
{
    qint64 size = 0;
    QDateTime modified;
    bool operator==(const Entry &) const = default;
};

// Every file and folder under root, by path from root.
QMap<QString, Entry> tree(const QString &root)
{
    QMap<QString, Entry> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        entries[QDir(root).relativeFilePath(info.filePath())]
                = {info.isDir() ? 0 : info.size(), info.lastModified()};
    }
    return entries;
}

// The paths added, removed or changed between two trees.
QStringList changes(const QMap<QString, Entry> &before, const QMap<QString, Entry> &after)
{
    QStringList changed;
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (before.value(it.key()) != it.value() || !before.contains(it.key()))
            changed << it.key();
    }
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key()))
            changed << it.key();
    }
    return changed;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
           && file.write(bytes) == bytes.size();
}

} // namespace

class TestDemoStart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writesOnlyItsOwnFolder();
};

void TestDemoStart::writesOnlyItsOwnFolder()
{
    QTemporaryDir home;
    const QDir root(home.path());
    const QString demoFolder = u"cache/orvane-setup/demo/"_s;
    // What a user has: settings and data of the usual installation, and what
    // the last demo left.
    QVERIFY(writeFile(root.filePath(u"data/orvane-setup/Tarnell.ini"_s),
                      "[SetUp]\nCompanyCode=77\n"));
    QVERIFY(writeFile(root.filePath(u"data/orvane-setup/CardList.txt"_s), "Real, 1 , 1 , 0 \r\n"));
    QVERIFY(writeFile(root.filePath(u"config/other.conf"_s), "kept\n"));
    QVERIFY(writeFile(root.filePath(demoFolder + u"unit12.csv"_s), "last demo\r\n"));
    QVERIFY(root.mkpath(u"runtime"_s));
    QFile::setPermissions(root.filePath(u"runtime"_s),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QMap<QString, Entry> before = tree(home.path());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, home.path());
    environment.insert(u"XDG_CACHE_HOME"_s, root.filePath(u"cache"_s));
    environment.insert(u"XDG_CONFIG_HOME"_s, root.filePath(u"config"_s));
    environment.insert(u"XDG_DATA_HOME"_s, root.filePath(u"data"_s));
    environment.insert(u"XDG_STATE_HOME"_s, root.filePath(u"state"_s));
    environment.insert(u"XDG_RUNTIME_DIR"_s, root.filePath(u"runtime"_s));
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(home.path());
    program.start(QStringLiteral(ORVANE_SETUP_EXECUTABLE), {u"--demo"_s});
    QVERIFY(program.waitForStarted());
    // Running once it holds its folder's lock.
    const QString lock = root.filePath(demoFolder + u"orvane-setup.lock"_s);
    const bool running = QTest::qWaitFor(
            [&] { return program.state() != QProcess::Running || QFile::exists(lock); }, 60000);
    QVERIFY2(running && program.state() == QProcess::Running,
             program.readAllStandardError().constData());
    QTest::qWait(500); // the windows shown, the polls ticking
    program.terminate(); // closed as the user would close it
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    const QMap<QString, Entry> after = tree(home.path());
    for (const QString &path : changes(before, after))
        QVERIFY2(path.startsWith(demoFolder) || demoFolder.startsWith(path + u'/'),
                 qPrintable(path));
    QVERIFY(!after.contains(demoFolder + u"unit12.csv"_s)); // made afresh
    for (const char *file : {"Tarnell.ini", "SiteList.txt", "UnitList.txt", "CardList.txt"})
        QVERIFY2(after.contains(demoFolder + QLatin1String(file)), file);
}

QTEST_GUILESS_MAIN(TestDemoStart)
#include "tst_demostart.moc"
