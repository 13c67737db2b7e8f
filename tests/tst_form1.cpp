/*
 * Drives the main form through start-up, navigation, the settings dialog, exit and the card timer,
 * each test on a Harness over its own temporary folder. Every test calls Form_Load, whose bool
 * result says whether start-up went ahead. It then checks the settings file, the visible operation
 * frame, or the calls the fake card layer recorded. Expected message boxes are queued on the
 * harness dialogs before the action that raises them, so the scripted answer decides which branch
 * the form takes. Tests that need a given reader or port setup write the settings file before
 * Form_Load.
 */
#include "platform/randomsource.h"
#include "platform/readerfaults.h"
#include "support/fakememorycards.h"
#include "support/fakeserialport.h"
#include "support/formharness.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"
#include "ui/form1.h"
#include "ui/formconfigure.h"
#include "ui/frameadmin.h"
#include "ui/framecharts.h"
#include "ui/framemanager.h"
#include "ui/frameoperator.h"
#include "ui/frameoptions.h"
#include "ui/framesetup.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;
using platform::MsgButtons;
using platform::MsgIcon;

// Each slot is one test case. A slot with a _data twin runs once per row the twin adds, and reads
// that row's columns with QFETCH or compares against them with QTEST.
class TestForm1 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstStartWritesDefaults();
    void cardSwapSeenByEitherWatch_data();
    void cardSwapSeenByEitherWatch();
    void readerSettingsDecideCardReaderUse_data();
    void readerSettingsDecideCardReaderUse();
    void secondInstanceRefusesAndWritesNothing();
    void importsCompanyNumberAtStart();
    void navigates_data();
    void navigates();
    void chartsReturnWhereOpened_data();
    void chartsReturnWhereOpened();
    void configurationDialogCorrectsPortAtOnce();
    void configurationDialogSavesTicksAndPort();
    void exitSavesSettings();
    void startsCardReader_data();
    void startsCardReader();
    void cancelAtReaderWarningEnds();
    void exitShutsCardReaderDown();
    void opensIButtonPortAtStart_data();
    void opensIButtonPortAtStart();
};

namespace {

// The form is expected to show exactly this text, including the CRLF breaks and the spaces before
// OR.
const QString readerWarning = u"Card Reader In Use\r\n            OR\r\nNo Card Reader Detected\r\n"
                              "\r\nPress OK to Continue, Cancel to Exit"_s;
// Why: the reason follows the warning as a paragraph of its own.
const QString noReaderReason = platform::cardReaderReason(platform::cardresult::noReadersAvailable);
// Both the OK and the Cancel tests expect this full text, shown with an exclamation icon and
// OK/Cancel buttons.
const QString noReaderWarning = readerWarning + u"\r\n\r\n"_s + noReaderReason;

} // namespace

// With no settings file in the folder, Form_Load creates one holding every default. The byte
// comparison also fixes the key order and the LF line ends.
void TestForm1::firstStartWritesDefaults()
{
    QTemporaryDir dir;
    Harness h(dir.path());
    QVERIFY(h.form.Form_Load());
    QCOMPARE(readFile(h.file("Tarnell.ini")),
             "[SetUp]\nCompanyCode=1\nCOMport=1\nIButtonON=True\nCardON=True\n"
             "ReadSetup=False\nLanguageFile=\nDateFormat=UK\n"_ba);
    QCOMPARE(h.form.windowTitle(), u"Orvane Setup Utility   V3.0.2"_s);
    // The options frame is the operation frame shown first.
    QCOMPARE(h.form.visibleOperationFrame(), h.form.frameOptions);
    QCOMPARE(h.form.lblcompanyCode->text(), u"1"_s);
    // isHidden is used rather than isVisible because the form is never shown here, so no child
    // could report visible.
    QVERIFY(!h.form.frameStatus->isHidden());
}

// noCardReader ends up true only when I-Buttons are on and cards are off. With both off, the form
// still counts as having a card reader.
void TestForm1::readerSettingsDecideCardReaderUse_data()
{
    QTest::addColumn<QByteArray>("readers");
    QTest::addColumn<bool>("noCardReader");
    QTest::newRow("both") << "IButtonON=True\nCardON=True\n"_ba << false;
    QTest::newRow("I-Buttons only") << "IButtonON=True\nCardON=False\n"_ba << true;
    QTest::newRow("cards only") << "IButtonON=False\nCardON=True\n"_ba << false;
    QTest::newRow("neither") << "IButtonON=False\nCardON=False\n"_ba << false;
}

void TestForm1::readerSettingsDecideCardReaderUse()
{
    QFETCH(QByteArray, readers);
    QTemporaryDir dir;
    Harness h(dir.path());
    // The section header is put in front so each row supplies only the two reader keys.
    writeFile(h.file("Tarnell.ini"), "[SetUp]\n" + readers);
    QVERIFY(h.form.Form_Load());
    QTEST(h.form.noCardReader(), "noCardReader");
}

void TestForm1::secondInstanceRefusesAndWritesNothing()
{
    QTemporaryDir dir;
    const QByteArray handWritten = "[SetUp]\nCOMport=25\n";
    // The first harness is held in a unique_ptr so it can be destroyed mid-test while the
    // temporary folder lives on.
    auto first = std::make_unique<Harness>(dir.path());
    QVERIFY(first->form.Form_Load());
    // The file is overwritten after the first load, so any write by the refused second start would
    // show in the final comparison.
    writeFile(first->file("Tarnell.ini"), handWritten);

    Harness second(dir.path());
    second.dialogs.expectMessage(u"Orvane Setup Utility is already running!"_s,
                                 u"Orvane Setup Utility"_s, MsgIcon::Exclamation);
    // The refused start returns false after the scripted message, and closing that form must not
    // save settings either.
    QVERIFY(!second.form.Form_Load());
    second.form.close();
    QCOMPARE(readFile(second.file("Tarnell.ini")), handWritten);

    // Once the first instance has gone, the next start goes ahead.
    first.reset();
    Harness third(dir.path());
    QVERIFY(third.form.Form_Load());
}

void TestForm1::importsCompanyNumberAtStart()
{
    QTemporaryDir dir;
    Harness h(dir.path());
    // The company code file ends in CRLF. The code 1234 must reach the label without it, the file
    // must be deleted once read, and the code must be saved as CompanyCode=1234.
    writeFile(h.file("kxcc1.lf"), "1234\r\n");
    QVERIFY(h.form.Form_Load());
    QCOMPARE(h.form.lblcompanyCode->text(), u"1234"_s);
    QVERIFY(!QFile::exists(h.file("kxcc1.lf")));
    QVERIFY(readFile(h.file("Tarnell.ini")).contains("CompanyCode=1234\n"));
}

void TestForm1::navigates_data()
{
    // Each row pairs a button's object name with the object name of the frame it should open.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("frame");
    QTest::newRow("Admin") << u"cmdAdmin"_s << u"FrameAdmin"_s;
    QTest::newRow("Operator") << u"cmdOp"_s << u"FrameOperator"_s;
    QTest::newRow("Setup") << u"cmdSetup"_s << u"Framesetup"_s;
    QTest::newRow("Manager") << u"cmdMgr"_s << u"FrameManager"_s;
}

void TestForm1::navigates()
{
    QFETCH(QString, button);
    QFETCH(QString, frame);
    QTemporaryDir dir;
    Harness h(dir.path());
    QVERIFY(h.form.Form_Load());
    // The form is shown so that isVisible reflects each frame's own state.
    h.form.show();

    QTest::mouseClick(h.form.findChild<QPushButton *>(button), Qt::LeftButton);
    QWidget *shown = h.form.findChild<QWidget *>(frame);
    QVERIFY(shown->isVisible());
    QCOMPARE(h.form.visibleOperationFrame(), shown);
    QVERIFY(!h.form.frameOptions->isVisible());

    // The back button is found by the pattern cmdBack_ plus one digit. value(0) gives null when
    // nothing matches, and the QVERIFY catches that.
    QPushButton *back
            = shown->findChildren<QPushButton *>(QRegularExpression(u"^cmdBack_\\d$"_s)).value(0);
    QVERIFY(back);
    QTest::mouseClick(back, Qt::LeftButton);
    // Going back restores the options frame together with the settings, exit and status controls.
    QVERIFY(h.form.frameOptions->isVisible());
    QVERIFY(!shown->isVisible());
    QVERIFY(h.form.cmdsettings->isVisible());
    QVERIFY(h.form.cmdExit->isVisible());
    QVERIFY(h.form.frameStatus->isVisible());
}

void TestForm1::chartsReturnWhereOpened_data()
{
    QTest::addColumn<QString>("opener");
    QTest::newRow("main options") << u"FrameOptions"_s;
    QTest::newRow("manager screen") << u"FrameManager"_s;
}

void TestForm1::chartsReturnWhereOpened()
{
    QFETCH(QString, opener);
    QTemporaryDir dir;
    Harness h(dir.path());
    // The charts screen factory is set before Form_Load. The charts button clicked below relies on
    // the screen it makes.
    h.machine.makeChartsScreen = orvaneMakeChartsScreen;
    QVERIFY(h.form.Form_Load());
    h.form.show();
    // For the manager row, the manager frame is opened first so the charts are reached from there.
    if (opener == u"FrameManager"_s)
        QTest::mouseClick(h.form.frameOptions->cmdMgr, Qt::LeftButton);
    QWidget *openedFrom = h.form.visibleOperationFrame();
    QCOMPARE(openedFrom->objectName(), opener);

    QTest::mouseClick(openedFrom->findChild<QPushButton *>(u"cmdCharts"_s), Qt::LeftButton);
    QCOMPARE(h.form.visibleOperationFrame(), h.form.frameCharts());
    QVERIFY(h.form.frameStatus->isVisible());
    QTest::mouseClick(h.form.frameCharts()->cmdBack, Qt::LeftButton);
    // Back returns to whichever frame opened the charts, not always to the options frame.
    QCOMPARE(h.form.visibleOperationFrame(), openedFrom);
}

void TestForm1::configurationDialogCorrectsPortAtOnce()
{
    QTemporaryDir dir;
    Harness h(dir.path());
    QVERIFY(h.form.Form_Load());
    // Port 25 is written only after load, so only the dialog's own read of the file can see it.
    writeFile(h.file("Tarnell.ini"), "[SetUp]\nCOMport=25\n");

    h.form.cmdsettings_Click();
    auto *dialog = h.form.findChild<FormConfigure *>();
    QVERIFY(dialog);
    // While the dialog is open, the main form's central widget is disabled.
    QVERIFY(!h.form.centralWidget()->isEnabled());
    // The list holds COM1 to COM20. Port 25 is out of range, so COM1 is selected and COMport=1 is
    // written as soon as the dialog opens, before any button is pressed.
    QCOMPARE(dialog->comboPort->count(), 20);
    QCOMPARE(dialog->comboPort->itemText(19), u"COM20"_s);
    QCOMPARE(dialog->comboPort->currentText(), u"COM1"_s);
    QVERIFY(readFile(h.file("Tarnell.ini")).contains("COMport=1\n"));

    // Cancel re-enables the form and does not undo the correction already saved.
    QTest::mouseClick(dialog->CommandCancel, Qt::LeftButton);
    QVERIFY(h.form.centralWidget()->isEnabled());
    QVERIFY(readFile(h.file("Tarnell.ini")).contains("COMport=1\n"));
}

void TestForm1::configurationDialogSavesTicksAndPort()
{
    QTemporaryDir dir;
    Harness h(dir.path());
    QVERIFY(h.form.Form_Load());

    h.form.cmdsettings_Click();
    auto *dialog = h.form.findChild<FormConfigure *>();
    QVERIFY(dialog->CheckCard->isChecked());
    QVERIFY(dialog->CheckButton->isChecked());
    dialog->CheckCard->setChecked(false);
    // Index 6 is the seventh entry, COM7, so Save must write COMport=7.
    dialog->comboPort->setCurrentIndex(6);
    QTest::mouseClick(dialog->CommandSave, Qt::LeftButton);

    QVERIFY(h.form.centralWidget()->isEnabled());
    const QByteArray ini = readFile(h.file("Tarnell.ini"));
    // Save writes both ticks and the port in one block, and the form's in-memory settings match
    // the file.
    QVERIFY(ini.contains("COMport=7\nIButtonON=True\nCardON=False\n"));
    QCOMPARE(h.form.settings().COMport, 7);
    QVERIFY(!h.form.settings().CardON);
}

void TestForm1::exitSavesSettings()
{
    QTemporaryDir dir;
    Harness h(dir.path());
    QVERIFY(h.form.Form_Load());
    h.form.show();
    // The file is cut to a single comment line after load. Exit must keep that line and add the
    // settings after it.
    writeFile(h.file("Tarnell.ini"), "; kept\n");
    // This change is made only in memory, so it reaches the file only if exit writes the settings.
    h.form.settings().DateFormat = u"US"_s;
    QTest::mouseClick(h.form.cmdExit, Qt::LeftButton);
    QVERIFY(!h.form.isVisible());
    const QByteArray ini = readFile(h.file("Tarnell.ini"));
    QVERIFY(ini.startsWith("; kept\n"));
    QVERIFY(ini.contains("DateFormat=US\n"));
}

void TestForm1::startsCardReader_data()
{
    QTest::addColumn<QByteArray>("readers");
    QTest::addColumn<QByteArrayList>("listed");
    QTest::addColumn<quint32>("cardType"); // 0: no card
    QTest::addColumn<bool>("warning");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("noCardReader");
    QTest::addColumn<bool>("readerUsed");

    // Reader setups shared by the rows: both readers on, or cards only.
    const QByteArray both = "IButtonON=True\nCardON=True\n";
    const QByteArray cards = "IButtonON=False\nCardON=True\n";
    QTest::newRow("reader, no card") << both << QByteArrayList {"Reader A"} << 0u << false
                                     << u"No card or I-Button inserted"_s << false << true;
    QTest::newRow("reader, 512K card") << cards << QByteArrayList {"Reader A"} << 17u << false
                                       << u"512K I2C smart card"_s << false << true;
    // This card type is expected to leave the invalid status text, while the card reader still
    // counts as present and used.
    QTest::newRow("reader, operator card") << both << QByteArrayList {"Reader A"} << 6u << false
                                           << u"Invalid Card Reader status"_s << false << true;
    // With no readers listed, the warning appears and is answered OK. Start-up continues, the
    // no-reader reason becomes the status, and noCardReader is set.
    QTest::newRow("no reader, continue")
            << cards << QByteArrayList {} << 0u << true << noReaderReason << true << true;
    // With cards off, the card layer is never set up. Even with a listed reader and a card
    // present, the status stays at no card and no context is established.
    QTest::newRow("I-Buttons only")
            << "IButtonON=True\nCardON=False\n"_ba << QByteArrayList {"Reader A"} << 17u << false
            << u"No card or I-Button inserted"_s << true << false;
}

void TestForm1::startsCardReader()
{
    QFETCH(QByteArray, readers);
    QFETCH(QByteArrayList, listed);
    QFETCH(quint32, cardType);
    QFETCH(bool, warning);
    QTemporaryDir dir;
    Harness h(dir.path());
    writeFile(h.file("Tarnell.ini"), "[SetUp]\n" + readers);
    h.cards.readers = listed;
    // A card type only matters after a successful connect, so both are set together. Rows with 0
    // leave the connect result as the harness has it.
    if (cardType != 0) {
        h.cards.connectResult = platform::cardresult::success;
        h.cards.cardTypeAttribute = cardType;
    }
    if (warning)
        h.dialogs.expectMessage(noReaderWarning, u"Warning"_s, MsgIcon::Exclamation,
                                MsgButtons::OkCancel, platform::MsgAnswer::Ok);
    QVERIFY(h.form.Form_Load());
    QTEST(h.form.LabelSt->text(), "status");
    QTEST(h.form.noCardReader(), "noCardReader");
    // readerUsed is judged by whether the card layer's context was established at all.
    QTEST(h.cards.calls.contains(u"SCardEstablishContext"_s), "readerUsed");
}

void TestForm1::cancelAtReaderWarningEnds()
{
    QTemporaryDir dir;
    Harness h(dir.path());
    // Clearing the reader list forces the no-reader warning, and the scripted answer is Cancel.
    h.cards.readers.clear();
    h.dialogs.expectMessage(noReaderWarning, u"Warning"_s, MsgIcon::Exclamation,
                            MsgButtons::OkCancel, platform::MsgAnswer::Cancel);
    QVERIFY(!h.form.Form_Load());
    // Cancel releases the context and stops before any connect to the card.
    QVERIFY(h.cards.calls.contains(u"SCardReleaseContext"_s));
    QVERIFY(!h.cards.calls.contains(u"MCardConnect(1,0)"_s));

    // Nothing more is saved on the way out.
    writeFile(h.file("Tarnell.ini"), "; kept\n");
    h.form.close();
    QCOMPARE(readFile(h.file("Tarnell.ini")), "; kept\n"_ba);
}

void TestForm1::exitShutsCardReaderDown()
{
    QTemporaryDir dir;
    Harness h(dir.path());
    QVERIFY(h.form.Form_Load());
    // With the readers left as the harness sets them up, the form opens the reader named here.
    QCOMPARE(h.form.cardReader().readerName(), u"Virtual Reader 0"_s);
    h.form.show();
    QTest::mouseClick(h.form.cmdExit, Qt::LeftButton);
    // Exit shuts down, then the unload shuts down again and fails quietly.
    QCOMPARE(h.cards.calls.filter(u"MCardShutdown"_s).size(), 2);
    QCOMPARE(h.cards.calls.filter(u"SCardReleaseContext"_s).size(), 2);
    // A further shutdown reports failure because the reader is already down.
    QVERIFY(!h.form.cardReader().shutdownCardReader());
}

void TestForm1::opensIButtonPortAtStart_data()
{
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("openedPort"); // 0: none
    QTest::addColumn<bool>("portOK");
    QTest::addColumn<QString>("error");
    QTest::newRow("port 3") << "IButtonON=True\nCOMport=3\n"_ba << true << 3 << true << QString();
    // Ports outside 1 to 20 fall back to 1: both 0 and 21 open COM1, while 20 is kept.
    QTest::newRow("port 0 becomes 1")
            << "IButtonON=True\nCOMport=0\n"_ba << true << 1 << true << QString();
    QTest::newRow("port 21 becomes 1")
            << "IButtonON=True\nCOMport=21\n"_ba << true << 1 << true << QString();
    QTest::newRow("port 20") << "IButtonON=True\nCOMport=20\n"_ba << true << 20 << true
                             << QString();
    // The fake port is told to fail. The error message names the port, and portOK stays false.
    QTest::newRow("port fails") << "IButtonON=True\nCOMport=7\n"_ba << false << 7 << false
                                << u"COM port 7 Error"_s;
    // With I-Buttons off, no port is opened and portOK is false.
    QTest::newRow("I-Buttons off")
            << "IButtonON=False\nCOMport=3\n"_ba << true << 0 << false << QString();
}

void TestForm1::opensIButtonPortAtStart()
{
    QFETCH(QByteArray, setup);
    QFETCH(bool, opens);
    QFETCH(QString, error);
    QTemporaryDir dir;
    Harness h(dir.path());
    writeFile(h.file("Tarnell.ini"), "[SetUp]\n" + setup);
    h.serialPort.opens = opens;
    // A port left open from before is closed when I-Buttons are not used.
    h.serialPort.open(3);
    // The record is cleared so that only opens made by Form_Load are counted.
    h.serialPort.openedPorts.clear();
    if (!error.isEmpty())
        h.dialogs.expectMessage(error, u"Error"_s, MsgIcon::Exclamation);

    QVERIFY(h.form.Form_Load());
    QFETCH(int, openedPort);
    QCOMPARE(h.serialPort.openedPorts.size(), openedPort ? 1 : 0);
    // value(0) yields 0 on an empty list, which matches the 0 used for no port.
    QCOMPARE(h.serialPort.openedPorts.value(0), openedPort);
    QTEST(h.form.iButtonPortOK(), "portOK");
    // The port must be open exactly when the form reports it usable. In the I-Buttons off row, the
    // port opened beforehand must therefore end up closed.
    QCOMPARE(h.serialPort.isOpen(), h.form.iButtonPortOK());
    QVERIFY(h.dialogs.allAnswered());
    // The corrected port replaces the setting, so port 0 leaves COMport at 1. With I-Buttons off
    // nothing opens and the file's 3 is kept.
    QCOMPARE(h.form.settings().COMport, openedPort ? openedPort : 3);
}

void TestForm1::cardSwapSeenByEitherWatch_data()
{
    QTest::addColumn<QByteArray>("reader");
    // The same swap is run for each reader name.
    QTest::newRow("SCM reader") << "Virtual Reader 0"_ba;
    QTest::newRow("CHIPDRIVE reader") << "SCM Microsystems CHIPDRIVE 00 00"_ba;
}

// A handled card taken out and another put in between two looks: the
// reader's insertion count tells, though the reader was never seen empty.
void TestForm1::cardSwapSeenByEitherWatch()
{
    QFETCH(QByteArray, reader);
    QTemporaryDir dir;
    Harness h(dir.path());
    h.cards.readers = {reader};
    // A card type is set before load, but the connect result is left as the harness has it until
    // after start-up.
    h.cards.cardTypeAttribute = 14;
    QVERIFY(h.form.Form_Load());
    // The timer is stopped so the test calls its handler by hand and controls each look.
    h.form.Timer1->stop();
    h.cards.connectResult = platform::cardresult::success;
    // A successful connect plus one more insertion stands for a card put in.
    ++h.cards.insertions;
    h.dialogs.expectMessage(u"Blank Setup / Manager Card"_s, u"Card"_s, MsgIcon::None);
    h.form.Timer1_Timer();
    h.form.Timer1_Timer(); // the same card: handled once
    QVERIFY(h.dialogs.allAnswered());
    // The card type is unchanged, yet the raised insertion count marks a new card, so the message
    // is expected again.
    ++h.cards.insertions;
    h.dialogs.expectMessage(u"Blank Setup / Manager Card"_s, u"Card"_s, MsgIcon::None);
    h.form.Timer1_Timer();
    QVERIFY(h.dialogs.allAnswered());
}

// Defines main, which builds the application object the widgets need. The moc include supplies the
// meta-object code for the Q_OBJECT class declared in this file.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
