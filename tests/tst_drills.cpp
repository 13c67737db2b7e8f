// Fault drills over the write paths: the card pulled after each write
// command in turn, the iButton leaving after each bus byte of a block in
// turn. Whatever the moment, nothing unwritten is reported as written and
// the polls run on.

#include "activity/framemanager.h"
#include "ibutton.h"
#include "registry/frameadmin.h"
#include "settings/mediawriter.h"
#include "support/programharness.h"

#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;
using Kind = VirtualCard::Kind;

class TestDrills : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cardPulledAtEachWrite_data();
    void cardPulledAtEachWrite();
    void managerCardPulledWhileClearing();
    void setupIButtonLeavesAtEachByte();
    void managerIButtonLeavesWhileClearing();
};

void TestDrills::cardPulledAtEachWrite_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("writes"); // write commands that go through first
    QTest::addColumn<QString>("error");
    // 512 bytes go in three commands of at most 255, a manager header in two.
    const QString programming = u"Error Programming Smart Card"_s;
    for (const QString &action : {u"setup"_s, u"read setup"_s, u"installer"_s}) {
        for (int writes = 0; writes < 3; ++writes)
            QTest::addRow("%s, after %d writes", qPrintable(action), writes)
                    << action << writes << programming;
    }
    for (int writes = 0; writes < 2; ++writes)
        QTest::addRow("manager, after %d writes", writes)
                << u"manager"_s << writes << u"Error Writing Smart Card"_s;
}

void TestDrills::cardPulledAtEachWrite()
{
    QFETCH(QString, action);
    QFETCH(int, writes);
    QFETCH(QString, error);
    Program p;
    const auto card = p.insert(Kind::I2c, 32768, p.setupImage({}, imagekind::setupCard));
    QVERIFY(card);
    p.form.Timer1_Timer(); // the card, seen by the poll
    QVERIFY(p.form.framesetup->cmdWrite[0]->isEnabled());
    card->pullAfterWrites(writes);
    p.dialogs.expectMessage(u"Programme Smart Card ?"_s, u"Confirm"_s, MsgIcon::None,
                            MsgButtons::OkCancel);
    p.dialogs.expectMessage(error, u"Error"_s, MsgIcon::Exclamation, MsgButtons::OkCancel);
    if (action == u"setup")
        p.form.mediaWriter->cmdWrite_Click(0);
    else if (action == u"read setup")
        p.form.mediaWriter->cmdWrite_Click(1);
    else if (action == u"installer")
        p.form.mediaWriter->writeInstallerCard(0, u"5"_s);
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
    Program p;
    const auto card = p.insert(Kind::I2c, 32768, managerImage(imagekind::managerCard, 32768));
    card->pullAfterWrites(0);
    p.dialogs.expectMessage(u"Data Saved to Files\r\n\r\nClear the Card?"_s, u"Complete"_s,
                            MsgIcon::None, MsgButtons::YesNo, MsgAnswer::Yes);
    p.dialogs.expectMessage(u"Error Writing Smart Card"_s, u"Error"_s, MsgIcon::Exclamation,
                            MsgButtons::OkCancel);
    p.form.Timer1_Timer();
    QCOMPARE(p.status(), u"Card Write ERROR"_s);
    // The data reached the files before the medium was touched.
    QVERIFY(!readFile(p.dir.filePath(u"unit7.csv"_s)).isEmpty());
}

void TestDrills::setupIButtonLeavesAtEachByte()
{
    // A block write exchanges about 80 bytes with the iButton (scratchpad
    // write, read-back, copy, AA check); leaving at each of them in turn.
    for (int busBytes = 0; busBytes < 90; busBytes += 3) {
        Program p;
        Ds1996 button(0x665544332211);
        p.adapter.touch(button);
        p.form.Timer3_Timer(); // a blank memory iButton: its serial only
        p.adapter.leaveAfter(busBytes);
        p.dialogs.expectMessage(u"Programme I-button ?"_s, u"Confirm"_s, MsgIcon::None,
                                MsgButtons::OkCancel);
        p.dialogs.expectMessage(u"Error writing I-Button"_s, u"Error"_s, MsgIcon::Exclamation);
        QVERIFY(p.form.framesetup->cmdWrite[0]->isEnabled());
        p.form.mediaWriter->cmdWrite_Click(0);
        QVERIFY2(p.dialogs.allAnswered(), qPrintable(QString::number(busBytes)));
        // What did reach the iButton is at most the first block.
        QVERIFY(std::all_of(button.memory.begin() + 32, button.memory.end(),
                            [](std::uint8_t byte) { return byte == 0xFF; }));
        if (QTest::currentTestFailed())
            return;
    }
}

void TestDrills::managerIButtonLeavesWhileClearing()
{
    for (int busBytes : {0, 20, 40, 60, 80, 200}) {
        Program p;
        const VirtualCard::Bytes image = managerImage(imagekind::managerIButton, 8192);
        Ds1996 button(0x665544332211);
        std::copy(image.begin(), image.end(), button.memory.begin());
        p.adapter.touch(button);
        QVERIFY(p.form.oneWireLink().OWreset() && p.form.oneWireLink().OWreadSerial());
        std::copy(image.begin(), image.end(), p.form.memoryImage().bytes.begin());
        p.adapter.leaveAfter(busBytes);
        p.dialogs.expectMessage(u"Data Saved to Files\r\n\r\nClear the I-Button?"_s, u"Complete"_s,
                                MsgIcon::None, MsgButtons::YesNo, MsgAnswer::Yes);
        p.dialogs.expectMessage(u"Error writing I-Button"_s, u"Error"_s, MsgIcon::Exclamation);
        const bool present = true;
        const QString dateFormat = u"UK"_s;
        FrameManager manager(p.form.memoryImage(), p.form.registry(), p.form.cardReader(),
                             p.form.oneWireLink(), present, p.dialogs, p.dir.path(), dateFormat);
        QCOMPARE(manager.saveActivityData(true), FrameManager::MediumOutcome::ClearFailed);
        QVERIFY2(p.dialogs.allAnswered(), qPrintable(QString::number(busBytes)));
        QVERIFY(!readFile(p.dir.filePath(u"unit7.csv"_s)).isEmpty());
        if (QTest::currentTestFailed())
            return;
    }
}

QTEST_MAIN(TestDrills)
#include "tst_drills.moc"
