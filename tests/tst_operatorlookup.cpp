// What an operator card or I-Button presented opens, and naming operator
// I-Buttons, without a screen.

#include "support/filesizelimit.h"
#include "support/workflowbench.h"

#include <QFile>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

// Each test builds its own WorkflowBench and checks what it records: the registry file and table,
// the scripted dialogs and beeps, what the lists were told to show and the fake card's memory.
class TestOperatorLookup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void operatorCardIsLookedUp_data();
    void operatorCardIsLookedUp();
    void iButtonNames();
    void iButtonNameWhoseSaveFailsIsNotKept();
};

// Every row programs a card with number 4021 and the row's site and flag bits. Registry lines are
// name, number, flag bits, site, so Ann is number 4021 with flags 1 at site 300.
void TestOperatorLookup::operatorCardIsLookedUp_data()
{
    QTest::addColumn<QByteArray>("cardList");
    QTest::addColumn<int>("site");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("sitePosition"); // -1: none found
    QTest::addColumn<QString>("name"); // registered name; empty: none
    QTest::addColumn<QString>("listed"); // listed as an unsaved entry
    const QByteArray ann = "Ann, 4021 , 1 , 300 \r\n";
    QTest::newRow("registered, at its site") << ann << 300 << 1 << 1 << u"Ann"_s << QString();
    // With site 512 and flags 129, the lookup still finds Ann's name but finds no site position.
    QTest::newRow("registered, any site") << ann << 512 << 129 << -1 << u"Ann"_s << QString();
    QTest::newRow("registered, its site gone") << ann << 777 << 1 << -1 << u"Ann"_s << QString();
    // An unknown number is listed as "Unknown" only while the table has room. With cardLines(500)
    // already loaded, nothing is listed and the greeting returns no name.
    QTest::newRow("number not registered")
            << QByteArray() << 300 << 2 << 1 << QString() << u"Unknown"_s;
    QTest::newRow("not registered, table full")
            << cardLines(500) << 300 << 2 << 1 << QString() << QString();
}

void TestOperatorLookup::operatorCardIsLookedUp()
{
    QFETCH(QByteArray, cardList);
    QFETCH(int, site);
    QFETCH(int, flags);
    QFETCH(int, sitePosition);
    QFETCH(QString, name);
    QFETCH(QString, listed);
    WorkflowBench w(cardList);
    w.programCard(site, 4021, flags);
    const OperatorCardView card = w.insertOperatorCard();
    QVERIFY(w.state.existingCard);
    QCOMPARE(card.number, 4021);
    QCOMPARE(card.flagBits, flags);
    QCOMPARE(card.anySite, (flags & AnySiteFlag) != 0);
    QCOMPARE(card.sitePosition.value_or(-1), sitePosition);
    QCOMPARE(card.name.value_or(QString()), name);

    // Only an unregistered card draws this warning. A registered card gives one beep instead, as
    // the beep count below expects.
    if (!card.registered())
        w.dialogs.expectMessage(u"Card not in database"_s, u"Warning"_s, MsgIcon::Information);
    QCOMPARE(w.workflow.greetOperatorCard(card).value_or(QString()), listed);
    QVERIFY(w.dialogs.allAnswered());
    QCOMPARE(w.dialogs.beeps(), card.registered() ? 1 : 0);
    QCOMPARE(w.listed, listed.isEmpty() ? QStringList() : QStringList {listed});
    // The number is in the in-memory table when it was registered or was just added as an unsaved
    // entry. When the table is full, it is absent.
    QCOMPARE(w.registry.findCard(4021) >= 0, !name.isEmpty() || !listed.isEmpty());
    QCOMPARE(w.cardsFile(), cardList); // saved only when the card is programmed
}

// Cancel on the add-name confirm leaves no file and lists nothing. Ok then writes the operator's
// line and lists the name.
void TestOperatorLookup::iButtonNames()
{
    WorkflowBench w;
    w.insertUnknownIButton(4021);
    QVERIFY(!w.state.existingCard);
    w.dialogs.expectMessage(u"Add Name to database ?"_s, u"Confirm"_s, MsgIcon::None,
                            MsgButtons::OkCancel, MsgAnswer::Cancel);
    w.workflow.nameIButton(panel(u"Fred"_s, 4021));
    QVERIFY(!QFile::exists(w.registry.cardsFile()));
    QVERIFY(w.listed.isEmpty());

    w.dialogs.expectMessage(u"Add Name to database ?"_s, u"Confirm"_s, MsgIcon::None,
                            MsgButtons::OkCancel, MsgAnswer::Ok);
    // Whatever site and ticks the panel shows, an I-Button operator resets
    // timers at any unit.
    w.workflow.nameIButton({u"Fred"_s, false, true, true, 1, 4021});
    QVERIFY(w.dialogs.allAnswered());
    // The saved line has flags 1 and site 0, although the panel carried site 1 and other ticks.
    QCOMPARE(w.cardsFile(), "Fred, 4021 , 1 , 0 \r\n");
    QCOMPARE(w.listed, QStringList {u"Fred"_s});
    QCOMPARE(w.numbersShown, QList<qint32> {4021});

    // Opening the button by number returns its registered name and marks the session as an
    // existing card, so the naming below is a rename.
    QCOMPARE(w.workflow.openIButton(4021), std::optional<QString>(u"Fred"_s));
    QVERIFY(w.state.existingCard);
    w.workflow.greetIButton(true);
    QCOMPARE(w.dialogs.beeps(), 1);
    // A rename rewrites Fred's line in place rather than appending, so the file still holds a
    // single line.
    w.workflow.nameIButton(panel(u"Frederick"_s, 4021));
    QCOMPARE(w.cardsFile(), "Frederick, 4021 , 1 , 0 \r\n");
    // Nothing is ever written to a card here.
    QCOMPARE(w.library.memory, std::vector<std::uint8_t>(256, 0xFF));
}

// The save fails while the FileSizeLimit is held. Its scope closes before the checks, so the later
// file checks are not limited.
void TestOperatorLookup::iButtonNameWhoseSaveFailsIsNotKept()
{
    WorkflowBench w;
    w.insertUnknownIButton(4021);
    w.dialogs.expectMessage(u"Add Name to database ?"_s, u"Confirm"_s, MsgIcon::None,
                            MsgButtons::OkCancel, MsgAnswer::Ok);
    w.dialogs.expectErrorReport(u"Error Writing Card Data To File : "_s);
    QSignalSpy reloads(&w.registry, &Registry::cardsLoaded);
    {
        const FileSizeLimit full(4);
        w.workflow.nameIButton(panel(u"Fred"_s, 4021));
    }
    QVERIFY(w.dialogs.allAnswered());
    // The failed entry is dropped from the table in memory, and no file is created.
    QCOMPARE(w.registry.cardCount(), 0);
    QVERIFY(!QFile::exists(w.registry.cardsFile()));
    // The lists that showed the name are told to show the table again.
    QCOMPARE(w.listed, QStringList {u"Fred"_s});
    QCOMPARE(reloads.count(), 1);
}

QTEST_GUILESS_MAIN(TestOperatorLookup)
#include "tst_operatorlookup.moc"
