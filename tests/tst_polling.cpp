// The whole program offscreen, polled by hand: cards through pcscd, vpcd and
// the virtual card, I-Buttons through the DS2480B emulator on a
// pseudo-terminal, dispatched to the screens.

#include "ds2480emulator.h"
#include "platform/iniprofile.h"
#include "platform/pcscmemorycards.h"
#include "platform/qtserialport.h"
#include "platform/randomsource.h"
#include "platform/simulated/ibutton.h"
#include "platform/simulated/virtualcard.h"
#include "settings/memorycodec.h"
#include "support/programharness.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"
#include "support/virtualcardslot.h"
#include "ui/form1.h"
#include "ui/frameadmin.h"
#include "ui/framemanager.h"
#include "ui/frameoperator.h"
#include "ui/frameoptions.h"
#include "ui/framesetup.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;
using Kind = VirtualCard::Kind;
using Bytes = VirtualCard::Bytes;

// Each test builds a Program, then either inserts a virtual card into the slot or touches an
// I-Button on the emulated adapter. Timer1_Timer (cards) or Timer3_Timer (I-Buttons) is then
// called by hand, and the status text, the shown frame and the dialogs are checked.
class TestPolling : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void setupCardIsShownOnce();
    void otherI2cCardsGoToMainMenu_data();
    void otherI2cCardsGoToMainMenu();
    void installerCardNamesSiteAndUnit();
    void managerCardsAreReadAndExported_data();
    void managerCardsAreReadAndExported();
    void blankOperatorCardOpensNewOperator();
    void removingCardClosesPanel();
    void writtenCardIsLeftAlone();
    void identityIButtonIsHandledOnce();
    void setupIButtonIsDecoded();
    void managerIButtonIsExported();
    void otherMemoryIButtonShowsSerial();
};

void TestPolling::setupCardIsShownOnce()
{
    Program p;
    QVERIFY(p.ok);
    setup::UnitSettings settings;
    settings.filter = u"77"_s;
    // A card of 8192 bytes is reported as 64K, and 16384 as 128K below, so the status gives the
    // capacity in kilobits (8192 × 8 = 65536).
    const auto card = p.insert(Kind::I2c, 8192, p.setupImage(settings, imagekind::setupCard));
    QVERIFY(card);
    p.form.Timer1_Timer();
    QCOMPARE(p.status(), u"64K Setup Smart Card"_s);
    QCOMPARE(p.shown(), p.form.framesetup());
    QCOMPARE(p.form.framesetup()->values(), settings);
    QVERIFY(p.form.framesetup()->cmdWrite[0]->isEnabled());
    QCOMPARE(p.dialogs.beeps(), 1);
    // APDUs are counted after the first poll, so a second poll with the same card in the reader
    // must send none.
    const int apdus = card->apduCount();
    p.form.Timer1_Timer(); // left in the reader: nothing more happens
    QCOMPARE(p.dialogs.beeps(), 1);
    QCOMPARE(card->apduCount(), apdus);
}

void TestPolling::otherI2cCardsGoToMainMenu_data()
{
    QTest::addColumn<bool>("signature");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("message");
    QTest::newRow("read setup card") << true << 0xA2 << false;
    QTest::newRow("blank card") << false << 0xFF << true;
}

void TestPolling::otherI2cCardsGoToMainMenu()
{
    QFETCH(bool, signature);
    QFETCH(int, kind);
    QFETCH(bool, message);
    Program p;
    // In the unsigned row the image is replaced by 512 bytes of 0xFF. That card is treated as
    // blank and draws the message.
    Bytes image = p.setupImage({}, std::uint8_t(kind));
    if (!signature)
        image.assign(512, 0xFF);
    const auto card = p.insert(Kind::I2c, 16384, image);
    if (message)
        p.dialogs.expectMessage(u"Blank Setup / Manager Card"_s, u"Card"_s, MsgIcon::None);
    // Setup is clicked before the poll, yet the poll still shows the options frame for both rows.
    p.form.cmdSetup_Click();
    p.form.Timer1_Timer();
    QCOMPARE(p.status(), u"128K Blank Setup / Manager Card"_s);
    QCOMPARE(p.shown(), p.form.frameOptions);
}

void TestPolling::installerCardNamesSiteAndUnit()
{
    Program p;
    Bytes image = p.setupImage({}, imagekind::installerCard);
    // Bytes 2 and 3 form 0x04D2 = 1234 high byte first, and bytes 4 and 5 give unit 7 as the
    // status shows.
    image[2] = 0x04; // site 1234
    image[3] = 0xD2;
    image[4] = 0;
    image[5] = 7;
    const auto card = p.insert(Kind::I2c, 8192, image);
    p.form.Timer1_Timer();
    QCOMPARE(p.status(), u"Installer Smart Card \"North\" (unit 7)"_s);
    QCOMPARE(p.shown(), p.form.frameOptions);
}

void TestPolling::managerCardsAreReadAndExported_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("kind");
    QTest::newRow("256K") << 32768 << int(imagekind::managerCard);
    QTest::newRow("512K") << 65536 << int(imagekind::managerCard64K);
}

void TestPolling::managerCardsAreReadAndExported()
{
    QFETCH(int, capacity);
    QFETCH(int, kind);
    Program p;
    Bytes image = managerImage(std::uint8_t(kind), capacity);
    // Marking the final byte shows the read covers the whole capacity, and the manager frame's
    // image is checked for it.
    image[capacity - 1] = 0x99; // the last byte comes across too
    const auto card = p.insert(Kind::I2c, capacity, image);
    p.dialogs.expectMessage(u"Data Saved to Files\r\n\r\nClear the Card?"_s, u"Complete"_s,
                            MsgIcon::None, MsgButtons::YesNo, MsgAnswer::No);
    p.form.Timer1_Timer();
    QCOMPARE(p.shown(), p.form.frameManager());
    QCOMPARE(p.form.frameManager()->image()[capacity - 1], 0x99);
    QVERIFY(p.status().endsWith(u" Manager's Smart Card"_s));
    // The activity line and the site CSV row come from the managerImage contents.
    QCOMPARE(p.form.frameManager()->txtActivity->toPlainText(),
             u"05/03/24 09:15  Footfall Count  4021\n"_s);
    QVERIFY(readFile(p.dir.filePath(u"site1234.csv"_s))
                    .startsWith(" 7 ,Gents 1,05/03/24  ,09:15    , 14 , 4021 "));
    QCOMPARE(card->memory(), image); // No: the card keeps its data
}

void TestPolling::blankOperatorCardOpensNewOperator()
{
    Program p;
    const auto card = p.insert(Kind::Sle4442, 0);
    p.dialogs.expectMessage(u"Blank Card"_s, u"Card"_s, MsgIcon::None);
    p.form.Timer1_Timer();
    QCOMPARE(p.status(), u"SLE4442 smart card"_s);
    QCOMPARE(p.shown(), p.form.frameOperator());
    // A blank SLE4442 opens the operator frame's card group titled for a new card, with the reset
    // box ticked and the session not marked as an existing card.
    QVERIFY(p.form.frameOperator()->FrameCard->isVisibleTo(p.form.frameOperator()));
    QCOMPARE(p.form.frameOperator()->FrameCard->title(), u"Add New Card"_s);
    QVERIFY(p.form.frameOperator()->chkReset->isChecked());
    QVERIFY(!p.form.operatorState().existingCard);
    p.form.Timer1_Timer(); // the same card is handled once
}

void TestPolling::removingCardClosesPanel()
{
    Program p;
    const auto card = p.insert(Kind::Sle4442, 0);
    p.dialogs.expectMessage(u"Blank Card"_s, u"Card"_s, MsgIcon::None);
    p.form.Timer1_Timer();
    QVERIFY(p.slot.pull());
    // The poll after removal reports no card, hides the card group and clears cardInserted.
    p.form.Timer1_Timer();
    QCOMPARE(p.status(), u"No card or I-Button inserted"_s);
    QVERIFY(!p.form.frameOperator()->FrameCard->isVisibleTo(p.form.frameOperator()));
    QVERIFY(!p.form.operatorState().cardInserted);
}

void TestPolling::writtenCardIsLeftAlone()
{
    Program p;
    const auto card = p.insert(Kind::I2c, 8192);
    p.dialogs.expectMessage(u"Blank Setup / Manager Card"_s, u"Card"_s, MsgIcon::None);
    p.form.Timer1_Timer();
    // After the blank-card message, Setup opens the setup frame, whose first write button
    // programmes the inserted card.
    p.form.cmdSetup_Click();
    p.dialogs.expectMessage(u"Programme Smart Card ?"_s, u"Confirm"_s, MsgIcon::None,
                            MsgButtons::OkCancel);
    p.dialogs.expectMessage(u"Smart Card Programmed OK"_s, u"Card"_s, MsgIcon::None);
    QTest::mouseClick(p.form.framesetup()->cmdWrite[0], Qt::LeftButton);
    QCOMPARE(p.status(), u"Card Write Complete"_s);
    // The card's first byte now holds the setup-card kind.
    QCOMPARE(card->memory()[0], imagekind::setupCard);
    // Writing leaves Timer1 running every 1000 ms. It is stopped so only the hand-made polls below
    // run.
    QVERIFY(p.form.Timer1->isActive());
    QCOMPARE(p.form.Timer1->interval(), 1000);
    p.form.Timer1->stop();
    p.form.Timer1_Timer(); // the card stayed in: no change, nothing happens
    QCOMPARE(p.status(), u"Card Write Complete"_s);
    // Pulling the card is then seen on the next poll.
    QVERIFY(p.slot.pull());
    p.form.Timer1_Timer();
    QCOMPARE(p.status(), u"No card or I-Button inserted"_s);
}

void TestPolling::identityIButtonIsHandledOnce()
{
    Program p;
    // Serial 0x12C is 300 in decimal, the number shown in the status and in the name-code label.
    Ds1990a button(0x00000000012C);
    p.adapter.touch(button);
    p.dialogs.expectMessage(u"I-Button not in database"_s, u"Warning"_s, MsgIcon::Information);
    p.form.Timer3_Timer();
    QCOMPARE(p.status(), u"S/No I-Button: 00000000012C (300)"_s);
    QCOMPARE(p.shown(), p.form.frameOperator());
    QCOMPARE(p.form.frameOperator()->lblNameCode->text(), u"300"_s);
    p.form.Timer3_Timer(); // held on: handled once
    p.form.Timer3_Timer();
    // Only after the button is removed does the next poll reset the status and hide the card
    // group.
    p.adapter.remove();
    p.form.Timer3_Timer();
    QCOMPARE(p.status(), u"No card or I-Button inserted"_s);
    QVERIFY(!p.form.frameOperator()->FrameCard->isVisibleTo(p.form.frameOperator()));
}

void TestPolling::setupIButtonIsDecoded()
{
    Program p;
    setup::UnitSettings settings;
    settings.filter = u"88"_s;
    const Bytes image = p.setupImage(settings, imagekind::setupIButton);
    Ds1996 button(0x665544332211);
    std::copy(image.begin(), image.end(), button.memory.begin());
    p.adapter.touch(button);
    // Traffic from the touch is cleared so that only the bytes sent by this poll are counted.
    p.adapter.clearReceived();
    p.form.Timer3_Timer();
    QCOMPARE(p.status(), u"Memory I-Button: 665544332211"_s);
    QCOMPARE(p.shown(), p.form.framesetup());
    QCOMPARE(p.form.framesetup()->values(), settings);
    QCOMPARE(p.adapter.received().count("\xCC\xF0"), 16); // 16 block reads
}

void TestPolling::managerIButtonIsExported()
{
    Program p;
    const Bytes image = managerImage(imagekind::managerIButton, Ds1996::memorySize);
    Ds1996 button(0x665544332211);
    std::copy(image.begin(), image.end(), button.memory.begin());
    p.adapter.touch(button);
    p.adapter.clearReceived();
    p.dialogs.expectMessage(u"Data Saved to Files\r\n\r\nClear the I-Button?"_s, u"Complete"_s,
                            MsgIcon::None, MsgButtons::YesNo, MsgAnswer::No);
    p.form.Timer3_Timer();
    QCOMPARE(p.shown(), p.form.frameManager());
    // The manager export sends the same byte pair 256 times, against 16 for the setup image,
    // reading the whole memory.
    QCOMPARE(p.adapter.received().count("\xCC\xF0"), 256);
    QVERIFY(readFile(p.dir.filePath(u"unit7.csv"_s)).startsWith("05/03/24  ,09:15    , 14 "));
}

void TestPolling::otherMemoryIButtonShowsSerial()
{
    Program p;
    Ds1996 button(0x665544332211);
    // Only the first byte is changed, to a value no other test here gives an I-Button image.
    button.memory[0] = 0x42;
    p.adapter.touch(button);
    // The admin frame is opened first. The poll only reports the serial and leaves that frame
    // shown.
    p.form.cmdAdmin_Click();
    p.form.Timer3_Timer();
    QCOMPARE(p.status(), u"Memory I-Button: 665544332211"_s);
    QCOMPARE(p.shown(), p.form.frameAdmin());
}

QTEST_MAIN(TestPolling)
#include "tst_polling.moc"
