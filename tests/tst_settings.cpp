/*
 * Checks that loading fills every key of the [SetUp] section, with out-of-range or missing values
 * taking their defaults, that saving writes all keys in a fixed order, and that a company number
 * in a drop file is imported and saved. Each test writes its own file in a fresh temporary
 * directory and passes it to loadSettings, saveSettings or loadCompanyNumber through an
 * IniProfile. A successful import is expected to save the settings and delete the drop file, while
 * a failed save keeps the file.
 */
#include "platform/iniprofile.h"
#include "settings/settings.h"
#include "support/testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadsKeys_data();
    void loadsKeys();
    void missingFileGivesDefaults();
    void savesKeysInOrder();
    void importsCompanyNumber_data();
    void importsCompanyNumber();
    void keepsDropFileWhenSaveFails();
};

namespace {

// Byte-exact output of saving freshly loaded defaults; key order and the empty LanguageFile value
// are part of what savesKeysInOrder compares.
const QByteArray defaultsFile = "[SetUp]\n"
                                "CompanyCode=1\n"
                                "COMport=1\n"
                                "IButtonON=True\n"
                                "CardON=True\n"
                                "ReadSetup=False\n"
                                "LanguageFile=\n"
                                "DateFormat=UK\n";

} // namespace

// Each row loads one line into fresh settings; the other keys are absent and
// take their defaults.
void TestSettings::loadsKeys_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qint32>("companyCode");
    QTest::addColumn<qint32>("comPort");
    QTest::addColumn<bool>("iButtonOn");
    QTest::addColumn<QString>("dateFormat");

    // 0, 60001 and -5 all fall back to 1 while 60000 is kept, so the accepted range stops at 60000
    // and excludes 0.
    QTest::newRow("company 0") << "CompanyCode=0"_ba << 1 << 1 << true << "UK";
    QTest::newRow("company 60001") << "CompanyCode=60001"_ba << 1 << 1 << true << "UK";
    QTest::newRow("company -5") << "CompanyCode=-5"_ba << 1 << 1 << true << "UK";
    QTest::newRow("company 60000") << "CompanyCode=60000"_ba << 60000 << 1 << true << "UK";
    // Text that is not a number falls back to the default of 1.
    QTest::newRow("company words") << "CompanyCode=abc"_ba << 1 << 1 << true << "UK";
    // Surrounding spaces are ignored and the fraction is cut, so " 12.5 " loads as 12.
    QTest::newRow("company fraction") << "CompanyCode= 12.5 "_ba << 12 << 1 << true << "UK";
    QTest::newRow("port 25 kept") << "COMport=25"_ba << 1 << 25 << true << "UK";
    // An overflowing port number is expected to load as 0, not as the default of 1.
    QTest::newRow("port overflow") << "COMport=99999999999"_ba << 1 << 0 << true << "UK";
    // "fALSE" reads as false, so the comparison ignores case.
    QTest::newRow("boolean false any case") << "IButtonON=fALSE"_ba << 1 << 1 << false << "UK";
    // Only "yes", "0" and "7" are tried here: the first two load as false and 7 loads as true.
    QTest::newRow("boolean yes keeps") << "IButtonON=yes"_ba << 1 << 1 << false << "UK";
    QTest::newRow("boolean 0") << "IButtonON=0"_ba << 1 << 1 << false << "UK";
    QTest::newRow("boolean 7") << "IButtonON=7"_ba << 1 << 1 << true << "UK";
    // An empty value is kept as an empty string rather than replaced by "UK".
    QTest::newRow("empty value keeps") << "DateFormat="_ba << 1 << 1 << true << "";
    QTest::newRow("US dates") << "DateFormat=US"_ba << 1 << 1 << true << "US";
}

void TestSettings::loadsKeys()
{
    // Only the line is fetched; QTEST reads the expected columns by name.
    QFETCH(QByteArray, line);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Tarnell.ini"_s);
    writeFile(path, "[SetUp]\n" + line + "\n");
    Settings settings;
    loadSettings(settings, IniProfile(path));
    QTEST(settings.CompanyCode, "companyCode");
    QTEST(settings.COMport, "comPort");
    QTEST(settings.IButtonON, "iButtonOn");
    QTEST(settings.DateFormat, "dateFormat");
}

// LanguageFile starts with a stale value to show that loading a missing file overwrites every
// field with its default instead of keeping what was there.
void TestSettings::missingFileGivesDefaults()
{
    QTemporaryDir dir;
    Settings settings;
    settings.LanguageFile = u"stale.lng"_s;
    loadSettings(settings, IniProfile(dir.filePath(u"Tarnell.ini"_s)));
    QCOMPARE(settings.CompanyCode, 1);
    QCOMPARE(settings.COMport, 1);
    QVERIFY(settings.IButtonON);
    QVERIFY(settings.CardON);
    QVERIFY(!settings.ReadSetup);
    QCOMPARE(settings.LanguageFile, QString());
    QCOMPARE(settings.DateFormat, u"UK"_s);
}

// The first save goes to a file that does not exist yet, so the file must match defaultsFile
// exactly.
void TestSettings::savesKeysInOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Tarnell.ini"_s);
    IniProfile profile(path);
    Settings settings;
    loadSettings(settings, profile);
    QVERIFY(saveSettings(settings, profile));
    QCOMPARE(readFile(path), defaultsFile);

    // -12 is written unchanged on save; only loading applies the range check.
    settings.CompanyCode = -12;
    settings.LanguageFile = u"french.lng"_s;
    QVERIFY(saveSettings(settings, profile));
    Settings reloaded;
    loadSettings(reloaded, profile);
    QCOMPARE(reloaded.CompanyCode, 1); // out of range once read back
    QCOMPARE(reloaded.LanguageFile, u"french.lng"_s);
    // The -12 written is still in the file, even though reloading turned it into 1.
    QVERIFY(readFile(path).startsWith("[SetUp]\nCompanyCode=-12\n"));
}

// Every row starts with CompanyCode 7, so a rejected drop file shows as 7 being left unchanged.
void TestSettings::importsCompanyNumber_data()
{
    QTest::addColumn<QByteArray>("dropFile"); // null: no drop file
    QTest::addColumn<bool>("imported");
    QTest::addColumn<qint32>("companyCode");
    QTest::newRow("missing") << QByteArray() << false << 7;
    QTest::newRow("empty") << ""_ba << false << 7;
    QTest::newRow("zero") << "0\n"_ba << false << 7;
    QTest::newRow("words") << "company\n"_ba << false << 7;
    QTest::newRow("1234") << "1234\n"_ba << true << 1234;
    // The test expects the spaces inside the first line to be dropped, giving 1234, and the 999 on
    // the second line to be ignored.
    QTest::newRow("first line only") << " 12 34 \n999\n"_ba << true << 1234;
    QTest::newRow("above range") << "60001\n"_ba << false << 7;
    QTest::newRow("negative") << "-5\n"_ba << false << 7;
    QTest::newRow("beyond 32 bits") << "99999999999\n"_ba << false << 7;
}

void TestSettings::importsCompanyNumber()
{
    QFETCH(QByteArray, dropFile);
    QFETCH(bool, imported);
    QTemporaryDir dir;
    const QString dropPath = dir.filePath(u"kxcc1.lf"_s);
    const QString iniPath = dir.filePath(u"Tarnell.ini"_s);
    // A null array means no drop file at all; an empty array still creates an empty file.
    if (!dropFile.isNull())
        writeFile(dropPath, dropFile);
    IniProfile profile(iniPath);
    Settings settings;
    settings.CompanyCode = 7;

    QCOMPARE(loadCompanyNumber(settings, profile, dropPath), imported);
    QTEST(settings.CompanyCode, "companyCode");
    // The drop file is expected to be deleted only after a successful import; a rejected file
    // stays.
    QCOMPARE(QFile::exists(dropPath), !dropFile.isNull() && !imported);
    // A successful import must also have saved the profile, so a fresh load reads the imported
    // number back.
    if (imported) {
        Settings saved;
        loadSettings(saved, profile);
        QTEST(saved.CompanyCode, "companyCode");
    }
}

// A plain file named notafolder sits where the ini file's folder should be, so saving fails while
// the import still succeeds.
void TestSettings::keepsDropFileWhenSaveFails()
{
    QTemporaryDir dir;
    const QString dropPath = dir.filePath(u"kxcc1.lf"_s);
    writeFile(dropPath, "1234\n");
    writeFile(dir.filePath(u"notafolder"_s), "");
    IniProfile unwritable(dir.filePath(u"notafolder/Tarnell.ini"_s));
    Settings settings;
    QVERIFY(loadCompanyNumber(settings, unwritable, dropPath));
    QCOMPARE(settings.CompanyCode, 1234);
    QVERIFY(QFile::exists(dropPath)); // imported again at the next start
}

QTEST_APPLESS_MAIN(TestSettings)
#include "tst_settings.moc"
