/*
 * Tests IniProfile on real files in a fresh QTemporaryDir per test: reading one key of a section
 * with a fallback, cutting long values, saving keys by editing only the matching line or adding
 * one, refusing values the file's encoding or line layout cannot hold, and keeping the old file
 * when a write fails. A profile made from a path and one made with fromContents are expected to
 * edit byte for byte alike. The test support helpers give raw byte reads and writes, and
 * FileSizeLimit makes writes fail while it is in scope.
 */
#include "platform/iniprofile.h"
#include "support/filesizelimit.h"
#include "support/testfiles.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestIniProfile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsValues_data();
    void readsValues();
    void cutsLongValues_data();
    void cutsLongValues();
    void savesOneKeyInPlace_data();
    void savesOneKeyInPlace();
    void refusesValuesTheFileCannotHold_data();
    void refusesValuesTheFileCannotHold();
    void createsFileWithKeysInOrder();
    void failedWriteKeepsOldFile();

private:
    // Decodes as UTF-8, so it is only used on files the test itself wrote in plain ASCII.
    static QString contents(const QString &path) { return QString::fromUtf8(readFile(path)); }
    static void write(const QString &path, const QByteArray &text)
    {
        // QVERIFY only returns from this helper, so a failed write marks the test failed but the
        // calling test keeps running.
        QVERIFY(writeFile(path, text));
    }
};

// Each row is the whole file as bytes and what readString gives for section SetUp, key Key, with
// "fallback" as the default.
void TestIniProfile::readsValues_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");
    // Holds only [Other], so a SetUp lookup must fall back even though a key named Key exists.
    const QByteArray other = "[Other]\nKey=other\n";
    QTest::newRow("plain") << QByteArray("[SetUp]\nKey=value\n") << "value";
    QTest::newRow("names ignore case") << QByteArray("[setup]\nkEY=value\n") << "value";
    QTest::newRow("blanks trimmed") << QByteArray("[SetUp]\n Key = two words \n") << "two words";
    QTest::newRow("quotes removed") << QByteArray("[SetUp]\nKey=\" spaced \"\n") << " spaced ";
    QTest::newRow("windows line ends") << QByteArray("[SetUp]\r\nKey=value\r\n") << "value";
    QTest::newRow("present but empty") << QByteArray("[SetUp]\nKey=\n") << "";
    QTest::newRow("missing key") << QByteArray("[SetUp]\nOther=1\n") << "fallback";
    QTest::newRow("other section only") << other << "fallback";
    // [SetUp2] is a different section, so only the first Key counts; compare the row where the
    // same name comes back in another case.
    QTest::newRow("first section wins") << QByteArray("[SetUp]\nKey=a\n[SetUp2]\nKey=b\n") << "a";
    QTest::newRow("comment is no key") << QByteArray("[SetUp]\n;Key=no\n") << "fallback";
    QTest::newRow("equals in value") << QByteArray("[SetUp]\nKey=a=b\n") << "a=b";
    // Only the outer pair of quotes is stripped; the doubled inner quotes stay, which is why this
    // reads back as "x" with one quote on each side.
    QTest::newRow("one pair of quotes removed") << "[SetUp]\nKey=\"\"x\"\"\n"_ba
                                                << "\"x\"";
    QTest::newRow("UTF-8") << "[SetUp]\nKey=caf\xc3\xa9\n"_ba << u"caf\u00e9"_s;
    QTest::newRow("Windows-1252") << "[SetUp]\nKey=caf\xe9 \x80\n"_ba << u"caf\u00e9 \u20ac"_s;
    // A lone lead byte is not valid UTF-8, so the file as a whole falls back to Windows-1252 and
    // that byte becomes one character.
    QTest::newRow("UTF-8 cut short is Windows-1252") << "[SetUp]\nKey=\xc3"_ba << u"\u00c3"_s;
    QTest::newRow("byte order mark") << "\xef\xbb\xbf[SetUp]\nKey=value\n"_ba
                                     << "value";
    // The key sits only under the second header, so lookup goes on past the first occurrence of a
    // section instead of stopping there.
    QTest::newRow("section named twice") << "[SetUp]\nA=1\n[X]\n[setup]\nKey=b\n"_ba
                                         << "b";
    // A null QByteArray tells readsValues to write no file at all, which differs from an empty
    // file.
    QTest::newRow("no file") << QByteArray() << "fallback";
}

void TestIniProfile::readsValues()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("test.ini"));
    // isNull rather than isEmpty, so only the "no file" row skips creating the file.
    if (!file.isNull())
        write(path, file);
    const IniProfile profile(path);
    QCOMPARE(profile.readString(QStringLiteral("SetUp"), QStringLiteral("Key"),
                                QStringLiteral("fallback")),
             expected);
}

void TestIniProfile::cutsLongValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    // One character short of the limit, so the emoji's surrogate pair straddles the cut; both
    // halves go, leaving maxValueLength - 1 characters.
    const QString start(IniProfile::maxValueLength - 1, u'x');
    // The plain row expects exactly maxValueLength characters back, so it only tests the cut while
    // that limit is below 2000.
    QTest::newRow("plain") << QString(2000, u'x') << QString(IniProfile::maxValueLength, u'x');
    // Half a pair could never be written back.
    QTest::newRow("surrogate pair at the cut") << start + u"\U0001F600yz"_s << start;
}

void TestIniProfile::cutsLongValues()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("test.ini"));
    // Written as UTF-8, so the surrogate row's emoji reaches the reader as one four-byte sequence.
    write(path, "[SetUp]\nKey=" + value.toUtf8() + "\n");
    QTEST(IniProfile(path).readString(QStringLiteral("SetUp"), QStringLiteral("Key"), {}),
          "expected");
}

// Files as they come from the sites, each with one key of [SetUp] saved:
// only that value (or the added line) may change, and it must read back.
void TestIniProfile::savesOneKeyInPlace_data()
{
    // Rows give the original bytes, the SetUp key to save, its value, and the exact bytes expected
    // afterwards.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");

    // Shared by two rows; the leading comment, the blank line and the [Ports] section must come
    // through untouched.
    const QByteArray windows = "; R\xe9glages\r\n[SetUp]\r\nLanguageFile=fran\xe7"
                               "ais.lng\r\n"
                               "DateFormat=UK\r\n\r\n[Ports]\r\nCOM1=/dev/ttyUSB0\r\n";
    QTest::newRow("Windows-1252, CRLF")
            << windows << "LanguageFile" << u"espa\u00f1ol \u20ac.lng"_s
            << "; R\xe9glages\r\n[SetUp]\r\nLanguageFile=espa\xf1ol \x80.lng\r\n"
               "DateFormat=UK\r\n\r\n[Ports]\r\nCOM1=/dev/ttyUSB0\r\n"_ba;
    // The new key goes after the last key of [SetUp], before the blank line, and takes the file's
    // CRLF line ends.
    QTest::newRow("Windows-1252, CRLF, new key")
            << windows << "CardON"
            << "False"
            << "; R\xe9glages\r\n[SetUp]\r\nLanguageFile=fran\xe7"
               "ais.lng\r\n"
               "DateFormat=UK\r\nCardON=False\r\n\r\n[Ports]\r\nCOM1=/dev/ttyUSB0\r\n"_ba;
    // The code Windows-1252 leaves unused reads as U+0081 and is written back as the same byte, so
    // an unchanged value leaves the file unchanged.
    QTest::newRow("Windows-1252 unused code kept")
            << "[SetUp]\nLanguageFile=a\x81.lng\n"_ba
            << "LanguageFile" << u"a\u0081.lng"_s << "[SetUp]\nLanguageFile=a\x81.lng\n"_ba;
    QTest::newRow("UTF-8, LF") << "# r\xc3\xa9glages\n[SetUp]\nLanguageFile=fran\xc3\xa7"
                                  "ais\n"_ba
                               << "LanguageFile" << u"\u0395\u03bb"_s
                               << "# r\xc3\xa9glages\n[SetUp]\nLanguageFile=\xce\x95\xce\xbb\n"_ba;
    // The byte order mark stays at the start of the saved file.
    QTest::newRow("byte order mark") << "\xef\xbb\xbf[SetUp]\r\nCOMport=3\r\n"_ba
                                     << "COMport"
                                     << "4"
                                     << "\xef\xbb\xbf[SetUp]\r\nCOMport=4\r\n"_ba;
    // Saving keeps the missing final line break instead of adding one.
    QTest::newRow("no final line break") << "[SetUp]\r\nCOMport=3"_ba
                                         << "COMport"
                                         << "12"
                                         << "[SetUp]\r\nCOMport=12"_ba;
    // The added line is joined with the file's own CRLF, and the file still ends without a line
    // break.
    QTest::newRow("no final line break, new key") << "[SetUp]\r\nCOMport=3"_ba
                                                  << "CardON"
                                                  << "True"
                                                  << "[SetUp]\r\nCOMport=3\r\nCardON=True"_ba;
    // A missing section is added at the end after a blank line, using the LF line ends of the
    // file.
    QTest::newRow("no final line break, new section")
            << "[Ports]\nCOM1=/dev/ttyUSB0"_ba
            << "COMport"
            << "1"
            << "[Ports]\nCOM1=/dev/ttyUSB0\n\n[SetUp]\nCOMport=1"_ba;
    const QByteArray commented = "; top\n\n[SetUp]\n# note\nCardON=False\n; after\n\n"
                                 "[Other]\nCardON=x\n";
    // Comments inside [SetUp] and the CardON of [Other] stay as they are; only the [SetUp] value
    // changes.
    QTest::newRow("comments and blank lines")
            << commented << "CardON"
            << "True"
            << "; top\n\n[SetUp]\n# note\nCardON=True\n; after\n\n[Other]\nCardON=x\n"_ba;
    // A new key goes after the trailing "; after" comment but before the blank line that separates
    // sections.
    QTest::newRow("new key after comments")
            << commented << "COMport"
            << "2"
            << "; top\n\n[SetUp]\n# note\nCardON=False\n; after\nCOMport=2\n\n"
               "[Other]\nCardON=x\n"_ba;
    // Matching ignores case in section and key names, and the blanks around the value are kept;
    // only the value text is replaced.
    QTest::newRow("key in odd case, blanks kept") << "[setup]\n  dateFORMAT =  UK  \n"_ba
                                                  << "DateFormat"
                                                  << "US"
                                                  << "[setup]\n  dateFORMAT =  US  \n"_ba;
    QTest::newRow("empty value") << "[SetUp]\nLanguageFile=\nX=1\n"_ba
                                 << "LanguageFile"
                                 << "a.lng"
                                 << "[SetUp]\nLanguageFile=a.lng\nX=1\n"_ba;
    // The saved value is what the line already reads as, so the file's bytes stay as they were.
    QTest::newRow("doubled quotes kept") << "[SetUp]\nDateFormat=\"\"x\"\"\n"_ba
                                         << "DateFormat"
                                         << "\"x\""
                                         << "[SetUp]\nDateFormat=\"\"x\"\"\n"_ba;
    // Leading and trailing blanks would be trimmed on reading, so the writer wraps the value in
    // double quotes.
    QTest::newRow("quotes added for blanks") << "[SetUp]\nDateFormat=UK\n"_ba
                                             << "DateFormat"
                                             << " U K "
                                             << "[SetUp]\nDateFormat=\" U K \"\n"_ba;
    // A value starting and ending with a quote character is wrapped in double quotes as well, so
    // reading it back keeps those characters.
    QTest::newRow("quotes added for quotes") << "[SetUp]\nDateFormat=UK\n"_ba
                                             << "DateFormat"
                                             << "'x'"
                                             << "[SetUp]\nDateFormat=\"'x'\"\n"_ba;
    // A single leading quote is no pair, so the value is written as it stands.
    QTest::newRow("lone quote stays plain") << "[SetUp]\nDateFormat=UK\n"_ba
                                            << "DateFormat"
                                            << "\"x"
                                            << "[SetUp]\nDateFormat=\"x\n"_ba;
    // The entry that is read is the one written; a new key goes into the
    // first of the sections.
    const QByteArray twice = "[SetUp]\nCardON=True\n[Other]\n[SETUP]\nCOMport=3\n";
    // The key exists only in the second [SETUP], so the edit happens there, where reading finds
    // it.
    QTest::newRow("section twice, entry in second")
            << twice << "COMport"
            << "4"
            << "[SetUp]\nCardON=True\n[Other]\n[SETUP]\nCOMport=4\n"_ba;
    // A missing key goes into the first of the two same-named sections.
    QTest::newRow("section twice, new key")
            << twice << "DateFormat"
            << "US"
            << "[SetUp]\nCardON=True\nDateFormat=US\n[Other]\n[SETUP]\nCOMport=3\n"_ba;
}

// Each row is checked twice: saved to a file and read back, then edited in memory from the same
// bytes, with both results required to match.
void TestIniProfile::savesOneKeyInPlace()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Tarnell.ini"_s);
    write(path, file);
    IniProfile profile(path);
    // writeStrings takes one section and a list of key and value pairs and reports success as a
    // bool.
    QVERIFY(profile.writeStrings(u"SetUp"_s, {{key, value}}));
    QCOMPARE(readFile(path), expected);
    // Read back through the same object, so the profile has to see its own write.
    QCOMPARE(profile.readString(u"SetUp"_s, key, u"missing"_s), value);

    // A profile in memory edits the same way.
    IniProfile inMemory = IniProfile::fromContents(file);
    QVERIFY(inMemory.writeStrings(u"SetUp"_s, {{key, value}}));
    QCOMPARE(inMemory.contents(), expected);
}

// Each row pairs a file with a LanguageFile value that cannot be stored in it.
void TestIniProfile::refusesValuesTheFileCannotHold_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("value");
    const QByteArray windows = "[SetUp]\r\nLanguageFile=fran\xe7"
                               "ais.lng\r\n";
    // The file is Windows-1252, which has no codes for these Greek letters.
    QTest::newRow("Greek in Windows-1252") << windows << u"\u0395\u03bb.lng"_s;
    // A line break would split the value and make a new section header line.
    QTest::newRow("line break") << "[SetUp]\nLanguageFile=a\n"_ba
                                << "a\n[Ports]";
    // A lone high surrogate has no UTF-8 encoding.
    QTest::newRow("half a surrogate pair in UTF-8") << "[SetUp]\nX=1\n"_ba << u"\xd83d"_s;
}

// Such a value is neither mangled nor allowed to change the file's
// encoding: the save fails and the file stays as it was.
void TestIniProfile::refusesValuesTheFileCannotHold()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Tarnell.ini"_s);
    write(path, file);
    IniProfile profile(path);
    // COMport=2 could be saved, yet the whole call fails and the file keeps all its old bytes, so
    // a call's pairs are saved all together or not at all.
    QVERIFY(!profile.writeStrings(u"SetUp"_s,
                                  {{u"COMport"_s, u"2"_s}, {u"LanguageFile"_s, value}}));
    QCOMPARE(readFile(path), file);
}

// With no file, pairs are written in the order given, not sorted; an empty QString gives a bare
// "A=" line, and a second section follows after a blank line.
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
        // The block ends the limit before the contents check, so only the write inside it runs
        // under the limit.
        const FileSizeLimit full(8);
        QVERIFY(!profile.writeStrings(u"SetUp"_s, {{u"Key"_s, u"a much longer value"_s}}));
    }
    // The failed write must leave the earlier contents intact rather than a partial or empty file.
    QCOMPARE(contents(path), u"[SetUp]\nKey=old\n"_s);

    // A folder that is really a file cannot hold the new file.
    write(dir.filePath(u"folder"_s), "not a folder");
    // The parent path is a regular file, so the target folder cannot exist and writeStrings must
    // report failure.
    IniProfile misplaced(dir.filePath(u"folder/test.ini"_s));
    QVERIFY(!misplaced.writeStrings(u"SetUp"_s, {{u"Key"_s, u"new"_s}}));
}

QTEST_APPLESS_MAIN(TestIniProfile)
#include "tst_iniprofile.moc"
