// Fault drills over the write paths: the card pulled after each write
// command in turn, the iButton leaving after each bus byte of a block in
// turn. Whatever the moment, nothing unwritten is reported as written and
// the polls run on.

#include "media/mediawriter.h"
#include "platform/simulated/ibutton.h"
#include "support/filesizelimit.h"
#include "support/programharness.h"
#include "ui/frameadmin.h"
#include "ui/frameoperator.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <climits>

using namespace Qt::StringLiterals;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;
using Kind = VirtualCard::Kind;
using Moment = VirtualCard::PullMoment;

class TestDrills : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cardPulledAtEachWrite_data();
    void cardPulledAtEachWrite();
    void managerCardPulledWhileClearing();
    void managerCardKeptWhenDiskFull();
    void operatorCardPulledAtEachWrite_data();
    void operatorCardPulledAtEachWrite();
    void iButtonLeavesAtEachByte_data();
    void iButtonLeavesAtEachByte();
};

void TestDrills::cardPulledAtEachWrite_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("writes"); // write commands that go through first
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<QString>("error");
    // 512 bytes go in three commands of at most 255, a manager header in two.
    const QString programming = u"Error Programming Smart Card"_s;
    const QList<std::tuple<QString, int, QString>> actions {
            {u"setup"_s, 3, programming},
            {u"read setup"_s, 3, programming},
            {u"installer"_s, 3, programming},
            {u"manager"_s, 2, u"Error Writing Smart Card"_s}};
    for (const auto &[action, commands, error] : actions) {
        for (int writes = 0; writes < commands; ++writes) {
            QTest::addRow("%s, pulled at write %d", qPrintable(action), writes + 1)
                    << action << writes << Moment::BeforeWrite << error;
            QTest::addRow("%s, write %d done, answer lost", qPrintable(action), writes + 1)
                    << action << writes << Moment::AfterWrite << error;
        }
    }
}

void TestDrills::cardPulledAtEachWrite()
{
    QFETCH(QString, action);
    QFETCH(int, writes);
    QFETCH(Moment, moment);
    QFETCH(QString, error);
    Program p;
    const auto card = p.insert(Kind::I2c, 32768, p.setupImage({}, imagekind::setupCard));
    QVERIFY(card);
    p.form.Timer1_Timer(); // the card, seen by the poll
    QVERIFY(p.form.framesetup()->cmdWrite[0]->isEnabled());
    card->pullAfterWrites(writes, moment);
    p.dialogs.expectMessage(u"Programme Smart Card ?"_s, u"Confirm"_s, MsgIcon::None,
                            MsgButtons::OkCancel);
    p.dialogs.expectMessage(error, u"Error"_s, MsgIcon::Exclamation, MsgButtons::OkCancel);
    if (action == u"setup")
        p.form.mediaWriter->cmdWrite_Click(0, p.form.framesetup()->values());
    else if (action == u"read setup")
        p.form.mediaWriter->cmdWrite_Click(1, p.form.framesetup()->values());
    else if (action == u"installer")
        p.form.mediaWriter->writeInstallerCard(p.form.framesetup()->values(), 0, u"5"_s);
    else
        p.form.mediaWriter->cmdManager_Click({0, false, false, false});
    QVERIFY(p.dialogs.allAnswered());
    QCOMPARE(p.status(), u"Card Write ERROR"_s);
    QVERIFY(p.form.Timer1->isActive());
    p.form.Timer1->stop();
    // The card has gone: once pcscd has seen it, the poll says so.
    QVERIFY(p.slot.pull());
    p.form.Timer1_Timer();
    QCOMPARE(p.status(), u"No card or I-Button inserted"_s);
}

void TestDrills::managerCardPulledWhileClearing()
{
    for (const Moment moment : {Moment::BeforeWrite, Moment::AfterWrite}) {
        Program p;
        const auto card = p.insert(Kind::I2c, 32768, managerImage(imagekind::managerCard, 32768));
        QVERIFY(card);
        card->pullAfterWrites(0, moment);
        p.dialogs.expectMessage(u"Data Saved to Files\r\n\r\nClear the Card?"_s, u"Complete"_s,
                                MsgIcon::None, MsgButtons::YesNo, MsgAnswer::Yes);
        p.dialogs.expectMessage(u"Error Writing Smart Card"_s, u"Error"_s, MsgIcon::Exclamation,
                                MsgButtons::OkCancel);
        p.form.Timer1_Timer();
        QCOMPARE(p.status(), u"Card Write ERROR"_s);
        // The data reached the files before the medium was touched.
        QVERIFY(!readFile(p.dir.filePath(u"unit7.csv"_s)).isEmpty());
        QVERIFY(p.slot.pull());
    }
}

// The disk is full when a Manager card goes in: the program says the data
// was not saved, the card keeps it, and the polls run on.
void TestDrills::managerCardKeptWhenDiskFull()
{
    Program p;
    const VirtualCard::Bytes image = managerImage(imagekind::managerCard, 32768);
    const auto card = p.insert(Kind::I2c, 32768, image);
    QVERIFY(card);
    // Once for the site file, once for the unit file.
    for (int file = 0; file < 2; ++file)
        p.dialogs.expectErrorReport(u"Error Writing Data Record to file : "_s);
    p.dialogs.expectMessage(u"The activity data was NOT saved to files.\r\n\r\n"
                            u"The Card was left as it is."_s,
                            u"Error"_s, MsgIcon::Exclamation);
    {
        const FileSizeLimit full(0);
        p.form.Timer1_Timer();
    }
    QVERIFY(p.dialogs.allAnswered());
    QVERIFY(card->memory() == image);
    QVERIFY(readFile(p.dir.filePath(u"unit7.csv"_s)).isEmpty());
    QVERIFY(p.slot.pull());
    p.form.Timer1_Timer();
    QCOMPARE(p.status(), u"No card or I-Button inserted"_s);
}

namespace {

VirtualCard::Bytes operatorRecord(const VirtualCard &card)
{
    const VirtualCard::Bytes memory = card.memory();
    return {memory.begin() + operatorcard::recordFirst,
            memory.begin() + operatorcard::recordLast + 1};
}

bool isBlank(const VirtualCard &card)
{
    const VirtualCard::Bytes record = operatorRecord(card);
    return std::all_of(record.begin(), record.end(),
                       [](std::uint8_t byte) { return byte == 0xFF; });
}

// The card goes (back) in and the poll presents its PSC.
void insertOperatorCard(Program &p, VirtualCard &card)
{
    QVERIFY(p.slot.insert(card));
    if (isBlank(card))
        p.dialogs.expectMessage(u"Blank Card"_s, u"Card"_s, MsgIcon::None);
    p.form.Timer1_Timer();
    QVERIFY(p.dialogs.allAnswered());
}

void pullOperatorCard(Program &p)
{
    QVERIFY(p.slot.pull());
    p.form.Timer1_Timer();
    QCOMPARE(p.status(), u"No card or I-Button inserted"_s);
}

// Programs the card in the reader for the named operator; outcome is the
// message that follows: success, or the error expected.
void programOperator(Program &p, const QString &name, const QString &outcome, MsgIcon icon)
{
    p.form.frameOperator()->txtName->setText(name);
    p.dialogs.expectMessage(u"Programme Smart Card ?"_s, u"Confirm"_s, MsgIcon::None,
                            MsgButtons::OkCancel);
    p.dialogs.expectMessage(outcome, icon == MsgIcon::None ? u"Card"_s : u"Error"_s, icon);
    p.form.frameOperator()->cmdPgm->click();
    QVERIFY(p.dialogs.allAnswered());
}

} // namespace

void TestDrills::operatorCardPulledAtEachWrite_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("writes"); // write commands that go through first
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<QString>("error");
    // Each action changes the PSC and then writes the record: two writes.
    const QList<std::pair<QString, QStringList>> actions {
            {u"new card"_s,
             {u"Error writing PIN to the smart card"_s, u"Error Programming Smart Card"_s}},
            {u"existing card"_s,
             {u"Error writing PIN to the smart card"_s, u"Error Programming Smart Card"_s}},
            {u"blanking"_s,
             {u"Error Erasing PIN on the smart card"_s, u"Error Writing Smart Card"_s}}};
    for (const auto &[action, errors] : actions) {
        for (int writes = 0; writes < 2; ++writes) {
            QTest::addRow("%s, pulled at write %d", qPrintable(action), writes + 1)
                    << action << writes << Moment::BeforeWrite << errors[writes];
            QTest::addRow("%s, write %d done, answer lost", qPrintable(action), writes + 1)
                    << action << writes << Moment::AfterWrite << errors[writes];
        }
    }
}

// Whatever the moment the card goes, the program says so and shows no
// success, the registry file is left as it was, and when the card comes back
// the program can present its PSC, with all three tries left.
void TestDrills::operatorCardPulledAtEachWrite()
{
    QFETCH(QString, action);
    QFETCH(int, writes);
    QFETCH(Moment, moment);
    QFETCH(QString, error);
    Program p;
    VirtualCard card(Kind::Sle4442);
    insertOperatorCard(p, card);
    if (action != u"new card") {
        programOperator(p, u"Ann"_s, u"Smart Card Programmed OK"_s, MsgIcon::None);
        pullOperatorCard(p);
        insertOperatorCard(p, card);
        QVERIFY(p.form.operatorState().existingCard);
    }
    const QByteArray cardList = readFile(p.dir.filePath(u"CardList.txt"_s));
    const VirtualCard::Bytes recordBefore = operatorRecord(card);

    card.pullAfterWrites(writes, moment);
    if (action == u"blanking") {
        p.dialogs.expectMessage(u"Blank this Card ?"_s, u"Please Confirm"_s, MsgIcon::Question,
                                MsgButtons::YesNo, MsgAnswer::Yes);
        p.dialogs.expectMessage(error, u"Error"_s, MsgIcon::Critical);
        p.form.frameOperator()->cmdBlank->click();
    } else {
        p.form.frameOperator()->chkClockIn->toggle();
        programOperator(p, u"Bea"_s, error, MsgIcon::Critical);
    }
    QVERIFY(p.dialogs.allAnswered());
    QCOMPARE(p.status(), u"SLE4442 smart card"_s);
    QCOMPARE(readFile(p.dir.filePath(u"CardList.txt"_s)), cardList);

    pullOperatorCard(p);
    card.pullAfterWrites(INT_MAX);
    // The record is the old one unless its write went through unanswered.
    // Then a new card comes back as one the registry does not know, and
    // the program says so.
    const bool written = operatorRecord(card) != recordBefore;
    if (written) {
        QCOMPARE(writes, 1);
        QCOMPARE(moment, Moment::AfterWrite);
        if (action == u"new card")
            p.dialogs.expectMessage(u"Card not in database"_s, u"Warning"_s, MsgIcon::Information);
    }
    insertOperatorCard(p, card);
    QVERIFY(p.form.operatorState().pinAccepted);
    QCOMPARE(card.triesLeft(), 3);
    if (written) // the card came back as written: nothing is left stranded
        QVERIFY(!p.form.operatorState().stranded);
}

void TestDrills::iButtonLeavesAtEachByte_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("setup") << u"setup"_s;
    QTest::newRow("read setup") << u"read setup"_s;
    QTest::newRow("manager") << u"manager"_s;
}

void TestDrills::iButtonLeavesAtEachByte()
{
    QFETCH(QString, action);
    // A block write exchanges about 80 bytes with the iButton (scratchpad
    // write, read-back, copy, AA check); leaving at each of them in turn.
    for (int busBytes = 0; busBytes < 90; ++busBytes) {
        Program p;
        Ds1996 button(0x665544332211);
        p.adapter.touch(button);
        p.form.Timer3_Timer(); // a blank memory iButton: its serial only
        // Counted from the first block: its ROM is read before and after
        // the question, to write only the iButton the person was asked about.
        constexpr int romChecks = 2 * 9;
        p.adapter.leaveAfter(romChecks + busBytes);
        p.dialogs.expectMessage(u"Programme I-button ?"_s, u"Confirm"_s, MsgIcon::None,
                                MsgButtons::OkCancel);
        p.dialogs.expectMessage(u"Error writing I-Button"_s, u"Error"_s, MsgIcon::Exclamation);
        QVERIFY(p.form.framesetup()->cmdWrite[0]->isEnabled());
        p.form.Timer3->start(); // paused for the write, then polling again
        if (action == u"setup")
            p.form.mediaWriter->cmdWrite_Click(0, p.form.framesetup()->values());
        else if (action == u"read setup")
            p.form.mediaWriter->cmdWrite_Click(1, p.form.framesetup()->values());
        else
            p.form.mediaWriter->cmdManager_Click({0, false, false, false});
        QVERIFY2(p.dialogs.allAnswered(), qPrintable(QString::number(busBytes)));
        // What did reach the iButton is at most the first block.
        QVERIFY(std::all_of(button.memory.begin() + 32, button.memory.end(),
                            [](std::uint8_t byte) { return byte == 0xFF; }));
        QVERIFY(p.form.Timer3->isActive());
        if (QTest::currentTestFailed())
            return;
    }
}

QTEST_MAIN(TestDrills)
#include "tst_drills.moc"
