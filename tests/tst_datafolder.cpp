#include "platform/datafolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDataFolder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void givenFolderIsCreatedPrivately_data();
    void givenFolderIsCreatedPrivately();
    void portableInstallationUsesExecutableFolder();
    void otherwiseUsesUserDataFolder();
};

void TestDataFolder::givenFolderIsCreatedPrivately_data()
{
    QTest::addColumn<bool>("joined");
    QTest::newRow("--data-dir DIR") << false;
    QTest::newRow("--data-dir=DIR") << true;
}

void TestDataFolder::givenFolderIsCreatedPrivately()
{
    QFETCH(bool, joined);
    QTemporaryDir dir;
    const QString wanted = dir.filePath(u"a/b"_s);
    const QStringList arguments = joined ? QStringList {u"prog"_s, u"--data-dir="_s + wanted}
                                         : QStringList {u"prog"_s, u"--data-dir"_s, wanted};
    QCOMPARE(resolveDataFolder(arguments, dir.path()), wanted);
    QVERIFY(QDir(wanted).exists());
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                      | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFile::permissions(wanted) & others, QFile::Permissions());
}

void TestDataFolder::portableInstallationUsesExecutableFolder()
{
    QTemporaryDir dir;
    QFile ini(dir.filePath(u"Tarnell.ini"_s));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    QCOMPARE(resolveDataFolder({u"prog"_s}, dir.path()), QDir(dir.path()).absolutePath());
}

void TestDataFolder::otherwiseUsesUserDataFolder()
{
    QTemporaryDir executableFolder;
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCOMPARE(resolveDataFolder({u"prog"_s}, executableFolder.path()), userFolder);
    QVERIFY(QDir(userFolder).exists());
}

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
