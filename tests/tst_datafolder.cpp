/*
 * Checks the three results resolveDataFolder can give. A given folder is created with no group or
 * other permissions. With no folder given, a Tarnell.ini beside the executable makes that folder
 * the answer. Otherwise the user's writable AppDataLocation is used, and it is created.
 */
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
    // Test mode points standard paths at test locations, so the user's real data folder is never
    // touched.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void givenFolderIsCreatedPrivately();
    void portableInstallationUsesExecutableFolder();
    void otherwiseUsesUserDataFolder();
};

void TestDataFolder::givenFolderIsCreatedPrivately()
{
    QTemporaryDir dir;
    const QString wanted = dir.filePath(u"a/b"_s);
    QCOMPARE(resolveDataFolder(wanted, dir.path()), wanted);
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
    // The empty first argument means no folder was given, and the answer is the absolute form of
    // the executable folder.
    QCOMPARE(resolveDataFolder({}, dir.path()), QDir(dir.path()).absolutePath());
}

void TestDataFolder::otherwiseUsesUserDataFolder()
{
    QTemporaryDir executableFolder;
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCOMPARE(resolveDataFolder({}, executableFolder.path()), userFolder);
    QVERIFY(QDir(userFolder).exists());
}

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
