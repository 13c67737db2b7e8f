// The operator screen over a scripted memory-card library: the panel as the
// person fills it in, and the lists of the administration screen beside it.

#include "support/operatorbench.h"
#include "ui/frameadmin.h"
#include "ui/frameoperator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

// The title passed to the screen; it comes back as the title of the "Insert New Smart Card to
// Programme" prompt.
const QString title = u"Orvane Setup Utility"_s;

// Returns the combo's texts in index order, or an empty list for an empty combo.
QStringList items(const QComboBox *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// The operator screen and the administration screen wired as the main
// window wires them, over an SLE4442 card in a scripted reader.
struct Screens : OperatorBench
{
    // The site file has two sites in "name, number " form with CRLF endings; they fill ComboSites3
    // in file order, ahead of "Any Site".
    explicit Screens(const QByteArray &cardList = {},
                     const QByteArray &sites = "North Station, 512 \r\nDepot, 300 \r\n")
        : OperatorBench(cardList, sites)
    {
        // Starts both screens in smart-card mode, as the tests that do not call setIButtonOn
        // expect.
        setIButtonOn(false);
        // The wiring is made before cmdOp_Click and show, so any listing or flag signal raised
        // from then on reaches the other screen: a newly listed operator joins the admin name
        // list, and the flags the admin shows tick the operator screen's boxes.
        QObject::connect(&screen, &FrameOperator::operatorListed, &admin,
                         &FrameAdmin::showNewOperator);
        QObject::connect(&admin, &FrameAdmin::operatorFlagsShown, &screen,
                         &FrameOperator::showFlags);
        screen.cmdOp_Click();
        screen.show();
    }

    // What the card poll does with the card in the reader.
    void insertBlankCard()
    {
        // The reader state is set first and then the screen reads it, in the order the card poll
        // would follow.
        presentBlankCard();
        screen.showBlankCard();
    }
    void insertOperatorCard()
    {
        presentOperatorCard();
        screen.showOperatorCard();
    }

    // As the main window hands on the settings.
    void setIButtonOn(bool on)
    {
        // Both screens get the same setting, as the controls and delete tests require when they
        // switch modes.
        screen.followSettings(companyCode, on);
        admin.followIButtonSetting(on);
    }

    // The admin screen is declared before the operator screen and is built first; both are built
    // after the OperatorBench base, whose registry, cards, state, session and dialogs they take.
    FrameAdmin admin {registry, dialogs};
    // The lambda reads this flag on every lookup, so setting it only affects texts refreshed
    // afterwards, which is why languageTexts calls cmdOp_Click again.
    bool numberedTexts = false; // language texts show their numbers
    FrameOperator screen {
            registry,
            cards,
            state,
            session,
            dialogs,
            {companyCode, false, title, [this](const QString &defaultText, int index) {
                 // With numbering on, a lookup of index 65 returns "#65" in place of the default
                 // text.
                 return numberedTexts ? u"#%1"_s.arg(index) : defaultText;
             }}};
};

} // namespace

class TestFrameOperator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void controls();
    void languageTexts();
    void newCardIsProgrammedAndListed_data();
    void newCardIsProgrammedAndListed();
    void refusedNames_data();
    void refusedNames();
    void noCardToProgramme();
    void existingCardIsReprogrammed();
    void cardNotInDatabaseGetsProvisionalEntry();
    void iButtonNames();
    void deleteOperator_data();
    void deleteOperator();
    void nothingToDelete();
    void selectingAnOperatorShowsItsOptions();
};

void TestFrameOperator::controls()
{
    Screens s;
    QCOMPARE(s.screen.LabelOSC->text(), u"Insert Operator Smart Card to Edit Settings"_s);
    QCOMPARE(s.screen.LabelOSC2->text(), u"or Insert Blank Card to Create New Operator Card"_s);
    QCOMPARE(s.screen.cmdBack->objectName(), u"cmdBack_1"_s);
    QCOMPARE(s.screen.lblTitle->buddy(), s.screen.txtName);
    QCOMPARE(s.screen.LabelSite->buddy(), s.screen.ComboSites3);
    QVERIFY(!s.screen.lblNameCode->accessibleDescription().isEmpty());
    // The two sites in file order, then "Any Site" last.
    QCOMPARE(items(s.screen.ComboSites3),
             (QStringList {u"North Station"_s, u"Depot"_s, u"Any Site"_s}));
    QVERIFY(!s.screen.cmdPgm->isHidden());
    QVERIFY(s.screen.cmdAddIbutton->isHidden());
    // The card panel stays hidden until a card or I-Button is shown.
    QVERIFY(!s.screen.FrameCard->isVisible());

    s.setIButtonOn(true);
    // Changing the setting alone does not refresh the labels; cmdOp_Click redraws the panel for
    // I-Button mode.
    s.screen.cmdOp_Click();
    QCOMPARE(s.screen.LabelOSC->text(), u"Insert I-Button to show Name"_s);
    for (QWidget *hidden :
         {static_cast<QWidget *>(s.screen.LabelOSC2), static_cast<QWidget *>(s.screen.LabelSite),
          static_cast<QWidget *>(s.screen.chkClockIn), static_cast<QWidget *>(s.screen.cmdPgm),
          static_cast<QWidget *>(s.screen.cmdBlank)})
        QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
    QVERIFY(!s.screen.cmdAddIbutton->isHidden());
}

void TestFrameOperator::languageTexts()
{
    // One registered operator, so that the card programmed below for site 512, number 4021 and
    // flags 1 is found as an existing card.
    Screens s("Op A, 4021 , 1 , 512 \r\n");
    s.numberedTexts = true;
    s.screen.cmdOp_Click();
    QCOMPARE(s.screen.LabelOSC->text(), u"#65"_s);
    QCOMPARE(s.screen.LabelOSC2->text(), u"#122"_s);
    s.insertBlankCard();
    QCOMPARE(s.screen.FrameCard->title(), u"#66"_s);
    QCOMPARE(s.screen.LabelCardNo->text(), u"#124"_s);
    // programCard takes site, number and flags in that order, matching the name, number, flags,
    // site lines of the card file.
    s.programCard(512, 4021, 1);
    s.insertOperatorCard();
    // The card panel title differs between a blank card and an operator card, while the
    // card-number label stays the same.
    QCOMPARE(s.screen.FrameCard->title(), u"#123"_s);
    QCOMPARE(s.screen.LabelCardNo->text(), u"#124"_s);
}

void TestFrameOperator::newCardIsProgrammedAndListed_data()
{
    QTest::addColumn<bool>("reset");
    QTest::addColumn<bool>("clockIn");
    QTest::addColumn<int>("sitePosition");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("site");
    // Reset adds 1 to flags and clock-in adds 2; choosing "Any Site" (position 2) adds 128 and
    // stores site 0. For example, both boxes at any site give 1 + 2 + 128 = 131, and position 1
    // picks Depot, 300.
    QTest::newRow("reset timers") << true << false << 0 << 1 << 512;
    QTest::newRow("clock in") << false << true << 1 << 2 << 300;
    QTest::newRow("both") << true << true << 0 << 3 << 512;
    QTest::newRow("reset, any site") << true << false << 2 << 129 << 0;
    QTest::newRow("clock in, any site") << false << true << 2 << 130 << 0;
    QTest::newRow("both, any site") << true << true << 2 << 131 << 0;
}

void TestFrameOperator::newCardIsProgrammedAndListed()
{
    QFETCH(bool, reset);
    QFETCH(bool, clockIn);
    QFETCH(int, sitePosition);
    QFETCH(int, flags);
    QFETCH(int, site);
    Screens s;
    // An empty list shows a single "None" entry.
    QCOMPARE(items(s.admin.cmbNames), QStringList {u"None"_s});
    s.insertBlankCard();
    QVERIFY(s.screen.FrameCard->isVisible());
    QVERIFY(!s.screen.lblNameCode->isVisible());
    // A blank card opens with reset already ticked.
    QVERIFY(s.screen.chkReset->isChecked());
    s.screen.txtName->setText(u"Operator 7"_s);
    s.screen.chkReset->setChecked(reset);
    s.screen.chkClockIn->setChecked(clockIn);
    s.screen.ComboSites3->setCurrentIndex(sitePosition);

    // Scripts everything that programming asks of the dialogs; allAnswered below checks it was all
    // used.
    s.expectProgramming();
    s.screen.cmdPgm->click();

    QVERIFY(s.dialogs.allAnswered());
    QCOMPARE(s.registry.cardCount(), 1);
    const CardEntry entry = s.registry.cards.first();
    // The file line has the form "name, number , flags , site " with CRLF, using the number the
    // registry chose.
    QCOMPARE(s.cardsFile(),
             u"Operator 7, %1 , %2 , %3 \r\n"_s.arg(entry.number).arg(flags).arg(site).toLatin1());
    QCOMPARE(items(s.admin.cmbNames), QStringList {u"Operator 7"_s});
    // The panel closes after a successful programming.
    QVERIFY(!s.screen.FrameCard->isVisible());

    QCOMPARE(s.library.memory[30], 0x04); // the company number, in plain
    QCOMPARE(s.library.memory[31], 0xD2);
    // Reads the identity back from card memory; it must agree with the registry entry.
    const auto identity = s.cardIdentity();
    QVERIFY(identity);
    QCOMPARE(identity->number, entry.number);
    QCOMPARE(identity->flags, flags);
    QCOMPARE(identity->site, site);
    // The blank PSC was changed to the one the record carries.
    QCOMPARE(s.library.lastPin,
             (std::vector<std::uint8_t> {0xFF, 0xFF, 0xFF, std::uint8_t(identity->psc[0]),
                                         std::uint8_t(identity->psc[1]),
                                         std::uint8_t(identity->psc[2])}));
    // The session state keeps the new PSC for further access to the card.
    QCOMPARE(s.state.cardPIN, identity->psc);
}

void TestFrameOperator::refusedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon");
    // Each refusal has its own message, title and icon; the icon travels as an int so it fits a
    // test column.
    QTest::newRow("blank") << QString() << u"Name Field is Blank"_s << u"Error"_s
                           << int(MsgIcon::Critical);
    QTest::newRow("comma") << u"Smith, J"_s << u"A name cannot contain a comma."_s << u"Warning"_s
                           << int(MsgIcon::Exclamation);
}

void TestFrameOperator::refusedNames()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(int, icon);
    // Both modes are tried, each with a fresh set of screens.
    for (const bool iButton : {false, true}) {
        Screens s;
        s.setIButtonOn(iButton);
        s.screen.cmdOp_Click();
        if (iButton) {
            // In I-Button mode an unregistered number first brings up the not-in-database notice
            // before the panel opens.
            s.dialogs.expectMessage(u"I-Button not in database"_s, u"Warning"_s,
                                    MsgIcon::Information);
            s.screen.showIButton(4021);
        } else {
            s.insertBlankCard();
        }
        s.screen.txtName->setText(name);
        s.dialogs.expectMessage(message, title, MsgIcon(icon));
        (iButton ? s.screen.cmdAddIbutton : s.screen.cmdPgm)->click();

        QVERIFY(s.dialogs.allAnswered());
        QVERIFY2(s.screen.FrameCard->isVisible(), "the panel stays open to put the name right");
        QCOMPARE(s.registry.cardCount(), 0);
        // A refusal writes no cards file and leaves all 256 bytes of card memory at 0xFF.
        QVERIFY(!QFile::exists(s.registry.cardsFile()));
        QCOMPARE(s.library.memory, std::vector<std::uint8_t>(256, 0xFF));
    }
}

void TestFrameOperator::noCardToProgramme()
{
    Screens s;
    s.insertBlankCard();
    // Simulates the card being taken out after the panel opened; the programming prompt then
    // appears and Cancel stops it with nothing saved.
    s.state.cardInserted = false; // taken out
    s.screen.txtName->setText(u"Operator 7"_s);
    s.dialogs.expectMessage(u"Insert New Smart Card to Programme"_s, title, MsgIcon::None,
                            MsgButtons::OkCancel, MsgAnswer::Cancel);
    s.screen.cmdPgm->click();
    QVERIFY(s.dialogs.allAnswered());
    QCOMPARE(s.registry.cardCount(), 0);
    QVERIFY(s.screen.FrameCard->isVisible());
}

void TestFrameOperator::existingCardIsReprogrammed()
{
    Screens s("Op A, 4021 , 1 , 512 \r\nOp B, 300 , 3 , 300 \r\n");
    s.programCard(300, 300, 3);
    s.insertOperatorCard();
    // A recognised card sounds one beep and opens as an existing card with its saved name, number,
    // site and flags.
    QCOMPARE(s.dialogs.beeps(), 1);
    QVERIFY(s.state.existingCard);
    QCOMPARE(s.screen.FrameCard->title(), u"Edit Card Options"_s);
    QCOMPARE(s.screen.txtName->text(), u"Op B"_s);
    QCOMPARE(s.screen.lblNameCode->text(), u"300"_s);
    QCOMPARE(s.screen.ComboSites3->currentText(), u"Depot"_s);
    QVERIFY(s.screen.chkClockIn->isChecked());

    s.screen.txtName->setText(u"Op Bee"_s);
    s.screen.chkClockIn->setChecked(false);
    // Position 2 is "Any Site", so flags go from 3 to 1 (clock-in off) plus 128, giving 129 with
    // site 0.
    s.screen.ComboSites3->setCurrentIndex(2);
    s.expectProgramming();
    s.screen.cmdPgm->click();

    QVERIFY(s.dialogs.allAnswered());
    // Only Op B's line changes; its number stays 300 and the other line stays as it was.
    QCOMPARE(s.cardsFile(), "Op A, 4021 , 1 , 512 \r\nOp Bee, 300 , 129 , 0 \r\n");
    const auto identity = s.cardIdentity();
    QVERIFY(identity);
    QCOMPARE(identity->number, 300);
    QCOMPARE(identity->flags, 129);
    QCOMPARE(identity->site, 0);
}

void TestFrameOperator::cardNotInDatabaseGetsProvisionalEntry()
{
    const QByteArray before = "Op A, 4021 , 1 , 512 \r\n";
    Screens s(before);
    // Site 777 and number 65535 appear nowhere in the file.
    s.programCard(777, 65535, 2); // neither its site nor its number registered
    s.dialogs.expectMessage(u"Card not in database"_s, u"Warning"_s, MsgIcon::Information);
    s.insertOperatorCard();
    QVERIFY(s.dialogs.allAnswered());
    QCOMPARE(s.screen.txtName->text(), u"Unknown"_s);
    QCOMPARE(s.screen.lblNameCode->text(), u"65535"_s);
    QCOMPARE(s.admin.cmbNames->currentText(), u"Unknown"_s);
    // The provisional "Unknown" entry is listed on the admin screen but is not written to the file
    // yet.
    QCOMPARE(s.cardsFile(), before); // saved only when the card is programmed

    s.screen.txtName->setText(u"Found Again"_s);
    // Position 0 is North, 512; the card's flags, 2, carry over into the new line.
    s.screen.ComboSites3->setCurrentIndex(0);
    s.expectProgramming();
    s.screen.cmdPgm->click();
    QVERIFY(s.dialogs.allAnswered());
    QCOMPARE(s.cardsFile(), before + "Found Again, 65535 , 2 , 512 \r\n");
    QCOMPARE(s.cardIdentity()->site, 512);
}

void TestFrameOperator::iButtonNames()
{
    Screens s;
    s.setIButtonOn(true);
    s.screen.cmdOp_Click();
    s.dialogs.expectMessage(u"I-Button not in database"_s, u"Warning"_s, MsgIcon::Information);
    s.screen.showIButton(4021);
    QVERIFY(!s.state.existingCard);
    QCOMPARE(s.screen.FrameCard->title(), u"Edit I-Button"_s);
    QCOMPARE(s.screen.LabelCardNo->text(), u"Ref Number"_s);
    QCOMPARE(s.screen.lblNameCode->text(), u"4021"_s);
    // In I-Button mode the reset box shows the partial state and the site combo is hidden.
    QCOMPARE(s.screen.chkReset->checkState(), Qt::PartiallyChecked);
    QVERIFY(s.screen.ComboSites3->isHidden());

    s.screen.txtName->setText(u"Fred"_s);
    s.dialogs.expectMessage(u"Add Name to database ?"_s, u"Confirm"_s, MsgIcon::None,
                            MsgButtons::OkCancel, MsgAnswer::Cancel);
    // Cancel at the confirmation leaves no cards file.
    s.screen.cmdAddIbutton->click();
    QVERIFY(!QFile::exists(s.registry.cardsFile()));

    s.dialogs.expectMessage(u"Add Name to database ?"_s, u"Confirm"_s, MsgIcon::None,
                            MsgButtons::OkCancel, MsgAnswer::Ok);
    s.screen.cmdAddIbutton->click();
    QVERIFY(s.dialogs.allAnswered());
    // An I-Button name is stored with flags 1 and site 0.
    QCOMPARE(s.cardsFile(), "Fred, 4021 , 1 , 0 \r\n");
    QCOMPARE(items(s.admin.cmbNames), QStringList {u"Fred"_s});

    // Showing the same number again finds the entry: one beep, an existing entry, and the button
    // reads "Edit Name".
    s.screen.showIButton(4021);
    QCOMPARE(s.dialogs.beeps(), 1);
    QVERIFY(s.state.existingCard);
    QCOMPARE(s.screen.txtName->text(), u"Fred"_s);
    QCOMPARE(s.screen.cmdAddIbutton->text(), u"Edit Name"_s);
    s.screen.txtName->setText(u"Frederick"_s);
    // The rename replaces the line and keeps the number.
    s.screen.cmdAddIbutton->click();
    QCOMPARE(s.cardsFile(), "Frederick, 4021 , 1 , 0 \r\n");
    // Nothing is ever written to an I-Button or a card here.
    QCOMPARE(s.library.memory, std::vector<std::uint8_t>(256, 0xFF));
}

void TestFrameOperator::deleteOperator_data()
{
    QTest::addColumn<bool>("iButtonON");
    QTest::addColumn<QString>("question");
    QTest::newRow("smart cards") << false << u"Delete Card : Op B"_s;
    QTest::newRow("I-Buttons") << true << u"Delete Operator I-Button : Op B"_s;
}

void TestFrameOperator::deleteOperator()
{
    QFETCH(bool, iButtonON);
    QFETCH(QString, question);
    Screens s("Op A, 4021 , 1 , 512 \r\nOp B, 300 , 3 , 300 \r\n");
    s.setIButtonOn(iButtonON);
    s.programCard(300, 300, 3);
    // A snapshot of the card memory, to show that deleting an operator does not touch the medium.
    const std::vector<std::uint8_t> card = s.library.memory;
    // Position 1 selects Op B.
    s.admin.cmbNames->setCurrentIndex(1);

    // The question text depends on the mode; answering No keeps both entries.
    s.dialogs.expectMessage(question, u"Please Confirm"_s, MsgIcon::Question, MsgButtons::YesNo,
                            MsgAnswer::No);
    s.admin.cmdDeleteCard->click();
    QCOMPARE(s.registry.cardCount(), 2);

    s.dialogs.expectMessage(question, u"Please Confirm"_s, MsgIcon::Question, MsgButtons::YesNo,
                            MsgAnswer::Yes);
    s.admin.cmdDeleteCard->click();
    QVERIFY(s.dialogs.allAnswered());
    QCOMPARE(s.cardsFile(), "Op A, 4021 , 1 , 512 \r\n");
    QCOMPARE(items(s.admin.cmbNames), QStringList {u"Op A"_s});
    QCOMPARE(s.library.memory, card); // the medium is not touched
}

void TestFrameOperator::nothingToDelete()
{
    Screens s;
    // With no operators registered, Delete only warns.
    s.dialogs.expectMessage(u"No Card to Delete"_s, u"Warning"_s, MsgIcon::Exclamation);
    s.admin.cmdDeleteCard->click();
    QVERIFY(s.dialogs.allAnswered());
}

void TestFrameOperator::selectingAnOperatorShowsItsOptions()
{
    Screens s("Op A, 4021 , 1 , 512 \r\nOp B, 300 , 2 , 300 \r\n");
    // On opening, the first operator is shown on both screens: its number, 4021, and its flags, 1,
    // which tick reset only.
    QCOMPARE(s.admin.LabelOpCardNumber->text(), u"4021"_s);
    QCOMPARE(s.screen.lblNameCode->text(), u"4021"_s);
    QVERIFY(s.screen.chkReset->isChecked());
    QVERIFY(!s.screen.chkClockIn->isChecked());

    s.admin.cmbNames->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand as a user's pick
    // would emit it; Op B's flags, 2, tick clock-in only.
    Q_EMIT s.admin.cmbNames->activated(1);
    QCOMPARE(s.admin.LabelOpCardNumber->text(), u"300"_s);
    QVERIFY(!s.screen.chkReset->isChecked());
    QVERIFY(s.screen.chkClockIn->isChecked());
}

QTEST_MAIN(TestFrameOperator)
#include "tst_frameoperator.moc"
