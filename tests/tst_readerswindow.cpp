// Readers on the main window: the reason a start-up warning gives, and
// the Readers window with what the program sees of its readers.

#include "platform/randomsource.h"
#include "platform/readerfaults.h"
#include "support/fakememorycards.h"
#include "support/fakeserialport.h"
#include "support/formharness.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"
#include "ui/form1.h"
#include "ui/formreaders.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using platform::MsgIcon;

class TestReadersWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void portWarningSaysWhy();
    void readersWindowShowsReadersAndCopies();
};

// Port 3 is set up with the I-Button on, and the fake port is made to refuse opening with a
// permission fault, so Form_Load must show the warning built from that fault.
void TestReadersWindow::portWarningSaysWhy()
{
    QTemporaryDir dir;
    Harness h(dir.path());
    writeFile(h.file("Tarnell.ini"), "[SetUp]\nIButtonON=True\nCOMport=3\n"_ba);
    h.serialPort.opens = false;
    h.serialPort.failure = {platform::PortFault::PermissionDenied, u"/dev/ttyUSB0"_s};
    // The reason comes from the same platform function the program uses, so the expected message
    // follows its wording instead of repeating it here.
    const QString reason = platform::serialPortReason(h.serialPort.failure);
    h.dialogs.expectMessage(u"COM port 3 Error\r\n\r\n"_s + reason, u"Error"_s,
                            MsgIcon::Exclamation);
    QVERIFY(h.form.Form_Load());
    QVERIFY(h.dialogs.allAnswered());
    // The poll opens the port again once it can be.
    QVERIFY(h.form.Timer3->isActive());
    // Both opens are recorded: the failed one in Form_Load and the one the poll makes once the
    // fake port opens, hence {3, 3}.
    h.serialPort.opens = true;
    h.form.Timer3_Timer();
    QCOMPARE(h.serialPort.openedPorts, QList<int>({3, 3}));
}

void TestReadersWindow::readersWindowShowsReadersAndCopies()
{
    QTemporaryDir dir;
    Harness h(dir.path());
    // Two readers hold the same card; the expected text marks only Virtual Reader 0 as in use, and
    // only that reader gets the taken-for detail.
    h.cards.readers = {"Virtual Reader 0", "Virtual Reader 1"};
    h.cards.connectResult = platform::cardresult::success;
    h.cards.cardTypeAttribute = 6;
    h.cards.atr = {0x3B, 0x04, 0xA2, 0x13, 0x10, 0x91};
    QVERIFY(h.form.Form_Load());

    QCOMPARE(h.form.cmdReaders->text(), u"Readers"_s);
    h.form.cmdReaders->click();
    auto *window = h.form.findChild<FormReaders *>(u"FormReaders"_s);
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), u"Readers"_s);
    // The label's buddy is the text box, so the label's shortcut moves focus to the text.
    QCOMPARE(window->lblReaders->buddy(), window->txtReaders);
    const QString text = window->txtReaders->toPlainText();
    // The whole text is compared, so any change in wording, order or line breaks fails here.
    QCOMPARE(text, u"Card readers:\n"
                   "  Virtual Reader 0 (in use): card present; ATR 3B 04 A2 13 10 91; taken for: "
                   "SLE4442 card, 256 bytes\n"
                   "  Virtual Reader 1: card present; ATR 3B 04 A2 13 10 91\n"
                   "I-Button adapter:\n"
                   "  Port COM1: open\n"
                   "  Last I-Button: none since the program started\n"_s);

    // Copy must put exactly the shown text on the system clipboard.
    window->cmdCopy->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), text);

    // A reader taken away shows at the next look.
    h.cards.readers = {"Virtual Reader 0"};
    // Refresh reads the fake cards again, so the removed reader drops out of the text.
    window->cmdRefresh->click();
    QVERIFY(!window->txtReaders->toPlainText().contains(u"Virtual Reader 1"_s));
}

QTEST_MAIN(TestReadersWindow)
#include "tst_readerswindow.moc"
