// Registry changes as transactions: each is saved and loaded again, or
// refused or undone so that the tables and the files never disagree.

#include "platform/randomsource.h"
#include "registry/registry.h"
#include "support/filefailure.h"
#include "support/filesizelimit.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>

using namespace Qt::StringLiterals;
using platform::MsgIcon;
using platform::Result;

namespace {

// The fixture writes and loads two cards, three sites and two units, and the changes below refer
// to entries by their index in these lines.
const QByteArray cardLines = "Op A, 4021 , 1 , 512 \r\nOp B, 300 , 3 , 300 \r\n";
const QByteArray siteLines = "North, 11 \r\nSouth, 22 \r\nEast, 33 \r\n";
const QByteArray unitLines = "A, 1 \r\nB, 2 \r\n";

// The changes the tests make, by name.
const std::map<QString, std::function<Result<>(Registry &)>> changes {
        {u"add operator"_s,
         [](Registry &r) {
             return r.addOperator({u"Cy"_s, 77, 2, 22});
         }},
        {u"change operator"_s,
         [](Registry &r) {
             // Index 1 is Op B: its number stays 300 while the name, flags and site change.
             return r.changeOperator(1, {u"Bea"_s, 300, 129, 0});
         }},
        {u"delete operator"_s,
         [](Registry &r) {
             // Index 0 is Op A, the first card line.
             return r.deleteOperator(0);
         }},
        {u"add site"_s,
         [](Registry &r) {
             // West gets a number the registry draws, so the expected file uses %1 in its place.
             return r.addSite(u"West"_s);
         }},
        {u"rename site"_s,
         [](Registry &r) {
             // Index 1 is South, which is not the site at the remembered admin position 2.
             return r.renameSite(1, u"South Gate"_s);
         }},
        {u"delete site"_s,
         [](Registry &r) {
             // Deleting South, at index 1, leaves North and East.
             return r.deleteSite(1);
         }},
        {u"add unit"_s,
         [](Registry &r) {
             return r.addUnit({u"C"_s, 3});
         }},
        {u"change unit"_s,
         [](Registry &r) {
             // A keeps its own number 1, which is allowed for the entry being changed.
             return r.changeUnit(0, {u"A renamed"_s, 1});
         }},
        {u"delete unit"_s,
         [](Registry &r) {
             return r.deleteUnit(1);
         }},
        {u"add operator with a comma"_s,
         [](Registry &r) {
             // Every comma case is expected to be refused with a warning, since the files separate
             // fields with commas.
             return r.addOperator({u"Smith, J"_s, 77, 1, 0});
         }},
        {u"change operator to a comma"_s,
         [](Registry &r) {
             return r.changeOperator(0, {u"Smith, J"_s, 4021, 1, 0});
         }},
        {u"add site with a comma"_s,
         [](Registry &r) {
             return r.addSite(u"A,B"_s);
         }},
        {u"rename site to a comma"_s,
         [](Registry &r) {
             return r.renameSite(0, u"A,B"_s);
         }},
        {u"add unit with a comma"_s,
         [](Registry &r) {
             return r.addUnit({u"Gents, 1"_s, 9});
         }},
        {u"change unit to a comma"_s,
         [](Registry &r) {
             return r.changeUnit(0, {u"Gents, 1"_s, 1});
         }},
        {u"add unit with a taken number"_s,
         [](Registry &r) {
             // Unit number 2 already belongs to B.
             return r.addUnit({u"C"_s, 2});
         }},
        {u"change unit to a taken number"_s,
         [](Registry &r) {
             // Changing A, at index 0, to B's number 2 is refused, though A's own number 1 would
             // be accepted.
             return r.changeUnit(0, {u"A"_s, 2});
         }},
};

// What a change can alter: the three tables and the remembered positions.
struct Snapshot
{
    // Copies the three tables and the four remembered positions, so that the defaulted == compares
    // a whole registry state at once.
    explicit Snapshot(const Registry &r)
        : cards(r.cards)
        , sites(r.sites)
        , units(r.units)
        , positions {r.adminSitePos, r.managerSitePos, r.operatorSitePos, r.setupSitePos}
    { }
    bool operator==(const Snapshot &) const = default;

    QList<CardEntry> cards;
    QList<SiteEntry> sites;
    QList<UnitEntry> units;
    // Held in the order admin, manager, operator, setup.
    std::array<int, 4> positions;
};

// The three registries loaded from their files in a temporary folder, with
// the second site selected on the administration screen.
struct Fixture
{
    Fixture()
    {
        // The files are written first and then loaded through the registry, so each test starts
        // from tables that match disk.
        writeFile(registry.cardsFile(), cardLines);
        writeFile(registry.sitesFile(), siteLines);
        writeFile(registry.unitsFile(), unitLines);
        registry.loadCardsDataFile(false);
        registry.loadSitesDataFile();
        registry.loadUnitsDataFile();
        // Admin position 2 selects East, the third site, so the site changes can show whether it
        // moves.
        registry.adminSitePos = 2;
        // The spies are cleared after the initial loads, so announcements() counts only what a
        // change announces.
        cardsLoaded.clear();
        sitesLoaded.clear();
        unitsLoaded.clear();
    }

    // at() throws std::out_of_range for an unknown change name instead of adding one.
    Result<> apply(const QString &change) { return changes.at(change)(registry); }

    // The three files joined together, so disk state before and after can be compared in one step.
    QByteArray files() const
    {
        return readFile(registry.cardsFile()) + readFile(registry.sitesFile())
               + readFile(registry.unitsFile());
    }

    // How many times each table was announced as loaded.
    QList<int> announcements() const
    {
        return {int(cardsLoaded.count()), int(sitesLoaded.count()), int(unitsLoaded.count())};
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    RandomSource random {7};
    Registry registry {dir.path(), dialogs, random};
    // The spies are declared after the registry, so they attach to an object that already exists.
    QSignalSpy cardsLoaded {&registry, &Registry::cardsLoaded};
    QSignalSpy sitesLoaded {&registry, &Registry::sitesLoaded};
    QSignalSpy unitsLoaded {&registry, &Registry::unitsLoaded};
};

} // namespace

class TestRegistryChanges : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void changeIsSavedAndLoaded_data();
    void changeIsSavedAndLoaded();
    void failedSaveUndoesTheChange_data();
    void failedSaveUndoesTheChange();
    void refusedChangeTouchesNothing_data();
    void refusedChangeTouchesNothing();
    void fullTablesAreRefused_data();
    void fullTablesAreRefused();
    void firstSiteResetsTheEmptyListPositions();
    void unsavedOperatorIsSavedWithTheNextChange();

private:
    void savingChanges();
};

// The changes that pass their checks, the file each writes and how it
// reads afterwards ("%1": the number a new site was given), and the
// message its save failure is reported under.
void TestRegistryChanges::savingChanges()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("table"); // 0 cards, 1 sites, 2 units: announced on load
    QTest::addColumn<QByteArray>("saved");
    // adminSitePos is the position expected after the change and a reload, starting from the
    // fixture's 2.
    QTest::addColumn<int>("adminSitePos");
    QTest::addColumn<QString>("failure");
    const QString cardFailure = u"Error Writing Card Data To File : "_s;
    const QString siteFailure = u"Error Writing Site Data To File : "_s;
    const QString unitFailure = u"Error Writing Unit Data To File : "_s;
    QTest::newRow("add operator") << u"add operator"_s << 0 << cardLines + "Cy, 77 , 2 , 22 \r\n"
                                  << 2 << cardFailure;
    QTest::newRow("change operator")
            << u"change operator"_s << 0 << "Op A, 4021 , 1 , 512 \r\nBea, 300 , 129 , 0 \r\n"_ba
            << 2 << cardFailure;
    QTest::newRow("delete operator")
            << u"delete operator"_s << 0 << "Op B, 300 , 3 , 300 \r\n"_ba << 2 << cardFailure;
    // Adding West moves the admin position onto it: index 3, after North, South and East.
    QTest::newRow("add site: selected") << u"add site"_s << 1 << siteLines + "West, %1 \r\n"
                                        << 3 << siteFailure;
    // Renaming South moves the admin position to its index, 1.
    QTest::newRow("rename site: selected")
            << u"rename site"_s << 1 << "North, 11 \r\nSouth Gate, 22 \r\nEast, 33 \r\n"_ba << 1
            << siteFailure;
    // After South is deleted, the admin position is expected to stay 2 while two sites remain.
    QTest::newRow("delete site: the position stays")
            << u"delete site"_s << 1 << "North, 11 \r\nEast, 33 \r\n"_ba << 2 << siteFailure;
    QTest::newRow("add unit") << u"add unit"_s << 2 << unitLines + "C, 3 \r\n" << 2 << unitFailure;
    QTest::newRow("change unit, keeping its number")
            << u"change unit"_s << 2 << "A renamed, 1 \r\nB, 2 \r\n"_ba << 2 << unitFailure;
    QTest::newRow("delete unit") << u"delete unit"_s << 2 << "A, 1 \r\n"_ba << 2 << unitFailure;
}

void TestRegistryChanges::changeIsSavedAndLoaded_data()
{
    savingChanges();
}

void TestRegistryChanges::changeIsSavedAndLoaded()
{
    QFETCH(QString, change);
    QFETCH(int, table);
    QFETCH(QByteArray, saved);
    Fixture f;
    QVERIFY(f.apply(change));

    // The table column picks the file the change wrote.
    const QString path
            = QList {f.registry.cardsFile(), f.registry.sitesFile(), f.registry.unitsFile()}[table];
    // The drawn site number is known only after the change, so it is filled in here from the new
    // site, which is last in the table.
    if (saved.contains("%1"))
        saved.replace("%1", QByteArray::number(f.registry.sites.last().number));
    QCOMPARE(readFile(path), saved);
    // Exactly one announcement is expected, for the changed table.
    QList<int> announced {0, 0, 0};
    announced[table] = 1;
    QCOMPARE(f.announcements(), announced);
    // The tables are what the files hold now: deleted entries are gone.
    const Snapshot changed(f.registry);
    f.registry.loadCardsDataFile(false);
    f.registry.loadSitesDataFile();
    f.registry.loadUnitsDataFile();
    QVERIFY(Snapshot(f.registry) == changed);
    // This is checked after the reload, so the position also holds for the tables as read back.
    QTEST(f.registry.adminSitePos, "adminSitePos");
    QVERIFY(f.dialogs.allAnswered());
}

void TestRegistryChanges::failedSaveUndoesTheChange_data()
{
    savingChanges();
}

// A save that fails leaves the file whole and the tables as they were, and
// announces them so a screen that showed the change shows them again.
void TestRegistryChanges::failedSaveUndoesTheChange()
{
    QFETCH(QString, change);
    QFETCH(int, table);
    QFETCH(QString, failure);
    Fixture f;
    const Snapshot before(f.registry);
    const QByteArray files = f.files();
    {
        // A limit of 4 bytes is shorter than any file these saves write; the shortest, "A, 1
        // \r\n", is 7 bytes. Every save therefore fails, and the scope ends the limit before the
        // files are read.
        const FileSizeLimit full(4);
        QVERIFY(isFileFailure(f.apply(change), failure));
    }
    // Tables, positions and files must all match their state before the change.
    QVERIFY(Snapshot(f.registry) == before);
    QCOMPARE(f.files(), files);
    QList<int> announced {0, 0, 0};
    announced[table] = 1;
    QCOMPARE(f.announcements(), announced);
    QVERIFY(f.dialogs.allAnswered());
}

void TestRegistryChanges::refusedChangeTouchesNothing_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("text");
    const QString comma = u"A name cannot contain a comma."_s;
    // Both adding and changing are tried with a comma in a card, site and unit name, and each
    // gives the same warning text.
    for (const QString &change : {u"add operator with a comma"_s, u"change operator to a comma"_s,
                                  u"add site with a comma"_s, u"rename site to a comma"_s,
                                  u"add unit with a comma"_s, u"change unit to a comma"_s})
        QTest::newRow(qPrintable(change)) << change << comma;
    for (const QString &change :
         {u"add unit with a taken number"_s, u"change unit to a taken number"_s})
        QTest::newRow(qPrintable(change)) << change << u"Unit Number Already Exists"_s;
}

void TestRegistryChanges::refusedChangeTouchesNothing()
{
    QFETCH(QString, change);
    QFETCH(QString, text);
    Fixture f;
    const Snapshot before(f.registry);
    const QByteArray files = f.files();
    // A refused change must return a Warning with the exclamation icon, leave tables and files
    // alone, and announce nothing.
    const Result<> refused = f.apply(change);
    QVERIFY(!refused);
    QCOMPARE(refused.failure().text, text);
    QCOMPARE(refused.failure().title, u"Warning"_s);
    QCOMPARE(refused.failure().icon, MsgIcon::Exclamation);
    QVERIFY(Snapshot(f.registry) == before);
    QCOMPARE(f.files(), files);
    QCOMPARE(f.announcements(), (QList<int> {0, 0, 0}));
}

void TestRegistryChanges::fullTablesAreRefused_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("table"); // 0 cards, 1 sites, 2 units
    QTest::addColumn<QString>("text");
    QTest::newRow("operators") << u"add operator"_s << 0 << u"Too Many Cards - limit is 500"_s;
    QTest::newRow("sites") << u"add site"_s << 1 << u"Too Many Sites - limit is 50"_s;
    QTest::newRow("units") << u"add unit"_s << 2 << u"Too Many Units - limit is 500"_s;
}

void TestRegistryChanges::fullTablesAreRefused()
{
    QFETCH(QString, change);
    QFETCH(int, table);
    QFETCH(QString, text);
    Fixture f;
    // The tables are filled in memory only, with numbers from 1000 up, so none clashes with a
    // loaded entry. Unit C with number 3 would otherwise pass, so only the capacity can refuse it.
    while (f.registry.cardCount() < Registry::cardCapacity)
        f.registry.cards.append({u"Op"_s, 1000 + f.registry.cardCount(), 1, 0});
    while (f.registry.siteCount() < Registry::siteCapacity)
        f.registry.sites.append({u"Site"_s, 1000 + f.registry.siteCount()});
    while (f.registry.unitCount() < Registry::unitCapacity)
        f.registry.units.append({u"Unit"_s, 1000 + f.registry.unitCount()});
    const Snapshot before(f.registry);
    const Result<> refused = f.apply(change);
    QVERIFY(!refused);
    QCOMPARE(refused.failure().text, text);
    // Capacity refusals are errors with the critical icon, unlike the warnings for names and
    // numbers.
    QCOMPARE(refused.failure().title, u"Error"_s);
    QCOMPARE(refused.failure().icon, MsgIcon::Critical);
    QVERIFY(Snapshot(f.registry) == before);
    // The same checks answer a screen that asks before taking in a name.
    const QList<Result<>> rooms {f.registry.operatorRoom(), f.registry.siteRoom(),
                                 f.registry.unitRoom()};
    // rooms is indexed by the same table number as the row.
    QVERIFY(!rooms[table]);
    QCOMPARE(rooms[table].failure().text, text);
}

// The site lists' empty state ("None", then "Any Site" or "Unknown"
// selected) gives way to the first site.
void TestRegistryChanges::firstSiteResetsTheEmptyListPositions()
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    // No file is written, so the load starts from an empty site table.
    RandomSource random {3};
    Registry registry {dir.path(), dialogs, random};
    registry.loadSitesDataFile();
    registry.managerSitePos = 0; // "None" picked
    QVERIFY(registry.addSite(u"North"_s));
    QCOMPARE(registry.siteCount(), 1);
    // With one site, index 0 is North and index 1 is the extra item. Admin ends on North and the
    // other three positions on the extra item, manager included, though it was on "None".
    QCOMPARE(registry.adminSitePos, 0);
    QCOMPARE(registry.managerSitePos, 1);
    QCOMPARE(registry.operatorSitePos, 1);
    QCOMPARE(registry.setupSitePos, 1);
}

// A card put in that the table does not know is listed until the next
// load; a change to it saves it with the rest.
void TestRegistryChanges::unsavedOperatorIsSavedWithTheNextChange()
{
    Fixture f;
    // The new card is listed at index 2, after the two loaded cards, but the file is left as it
    // was.
    QVERIFY(f.registry.addUnsavedOperator({u"Unknown"_s, 65535, 2, 777}));
    QCOMPARE(readFile(f.registry.cardsFile()), cardLines);
    QCOMPARE(f.registry.findCard(65535), 2);
    // Changing the unsaved card writes it to the file along with the loaded ones.
    QVERIFY(f.registry.changeOperator(2, {u"Found"_s, 65535, 2, 512}));
    QCOMPARE(readFile(f.registry.cardsFile()), cardLines + "Found, 65535 , 2 , 512 \r\n");

    // With the card table full, even an unsaved operator is refused and is not listed.
    while (f.registry.cardCount() < Registry::cardCapacity)
        f.registry.cards.append({u"Op"_s, 1000 + f.registry.cardCount(), 1, 0});
    QVERIFY(!f.registry.addUnsavedOperator({u"Unknown"_s, 7, 2, 777}));
    QCOMPARE(f.registry.findCard(7), -1);
}

QTEST_GUILESS_MAIN(TestRegistryChanges)
#include "tst_registrychanges.moc"
