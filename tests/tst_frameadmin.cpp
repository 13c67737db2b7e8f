/*
 * Tests the administration frame's site, unit and card lists against a Registry whose data files
 * live in a temporary folder. A Screen writes whatever files a test gives, loads sites, cards and
 * units into the registry, and shows a FrameAdmin bound to that registry and to scripted dialogs.
 * Clicks therefore pass through the frame to the registry and its files, and back into the combo
 * boxes. Tests queue expected input boxes and messages before each click, then compare the files
 * byte for byte, the combo entries and the code labels. FileSizeLimit makes saves fail for the
 * error cases.
 */
#include "platform/randomsource.h"
#include "registry/registry.h"
#include "support/filesizelimit.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"
#include "ui/formunit.h"
#include "ui/frameadmin.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

// Collects each entry's text in order so a whole combo can be compared in one QCOMPARE. An empty
// combo gives an empty list.
QStringList items(const QComboBox *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// The administration screen over registry files in a temporary folder.
struct Screen
{
    // A null array leaves that file unwritten, while a non-null empty array writes an empty file.
    // The loads then run over whatever files exist.
    explicit Screen(const QByteArray &sites = {}, const QByteArray &units = {},
                    const QByteArray &cards = {})
    {
        if (!sites.isNull())
            writeFile(registry.sitesFile(), sites);
        if (!units.isNull())
            writeFile(registry.unitsFile(), units);
        if (!cards.isNull())
            writeFile(registry.cardsFile(), cards);
        registry.loadSitesDataFile();
        registry.loadCardsDataFile(true);
        registry.loadUnitsDataFile();
        // The frame is shown so the unit dialog's visibility can be checked.
        admin.show();
    }

    void addUnit(const QString &name, const QString &number)
    {
        QTest::mouseClick(admin.cmdaddUnit, Qt::LeftButton);
        admin.formUnit->txtName->setText(name);
        admin.formUnit->txtNumber->setText(number);
        QTest::mouseClick(admin.formUnit->OKButton, Qt::LeftButton);
    }

    // Member order matters: dir exists before registry takes its path, and dialogs and random
    // exist before registry and admin take them. Destruction runs the other way.
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    RandomSource random {3};
    Registry registry {dir.path(), dialogs, random};
    FrameAdmin admin {registry, dialogs};
};

// Each line is a name, a comma and space, the number, a space, then CRLF. Edits are compared
// against this layout.
const QByteArray threeSites = "North, 11 \r\nSouth, 22 \r\nEast, 33 \r\n";

} // namespace

class TestFrameAdmin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptyRegistryShowsNone();
    void firstSiteReplacesNone();
    void fiftyFirstSiteIsRefusedBeforeAsking();
    void renameKeepsSiteNumber();
    void namesWithCommasAreRefused();
    void deletingSiteAsksAndKeepsPosition();
    void selectingSiteShowsItsCode();
    void addsUnitsAndRefusesDuplicates();
    void editingUnitMayKeepItsNumber();
    void reloadWhileEditingKeepsTheUnit();
    void cancelLeavesUnitFileUntouched();
    void editAndDeleteDoNothingWithoutUnits();
    void failedSaveIsReported_data();
    void failedSaveIsReported();
};

void TestFrameAdmin::emptyRegistryShowsNone()
{
    Screen s;
    // With no files, each list shows a single None entry.
    QCOMPARE(items(s.admin.cmbSites), QStringList {u"None"_s});
    // The second site list adds Any Site after None and selects it.
    QCOMPARE(items(s.admin.ComboSites2), QStringList({u"None"_s, u"Any Site"_s}));
    QCOMPARE(s.admin.ComboSites2->currentIndex(), 1);
    QCOMPARE(items(s.admin.cmbUnits), QStringList {u"None"_s});
    QCOMPARE(items(s.admin.cmbNames), QStringList {u"None"_s});
    QCOMPARE(s.admin.lblSiteCode->text(), QString());
    QCOMPARE(s.admin.lblUnitCode->text(), QString());
    QCOMPARE(s.admin.LabelOpCardNumber->text(), QString());
}

void TestFrameAdmin::firstSiteReplacesNone()
{
    Screen s;
    s.dialogs.expectInput(u"Site Name"_s, u"North Station"_s);
    QTest::mouseClick(s.admin.cmdAddSite, Qt::LeftButton);
    QCOMPARE(items(s.admin.cmbSites), QStringList {u"North Station"_s});
    // The new site's number is generated, so the test reads it back and builds the expected file
    // line from it.
    const qint32 number = s.registry.sites.at(0).number;
    QCOMPARE(readFile(s.registry.sitesFile()),
             "North Station, " + QByteArray::number(number) + " \r\n");
    QCOMPARE(s.admin.lblSiteCode->text(), QString::number(number));
    // The first real site takes the place of None in both site lists.
    QCOMPARE(items(s.admin.ComboSites2), QStringList({u"North Station"_s, u"Any Site"_s}));

    // The next site is selected once added.
    s.dialogs.expectInput(u"Site Name"_s, u"South"_s);
    QTest::mouseClick(s.admin.cmdAddSite, Qt::LeftButton);
    QCOMPARE(s.admin.cmbSites->currentText(), u"South"_s);
    // The second site's number differs from the first.
    QVERIFY(s.registry.sites[1].number != number);

    // An empty or cancelled answer adds nothing.
    s.dialogs.expectInput(u"Site Name"_s, std::nullopt);
    QTest::mouseClick(s.admin.cmdAddSite, Qt::LeftButton);
    QCOMPARE(s.registry.siteCount(), 2);
}

void TestFrameAdmin::fiftyFirstSiteIsRefusedBeforeAsking()
{
    QByteArray sites;
    for (int i = 0; i < 50; ++i)
        sites += "Site" + QByteArray::number(i) + ", " + QByteArray::number(i) + " \r\n";
    // Fifty sites fill the list. Because no name input is queued, the refusal must come before any
    // question, and the file stays as written.
    Screen s(sites);
    s.dialogs.expectMessage(u"Too Many Sites - limit is 50"_s, u"Error"_s, MsgIcon::Critical);
    QTest::mouseClick(s.admin.cmdAddSite, Qt::LeftButton);
    QCOMPARE(readFile(s.registry.sitesFile()), sites);
}

void TestFrameAdmin::renameKeepsSiteNumber()
{
    Screen s(threeSites);
    // South is selected, so the rename applies to it.
    s.admin.cmbSites->setCurrentIndex(1);
    s.dialogs.expectInput(u"Site Name"_s, u"South Gate"_s);
    QTest::mouseClick(s.admin.cmdEditSite, Qt::LeftButton);
    // Only the name changes: the line keeps number 22 and its place between North and East.
    QCOMPARE(readFile(s.registry.sitesFile()), "North, 11 \r\nSouth Gate, 22 \r\nEast, 33 \r\n"_ba);
    QCOMPARE(s.admin.cmbSites->currentText(), u"South Gate"_s);
    QCOMPARE(s.admin.lblSiteCode->text(), u"22"_s);
    QCOMPARE(s.registry.getSiteName(22), u"South Gate"_s);
}

void TestFrameAdmin::namesWithCommasAreRefused()
{
    Screen s(threeSites);
    // The files separate name and number with a comma, so a site name containing one is refused
    // and the file is unchanged.
    s.dialogs.expectInput(u"Site Name"_s, u"A,B"_s);
    s.dialogs.expectMessage(u"A name cannot contain a comma."_s, u"Warning"_s,
                            MsgIcon::Exclamation);
    QTest::mouseClick(s.admin.cmdAddSite, Qt::LeftButton);
    QCOMPARE(readFile(s.registry.sitesFile()), threeSites);

    s.dialogs.expectMessage(u"A name cannot contain a comma."_s, u"Warning"_s,
                            MsgIcon::Exclamation);
    // A unit name with a comma is refused the same way.
    s.addUnit(u"Gents, 1"_s, u"5"_s);
    QVERIFY(s.admin.formUnit->isVisible()); // open for correction
    // No units file is created at all.
    QVERIFY(!QFile::exists(s.registry.unitsFile()));
}

void TestFrameAdmin::deletingSiteAsksAndKeepsPosition()
{
    Screen s(threeSites);
    s.admin.cmbSites->setCurrentIndex(1);
    // The selection is made and the frame's click handler is called, as a person's pick would do.
    s.admin.cmbSites_Click();
    s.dialogs.expectMessage(u"Delete Site : South"_s, u"Please Confirm"_s, MsgIcon::Question,
                            MsgButtons::YesNo, MsgAnswer::No);
    QTest::mouseClick(s.admin.cmdDeleteSite, Qt::LeftButton);
    // Answering No leaves all three sites in place.
    QCOMPARE(s.registry.siteCount(), 3);

    s.dialogs.expectMessage(u"Delete Site : South"_s, u"Please Confirm"_s, MsgIcon::Question,
                            MsgButtons::YesNo, MsgAnswer::Yes);
    QTest::mouseClick(s.admin.cmdDeleteSite, Qt::LeftButton);
    QCOMPARE(readFile(s.registry.sitesFile()), "North, 11 \r\nEast, 33 \r\n"_ba);
    // The remembered position now points at the next site, not the same one.
    QCOMPARE(s.admin.cmbSites->currentText(), u"East"_s);
    // The code label follows the newly selected East.
    QCOMPARE(s.admin.lblSiteCode->text(), u"33"_s);
}

void TestFrameAdmin::selectingSiteShowsItsCode()
{
    Screen s(threeSites);
    s.admin.cmbSites->setCurrentIndex(2);
    s.admin.cmbSites_Click();
    QCOMPARE(s.admin.lblSiteCode->text(), u"33"_s);
    // The click stores the index as adminSitePos in the registry, and the reload below restores
    // it.
    QCOMPARE(s.registry.adminSitePos, 2);
    // A reload puts the same position back, with its code.
    s.registry.loadSitesDataFile();
    QCOMPARE(s.admin.cmbSites->currentIndex(), 2);
    QCOMPARE(s.admin.lblSiteCode->text(), u"33"_s);
}

void TestFrameAdmin::addsUnitsAndRefusesDuplicates()
{
    Screen s;
    s.addUnit(u"Gents 1"_s, QString()); // an empty number is unit 0
    QCOMPARE(readFile(s.registry.unitsFile()), "Gents 1, 0 \r\n"_ba);
    QVERIFY(!s.admin.formUnit->isVisible());
    QCOMPARE(items(s.admin.cmbUnits), QStringList {u"Gents 1"_s});

    s.dialogs.expectMessage(u"Unit Number Already Exists"_s, u"Warning"_s, MsgIcon::Exclamation);
    // " 0 " is read as 0, which Gents 1 already has, so the warning shows and the dialog stays
    // open.
    s.addUnit(u"Ladies 1"_s, u" 0 "_s);
    QVERIFY(s.admin.formUnit->isVisible());
    // "12abc" is saved as 12: the leading digits are taken and the rest is dropped.
    s.admin.formUnit->txtNumber->setText(u"12abc"_s);
    QTest::mouseClick(s.admin.formUnit->OKButton, Qt::LeftButton);
    QVERIFY(!s.admin.formUnit->isVisible());
    QCOMPARE(readFile(s.registry.unitsFile()), "Gents 1, 0 \r\nLadies 1, 12 \r\n"_ba);
    // maxUnitNumber tracks the highest number saved, here 12 after 0 and 12.
    QCOMPARE(s.registry.maxUnitNumber, 12);

    // A number beyond 32 bits is refused, and the dialog stays for a better one.
    s.dialogs.expectMessage(u"Unit Number Too Large"_s, u"Warning"_s, MsgIcon::Exclamation);
    s.addUnit(u"Ladies 2"_s, u"99999999999"_s);
    QVERIFY(s.admin.formUnit->isVisible());
    QCOMPARE(s.registry.unitCount(), 2);
    QTest::mouseClick(s.admin.formUnit->CancelButton, Qt::LeftButton);

    // An empty name closes the dialog and changes nothing.
    s.addUnit(QString(), u"40"_s);
    QVERIFY(!s.admin.formUnit->isVisible());
    QCOMPARE(s.registry.unitCount(), 2);
}

void TestFrameAdmin::editingUnitMayKeepItsNumber()
{
    Screen s({}, "A, 1 \r\nB, 2 \r\n"_ba);
    s.admin.cmbUnits->setCurrentIndex(1);
    // Selecting B and running the click handler makes it the unit the edit dialog is filled from.
    s.admin.cmbUnits_Click();
    QTest::mouseClick(s.admin.cmdEditUnit, Qt::LeftButton);
    QCOMPARE(s.admin.formUnit->windowTitle(), u"Edit Unit"_s);
    QCOMPARE(s.admin.formUnit->txtName->text(), u"B"_s);
    QCOMPARE(s.admin.formUnit->txtNumber->text(), u"2"_s);
    s.admin.formUnit->txtName->setText(u"B renamed"_s);
    QTest::mouseClick(s.admin.formUnit->OKButton, Qt::LeftButton);
    // A unit keeping its own number is not a duplicate.
    QCOMPARE(readFile(s.registry.unitsFile()), "A, 1 \r\nB renamed, 2 \r\n"_ba);

    s.admin.cmbUnits->setCurrentIndex(1);
    QTest::mouseClick(s.admin.cmdEditUnit, Qt::LeftButton);
    // B asks for 1, which A already has, so it is refused. Then 7 is accepted and replaces 2 in
    // place.
    s.admin.formUnit->txtNumber->setText(u"1"_s);
    s.dialogs.expectMessage(u"Unit Number Already Exists"_s, u"Warning"_s, MsgIcon::Exclamation);
    QTest::mouseClick(s.admin.formUnit->OKButton, Qt::LeftButton);
    s.admin.formUnit->txtNumber->setText(u"7"_s);
    QTest::mouseClick(s.admin.formUnit->OKButton, Qt::LeftButton);
    QCOMPARE(readFile(s.registry.unitsFile()), "A, 1 \r\nB renamed, 7 \r\n"_ba);
}

// A card put in while the dialog is open reloads the registry, which puts
// the unit list back at its first entry: the dialog still edits its unit.
void TestFrameAdmin::reloadWhileEditingKeepsTheUnit()
{
    Screen s({}, "A, 1 \r\nB, 2 \r\n"_ba);
    s.admin.cmbUnits->setCurrentIndex(1);
    s.admin.cmbUnits_Click();
    QTest::mouseClick(s.admin.cmdEditUnit, Qt::LeftButton);
    // The reload resets the combo to index 0 while the dialog is still open.
    s.registry.loadUnitsDataFile();
    QCOMPARE(s.admin.cmbUnits->currentIndex(), 0);
    s.admin.formUnit->txtName->setText(u"B renamed"_s);
    QTest::mouseClick(s.admin.formUnit->OKButton, Qt::LeftButton);
    // B, not A, is renamed, so the dialog kept track of its unit rather than rereading the combo.
    QCOMPARE(readFile(s.registry.unitsFile()), "A, 1 \r\nB renamed, 2 \r\n"_ba);
}

void TestFrameAdmin::cancelLeavesUnitFileUntouched()
{
    const QByteArray units = "A, 1 \r\n";
    Screen s({}, units);
    // The modification time shows whether the file was rewritten at all, even with the same bytes.
    const QDateTime before = QFileInfo(s.registry.unitsFile()).lastModified();
    QTest::mouseClick(s.admin.cmdaddUnit, Qt::LeftButton);
    QCOMPARE(s.admin.formUnit->windowTitle(), u"Add New Unit"_s);
    s.admin.formUnit->txtName->setText(u"B"_s);
    QTest::mouseClick(s.admin.formUnit->CancelButton, Qt::LeftButton);
    QVERIFY(!s.admin.formUnit->isVisible());
    QCOMPARE(readFile(s.registry.unitsFile()), units);
    QCOMPARE(QFileInfo(s.registry.unitsFile()).lastModified(), before);
}

// With only None entries, edit and delete do nothing, and neither file gets created.
void TestFrameAdmin::editAndDeleteDoNothingWithoutUnits()
{
    Screen s;
    QTest::mouseClick(s.admin.cmdEditUnit, Qt::LeftButton);
    QVERIFY(!s.admin.formUnit->isVisible());
    QTest::mouseClick(s.admin.cmdDeleteUnit, Qt::LeftButton);
    QTest::mouseClick(s.admin.cmdEditSite, Qt::LeftButton);
    QTest::mouseClick(s.admin.cmdDeleteSite, Qt::LeftButton);
    QVERIFY(!QFile::exists(s.registry.unitsFile()));
    QVERIFY(!QFile::exists(s.registry.sitesFile()));
}

void TestFrameAdmin::failedSaveIsReported_data()
{
    // Each row names one action and the error text expected when that action's save fails.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    const QString sites = u"Error Writing Site Data To File : "_s;
    const QString units = u"Error Writing Unit Data To File : "_s;
    QTest::newRow("add site") << u"add site"_s << sites;
    QTest::newRow("rename site") << u"rename site"_s << sites;
    QTest::newRow("delete site") << u"delete site"_s << sites;
    QTest::newRow("add unit") << u"add unit"_s << units;
    QTest::newRow("edit unit") << u"edit unit"_s << units;
    QTest::newRow("delete unit") << u"delete unit"_s << units;
    QTest::newRow("delete operator")
            << u"delete operator"_s << u"Error Writing Card Data To File : "_s;
}

// The save fails: the person is told, and the lists and the files stay as
// they were.
void TestFrameAdmin::failedSaveIsReported()
{
    QFETCH(QString, action);
    QFETCH(QString, message);
    // All three files are written so every action has something to act on: three sites, two units
    // and two operator cards.
    Screen s(threeSites, "A, 1 \r\nB, 2 \r\n", "Op A, 4021 , 1 , 512 \r\nOp B, 300 , 1 , 0 \r\n");
    const QList<QStringList> lists {items(s.admin.cmbSites), items(s.admin.cmbUnits),
                                    items(s.admin.cmbNames)};
    const QByteArray files = readFile(s.registry.sitesFile()) + readFile(s.registry.unitsFile())
                             + readFile(s.registry.cardsFile());
    // Queues a Yes to the confirmation so the delete goes on to its save.
    const auto confirm = [&s](const QString &question) {
        s.dialogs.expectMessage(question, u"Please Confirm"_s, MsgIcon::Question, MsgButtons::YesNo,
                                MsgAnswer::Yes);
    };
    // Adding and renaming a site both ask for a name. Each delete asks about the first entry,
    // which is the selection after loading.
    if (action.endsWith(u"site"_s) && !action.startsWith(u"delete"_s))
        s.dialogs.expectInput(u"Site Name"_s, u"A site with a long enough name"_s);
    else if (action == u"delete site")
        confirm(u"Delete Site : North"_s);
    else if (action == u"delete unit")
        confirm(u"Delete Unit : A"_s);
    else if (action == u"delete operator")
        confirm(u"Delete Card : Op A"_s);
    // The error report is expected after any prompt queued above.
    s.dialogs.expectErrorReport(message);
    {
        // The limit holds only inside this block, so the saves fail while it exists and the reads
        // after it work.
        const FileSizeLimit full(4);
        if (action == u"add site") {
            QTest::mouseClick(s.admin.cmdAddSite, Qt::LeftButton);
        } else if (action == u"rename site") {
            QTest::mouseClick(s.admin.cmdEditSite, Qt::LeftButton);
        } else if (action == u"delete site") {
            QTest::mouseClick(s.admin.cmdDeleteSite, Qt::LeftButton);
        } else if (action == u"add unit") {
            s.addUnit(u"Ladies 1"_s, u"12"_s);
        } else if (action == u"edit unit") {
            QTest::mouseClick(s.admin.cmdEditUnit, Qt::LeftButton);
            QTest::mouseClick(s.admin.formUnit->OKButton, Qt::LeftButton);
        } else if (action == u"delete unit") {
            QTest::mouseClick(s.admin.cmdDeleteUnit, Qt::LeftButton);
        } else {
            s.admin.cmdDeleteCard->click();
        }
    }
    // Every queued prompt was used, so each action reached its save.
    QVERIFY(s.dialogs.allAnswered());
    // The files and all three lists match what they were before the action.
    QCOMPARE(readFile(s.registry.sitesFile()) + readFile(s.registry.unitsFile())
                     + readFile(s.registry.cardsFile()),
             files);
    QCOMPARE((QList<QStringList> {items(s.admin.cmbSites), items(s.admin.cmbUnits),
                                  items(s.admin.cmbNames)}),
             lists);
    // In the unit rows, the dialog closes even though the save failed.
    QVERIFY(!s.admin.formUnit->isVisible());
}

// Defines main, and the moc include supplies the meta-object code for this file's test class.
QTEST_MAIN(TestFrameAdmin)
#include "tst_frameadmin.moc"
