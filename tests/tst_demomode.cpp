// The program in demo mode, offscreen: the main window over the demo's
// data folder, the simulated card reader and I-Button adapter, and the
// demo's media put in and taken out through DemoDevices. Each workflow
// runs through the main window's controls, as against real devices; the
// test ticks the polls itself.

#include "activity/activitylog.h"
#include "platform/medium.h"
#include "platform/simulated/virtualcard.h"
#include "support/demoharness.h"
#include "ui/framecharts.h"
#include "ui/framemanager.h"
#include "ui/frameoperator.h"
#include "ui/frameoptions.h"
#include "ui/framesetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;
using Card = DemoDevices::Card;
using IButtonMedium = DemoDevices::IButtonMedium;

namespace {

// Tests that drive the main window of a Demo harness through its own buttons and poll slots, while
// media are moved in and out through the harness's devices object. Each test builds a fresh Demo
// and queues on d.dialogs every dialog it expects before the action that raises it. Checking
// allAnswered afterwards then fails on any dialog that was missing. The card poll (Timer1_Timer)
// and the I-Button poll (Timer3_Timer) are called by hand after each insert, touch or removal,
// because the form sees a change only on its next poll. The three helpers at the top turn raw
// medium bytes into counts that the manager tests compare: events in reachable activity records,
// and lines in the units' export files.
int eventCount(const MemoryImage &image, int size)
{
    int events = 0;
    // Records come from activity::reachableRecords for the size given. The card test passes the
    // card's own capacity and the I-Button test passes iButtonMemorySize, so each image is walked
    // at its medium's size.
    for (const activity::Record &record : activity::reachableRecords(image, size))
        events += int(record.events.size());
    return events;
}

MemoryImage imageOf(const std::vector<std::uint8_t> &memory)
{
    MemoryImage image;
    // std::copy does no bounds check, so the vector must be no longer than image.bytes. Bytes past
    // its end keep the values of a default MemoryImage.
    std::copy(memory.begin(), memory.end(), image.bytes.begin());
    return image;
}

// The lines of every unit's export file.
int exportedLines(const Demo &demo)
{
    int lines = 0;
    // Counts CRLF line ends in unit<number>.csv for each unit in demo::units(). The manager tests
    // expect this total to equal the event count of the medium they exported.
    for (const UnitEntry &unit : demo::units())
        lines += int(demo.file(u"unit%1.csv"_s.arg(unit.number)).count("\r\n"));
    return lines;
}

} // namespace

// Each slot is one Qt Test case. A _data slot supplies rows to the slot of the same name without
// the suffix, and that slot is run once per row.
class TestDemoMode : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsMarkedAsDemo();
    void mediaAreRecognised_data();
    void mediaAreRecognised();
    void setupCardProgrammedAndReadBack();
    void setupIButtonProgrammed();
    void managerCardExportedAndCleared();
    void managerCardReadBeforeChartsIsChartedFirst();
    void managerIButtonCollected();
    void operatorCardProgrammed();
    void operatorIButtonGreeted();
    void cardSwappedDuringQuestion();
    void mediumPulledPartWay_data();
    void mediumPulledPartWay();
    void devicesWindowMovesMedia();
};

// The title and a status-bar note say the devices are simulated; the
// status line says what it always says.
void TestDemoMode::startsMarkedAsDemo()
{
    Demo d;
    QVERIFY(d.ok);
    QVERIFY(d.form.windowTitle().startsWith(Form1::applicationTitle() + u"   V"_s));
    QVERIFY(d.form.windowTitle().endsWith(u" (demo: simulated devices)"_s));
    const auto *note = d.form.statusBar()->findChild<QLabel *>(u"lblDemoNote"_s);
    QVERIFY(note);
    QVERIFY(note->text().contains(u"simulated"_s));
    // With the simulated devices, the form reports the I-Button port as working and the card
    // reader as present.
    QVERIFY(d.form.iButtonPortOK());
    QVERIFY(!d.form.noCardReader());
    // One tick of each poll with nothing inserted must leave the idle status and raise no dialog.
    d.form.Timer1_Timer();
    d.form.Timer3_Timer();
    QCOMPARE(d.status(), u"No card or I-Button inserted"_s);
    QVERIFY(d.dialogs.allAnswered());
}

void TestDemoMode::mediaAreRecognised_data()
{
    QTest::addColumn<Card>("card");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("message"); // empty for none
    QTest::addColumn<QString>("screen");
    // Blank memory cards of every size share one message, and the status adds the size as a
    // prefix. For example, Blank128K gives the status "128K Blank Setup / Manager Card" and the
    // options screen.
    const QString blank = u"Blank Setup / Manager Card"_s;
    QTest::newRow("blank 64K") << Card::Blank64K << u"64K "_s + blank << blank << u"options"_s;
    QTest::newRow("blank 128K") << Card::Blank128K << u"128K "_s + blank << blank << u"options"_s;
    QTest::newRow("blank 256K") << Card::Blank256K << u"256K "_s + blank << blank << u"options"_s;
    QTest::newRow("blank 512K") << Card::Blank512K << u"512K "_s + blank << blank << u"options"_s;
    QTest::newRow("blank SLE4442")
            << Card::BlankSle4442 << u"SLE4442 smart card"_s << u"Blank Card"_s << u"operator"_s;
    QTest::newRow("setup") << Card::Setup << u"256K Setup Smart Card"_s << QString() << u"setup"_s;
    QTest::newRow("installer") << Card::Installer
                               << u"Installer Smart Card \"Riverside Park\" (unit 20)"_s
                               << QString() << u"options"_s;
    QTest::newRow("operator") << Card::Operator << u"SLE4442 smart card"_s << QString()
                              << u"operator"_s;
}

void TestDemoMode::mediaAreRecognised()
{
    QFETCH(Card, card);
    QFETCH(QString, status);
    QFETCH(QString, message);
    QFETCH(QString, screen);
    Demo d;
    // A message is queued only for rows that give one, so a dialog raised by any other row makes
    // allAnswered fail.
    if (!message.isEmpty())
        d.dialogs.expectMessage(message, u"Card"_s, MsgIcon::None);
    d.devices->insertCard(card);
    d.form.Timer1_Timer();
    QVERIFY(d.dialogs.allAnswered());
    QCOMPARE(d.status(), status);
    // Maps the row's screen name to a frame; any name other than setup or operator means
    // frameOptions.
    QWidget *expected = screen == u"setup"_s      ? static_cast<QWidget *>(d.form.framesetup())
                        : screen == u"operator"_s ? static_cast<QWidget *>(d.form.frameOperator())
                                                  : static_cast<QWidget *>(d.form.frameOptions);
    QCOMPARE(d.shown(), expected);
    // Only the operator card has a record to check: its name must reach txtName and mark the card
    // as existing.
    if (card == Card::Operator) {
        QVERIFY(d.form.operatorState().existingCard);
        QCOMPARE(d.form.frameOperator()->txtName->text(), demo::cardOperator().name);
    }
    // Removing the card and polling again must bring back the idle status, which shows that the
    // poll notices removal.
    d.devices->removeCard();
    d.form.Timer1_Timer();
    QCOMPARE(d.status(), u"No card or I-Button inserted"_s);
}

void TestDemoMode::setupCardProgrammedAndReadBack()
{
    Demo d;
    d.dialogs.expectMessage(u"Blank Setup / Manager Card"_s, u"Card"_s, MsgIcon::None);
    d.devices->insertCard(Card::Blank256K);
    d.form.Timer1_Timer();
    QTest::mouseClick(d.form.frameOptions->cmdSetup, Qt::LeftButton);
    QCOMPARE(d.shown(), d.form.framesetup());
    setup::UnitSettings settings;
    settings.filter = u"66"_s;
    settings.sitePosition = 2;
    d.form.framesetup()->setValues(settings);
    // The two helper expectations are queued in the order the write raises their dialogs, before
    // the click that starts it.
    d.expectProgrammeCard();
    d.expectCardDone();
    QTest::mouseClick(d.form.framesetup()->cmdWrite[0], Qt::LeftButton);
    QVERIFY(d.dialogs.allAnswered());
    QCOMPARE(d.status(), u"Card Write Complete"_s);
    // The first byte of the written card must be the setup image kind.
    QCOMPARE(d.devices->card(Card::Blank256K).memory()[0], imagekind::setupCard);

    // Read back by the button, then by the poll when the card comes back.
    d.form.framesetup()->setValues({});
    QTest::mouseClick(d.form.framesetup()->cmdRead, Qt::LeftButton);
    QCOMPARE(d.status(), u"Card Read Complete"_s);
    QCOMPARE(d.form.framesetup()->values(), settings);
    d.devices->removeCard();
    d.form.Timer1_Timer();
    // The fields are cleared again, so the check below can pass only if the poll of the reinserted
    // card filled them.
    d.form.framesetup()->setValues({});
    d.devices->insertCard(Card::Blank256K);
    d.form.Timer1_Timer();
    QCOMPARE(d.status(), u"256K Setup Smart Card"_s);
    QCOMPARE(d.form.framesetup()->values(), settings);
    QVERIFY(d.dialogs.allAnswered());
}

void TestDemoMode::setupIButtonProgrammed()
{
    Demo d;
    d.devices->touchIButton(IButtonMedium::BlankMemory);
    d.form.Timer3_Timer();
    QCOMPARE(d.status(), u"Memory I-Button: 00001996A001"_s);
    // The setup screen is opened by calling the form's slot directly, not through a button on
    // frameOptions.
    d.form.cmdSetup_Click();
    setup::UnitSettings settings;
    settings.filter = u"44"_s;
    d.form.framesetup()->setValues(settings);
    // An I-Button write asks its own OK/Cancel confirmation, with different text from the card's.
    d.dialogs.expectMessage(u"Programme I-button ?"_s, u"Confirm"_s, MsgIcon::None,
                            MsgButtons::OkCancel);
    QTest::mouseClick(d.form.framesetup()->cmdWrite[0], Qt::LeftButton);
    QVERIFY(d.dialogs.allAnswered());
    // The harness's Ds1996 memory is read directly, and its first byte must be the setup I-Button
    // kind.
    QCOMPARE(d.memoryIButton(IButtonMedium::BlankMemory).memory[0], imagekind::setupIButton);

    // Touched again, it is read as the setup it now holds.
    d.devices->removeIButton();
    d.form.Timer3_Timer();
    d.form.framesetup()->setValues({});
    d.devices->touchIButton(IButtonMedium::BlankMemory);
    d.form.Timer3_Timer();
    QCOMPARE(d.form.framesetup()->values(), settings);
}

void TestDemoMode::managerCardExportedAndCleared()
{
    Demo d;
    // Kept by reference, so the second call to card.memory() below sees the clear made by the
    // manager workflow.
    const VirtualCard &card = d.devices->card(Card::Manager);
    const MemoryImage month = imageOf(card.memory());
    const int events = eventCount(month, card.capacity());
    QVERIFY(events > 0);
    // Answering Yes makes the program clear the card after the export; expectCardDone then covers
    // the dialog that follows.
    d.dialogs.expectMessage(u"Data Saved to Files\r\n\r\nClear the Card?"_s, u"Complete"_s,
                            MsgIcon::None, MsgButtons::YesNo, MsgAnswer::Yes);
    d.expectCardDone();
    d.devices->insertCard(Card::Manager);
    d.form.Timer1_Timer();
    QVERIFY(d.dialogs.allAnswered());
    QCOMPARE(d.shown(), d.form.frameManager());
    QCOMPARE(exportedLines(d), events);
    const MemoryImage cleared = imageOf(card.memory());
    // A cleared card has no records left, while its first byte still marks it as a manager card.
    QCOMPARE(activity::recordCount(cleared), 0);
    QCOMPARE(cleared[0], imagekind::managerCard);
}

// The charts screen is made only when first opened, after the card was
// read: it still offers the card first.
void TestDemoMode::managerCardReadBeforeChartsIsChartedFirst()
{
    Demo d;
    // Installs the charts factory so that the charts screen can be built on demand. The findChild
    // check below confirms no FrameCharts exists until cmdCharts is clicked.
    d.machine.makeChartsScreen = orvaneMakeChartsScreen;
    // Answered No, so the card keeps its data and can still be offered as a chart source.
    d.dialogs.expectMessage(u"Data Saved to Files\r\n\r\nClear the Card?"_s, u"Complete"_s,
                            MsgIcon::None, MsgButtons::YesNo, MsgAnswer::No);
    d.devices->insertCard(Card::Manager);
    d.form.Timer1_Timer();
    QVERIFY(d.dialogs.allAnswered());
    QCOMPARE(d.shown(), d.form.frameManager());
    QVERIFY(!d.form.findChild<FrameCharts *>());

    QTest::mouseClick(d.form.frameManager()->cmdCharts, Qt::LeftButton);
    QCOMPARE(d.shown(), d.form.frameCharts());
    const auto *source = d.form.frameCharts()->findChild<QComboBox *>(u"cmbChartSource"_s);
    // The current text is printed on failure, to show which source the charts screen chose.
    QVERIFY2(source->currentText().startsWith(u"Manager Card"_s),
             qPrintable(source->currentText()));
}

void TestDemoMode::managerIButtonCollected()
{
    Demo d;
    // Held by reference, so button.memory read again after the clear shows the wiped state.
    const Ds1996 &button = d.memoryIButton(IButtonMedium::Manager);
    const int events = eventCount(imageOf(button.memory), iButtonMemorySize);
    d.dialogs.expectMessage(u"Data Saved to Files\r\n\r\nClear the I-Button?"_s, u"Complete"_s,
                            MsgIcon::None, MsgButtons::YesNo, MsgAnswer::Yes);
    d.devices->touchIButton(IButtonMedium::Manager);
    d.form.Timer3_Timer();
    QVERIFY(d.dialogs.allAnswered());
    QCOMPARE(d.shown(), d.form.frameManager());
    QCOMPARE(exportedLines(d), events);
    QCOMPARE(activity::recordCount(imageOf(button.memory)), 0);
}

void TestDemoMode::operatorCardProgrammed()
{
    Demo d;
    d.dialogs.expectMessage(u"Blank Card"_s, u"Card"_s, MsgIcon::None);
    d.devices->insertCard(Card::BlankSle4442);
    d.form.Timer1_Timer();
    FrameOperator *screen = d.form.frameOperator();
    QCOMPARE(screen->FrameCard->title(), u"Add New Card"_s);
    // A new operator name is typed before cmdPgm, and it must then appear in CardList.txt.
    screen->txtName->setText(u"Chris Dale"_s);
    d.expectProgrammeCard();
    d.expectCardDone();
    QTest::mouseClick(screen->cmdPgm, Qt::LeftButton);
    QVERIFY(d.dialogs.allAnswered());
    QVERIFY(d.file(u"CardList.txt"_s).contains("Chris Dale"));
    // Programming must leave the card's PSC different from three 0xFF bytes.
    QVERIFY(d.devices->card(Card::BlankSle4442).psc() != (VirtualCard::Code {0xFF, 0xFF, 0xFF}));

    // The same card, removed and put back, must now be read as an existing card with the name that
    // was written.
    d.devices->removeCard();
    d.form.Timer1_Timer();
    d.devices->insertCard(Card::BlankSle4442);
    d.form.Timer1_Timer();
    QVERIFY(d.form.operatorState().existingCard);
    QCOMPARE(screen->txtName->text(), u"Chris Dale"_s);
    QVERIFY(d.dialogs.allAnswered());
}

void TestDemoMode::operatorIButtonGreeted()
{
    Demo d;
    d.devices->touchIButton(IButtonMedium::Operator);
    d.form.Timer3_Timer();
    QCOMPARE(d.status(), u"S/No I-Button: 00000A1B2C3D (11325)"_s);
    QCOMPARE(d.shown(), d.form.frameOperator());
    QVERIFY(d.form.operatorState().existingCard);
    QCOMPARE(d.form.frameOperator()->txtName->text(), u"Sam Okafor"_s);
    QVERIFY(d.dialogs.allAnswered());
}

// As with real devices, the card asked about is swapped for another while
// the question is open: neither card is written, and the program says so.
void TestDemoMode::cardSwappedDuringQuestion()
{
    Demo d;
    d.devices->insertCard(Card::Setup);
    d.form.Timer1_Timer();
    const VirtualCard::Bytes setupBefore = d.devices->card(Card::Setup).memory();
    const VirtualCard::Bytes blankBefore = d.devices->card(Card::Blank256K).memory();
    setup::UnitSettings settings;
    settings.filter = u"12"_s;
    d.form.framesetup()->setValues(settings);
    d.expectProgrammeCard();
    // whileLastShown runs its action while the last queued dialog, the programme question, is
    // open. So Blank256K replaces the Setup card before the question is answered.
    d.dialogs.whileLastShown([&d] { d.devices->insertCard(Card::Blank256K); });
    d.dialogs.expectMessage(u"The card in the reader is not the one that was read.\r\n\r\n"
                            u"Nothing was written to it."_s,
                            u"Error"_s, MsgIcon::Exclamation);
    QTest::mouseClick(d.form.framesetup()->cmdWrite[0], Qt::LeftButton);
    QVERIFY(d.dialogs.allAnswered());
    // Both cards are compared byte for byte with their contents before the write.
    QVERIFY(d.devices->card(Card::Setup).memory() == setupBefore);
    QVERIFY(d.devices->card(Card::Blank256K).memory() == blankBefore);
}

void TestDemoMode::mediumPulledPartWay_data()
{
    QTest::addColumn<bool>("iButton");
    // Each row runs the same partial pull once on a card and once on a memory I-Button.
    QTest::newRow("card") << false;
    QTest::newRow("I-Button") << true;
}

// The medium leaves in the middle of a setup write: the program says the
// write failed, the devices say the medium is out, and the fault is spent.
void TestDemoMode::mediumPulledPartWay()
{
    QFETCH(bool, iButton);
    Demo d;
    if (iButton) {
        d.devices->touchIButton(IButtonMedium::BlankMemory);
        d.form.Timer3_Timer();
    } else {
        d.dialogs.expectMessage(u"Blank Setup / Manager Card"_s, u"Card"_s, MsgIcon::None);
        d.devices->insertCard(Card::Blank256K);
        d.form.Timer1_Timer();
    }
    d.form.cmdSetup_Click();
    // Arms the fault before the write starts: whichever medium is in leaves after 300 bytes of
    // transfer.
    d.devices->pullPartWay(300);
    if (iButton) {
        d.dialogs.expectMessage(u"Programme I-button ?"_s, u"Confirm"_s, MsgIcon::None,
                                MsgButtons::OkCancel);
        d.dialogs.expectMessage(u"Error writing I-Button"_s, u"Error"_s, MsgIcon::Exclamation);
    } else {
        d.expectProgrammeCard();
        // The card error dialog has OK/Cancel buttons, while the I-Button error above has the
        // default buttons.
        d.dialogs.expectMessage(u"Error Programming Smart Card"_s, u"Error"_s, MsgIcon::Exclamation,
                                MsgButtons::OkCancel);
    }
    QTest::mouseClick(d.form.framesetup()->cmdWrite[0], Qt::LeftButton);
    QVERIFY(d.dialogs.allAnswered());
    // Whichever medium was used must be out of its reader afterwards.
    QCOMPARE(iButton ? d.devices->iButtonOnReader().has_value()
                     : d.devices->cardInReader().has_value(),
             false);
    // The fault fires only once and is disarmed afterwards, so later transfers run normally.
    QCOMPARE(d.devices->pullAfterBytes(), std::nullopt);
    // The "Card Write ERROR" status is checked only on the card path.
    if (!iButton)
        QCOMPARE(d.status(), u"Card Write ERROR"_s);
    // Both polls are ticked so that the idle status reflects both readers after the pull.
    d.form.Timer1_Timer();
    d.form.Timer3_Timer();
    QCOMPARE(d.status(), u"No card or I-Button inserted"_s);
}

void TestDemoMode::devicesWindowMovesMedia()
{
    Demo d;
    FormDemoDevices window(*d.devices);
    // Each combo lists every medium of its kind: cardCount cards and iButtonCount I-Buttons.
    QCOMPARE(window.cmbCards->count(), DemoDevices::cardCount);
    QCOMPARE(window.cmbIButtons->count(), DemoDevices::iButtonCount);
    // Remove starts disabled because no card is in the reader.
    QVERIFY(!window.cmdRemoveCard->isEnabled());
    // The combo index is the enum value, so the combo's order follows the order of Card and
    // IButtonMedium.
    window.cmbCards->setCurrentIndex(int(Card::Setup));
    QTest::mouseClick(window.cmdInsertCard, Qt::LeftButton);
    QCOMPARE(d.devices->cardInReader(), Card::Setup);
    QCOMPARE(window.lblCardInReader->text(), DemoDevices::cardName(Card::Setup));
    QVERIFY(window.cmdRemoveCard->isEnabled());
    window.cmbIButtons->setCurrentIndex(int(IButtonMedium::Setup));
    QTest::mouseClick(window.cmdTouchIButton, Qt::LeftButton);
    QCOMPARE(d.devices->iButtonOnReader(), IButtonMedium::Setup);
    QTest::mouseClick(window.cmdRemoveIButton, Qt::LeftButton);
    QCOMPARE(window.lblIButtonOnReader->text(), u"None"_s);

    // Setting the byte count and ticking the checkbox must arm the devices' fault at 40 bytes.
    window.txtPullAfterBytes->setValue(40);
    window.chkPullPartWay->setChecked(true);
    QCOMPARE(d.devices->pullAfterBytes(), 40);
    // The poll reads the setup card's 512 bytes: the card leaves on the way.
    d.form.Timer1_Timer();
    // Once the fault fires, the window unticks its checkbox, shows None and disables Remove, all
    // without a dialog.
    QVERIFY(!window.chkPullPartWay->isChecked());
    QCOMPARE(window.lblCardInReader->text(), u"None"_s);
    QVERIFY(!window.cmdRemoveCard->isEnabled());
    QVERIFY(d.dialogs.allAnswered());
}

// QTEST_MAIN creates the application object the widgets need and runs every private slot in order
// of declaration.
QTEST_MAIN(TestDemoMode)
#include "tst_demomode.moc"
