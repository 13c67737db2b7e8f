#include "platform/iniprofile.h"
#include "support/filesizelimit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestIniProfile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsValues_data();
    void readsValues();
    void cutsLongValues();
    void writesInPlaceKeepingTheRest();
    void createsFileWithKeysInOrder();
    void failedWriteKeepsOldFile();

private:
    static QString contents(const QString &path);
    static void write(const QString &path, const QByteArray &text);
};

QString TestIniProfile::contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void TestIniProfile::write(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

void TestIniProfile::readsValues_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");
    const QByteArray other = "[Other]\nKey=other\n";
    QTest::newRow("plain") << QByteArray("[SetUp]\nKey=value\n") << "value";
    QTest::newRow("names ignore case") << QByteArray("[setup]\nkEY=value\n") << "value";
    QTest::newRow("blanks trimmed") << QByteArray("[SetUp]\n Key = two words \n") << "two words";
    QTest::newRow("quotes removed") << QByteArray("[SetUp]\nKey=\" spaced \"\n") << " spaced ";
    QTest::newRow("windows line ends") << QByteArray("[SetUp]\r\nKey=value\r\n") << "value";
    QTest::newRow("present but empty") << QByteArray("[SetUp]\nKey=\n") << "";
    QTest::newRow("missing key") << QByteArray("[SetUp]\nOther=1\n") << "fallback";
    QTest::newRow("other section only") << other << "fallback";
    QTest::newRow("first section wins") << QByteArray("[SetUp]\nKey=a\n[SetUp2]\nKey=b\n") << "a";
    QTest::newRow("comment is no key") << QByteArray("[SetUp]\n;Key=no\n") << "fallback";
    QTest::newRow("equals in value") << QByteArray("[SetUp]\nKey=a=b\n") << "a=b";
    QTest::newRow("no file") << QByteArray() << "fallback";
}

void TestIniProfile::readsValues()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("test.ini"));
    if (!file.isNull())
        write(path, file);
    const IniProfile profile(path);
    QCOMPARE(profile.readString(QStringLiteral("SetUp"), QStringLiteral("Key"),
                                QStringLiteral("fallback")),
             expected);
}

void TestIniProfile::cutsLongValues()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("test.ini"));
    write(path, "[SetUp]\nKey=" + QByteArray(2000, 'x') + "\n");
    const QString value
            = IniProfile(path).readString(QStringLiteral("SetUp"), QStringLiteral("Key"), {});
    QCOMPARE(value.size(), IniProfile::maxValueLength);
}

void TestIniProfile::writesInPlaceKeepingTheRest()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("test.ini"));
    write(path, "; written by hand\n"
                "[Ports]\n"
                "COM3=/dev/ttyUSB0\n"
                "\n"
                "[setup]\n"
                "CardON=False\n"
                "; keep me\n"
                "COMport=4\n"
                "\n"
                "[Later]\n"
                "X=1\n");
    IniProfile profile(path);
    QVERIFY(profile.writeStrings(QStringLiteral("SetUp"),
                                 {{QStringLiteral("COMport"), QStringLiteral("7")},
                                  {QStringLiteral("DateFormat"), QStringLiteral("US")}}));
    QCOMPARE(contents(path), QStringLiteral("; written by hand\n"
                                            "[Ports]\n"
                                            "COM3=/dev/ttyUSB0\n"
                                            "\n"
                                            "[setup]\n"
                                            "CardON=False\n"
                                            "; keep me\n"
                                            "COMport=7\n"
                                            "DateFormat=US\n"
                                            "\n"
                                            "[Later]\n"
                                            "X=1\n"));
}

void TestIniProfile::createsFileWithKeysInOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("test.ini"));
    IniProfile profile(path);
    QVERIFY(profile.writeStrings(
            QStringLiteral("SetUp"),
            {{QStringLiteral("B"), QStringLiteral("2")}, {QStringLiteral("A"), QString()}}));
    QCOMPARE(contents(path), QStringLiteral("[SetUp]\nB=2\nA=\n"));
    QVERIFY(profile.writeStrings(QStringLiteral("New"), {{QStringLiteral("C"), u"3"_s}}));
    QCOMPARE(contents(path), QStringLiteral("[SetUp]\nB=2\nA=\n\n[New]\nC=3\n"));
}

void TestIniProfile::failedWriteKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"test.ini"_s);
    write(path, "[SetUp]\nKey=old\n");
    IniProfile profile(path);
    {
        const FileSizeLimit full(8);
        QVERIFY(!profile.writeStrings(u"SetUp"_s, {{u"Key"_s, u"a much longer value"_s}}));
    }
    QCOMPARE(contents(path), u"[SetUp]\nKey=old\n"_s);

    // A folder that is really a file cannot hold the new file.
    write(dir.filePath(u"folder"_s), "not a folder");
    IniProfile misplaced(dir.filePath(u"folder/test.ini"_s));
    QVERIFY(!misplaced.writeStrings(u"SetUp"_s, {{u"Key"_s, u"new"_s}}));
}

QTEST_APPLESS_MAIN(TestIniProfile)
#include "tst_iniprofile.moc"
