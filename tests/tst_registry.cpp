/*
 * Tests the registry's card, site and unit files: parsing single lines, loading and saving whole
 * files, lookups by number, drawing fresh card numbers, and building the site and operator lists.
 * Each test builds its own Fixture over a fresh temporary folder, so no file or table state passes
 * from one test to another. Messages the registry is expected to show are queued on
 * ScriptedDialogs before the call that shows them. Expected file contents are compared byte for
 * byte, including the spacing around numbers and the CRLF line endings.
 */
#include "platform/randomsource.h"
#include "registry/registry.h"
#include "registry/registrylists.h"
#include "support/filefailure.h"
#include "support/filesizelimit.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Members are built in order, so the folder and the dialogs exist before the Registry that uses
// them. The fixed seed 7 makes the random draws repeatable, which drawsUnusedNumbers relies on.
struct Fixture
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    RandomSource random {7};
    Registry registry {dir.path(), dialogs, random};
};

} // namespace

class TestRegistry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsCardLines_data();
    void readsCardLines();
    void readsSiteAndUnitLines_data();
    void readsSiteAndUnitLines();
    void readsOldEightBitFiles();
    void keepsLinesItCannotRead_data();
    void keepsLinesItCannotRead();
    void unreadableFileIsNeverReplaced_data();
    void unreadableFileIsNeverReplaced();
    void savesLinesAndDropsDeletedEntries();
    void failedSaveIsReportedAndKeepsOldFile();
    void looksUpNames();
    void drawsUnusedNumbers();
    void checksUnitNumbers();
    void buildsSiteLists_data();
    void buildsSiteLists();
    void emptySiteFileZeroesPositions();
};

void TestRegistry::readsCardLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("name"); // empty: the line is skipped
    QTest::addColumn<qint32>("number");
    QTest::addColumn<qint32>("flags");
    QTest::addColumn<qint32>("site");
    // Card lines hold name, number, flags and site separated by commas. Fewer than three commas,
    // or an empty flags or site field, skips the line. A number field reads its leading digits, so
    // "4021abc" gives 4021 and "abc" gives 0.
    QTest::newRow("written form") << "Operator 7, 4021 , 3 , 512 "_ba << u"Operator 7"_s << 4021
                                  << 3 << 512;
    QTest::newRow("two commas") << "Op7, 7 , 3 "_ba << u"Op7"_s << 7 << 3 << 0;
    QTest::newRow("one comma") << "Op7, 7 "_ba << QString() << 0 << 0 << 0;
    QTest::newRow("empty name") << ", 7 , 3 , 1 "_ba << QString() << 0 << 0 << 0;
    QTest::newRow("empty flags") << "Op, 7 ,, 1 "_ba << QString() << 0 << 0 << 0;
    QTest::newRow("empty site") << "Op, 7 , 1 ,"_ba << QString() << 0 << 0 << 0;
    QTest::newRow("number with letters") << "Op,4021abc,1,2"_ba << u"Op"_s << 4021 << 1 << 2;
    QTest::newRow("no number") << "Op,abc,1,2"_ba << u"Op"_s << 0 << 1 << 2;
    // Only the leading digits of the site field count: in "Op,1,2,3,4" the site is read from "3,4"
    // and gives 3.
    QTest::newRow("site keeps further commas") << "Op,1,2,3,4"_ba << u"Op"_s << 1 << 2 << 3;
    QTest::newRow("name kept untrimmed") << " Op ,1,2,3"_ba << u" Op "_s << 1 << 2 << 3;
    // A number that does not fit in 32 bits drops the whole line instead of being cut down.
    QTest::newRow("number beyond 32 bits") << "Op,99999999999,1,2"_ba << QString() << 0 << 0 << 0;
}

void TestRegistry::readsCardLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, name);
    Fixture f;
    writeFile(f.registry.cardsFile(), line + "\r\n");
    // The bytes are parsed directly, ending in the same \r\n that a line in the file has.
    const QList<CardEntry> cards = registryfiles::parseCards(line + "\r\n").entries;
    // An empty expected name means no entry at all, so the field checks are skipped.
    QCOMPARE(cards.size(), name.isEmpty() ? 0 : 1);
    if (name.isEmpty())
        return;
    QCOMPARE(cards[0].name, name);
    QTEST(cards[0].number, "number");
    QTEST(cards[0].flagBits, "flags");
    QTEST(cards[0].siteNumber, "site");
}

void TestRegistry::readsSiteAndUnitLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("sites"); // entries read as a site line
    QTest::addColumn<int>("units"); // entries read as a unit line
    QTest::addColumn<qint32>("number");
    // The same line goes to both parsers. An empty number is taken as 0 for a site but drops the
    // line as a unit, and an empty name drops it for both.
    QTest::newRow("written form") << "North Station, 512 "_ba << 1 << 1 << 512;
    QTest::newRow("no comma") << "North Station"_ba << 0 << 0 << 0;
    QTest::newRow("empty number") << "North,"_ba << 1 << 0 << 0;
    QTest::newRow("empty name") << ", 5 "_ba << 0 << 0 << 0;
    // Only the first comma splits the name from the number: in "A,B, 17 " the number field is "B,
    // 17 ", which starts with a letter and so reads as 0.
    QTest::newRow("comma in name") << "A,B, 17 "_ba << 1 << 1 << 0;
    QTest::newRow("leading blanks") << "X,   42 "_ba << 1 << 1 << 42;
    // 4294967296 is one past the largest unsigned 32-bit value, so it cannot be held in the qint32
    // number and both parsers drop the line.
    QTest::newRow("number beyond 32 bits") << "X, 4294967296 "_ba << 0 << 0 << 0;
}

void TestRegistry::readsSiteAndUnitLines()
{
    QFETCH(QByteArray, line);
    QFETCH(int, sites);
    QFETCH(int, units);
    Fixture f;
    const QList<SiteEntry> siteEntries = registryfiles::parseSites(line + "\r\n").entries;
    const QList<UnitEntry> unitEntries = registryfiles::parseUnits(line + "\r\n").entries;
    QCOMPARE(siteEntries.size(), sites);
    QCOMPARE(unitEntries.size(), units);
    // Numbers are compared only when the parser produced an entry.
    if (sites)
        QTEST(siteEntries[0].number, "number");
    if (units)
        QTEST(unitEntries[0].number, "number");
}

void TestRegistry::readsOldEightBitFiles()
{
    Fixture f;
    // One UTF-8 line and one Windows-1252 line (0xE9 e-acute, 0x80 euro).
    writeFile(f.registry.sitesFile(), "Caf\xc3\xa9, 1 \r\nGare \xe9t\xe9 \x80, 2 \r\n");
    // Both names must come out right, so the lines are decoded one at a time: the second line is
    // not valid UTF-8 and is read as Windows-1252 while the first stays UTF-8.
    f.registry.loadSitesDataFile();
    QCOMPARE(f.registry.siteCount(), 2);
    QCOMPARE(f.registry.sites[0].name, u"Caf\u00e9"_s);
    QCOMPARE(f.registry.sites[1].name, u"Gare \u00e9t\u00e9 \u20ac"_s);
    // Saving writes every name as UTF-8, so the second line's bytes change on disk while the first
    // is written back as it was.
    QVERIFY(f.registry.saveSitesDataFile());
    QCOMPARE(readFile(f.registry.sitesFile()),
             "Caf\xc3\xa9, 1 \r\nGare \xc3\xa9t\xc3\xa9 \xe2\x82\xac, 2 \r\n"_ba);
}

void TestRegistry::keepsLinesItCannotRead_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("dropped"); // lines a save leaves out, kept in the .bak
    QTest::addColumn<QByteArray>("saved");
    QByteArray sites;
    // Fifty-one sites against a capacity of 50, so the last line is the one dropped.
    for (int i = 1; i <= 51; ++i)
        sites += "Site " + QByteArray::number(i) + ", " + QByteArray::number(i) + " \r\n";
    QTest::newRow("past the capacity")
            << sites << 50 << 1 << QByteArray(sites).replace("Site 51, 51 \r\n", "");
    QTest::newRow("lines not in the format, anywhere")
            << "no comma\r\nNorth, 1 \r\n\r\n, 7 \r\nSouth, 2 \r\n"_ba << 2 << 2
            << "North, 1 \r\nSouth, 2 \r\n"_ba;
    QTest::newRow("number beyond 32 bits")
            << "North, 1 \r\nHuge, 99999999999 \r\n"_ba << 1 << 1 << "North, 1 \r\n"_ba;
    QTest::newRow("blank lines and no final line break")
            << "\r\n  \r\nNorth, 1 \r\nSouth, 2 "_ba << 2 << 0 << "North, 1 \r\nSouth, 2 \r\n"_ba;
}

// Whatever the file held, a save writes no less of it without telling the
// person, and the file as it was is kept beside it.
void TestRegistry::keepsLinesItCannotRead()
{
    QFETCH(QByteArray, content);
    QFETCH(int, dropped);
    Fixture f;
    writeFile(f.registry.sitesFile(), content);
    f.registry.loadSitesDataFile();
    QTEST(f.registry.siteCount(), "entries");
    // The warning is queued after the load and before the save. It gives the dropped count and
    // names the file twice, the second time as its .bak copy.
    if (dropped > 0)
        f.dialogs.expectMessage(
                u"%1 line(s) of %2 could not be read: they are past the list's limit or not in "
                u"its format, and are left out when it is saved.\r\n\r\nThe file as it was is "
                u"kept as %2.bak."_s.arg(dropped)
                        .arg(f.registry.sitesFile()),
                u"Warning"_s, platform::MsgIcon::Exclamation);
    QVERIFY(f.registry.saveSitesDataFile());
    QTEST(readFile(f.registry.sitesFile()), "saved");
    // A .bak copy exists only when lines were dropped, and it holds the original bytes unchanged.
    QCOMPARE(QFile::exists(f.registry.sitesFile() + u".bak"_s), dropped > 0);
    if (dropped > 0)
        QCOMPARE(readFile(f.registry.sitesFile() + u".bak"_s), content);
    // Told once: what is on disk now reads whole.
    f.registry.loadSitesDataFile();
    QVERIFY(f.registry.saveSitesDataFile());
}

void TestRegistry::unreadableFileIsNeverReplaced_data()
{
    QTest::addColumn<bool>("directory"); // else: a file without read permission
    QTest::newRow("a folder in its place") << true;
    QTest::newRow("no read permission") << false;
}

void TestRegistry::unreadableFileIsNeverReplaced()
{
    QFETCH(bool, directory);
    // Root is not held back by file permission bits, so the unreadable-file case cannot be set up
    // under it.
    if (!directory && ::geteuid() == 0)
        QSKIP("read permissions do not hold for root");
    Fixture f;
    const QString path = f.registry.cardsFile();
    if (directory) {
        QVERIFY(QDir().mkpath(path));
    } else {
        writeFile(path, "Ann, 300 , 1 , 0 \r\n");
        // Write permission only: the file exists and could be overwritten, but it cannot be read.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    }
    // One error report is expected for the two loads, so the second load must stay silent.
    f.dialogs.expectErrorReport(u"Error Reading File : "_s + path);
    f.registry.loadCardsDataFile(false);
    f.registry.loadCardsDataFile(false); // reported once
    QCOMPARE(f.registry.cardCount(), 0);
    // A card added after the failed load must not let a save replace the file that could not be
    // read. The save fails with the card-writing message instead.
    f.registry.cards.append({u"New"_s, 7, 1, 0});
    QVERIFY(isFileFailure(f.registry.saveCardsDataFile(), u"Error Writing Card Data To File : "_s));
    QVERIFY(f.dialogs.allAnswered());
    if (!directory) {
        // Read permission is restored to show that the original line survived. The file then loads
        // its one card and saves as usual.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(readFile(path), "Ann, 300 , 1 , 0 \r\n"_ba);
        // Readable again: loads and saves as before.
        f.registry.loadCardsDataFile(false);
        QCOMPARE(f.registry.cardCount(), 1);
        QVERIFY(f.registry.saveCardsDataFile());
    }
}

void TestRegistry::savesLinesAndDropsDeletedEntries()
{
    Fixture f;
    // The cleared name marks the second card as deleted, so its line is left out. A positive
    // number is written after a space (", 4021 ") and the negative one without it (",-5 ").
    f.registry.cards
            = {{u"Operator 7"_s, 4021, 3, 512}, {u"Gone"_s, 1, 1, 1}, {u"Neg"_s, -5, 0, 0}};
    f.registry.cards[1].name.clear();
    QVERIFY(f.registry.saveCardsDataFile());
    QCOMPARE(readFile(f.registry.cardsFile()),
             "Operator 7, 4021 , 3 , 512 \r\nNeg,-5 , 0 , 0 \r\n"_ba);

    f.registry.units = {{u"A"_s, 1}, {u"B"_s, 2}, {u"C"_s, 3}};
    // B and then A are deleted, each followed by a save and a reload. The second save therefore
    // starts from a table that no longer holds B.
    for (const QString &deleted : {u"B"_s, u"A"_s}) {
        for (UnitEntry &unit : f.registry.units) {
            if (unit.name == deleted)
                unit.name.clear();
        }
        QVERIFY(f.registry.saveUnitsDataFile());
        f.registry.loadUnitsDataFile();
    }
    QCOMPARE(readFile(f.registry.unitsFile()), "C, 3 \r\n"_ba);
    // After the last reload maxUnitNumber is 3, the number of the only unit left.
    QCOMPARE(f.registry.maxUnitNumber, 3);
}

void TestRegistry::failedSaveIsReportedAndKeepsOldFile()
{
    Fixture f;
    writeFile(f.registry.unitsFile(), "Old, 1 \r\n");
    f.registry.units = {{u"A much longer unit name"_s, 2}, {u"And another one"_s, 3}};
    {
        // The FileSizeLimit of 16 holds only inside this block. The new content is longer than 16
        // bytes, so the save is expected to fail while the file keeps its old line.
        const FileSizeLimit full(16);
        QVERIFY(isFileFailure(f.registry.saveUnitsDataFile(),
                              u"Error Writing Unit Data To File : "_s));
    }
    QCOMPARE(readFile(f.registry.unitsFile()), "Old, 1 \r\n"_ba);
}

void TestRegistry::looksUpNames()
{
    Fixture f;
    // Two sites share number 9, and the first in table order is the one named.
    f.registry.sites = {{u"First"_s, 9}, {u"Second"_s, 9}, {u"Other"_s, 3}};
    f.registry.units = {{u"Gents 1"_s, 12}};
    f.registry.cards = {{u"Op"_s, 4021, 0, 0}};
    QCOMPARE(f.registry.getSiteName(9), u"First"_s);
    // An unknown number gives a name with a leading space, not an empty string.
    QCOMPARE(f.registry.getSiteName(4), u" Unknown Site"_s);
    QCOMPARE(f.registry.getUnitName(12), u"Gents 1"_s);
    QCOMPARE(f.registry.getUnitName(13), u" Unknown Unit"_s);
    QCOMPARE(f.registry.getCardName(4021), u"Op"_s);
    QCOMPARE(f.registry.getCardName(0), u" Unknown Card"_s);
    // siteNumberAt takes a position in the sites list: position 2 is Other with number 3, while
    // position 3, one past the last site, gives 0, as does -1.
    QCOMPARE(f.registry.siteNumberAt(2), 3);
    QCOMPARE(f.registry.siteNumberAt(3), 0); // "Any Site" / "Unknown"
    QCOMPARE(f.registry.siteNumberAt(-1), 0);
}

void TestRegistry::drawsUnusedNumbers()
{
    Fixture f;
    // Every number the generator will draw first is taken, deleted ones too.
    RandomSource replay(7);
    for (int i = 0; i < 20; ++i)
        f.registry.cards.append(
                {i % 2 ? u"Deleted"_s : QString(), qint32(replay.next() * 65536), 0, 0});
    // The drawn number must lie in 0..65535 and differ from all 20, so newCardNumber has to draw
    // past every one of them.
    const qint32 drawn = f.registry.newCardNumber();
    QVERIFY(drawn >= 0 && drawn <= 65535);
    for (const CardEntry &card : std::as_const(f.registry.cards))
        QVERIFY(card.number != drawn);
}

void TestRegistry::checksUnitNumbers()
{
    Fixture f;
    // With no units, any number is free, 0 included.
    QVERIFY(f.registry.checkUnitNumber(0));
    f.registry.units = {{u"A"_s, 5}, {u"B"_s, 6}};
    QVERIFY(!f.registry.checkUnitNumber(5));
    QVERIFY(f.registry.checkUnitNumber(7));
    // The second argument is the index of the unit being edited, and that unit's own number does
    // not count as taken.
    QVERIFY(f.registry.checkUnitNumber(5, 0)); // editing A keeps its own number
    QVERIFY(!f.registry.checkUnitNumber(6, 0)); // but may not take B's
}

void TestRegistry::buildsSiteLists_data()
{
    QTest::addColumn<int>("sites");
    QTest::addColumn<int>("remembered");
    QTest::addColumn<int>("adminSelected");
    QTest::addColumn<int>("extraSelected");
    // The columns are the site count, the remembered position, and the selection expected in the
    // admin list (sites only) and in the list with the extra item after the sites.
    QTest::newRow("position kept") << 3 << 2 << 2 << 2;
    // With 3 sites, position 3 is the extra item. It is out of range for the admin list, which
    // falls back to 0, but valid in the other list; position 4 is valid in neither.
    QTest::newRow("extra item stays selectable") << 3 << 3 << 0 << 3;
    QTest::newRow("beyond the extra item") << 3 << 4 << 0 << 0;
    // Once a deletion leaves 2 sites, position 2 is the extra item.
    QTest::newRow("after a deletion") << 2 << 2 << 0 << 2;
}

void TestRegistry::buildsSiteLists()
{
    QFETCH(int, sites);
    QFETCH(int, remembered);
    Fixture f;
    for (int i = 0; i < sites; ++i)
        f.registry.sites.append({u"S%1"_s.arg(i), i + 100});
    // The admin list reads its position from adminSitePos, while siteListWithExtra takes the
    // remembered position as an argument.
    f.registry.adminSitePos = remembered;
    const ListState admin = adminSiteList(f.registry);
    const ListState manager = siteListWithExtra(f.registry, u"Any Site"_s, remembered);
    QCOMPARE(admin.items.size(), sites);
    QCOMPARE(manager.items.size(), sites + 1);
    QCOMPARE(manager.items.last(), u"Any Site"_s);
    QTEST(admin.selected, "adminSelected");
    QTEST(manager.selected, "extraSelected");
}

void TestRegistry::emptySiteFileZeroesPositions()
{
    Fixture f;
    // Both positions are set to values that cannot hold once the file yields no sites, to show
    // that the load resets them.
    f.registry.adminSitePos = 4;
    f.registry.setupSitePos = 7;
    writeFile(f.registry.sitesFile(), "no comma here\r\n");
    f.registry.loadSitesDataFile();
    QCOMPARE(f.registry.siteCount(), 0);
    QCOMPARE(f.registry.adminSitePos, 0);
    // With no sites, every list starts with "None": admin position 0 selects it, and setup
    // position 1 selects the extra item after it.
    QCOMPARE(f.registry.setupSitePos, 1);
    const ListState setup = siteListWithExtra(f.registry, u"Unknown"_s, f.registry.setupSitePos);
    QCOMPARE(setup.items, QStringList({u"None"_s, u"Unknown"_s}));
    QCOMPARE(setup.selected, 1);
    QCOMPARE(adminSiteList(f.registry).items, QStringList {u"None"_s});
    // With no cards loaded, the operator list also holds only "None", and "None" is selected.
    QCOMPARE(operatorNameList(f.registry, false).items, QStringList {u"None"_s});
    QCOMPARE(operatorNameList(f.registry, false).selected, 0);
}

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
