// Programming and blanking operator cards without a screen, over a scripted
// memory-card library: the registry files in a temporary folder, the card's
// memory in the fake, the panel as a value.

#include "support/filesizelimit.h"
#include "support/workflowbench.h"

#include <QFile>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

// Two registry lines in name, number, flag bits, site order. Op B has number 300, flags 3 and site
// 300.
const QByteArray twoOperators = "Op A, 4021 , 1 , 512 \r\nOp B, 300 , 3 , 300 \r\n";

} // namespace

// Programme, blank and I-Button naming are driven against a WorkflowBench. Each test checks the
// dialogs it scripts, the registry file, the in-memory table and the fake card's memory.
class TestOperatorWorkflow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newOperatorIsRegisteredOnceProgrammed();
    void newOperatorWhoseSaveFailsIsReported();
    void limitOf500_data();
    void limitOf500();
    void refusedNames_data();
    void refusedNames();
    void cardAskedForWhenNoneIsIn();
    void refusedPscIsNotPresentedAgain();
    void existingOperatorIsSavedBeforeProgramming();
    void cancelOnExistingCardLeavesFile();
    void unsavedChangeIsNotProgrammed();
    void unregisteredNumberChangesNothing();
    void blankingTheCard();
    void busySessionChangesNothing_data();
    void busySessionChangesNothing();
};

// The panel's number is 0, so the card gets a number the test does not pick. It is read back from
// the single registry entry and compared with the card and the lists.
void TestOperatorWorkflow::newOperatorIsRegisteredOnceProgrammed()
{
    WorkflowBench w;
    w.insertBlankCard();
    w.dialogs.expectMessage(u"Programme Smart Card ?"_s, u"Confirm"_s, MsgIcon::None,
                            MsgButtons::OkCancel, MsgAnswer::Ok);
    // Nothing is registered until the card holds the operator.
    w.dialogs.whileLastShown([&w] { QVERIFY(!QFile::exists(w.registry.cardsFile())); });
    w.dialogs.expectMessage(u"Smart Card Programmed OK"_s, u"Card"_s, MsgIcon::None);
    QCOMPARE(w.programme({u"Operator 7"_s, false, true, false, 1, 0}), PanelAfter::Closed);

    QVERIFY(w.dialogs.allAnswered());
    QCOMPARE(w.registry.cardCount(), 1);
    const CardEntry entry = w.registry.cards.first();
    QCOMPARE(w.listed, QStringList {u"Operator 7"_s});
    QCOMPARE(w.numbersShown, QList<qint32> {entry.number});
    // The panel values used here are saved as flag bits 2 and site 300 after the chosen number.
    QCOMPARE(w.cardsFile(), u"Operator 7, %1 , 2 , 300 \r\n"_s.arg(entry.number).toLatin1());
    QCOMPARE(w.cardIdentity()->number, entry.number);
    // After programming a new card, the workflow state still does not mark it as an existing card.
    QVERIFY(!w.state.existingCard);
}

// The card holds the operator, the registry cannot: the person is told, and
// the registry keeps what its file holds.
void TestOperatorWorkflow::newOperatorWhoseSaveFailsIsReported()
{
    WorkflowBench w(cardLines(3));
    w.insertBlankCard();
    w.expectProgramming();
    w.dialogs.expectErrorReport(u"Error Writing Card Data To File : "_s);
    {
        // A limit of 8 stops the registry file from being saved, while programming the card still
        // goes through the usual confirms.
        const FileSizeLimit full(8);
        QCOMPARE(w.programme(panel(u"Operator 7"_s)), PanelAfter::Closed);
    }
    QVERIFY(w.dialogs.allAnswered());
    // The file and the table keep exactly their three earlier entries, yet the card identity shows
    // that the card itself was programmed.
    QCOMPARE(w.cardsFile(), cardLines(3));
    QCOMPARE(w.registry.cardCount(), 3);
    QVERIFY(w.cardIdentity());
}

// The rows straddle the 500-entry limit for both media: 499 before plus one new entry makes 500,
// while 500 before is refused.
void TestOperatorWorkflow::limitOf500_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("iButton");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("card, 499 before: the 500th is accepted") << 499 << false << true;
    QTest::newRow("card, 500 before: refused") << 500 << false << false;
    QTest::newRow("I-Button, 499 before: the 500th is accepted") << 499 << true << true;
    QTest::newRow("I-Button, 500 before: refused") << 500 << true << false;
}

void TestOperatorWorkflow::limitOf500()
{
    QFETCH(int, count);
    QFETCH(bool, iButton);
    QFETCH(bool, accepted);
    WorkflowBench w(cardLines(count));
    QCOMPARE(w.registry.cardCount(), count);
    if (iButton)
        w.insertUnknownIButton(65000);
    else
        w.insertBlankCard();
    // A refusal shows only the limit error. An accepted card goes through the programming
    // confirms, and an accepted I-Button through the add-name confirm.
    if (!accepted)
        w.dialogs.expectMessage(u"Too Many Cards - limit is 500"_s, u"Error"_s, MsgIcon::Critical);
    else if (iButton)
        w.dialogs.expectMessage(u"Add Name to database ?"_s, u"Confirm"_s, MsgIcon::None,
                                MsgButtons::OkCancel, MsgAnswer::Ok);
    else
        w.expectProgramming();
    if (iButton) {
        w.workflow.nameIButton(panel(u"Last"_s, 65000));
    } else {
        // Refused or done, the panel closes.
        QCOMPARE(w.programme(panel(u"Last"_s)), PanelAfter::Closed);
        QCOMPARE(w.cardIdentity().has_value(), accepted);
    }
    QVERIFY(w.dialogs.allAnswered());
    // Either way the table ends at 500 entries (499 + 1 when accepted, the untouched 500 when
    // refused), and the file has one line per entry.
    QCOMPARE(w.registry.cardCount(), 500);
    QCOMPARE(w.cardsFile().count('\n'), 500);
    QCOMPARE(w.cardsFile().contains("Last, "), accepted);
}

// A blank name is a critical error. A comma is refused because each registry line separates its
// fields with commas.
void TestOperatorWorkflow::refusedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon");
    QTest::newRow("blank") << QString() << u"Name Field is Blank"_s << u"Error"_s
                           << int(MsgIcon::Critical);
    QTest::newRow("comma") << u"Smith, J"_s << u"A name cannot contain a comma."_s << u"Warning"_s
                           << int(MsgIcon::Exclamation);
}

void TestOperatorWorkflow::refusedNames()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(int, icon);
    // Each row runs for both a blank card and an unknown I-Button, each on a fresh bench, so the
    // same name rule is checked for programming and for naming.
    for (const bool iButton : {false, true}) {
        WorkflowBench w;
        if (iButton)
            w.insertUnknownIButton(4021);
        else
            w.insertBlankCard();
        w.dialogs.expectMessage(message, title, MsgIcon(icon));
        if (iButton)
            w.workflow.nameIButton(panel(name, 4021));
        else // open to put the name right
            QCOMPARE(w.programme(panel(name)), PanelAfter::Open);

        QVERIFY(w.dialogs.allAnswered());
        QVERIFY(w.listed.isEmpty());
        QCOMPARE(w.registry.cardCount(), 0);
        QVERIFY(!QFile::exists(w.registry.cardsFile()));
        // The blank card's 256 bytes are all still 0xFF, so nothing was written to it.
        QCOMPARE(w.library.memory, std::vector<std::uint8_t>(256, 0xFF));
    }
}

// The card poll runs while the person is asked for a card: a card put in
// meanwhile is the one programmed.
void TestOperatorWorkflow::cardAskedForWhenNoneIsIn()
{
    WorkflowBench w;
    const auto askForCard = [&w](MsgAnswer answer) {
        w.dialogs.expectMessage(u"Insert New Smart Card to Programme"_s, w.title, MsgIcon::None,
                                MsgButtons::OkCancel, answer);
    };
    // Cancel on the prompt gives no card.
    askForCard(MsgAnswer::Cancel);
    QVERIFY(!w.workflow.cardToProgramme());
    // Ok with the reader still empty also returns no card, and the prompt is not shown again.
    askForCard(MsgAnswer::Ok); // and still none
    QVERIFY(!w.workflow.cardToProgramme());
    askForCard(MsgAnswer::Ok);
    // The card goes in while the third prompt is up, so the poll running during the prompt finds
    // it.
    w.dialogs.whileLastShown([&w] { w.insertBlankCard(); });
    QVERIFY(w.workflow.cardToProgramme());
    QVERIFY(w.dialogs.allAnswered());
    // Finding the card for programming writes nothing to it.
    QCOMPARE(w.library.memory, std::vector<std::uint8_t>(256, 0xFF));
}

void TestOperatorWorkflow::refusedPscIsNotPresentedAgain()
{
    WorkflowBench w;
    w.library.pinResult = platform::cardresult::notTransacted; // the card refuses FF FF FF
    w.insertBlankCard();
    // Pins and writes are counted after insertion, so the comparison below covers the programming
    // attempt only.
    const qsizetype before = w.pinsAndWrites();
    w.dialogs.expectMessage(u"Programme Smart Card ?"_s, u"Confirm"_s, MsgIcon::None,
                            MsgButtons::OkCancel, MsgAnswer::Ok);
    w.dialogs.expectMessage(u"Error writing PIN to the smart card"_s, u"Error"_s,
                            MsgIcon::Critical);
    QSignalSpy reloads(&w.registry, &Registry::cardsLoaded);
    QCOMPARE(w.programme(panel(u"Operator 7"_s)), PanelAfter::Closed);

    QVERIFY(w.dialogs.allAnswered());
    // After the card refuses the PSC, programming presents no further PIN and writes nothing.
    QCOMPARE(w.pinsAndWrites(), before);
    // No card, no operator; the lists that showed the name go back to the file.
    QCOMPARE(w.registry.cardCount(), 0);
    QVERIFY(!QFile::exists(w.registry.cardsFile()));
    // A single cardsLoaded signal makes the lists reload from the file, dropping the name they
    // showed.
    QCOMPARE(reloads.count(), 1);
}

void TestOperatorWorkflow::existingOperatorIsSavedBeforeProgramming()
{
    WorkflowBench w(twoOperators);
    // Card number 300 is put in with flags 3 and site 300, matching Op B's line, then programmed
    // with a new name and options.
    w.programCard(300, 300, 3);
    w.insertOperatorCard();
    w.dialogs.expectMessage(u"Programme Smart Card ?"_s, u"Confirm"_s, MsgIcon::None,
                            MsgButtons::OkCancel, MsgAnswer::Ok);
    w.dialogs.whileLastShown([&w] {
        // The file already holds Op B's new line while the confirm is shown, so the registry is
        // saved before the card is written.
        QCOMPARE(w.cardsFile(), "Op A, 4021 , 1 , 512 \r\nOp Bee, 300 , 129 , 0 \r\n");
    });
    w.dialogs.expectMessage(u"Smart Card Programmed OK"_s, u"Card"_s, MsgIcon::None);
    QCOMPARE(w.programme({u"Op Bee"_s, true, false, true, 2, 300}), PanelAfter::Closed);

    QVERIFY(w.dialogs.allAnswered());
    QCOMPARE(w.cardsFile(), "Op A, 4021 , 1 , 512 \r\nOp Bee, 300 , 129 , 0 \r\n");
    // The card ends with the number, flag bits and site of the saved line: 300, 129 and 0.
    const auto identity = w.cardIdentity();
    QVERIFY(identity);
    QCOMPARE(identity->number, 300);
    QCOMPARE(identity->flags, 129);
    QCOMPARE(identity->site, 0);
}

void TestOperatorWorkflow::cancelOnExistingCardLeavesFile()
{
    WorkflowBench w(twoOperators);
    w.programCard(512, 4021, 1);
    // The card memory is snapshotted after programCard, so the final comparison shows that Cancel
    // wrote nothing to the card.
    const std::vector<std::uint8_t> card = w.library.memory;
    w.insertOperatorCard();
    w.expectProgramming(MsgAnswer::Cancel);
    QCOMPARE(w.programme({u"Renamed"_s, true, true, false, 0, 4021}), PanelAfter::Closed);

    QVERIFY(w.dialogs.allAnswered());
    // Cancel leaves the file, the table entry's name and the card exactly as they were.
    QCOMPARE(w.cardsFile(), twoOperators);
    QCOMPARE(w.registry.cards.first().name, u"Op A"_s);
    QCOMPARE(w.library.memory, card);
}

// The card is not given options the registry does not hold.
void TestOperatorWorkflow::unsavedChangeIsNotProgrammed()
{
    const QByteArray before = "Op A, 4021 , 1 , 512 \r\n";
    WorkflowBench w(before);
    w.programCard(512, 4021, 1);
    const std::vector<std::uint8_t> card = w.library.memory;
    w.insertOperatorCard();
    // Only the error report is scripted: once the save fails, no programming confirm is asked.
    w.dialogs.expectErrorReport(u"Error Writing Card Data To File : "_s);
    {
        // A limit of 24 is too small for the longer line, so saving the changed entry fails.
        const FileSizeLimit full(24);
        QCOMPARE(w.programme(panel(u"A much longer name than the disk has room for"_s, 4021)),
                 PanelAfter::Closed);
    }
    QVERIFY(w.dialogs.allAnswered());
    QCOMPARE(w.cardsFile(), before);
    QCOMPARE(w.registry.cards.first().name, u"Op A"_s);
    QCOMPARE(w.library.memory, card);
}

void TestOperatorWorkflow::unregisteredNumberChangesNothing()
{
    const QByteArray before = "Op A, 4021 , 1 , 512 \r\n";
    WorkflowBench w(before);
    w.programCard(512, 4021, 1);
    w.insertOperatorCard();
    // Library calls are counted after insertion, so any card access during programme would change
    // this size.
    const qsizetype calls = w.library.calls.size();
    // Deleted on the administration screen while the card sat in the reader.
    QCOMPARE(w.programme(panel(u"Someone"_s, 77)), PanelAfter::Closed);

    // No dialog is scripted for number 77, which the registry lacks. The panel closes with the
    // file and the card untouched.
    QVERIFY(w.dialogs.allAnswered());
    QCOMPARE(w.cardsFile(), before);
    QCOMPARE(w.library.calls.size(), calls);
}

void TestOperatorWorkflow::blankingTheCard()
{
    WorkflowBench w("Op A, 4021 , 1 , 512 \r\n");
    w.programCard(512, 4021, 1);
    w.insertOperatorCard();
    // The PSC the card was opened with is kept so the blanking PIN call can be checked against it.
    const operatorcard::Psc psc = w.state.cardPIN;
    w.dialogs.expectMessage(u"Blank this Card ?"_s, u"Please Confirm"_s, MsgIcon::Question,
                            MsgButtons::YesNo, MsgAnswer::No);
    // Answering No leaves the card's identity readable.
    w.workflow.blankCard();
    QVERIFY(w.cardIdentity());

    w.dialogs.expectMessage(u"Blank this Card ?"_s, u"Please Confirm"_s, MsgIcon::Question,
                            MsgButtons::YesNo, MsgAnswer::Yes);
    w.dialogs.expectMessage(u"Smart Card Blanked OK"_s, u"Card"_s, MsgIcon::None);
    w.workflow.blankCard();

    QVERIFY(w.dialogs.allAnswered());
    // After Yes, bytes 30 to 44 of the card are all back to 0xFF.
    for (int address = 30; address <= 44; ++address)
        QCOMPARE(w.library.memory[std::size_t(address)], 0xFF);
    // The last PIN call carries the old PSC's three bytes followed by three 0xFF bytes.
    QCOMPARE(w.library.lastPin,
             (std::vector<std::uint8_t> {std::uint8_t(psc[0]), std::uint8_t(psc[1]),
                                         std::uint8_t(psc[2]), 0xFF, 0xFF, 0xFF}));
    // The card is still in the reader, now with the blank PSC.
    QCOMPARE(w.state.cardPIN, operatorcard::blankPSC);
    QCOMPARE(w.cardsFile(), "Op A, 4021 , 1 , 512 \r\n"); // the registry is not changed
}

void TestOperatorWorkflow::busySessionChangesNothing_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("programme") << u"programme"_s;
    QTest::newRow("blank") << u"blank"_s;
    QTest::newRow("name an I-Button") << u"name"_s;
}

// Another action holds the media session: the person is asked to wait,
// and nothing is asked, written or registered.
void TestOperatorWorkflow::busySessionChangesNothing()
{
    QFETCH(QString, action);
    WorkflowBench w;
    w.insertBlankCard();
    const qsizetype calls = w.library.calls.size();
    // The hold lives until the test ends, so whichever action runs finds the media session taken.
    const MediaSession::Hold other = w.session.tryHold();
    w.dialogs.expectMessage(u"Please wait: a card or I-Button is being read or written."_s,
                            u"Warning"_s, MsgIcon::Information);
    // Programming refused for a busy session leaves the panel open.
    if (action == u"programme")
        QCOMPARE(w.programme(panel(u"Operator 7"_s)), PanelAfter::Open);
    else if (action == u"blank")
        w.workflow.blankCard();
    else
        w.workflow.nameIButton(panel(u"Fred"_s, 4021));
    QVERIFY(w.dialogs.allAnswered());
    // The unchanged call count and the absent file show nothing was read, written or registered.
    QCOMPARE(w.library.calls.size(), calls);
    QVERIFY(!QFile::exists(w.registry.cardsFile()));
}

QTEST_GUILESS_MAIN(TestOperatorWorkflow)
#include "tst_operatorworkflow.moc"
