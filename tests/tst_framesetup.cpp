/*
 * Tests Framesetup, the unit setup screen: which controls each model shows, hides and clears, how
 * settings are encoded into and decoded from a shared MemoryImage, the loading and saving of setup
 * files, and the installer dialog. The Screen fixture writes a two-site file, loads it into the
 * registry, runs HideFeatures and shows the screen. Tests then set widgets and call encodeMemory
 * or decodeMemory, poking or reading image bytes in between, or click Save and Load. File dialogs
 * and message boxes are answered by ScriptedDialogs, which must be scripted in the order the
 * screen raises them.
 */
#include "platform/randomsource.h"
#include "registry/registry.h"
#include "settings/setupfile.h"
#include "support/filesizelimit.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"
#include "ui/framesetup.h"
#include "ui/frminstaller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace setup;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

struct Screen
{
    // The site file must exist before loadSitesDataFile, so that ComboSites4 holds North and South
    // followed by "Unknown", three entries.
    Screen()
    {
        QFile sites(registry.sitesFile());
        if (sites.open(QIODevice::WriteOnly))
            sites.write("North, 512 \r\nSouth, 1033 \r\n");
        sites.close();
        registry.loadSitesDataFile();
        screen.HideFeatures();
        screen.show();
    }

    // Setting the index alone does not run the model handler, so CmbModel_Click is called by hand;
    // the Model value is used as the combo index.
    void chooseModel(Model model)
    {
        screen.CmbModel->setCurrentIndex(model);
        screen.CmbModel_Click();
    }

    QString file(const QString &name) const { return dir.filePath(name); }

    // Construction order matters: the folder exists before the registry and the screen take its
    // path, and the screen shares the image with the test, so encodeMemory results can be read and
    // poked before decodeMemory.
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    RandomSource random {5};
    Registry registry {dir.path(), dialogs, random};
    MemoryImage image;
    Framesetup screen {registry, image, dialogs, dir.path()};
};

} // namespace

class TestFramesetup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsWithDefaults();
    void bronzeHidesAndClears();
    void silverAfterBronzeShowsWithoutTicking();
    void silverPlusHidesOnlySwitches();
    void featureTableIsTheSameForEveryModel();
    void interlocksReactToTicks();
    void decodeAppliesInterlocksInImageOrder_data();
    void decodeAppliesInterlocksInImageOrder();
    void refusesWrongKindAndKeepsScreen();
    void decodeSelectsSite();
    void encodeShowsCorrectedFilter();
    void savesAndLoadsSetupFiles();
    void loadsAnyKindAndShortFiles();
    void failedSaveIsReported();
    void installerDialogProposesNextUnit();
};

void TestFramesetup::startsWithDefaults()
{
    Screen s;
    QCOMPARE(s.screen.values(), UnitSettings {});
    QCOMPARE(s.screen.CmbModel->currentText(), u"Gold"_s);
    QCOMPARE(s.screen.ComboDST->currentText(), u"UK/Europe"_s);
    // The night-start list has 96 quarter-hour slots starting at 00:00, so index 95 is 23:45; the
    // default is 23:00.
    QCOMPARE(s.screen.cmbNightStart[6]->count(), 96);
    QCOMPARE(s.screen.cmbNightStart[6]->itemText(95), u"23:45"_s);
    QCOMPARE(s.screen.cmbNightStart[6]->currentText(), u"23:00"_s);
    QCOMPARE(s.screen.cmbClock->currentText(), u"5"_s);
    QCOMPARE(s.screen.ComboSites4->count(), 3);
    QCOMPARE(s.screen.ComboSites4->itemText(2), u"Unknown"_s);
    QCOMPARE(s.screen.SSTab1->tabText(1), u"SMS setup"_s);
}

void TestFramesetup::bronzeHidesAndClears()
{
    Screen s;
    Framesetup &f = s.screen;
    f.chkClockInMode->setChecked(true);
    f.chkUpCounter->setChecked(true);
    f.chkNightOff->setChecked(true);
    f.chkIbuttonReset->setChecked(true);
    f.chkMagnet->setChecked(true);
    f.cmbFootFall->setCurrentIndex(FootfallDaily);
    // Features are ticked before Bronze is chosen, to show which ones the model clears and which
    // it keeps.
    s.chooseModel(Bronze);

    for (QWidget *hidden : std::initializer_list<QWidget *> {
                 f.chkSound,        f.txtSound,       f.chkSwitches,      f.txtPresses,
                 f.FrameClock,      f.chkClock,       f.chkDate,          f.cmbDateStyle,
                 f.LblDay[0],       f.txtDayCount[1], f.txtNightCount[0], f.cmbNightStart[0],
                 f.labeltiming2,    f.chkNightOff,    f.chkMemory,        f.chkClockInMode,
                 f.cmbFootFall,     f.txtFilter,      f.chkNegative,      f.chkUpCounter,
                 f.chkIbuttonReset, f.chkCardReset})
        QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
    for (QWidget *shown :
         std::initializer_list<QWidget *> {f.chkIR, f.chkMagnet, f.txtDayCount[0], f.Labeltiming1,
                                           f.chkCountdown, f.chkBattery})
        QVERIFY2(!shown->isHidden(), qPrintable(shown->objectName()));
    for (QCheckBox *cleared : {f.chkSound, f.chkSwitches, f.chkClock, f.chkMemory, f.chkClockInMode,
                               f.chkNegative, f.chkUpCounter, f.chkIbuttonReset, f.chkNightOff})
        QVERIFY2(!cleared->isChecked(), qPrintable(cleared->objectName()));
    // The card reset box is hidden but stays ticked, while the other hidden boxes are cleared.
    QVERIFY(f.chkCardReset->isChecked()); // hidden but kept
    QVERIFY(f.chkIR->isChecked());
    QCOMPARE(f.cmbFootFall->currentIndex(), int(FootfallOff));
    QCOMPARE(f.Labeltiming1->text(), u"Reset Value"_s);

    // The cleared features reach the image: the top bit of bytes 43 and 46 and the low four bits
    // of byte 120 are zero.
    f.encodeMemory();
    QVERIFY(!(s.image[43] & 0x80));
    QVERIFY(!(s.image[46] & 0x80));
    QCOMPARE(s.image[120] & 0x0F, 0);
}

void TestFramesetup::silverAfterBronzeShowsWithoutTicking()
{
    Screen s;
    s.chooseModel(Bronze);
    s.chooseModel(Silver);
    Framesetup &f = s.screen;
    for (QWidget *shown :
         std::initializer_list<QWidget *> {f.chkSound, f.FrameClock, f.chkClock, f.LblDay[6],
                                           f.txtNightCount[6], f.chkNegative, f.chkNightOff})
        QVERIFY2(!shown->isHidden(), qPrintable(shown->objectName()));
    // Showing the controls again for Silver does not tick back what Bronze cleared.
    QVERIFY(!f.chkSound->isChecked());
    QVERIFY(!f.chkClock->isChecked());
    QVERIFY(!f.chkNegative->isChecked());
    QCOMPARE(f.Labeltiming1->text(), u"\"Day\" Reset Value"_s);
}

void TestFramesetup::silverPlusHidesOnlySwitches()
{
    Screen s;
    s.chooseModel(SilverPlus);
    Framesetup &f = s.screen;
    QVERIFY(f.chkSwitches->isHidden());
    QVERIFY(!f.chkSwitches->isChecked());
    // Every child whose name starts with "chk" is checked; windows are skipped, since they count
    // as hidden whenever they are not open.
    const QList<QWidget *> hidden = f.findChildren<QWidget *>();
    for (QWidget *widget : hidden) {
        if (widget->isHidden() && !widget->isWindow() && widget->objectName().startsWith(u"chk"))
            QCOMPARE(widget->objectName(), u"chkSwitches"_s);
    }
    // The values are the defaults except for switches, which Silver Plus clears.
    UnitSettings expected;
    expected.switches = false;
    QCOMPARE(f.values(), expected);
}

void TestFramesetup::featureTableIsTheSameForEveryModel()
{
    Screen s;
    for (Model model : {Bronze, BronzePlus, Silver, SilverPlus, Gold}) {
        s.chooseModel(model);
        s.screen.encodeMemory();
        // For every model the bytes from offset 48 on equal modelFeatures, so the feature table
        // does not depend on the model.
        QVERIFY(std::equal(modelFeatures.begin(), modelFeatures.end(), s.image.bytes.begin() + 48));
    }
}

void TestFramesetup::interlocksReactToTicks()
{
    Screen s;
    Framesetup &f = s.screen;
    f.chkMagnet->setChecked(true);
    f.chkClockInMode->setChecked(true);
    // Ticking I-Button reset clears magnet and clock-in; ticking magnet then clears I-Button
    // reset, and clock-in can be ticked alongside magnet.
    f.chkIbuttonReset->click();
    QVERIFY(f.chkIbuttonReset->isChecked());
    QVERIFY(!f.chkMagnet->isChecked());
    QVERIFY(!f.chkClockInMode->isChecked());

    f.chkMagnet->click();
    QVERIFY(f.chkMagnet->isChecked());
    QVERIFY(!f.chkIbuttonReset->isChecked());

    f.chkClockInMode->click();
    QVERIFY(f.chkClockInMode->isChecked());
    QVERIFY(f.chkMagnet->isChecked());
}

void TestFramesetup::decodeAppliesInterlocksInImageOrder_data()
{
    QTest::addColumn<bool>("screenIButton"); // ticked on screen before decoding
    QTest::addColumn<int>("modes"); // byte 32
    QTest::addColumn<int>("resets"); // byte 40
    QTest::addColumn<bool>("clockIn");
    QTest::addColumn<bool>("magnet");
    QTest::addColumn<bool>("iButton");
    // The first and last rows decode the same two bytes, yet only the last ends with clock-in
    // ticked: the outcome depends on what is ticked on screen when each flag is applied.
    QTest::newRow("clock in and I-Button") << false << 0x20 << 0x08 << false << false << true;
    QTest::newRow("magnet and I-Button") << false << 0x00 << 0x0A << false << false << true;
    QTest::newRow("clock in alone") << false << 0x20 << 0x02 << true << true << false;
    QTest::newRow("I-Button already ticked") << true << 0x20 << 0x08 << true << false << true;
}

void TestFramesetup::decodeAppliesInterlocksInImageOrder()
{
    QFETCH(bool, screenIButton);
    QFETCH(int, modes);
    QFETCH(int, resets);
    Screen s;
    s.screen.chkIbuttonReset->setChecked(screenIButton);
    // Encoding first fills the image with the screen's valid values, so only bytes 32 and 40
    // differ from a normal image.
    s.screen.encodeMemory();
    s.image[32] = std::uint8_t(modes);
    s.image[40] = std::uint8_t(resets);
    s.screen.decodeMemory(ImageSource::SmartCard);
    QTEST(s.screen.chkClockInMode->isChecked(), "clockIn");
    QTEST(s.screen.chkMagnet->isChecked(), "magnet");
    QTEST(s.screen.chkIbuttonReset->isChecked(), "iButton");
}

void TestFramesetup::refusesWrongKindAndKeepsScreen()
{
    Screen s;
    s.screen.encodeMemory();
    // With this first byte both the I-Button and the smart-card decode are refused, each with its
    // own error, and the filter stays at 20; with 0xC1 the I-Button decode goes through and shows
    // the poked 99.
    s.image[0] = 0xC2;
    s.image[47] = 99;
    s.dialogs.expectMessage(u"Incorrect I-Button Type"_s, u"Error"_s, MsgIcon::Critical);
    s.screen.decodeMemory(ImageSource::IButton);
    s.dialogs.expectMessage(u"Incorrect Card Type"_s, u"Error"_s, MsgIcon::Critical);
    s.screen.decodeMemory(ImageSource::SmartCard);
    QCOMPARE(s.screen.txtFilter->text(), u"20"_s);
    s.image[0] = 0xC1;
    s.screen.decodeMemory(ImageSource::IButton);
    QCOMPARE(s.screen.txtFilter->text(), u"99"_s);
}

void TestFramesetup::decodeSelectsSite()
{
    Screen s;
    s.screen.ComboSites4->setCurrentIndex(1);
    // The click handler records position 1 in the registry; encoding then writes South's number
    // high byte first into bytes 2 and 3, so 1033 is 4 * 256 + 9.
    s.screen.ComboSites4_Click();
    QCOMPARE(s.registry.setupSitePos, 1);
    s.screen.encodeMemory();
    QCOMPARE(s.image[2] * 256 + s.image[3], 1033);

    s.screen.ComboSites4->setCurrentIndex(0);
    // The combo is moved away first, so it is the decoding that selects South again and records
    // its position.
    s.screen.decodeMemory(ImageSource::SmartCard);
    QCOMPARE(s.screen.ComboSites4->currentText(), u"South"_s);
    QCOMPARE(s.registry.setupSitePos, 1);
    s.registry.loadSitesDataFile(); // a reload keeps the decoded site
    QCOMPARE(s.screen.ComboSites4->currentText(), u"South"_s);
}

void TestFramesetup::encodeShowsCorrectedFilter()
{
    Screen s;
    s.screen.txtFilter->setText(u"5"_s);
    s.screen.encodeMemory();
    // A filter of 5 is raised to 10 in byte 47 and written back into the field.
    QCOMPARE(s.image[47], 10);
    QCOMPARE(s.screen.txtFilter->text(), u"10"_s);
}

void TestFramesetup::savesAndLoadsSetupFiles()
{
    Screen s;
    Framesetup &f = s.screen;
    f.txtPhone[2]->setText(u"+4412345"_s);
    f.txtDayCount[4]->setText(u"321"_s);
    const UnitSettings saved = f.values();

    s.dialogs.expectSaveFile(s.file(u"setup.dat"_s));
    // Choosing setup.dat writes setup.txt, starting with the quoted header line, and no .dat file
    // is created.
    QTest::mouseClick(f.cmdSave, Qt::LeftButton);
    const QByteArray written = readFile(s.file(u"setup.txt"_s));
    QVERIFY(written.startsWith("\"0000\",\"A1\"\r\n"));
    QVERIFY(!QFile::exists(s.file(u"setup.dat"_s)));

    // Saving again asks first; Cancel leaves the file as it was.
    f.txtDayCount[4]->setText(u"999"_s);
    // "setup" also maps to setup.txt, which now exists, so the overwrite prompt appears.
    s.dialogs.expectSaveFile(s.file(u"setup"_s));
    s.dialogs.expectMessage(u"Overwrite Existing File"_s, u"Warning"_s, MsgIcon::Exclamation,
                            MsgButtons::OkCancel, MsgAnswer::Cancel);
    QTest::mouseClick(f.cmdSave, Qt::LeftButton);
    QCOMPARE(readFile(s.file(u"setup.txt"_s)), written);

    // Cancelling a dialog changes nothing.
    s.dialogs.expectSaveFile(QString());
    QTest::mouseClick(f.cmdSave, Qt::LeftButton);
    s.dialogs.expectOpenFile(QString());
    QTest::mouseClick(f.cmdLoad, Qt::LeftButton);
    QCOMPARE(f.txtDayCount[4]->text(), u"999"_s);

    // Loading setup.dat reads setup.txt, as saving did, and restores every value saved earlier.
    s.dialogs.expectOpenFile(s.file(u"setup.dat"_s));
    QTest::mouseClick(f.cmdLoad, Qt::LeftButton);
    QCOMPARE(f.values(), saved);

    // A name with no file behind it is refused with an error and the screen keeps its values.
    s.dialogs.expectOpenFile(s.file(u"missing"_s));
    s.dialogs.expectMessage(u"Invalid Filename"_s, u"Error"_s, MsgIcon::Critical);
    QTest::mouseClick(f.cmdLoad, Qt::LeftButton);
    QCOMPARE(f.values(), saved);
}

void TestFramesetup::loadsAnyKindAndShortFiles()
{
    Screen s;
    Framesetup &f = s.screen;
    f.txtFilter->setText(u"77"_s);
    f.encodeMemory();
    // A different first byte is still accepted by Load, which decodes the whole file.
    s.image[0] = 0xB1;
    QByteArray content = setupfile::content(s.image);
    {
        QFile file(s.file(u"manager.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    f.txtFilter->setText(u"20"_s);
    s.dialogs.expectOpenFile(s.file(u"manager.txt"_s));
    QTest::mouseClick(f.cmdLoad, Qt::LeftButton);
    QCOMPARE(f.txtFilter->text(), u"77"_s); // decoded in full

    // A file of the first 32 lines: everything after reads as zero bytes.
    {
        QFile file(s.file(u"short.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Each line is 13 bytes, so 32 * 13 keeps the first 32 lines.
        file.write(content.left(32 * 13));
    }
    s.dialogs.expectOpenFile(s.file(u"short.txt"_s));
    QTest::mouseClick(f.cmdLoad, Qt::LeftButton);
    // The missing bytes read as zero: sound and phone and message texts are empty, day counts are
    // 0 and night ends are 00:00.
    QCOMPARE(f.txtSound->text(), QString());
    for (int d = 0; d < dayCount; ++d) {
        QCOMPARE(f.txtDayCount[d]->text(), u"0"_s);
        QCOMPARE(f.cmbNightEnd[d]->currentText(), u"00:00"_s);
    }
    QCOMPARE(f.txtPhone[0]->text(), QString());
    QCOMPARE(f.txtMessage[0]->text(), QString());
}

void TestFramesetup::failedSaveIsReported()
{
    Screen s;
    const QString path = s.file(u"setup.txt"_s);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    s.dialogs.expectSaveFile(path);
    s.dialogs.expectMessage(u"Overwrite Existing File"_s, u"Warning"_s, MsgIcon::Exclamation,
                            MsgButtons::OkCancel, MsgAnswer::Ok);
    // After the overwrite is agreed to, the failed write must be reported with this text.
    s.dialogs.expectErrorReport(u"Error Writing Data To File : "_s);
    {
        // For its scope the guard limits file size to 1000 bytes, so the save fails partway
        // through.
        const FileSizeLimit full(1000);
        QTest::mouseClick(s.screen.cmdSave, Qt::LeftButton);
    }
    // The failed save leaves the old content in place.
    QCOMPARE(readFile(path), "old"_ba);
}

void TestFramesetup::installerDialogProposesNextUnit()
{
    Screen s;
    s.registry.units = {{u"A"_s, 7}};
    s.registry.maxUnitNumber = 7;
    // With highest unit 7 the dialog proposes 8, and its site list holds both registered sites
    // with the first one selected.
    frmInstaller dialog(s.registry, nullptr);
    QVERIFY(dialog.loadSites(s.dialogs));
    QCOMPARE(dialog.txtUnitNumber->text(), u"8"_s);
    QCOMPARE(dialog.ComboInstallerSites->count(), 2);
    QCOMPARE(dialog.ComboInstallerSites->currentIndex(), 0);

    s.registry.sites.clear();
    s.registry.units.clear();
    s.registry.maxUnitNumber = 0;
    // With no units the proposal is 1, and with no sites loadSites reports the error and returns
    // false.
    frmInstaller empty(s.registry, nullptr);
    QCOMPARE(empty.txtUnitNumber->text(), u"1"_s);
    s.dialogs.expectMessage(u"No Sites found"_s, u"Error"_s, MsgIcon::None);
    QVERIFY(!empty.loadSites(s.dialogs));
}

QTEST_MAIN(TestFramesetup)
#include "tst_framesetup.moc"
