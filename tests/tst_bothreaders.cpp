// Both readers at once, as most sites run the program: a card through pcscd,
// vpcd and the virtual card, I-Buttons through the DS2480B emulator. One
// medium's action must leave the other medium, its bytes and the screens
// alone, and write back only to the medium it read.

#include "media/mediawriter.h"
#include "platform/simulated/ibutton.h"
#include "support/programharness.h"
#include "ui/formunit.h"
#include "ui/frameadmin.h"
#include "ui/framemanager.h"
#include "ui/frameoperator.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;
using Kind = VirtualCard::Kind;
using Bytes = VirtualCard::Bytes;

namespace {

const QString changedCard = u"The card in the reader is not the one that was read.\r\n\r\n"
                            u"Nothing was written to it."_s;
const QString changedIButton = u"The I-Button in the reader is not the one that was read.\r\n\r\n"
                               u"Nothing was written to it."_s;

struct Question
{
    QString text;
    QString title;
    MsgIcon icon;
    MsgButtons buttons;
};

const Question clearCard {u"Data Saved to Files\r\n\r\nClear the Card?"_s, u"Complete"_s,
                          MsgIcon::None, MsgButtons::YesNo};
const Question clearIButton {u"Data Saved to Files\r\n\r\nClear the I-Button?"_s, u"Complete"_s,
                             MsgIcon::None, MsgButtons::YesNo};
const Question programmeCard {u"Programme Smart Card ?"_s, u"Confirm"_s, MsgIcon::None,
                              MsgButtons::OkCancel};
const Question programmeIButton {u"Programme I-button ?"_s, u"Confirm"_s, MsgIcon::None,
                                 MsgButtons::OkCancel};
const Question blankCard {u"Blank this Card ?"_s, u"Please Confirm"_s, MsgIcon::Question,
                          MsgButtons::YesNo};

// The question, answered Yes or OK unless told otherwise.
void expect(ScriptedDialogs &dialogs, const Question &question,
            std::optional<MsgAnswer> answer = std::nullopt)
{
    const MsgAnswer agree = question.buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    dialogs.expectMessage(question.text, question.title, question.icon, question.buttons,
                          answer.value_or(agree));
}

// The question is asked, swap runs while it is open, the person agrees,
// and the program must then say the medium is not the one it read.
void expectSwapDuring(ScriptedDialogs &dialogs, const Question &question,
                      std::function<void()> swap, const QString &changed)
{
    expect(dialogs, question);
    dialogs.whileLastShown(std::move(swap));
    dialogs.expectMessage(changed, u"Error"_s, MsgIcon::Exclamation);
}

Bytes firstBytes(const Bytes &bytes, int count)
{
    return Bytes(bytes.begin(), bytes.begin() + count);
}

// A manager header as it reads once the medium is cleared.
Bytes clearedHeader(Bytes image)
{
    image.resize(256);
    image[16] = 0;
    image[17] = 0;
    image[18] = 1;
    image[19] = 0;
    return image;
}

void load(Ds1996 &button, const Bytes &image)
{
    std::copy(image.begin(), image.end(), button.memory.begin());
}

// Runs the card poll's tick from the event loop, as its timer would while
// the other medium's action waits for its device.
void tickCardPollFromEventLoop(Program &p)
{
    QTimer::singleShot(0, &p.form, [&p] { p.form.Timer1_Timer(); });
}

} // namespace

class TestBothReaders : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void iButtonPanelStaysOpenWithNoCard();
    void setupIButtonIsWrittenWithNoCard();
    void cardInsertedDuringIButtonRead();
    void cardInsertedDuringIButtonWrite();
    void iButtonTouchedDuringCardQuestion();
    void cardSwappedDuringQuestion_data();
    void cardSwappedDuringQuestion();
    void iButtonSwappedDuringQuestion_data();
    void iButtonSwappedDuringQuestion();
    void cardSwappedUnderTheWatch();
    void cardInsertedDuringUnitDialog();
};

void TestBothReaders::iButtonPanelStaysOpenWithNoCard()
{
    Program p;
    QVERIFY(p.ok);
    Ds1990a button(0x00000000012C);
    p.adapter.touch(button);
    p.dialogs.expectMessage(u"I-Button not in database"_s, u"Warning"_s, MsgIcon::Information);
    p.form.Timer3_Timer();
    // Both polls on their timers for a while, the card reader empty.
    p.form.Timer1->start();
    p.form.Timer3->start();
    QTest::qWait(1500);
    p.form.Timer1->stop();
    p.form.Timer3->stop();
    QVERIFY(p.form.frameOperator()->FrameCard->isVisibleTo(p.form.frameOperator()));
    QVERIFY(p.form.frameOperator()->cmdAddIbutton->isVisibleTo(p.form.frameOperator()));
    QCOMPARE(p.status(), u"S/No I-Button: 00000000012C (300)"_s);
    QVERIFY(p.form.framesetup()->cmdWrite[0]->isEnabled());
    QVERIFY(!p.form.framesetup()->cmdRead->isEnabled()); // it needs a card

    // Once the I-Button goes, its panel closes and the status says so.
    p.adapter.remove();
    p.form.Timer3_Timer();
    QVERIFY(!p.form.frameOperator()->FrameCard->isVisibleTo(p.form.frameOperator()));
    QCOMPARE(p.status(), u"No card or I-Button inserted"_s);
}

void TestBothReaders::setupIButtonIsWrittenWithNoCard()
{
    Program p;
    Ds1996 button(0x665544332211);
    p.adapter.touch(button);
    p.form.Timer3_Timer();
    p.form.Timer1_Timer();
    setup::UnitSettings settings;
    settings.filter = u"66"_s;
    const Bytes expected = p.setupImage(settings, imagekind::setupIButton);
    p.form.framesetup()->setValues(settings);
    QVERIFY(p.form.framesetup()->cmdWrite[0]->isEnabled());
    expect(p.dialogs, programmeIButton);
    QTest::mouseClick(p.form.framesetup()->cmdWrite[0], Qt::LeftButton);
    QVERIFY(p.dialogs.allAnswered());
    QCOMPARE(firstBytes(button.memory, 512), expected);
}

// The card's poll ticks while a manager I-Button is read: the card waits,
// and the I-Button's data, files and header stay its own.
void TestBothReaders::cardInsertedDuringIButtonRead()
{
    Program p;
    const Bytes iButtonImage = managerImage(imagekind::managerIButton, Ds1996::memorySize);
    Ds1996 button(0x665544332211);
    load(button, iButtonImage);
    p.adapter.touch(button);
    setup::UnitSettings settings;
    settings.filter = u"77"_s;
    const Bytes cardImage = p.setupImage(settings, imagekind::setupCard);
    const auto card = p.insert(Kind::I2c, 32768, cardImage);
    QVERIFY(card);
    tickCardPollFromEventLoop(p);
    expect(p.dialogs, clearIButton);
    p.form.Timer3_Timer();
    QVERIFY(p.dialogs.allAnswered());
    QCOMPARE(p.shown(), p.form.frameManager());
    QCOMPARE(readFile(p.dir.filePath(u"unit7.csv"_s)).count("\r\n"), 1);
    QCOMPARE(firstBytes(button.memory, 256), clearedHeader(iButtonImage));
    QCOMPARE(firstBytes(card->memory(), 512), cardImage);

    // The card's turn comes after the I-Button's action.
    p.form.Timer1_Timer();
    QCOMPARE(p.status(), u"256K Setup Smart Card"_s);
    QCOMPARE(p.form.framesetup()->values(), settings);
}

void TestBothReaders::cardInsertedDuringIButtonWrite()
{
    Program p;
    Ds1996 button(0x665544332211);
    p.adapter.touch(button);
    p.form.Timer3_Timer();
    const auto card = p.insert(Kind::I2c, 32768, p.setupImage({}, imagekind::setupCard));
    QVERIFY(card);
    setup::UnitSettings settings;
    settings.filter = u"55"_s;
    const Bytes expected = p.setupImage(settings, imagekind::setupIButton);
    p.form.framesetup()->setValues(settings);
    expect(p.dialogs, programmeIButton);
    tickCardPollFromEventLoop(p);
    p.form.mediaWriter->cmdWrite_Click(0, p.form.framesetup()->values());
    QVERIFY(p.dialogs.allAnswered());
    QCOMPARE(firstBytes(button.memory, 512), expected);
}

// An I-Button touched while the card's "Clear" question is open is read
// only after it: the card gets back its own header, the I-Button nothing.
void TestBothReaders::iButtonTouchedDuringCardQuestion()
{
    Program p;
    const Bytes cardImage = managerImage(imagekind::managerCard, 32768);
    const auto card = p.insert(Kind::I2c, 32768, cardImage);
    QVERIFY(card);
    const Bytes iButtonImage = managerImage(imagekind::managerIButton, Ds1996::memorySize);
    Ds1996 button(0x665544332211);
    load(button, iButtonImage);
    expect(p.dialogs, clearCard);
    p.dialogs.whileLastShown([&p, &button] {
        p.adapter.touch(button);
        p.form.Timer3_Timer();
    });
    p.dialogs.expectMessage(u"Smart Card Programmed OK"_s, u"Card"_s, MsgIcon::None);
    p.form.Timer1_Timer();
    QVERIFY(p.dialogs.allAnswered());
    QCOMPARE(firstBytes(card->memory(), 256), clearedHeader(cardImage));
    QCOMPARE(button.memory, iButtonImage);
    QCOMPARE(readFile(p.dir.filePath(u"unit7.csv"_s)).count("\r\n"), 1);

    expect(p.dialogs, clearIButton, MsgAnswer::No);
    p.form.Timer3_Timer();
    QVERIFY(p.dialogs.allAnswered());
    QCOMPARE(readFile(p.dir.filePath(u"unit7.csv"_s)).count("\r\n"), 2);
}

void TestBothReaders::cardSwappedDuringQuestion_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("clear a manager card") << u"manager"_s;
    QTest::newRow("make a setup card") << u"setup"_s;
    QTest::newRow("programme an operator card") << u"programme"_s;
    QTest::newRow("blank an operator card") << u"blank"_s;
}

// The card asked about is taken out and another put in while the question
// is open: neither card is written, and nothing is reported as done.
void TestBothReaders::cardSwappedDuringQuestion()
{
    QFETCH(QString, action);
    Program p;
    const bool operatorCard = action == u"programme" || action == u"blank";
    const Kind kind = operatorCard ? Kind::Sle4442 : Kind::I2c;
    Bytes first;
    Bytes second;
    if (action == u"manager") {
        first = managerImage(imagekind::managerCard, 32768);
        second = first;
        second[256 + 5] = 8; // another unit's record
    } else if (action == u"setup") {
        first = p.setupImage({}, imagekind::setupCard);
        setup::UnitSettings other;
        other.filter = u"12"_s;
        second = p.setupImage(other, imagekind::setupCard);
    } else {
        // Blank operator cards alike but for bytes the record would change.
        first.assign(256, 0xFF);
        second = first;
        std::fill(second.begin() + 40, second.begin() + 45, std::uint8_t(0x11));
    }
    auto card = p.insert(kind, operatorCard ? 0 : 32768, first);
    QVERIFY(card);
    std::unique_ptr<VirtualCard> other;
    const auto swap = [&] {
        QVERIFY(p.slot.pull());
        other = p.insert(kind, operatorCard ? 0 : 32768, second);
        QVERIFY(other);
    };

    if (action == u"manager") {
        expectSwapDuring(p.dialogs, clearCard, swap, changedCard);
        p.form.Timer1_Timer();
    } else if (action == u"setup") {
        p.form.Timer1_Timer();
        expectSwapDuring(p.dialogs, programmeCard, swap, changedCard);
        QTest::mouseClick(p.form.framesetup()->cmdWrite[0], Qt::LeftButton);
    } else {
        p.dialogs.expectMessage(u"Blank Card"_s, u"Card"_s, MsgIcon::None);
        p.form.Timer1_Timer();
        FrameOperator *screen = p.form.frameOperator();
        screen->txtName->setText(u"Ann"_s);
        const bool programme = action == u"programme";
        expectSwapDuring(p.dialogs, programme ? programmeCard : blankCard, swap, changedCard);
        QTest::mouseClick(programme ? screen->cmdPgm : screen->cmdBlank, Qt::LeftButton);
        QVERIFY(!readFile(p.form.registry().cardsFile()).contains("Ann"));
    }
    QVERIFY(p.dialogs.allAnswered());
    const int compared = std::min(512, card->capacity());
    QCOMPARE(firstBytes(card->memory(), compared), firstBytes(first, compared));
    QCOMPARE(firstBytes(other->memory(), compared), firstBytes(second, compared));
}

void TestBothReaders::iButtonSwappedDuringQuestion_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("clear a manager I-Button") << u"manager"_s;
    QTest::newRow("make a setup I-Button") << u"setup"_s;
}

void TestBothReaders::iButtonSwappedDuringQuestion()
{
    QFETCH(QString, action);
    Program p;
    const Bytes image = action == u"manager"
                                ? managerImage(imagekind::managerIButton, Ds1996::memorySize)
                                : Bytes(Ds1996::memorySize, 0xFF);
    Ds1996 first(0x665544332211);
    Ds1996 second(0x000000ABCDEF);
    load(first, image);
    load(second, image);
    p.adapter.touch(first);
    const auto swap = [&p, &second] {
        p.adapter.remove();
        p.adapter.touch(second);
    };
    if (action == u"manager") {
        expectSwapDuring(p.dialogs, clearIButton, swap, changedIButton);
        p.form.Timer3_Timer();
    } else {
        p.form.Timer3_Timer();
        expectSwapDuring(p.dialogs, programmeIButton, swap, changedIButton);
        QTest::mouseClick(p.form.framesetup()->cmdWrite[0], Qt::LeftButton);
    }
    QVERIFY(p.dialogs.allAnswered());
    QCOMPARE(first.memory, image);
    QCOMPARE(second.memory, image);
}

// A handled card taken out and another put in between two looks of the
// watch, the reader never seen empty: the new card is handled.
void TestBothReaders::cardSwappedUnderTheWatch()
{
    Program p;
    auto card = p.insert(Kind::I2c, 8192, p.setupImage({}, imagekind::setupCard));
    QVERIFY(card);
    p.form.Timer1_Timer();
    QCOMPARE(p.status(), u"64K Setup Smart Card"_s);
    QVERIFY(p.slot.pull());
    card = p.insert(Kind::I2c, 16384);
    QVERIFY(card);
    p.dialogs.expectMessage(u"Blank Setup / Manager Card"_s, u"Card"_s, MsgIcon::None);
    p.form.Timer1_Timer();
    QCOMPARE(p.status(), u"128K Blank Setup / Manager Card"_s);
}

void TestBothReaders::cardInsertedDuringUnitDialog()
{
    Program p;
    writeFile(p.dir.filePath(u"UnitList.txt"_s), "Gents 1, 7 \r\nLadies 2, 8 \r\n");
    p.form.cmdAdmin_Click();
    FrameAdmin *admin = p.form.frameAdmin();
    admin->cmbUnits->setCurrentIndex(1);
    admin->cmbUnits_Click();
    QTest::mouseClick(admin->cmdEditUnit, Qt::LeftButton);
    const auto card = p.insert(Kind::I2c, 8192, p.setupImage({}, imagekind::setupCard));
    QVERIFY(card);
    p.form.Timer1_Timer(); // reloads the registry
    admin->formUnit->txtName->setText(u"Ladies renamed"_s);
    QTest::mouseClick(admin->formUnit->OKButton, Qt::LeftButton);
    QCOMPARE(readFile(p.dir.filePath(u"UnitList.txt"_s)),
             "Gents 1, 7 \r\nLadies renamed, 8 \r\n"_ba);
}

QTEST_MAIN(TestBothReaders)
#include "tst_bothreaders.moc"
