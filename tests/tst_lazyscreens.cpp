// The main window makes the operation screens other than the main options
// when they are first needed. A screen made late must look and act as if it
// had been made with the window: it is compared, control by control, with
// the same screen made before start-up in a window over the same files.

#include "support/formharness.h"
#include "support/testfiles.h"
#include "ui/frameadmin.h"
#include "ui/framecharts.h"
#include "ui/framemanager.h"
#include "ui/frameoperator.h"
#include "ui/frameoptions.h"
#include "ui/framesetup.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// What a person or a screen reader can tell of each named control.
QStringList looks(QWidget *screen)
{
    QStringList seen;
    for (QWidget *control : screen->findChildren<QWidget *>()) {
        // Unnamed controls are skipped because only named ones can be paired between two screens.
        // A child that is its own top-level window is also left out, since it does not belong to
        // the screen's window.
        if (control->objectName().isEmpty() || control->window() != screen->window())
            continue;
        // isVisibleTo(screen) asks whether a control would show while its screen shows. This lets
        // a screen made before start-up, which is not yet on show, be compared with one made after
        // it. A typical entry reads "cmdBack QPushButton shown enabled <font family> <description>
        // text:<caption>".
        QString state = control->objectName() + u' ' + control->metaObject()->className()
                        + (control->isVisibleTo(screen) ? u" shown"_s : u" hidden"_s)
                        + (control->isEnabled() ? u" enabled "_s : u" disabled "_s)
                        + control->font().family() + u' ' + control->accessibleDescription();
        if (auto *button = qobject_cast<QAbstractButton *>(control))
            state += u" text:"_s + button->text() + (button->isChecked() ? u" ticked"_s : u""_s);
        else if (auto *label = qobject_cast<QLabel *>(control))
            state += u" text:"_s + label->text();
        else if (auto *box = qobject_cast<QGroupBox *>(control))
            state += u" title:"_s + box->title();
        else if (auto *edit = qobject_cast<QLineEdit *>(control))
            state += u" text:"_s + edit->text();
        else if (auto *list = qobject_cast<QComboBox *>(control)) {
            QStringList items;
            for (int i = 0; i < list->count(); ++i)
                items << list->itemText(i);
            // Combo box items are joined with '|' and followed by the current index, for example
            // "North|South at 0" when the first of two items is selected.
            state += u" items:"_s + items.join(u'|') + u" at "_s
                     + QString::number(list->currentIndex());
        } else if (auto *tabs = qobject_cast<QTabWidget *>(control))
            state += u" tab "_s + QString::number(tabs->currentIndex());
        // Entries keep findChildren order. The comparison at the end of the test is
        // order-sensitive, so both screens must create their named children in the same order.
        seen << state;
    }
    return seen;
}

// Makes the screen of that class, or finds it made.
QWidget *screenOf(Form1 &form, const QString &name)
{
    // Each accessor creates its screen on first call and returns it. Any name not matched here
    // falls through to the charts screen.
    if (name == u"Framesetup")
        return form.framesetup();
    if (name == u"FrameOperator")
        return form.frameOperator();
    if (name == u"FrameAdmin")
        return form.frameAdmin();
    if (name == u"FrameManager")
        return form.frameManager();
    return form.frameCharts();
}

// A window over its own copy of the data folder's files, with a card of
// the given type in the reader (0: none).
struct Window
{
    Window(const QByteArray &settings, quint32 cardType)
        : h(dir.path())
    {
        h.machine.makeChartsScreen = orvaneMakeChartsScreen;
        // The given settings go under a [SetUp] section. Empty settings leave that section with no
        // keys.
        writeFile(h.file("Tarnell.ini"), "[SetUp]\n" + settings);
        // The list files use CRLF line ends and trailing spaces, written the same way in every
        // window.
        writeFile(h.file("SiteList.txt"), "North, 1234 \r\nSouth, 99 \r\n");
        writeFile(h.file("UnitList.txt"), "Gents 1, 7 \r\n");
        writeFile(h.file("CardList.txt"), "Operator 7, 4021 , 3 , 512 \r\n");
        // The language file is written as UTF-16. Each line is number, language, translated text.
        writeFile(h.file("french.lng"),
                  utf16File(u"91,english,Gérer\r\n2,english,Décompte\r\n65,english,Insérer\r\n"
                            "66,english,Nouvelle\r\n116,english,Opérateur\r\n"_s));
        // A card type of 0 leaves the card results as the harness sets them by default.
        if (cardType != 0) {
            h.cards.connectResult = platform::cardresult::success;
            h.cards.cardTypeAttribute = cardType;
        }
    }

    // dir is declared before h, so it is constructed first. h's constructor needs dir.path() to be
    // valid.
    QTemporaryDir dir;
    Harness h;
};

} // namespace

class TestLazyScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void onlyTheMainOptionsAtStart();
    void screenMadeLateLooksAsIfMadeFirst_data();
    void screenMadeLateLooksAsIfMadeFirst();
};

void TestLazyScreens::onlyTheMainOptionsAtStart()
{
    // Empty settings with no card give the plainest start-up.
    Window w("", 0);
    QVERIFY(w.h.form.Form_Load());
    w.h.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.h.form));
    // After Form_Load and the first show, only the main options screen exists. None of the five
    // operation screens has been created yet.
    QVERIFY(w.h.form.findChild<FrameOptions *>());
    QVERIFY(!w.h.form.findChild<Framesetup *>());
    QVERIFY(!w.h.form.findChild<FrameOperator *>());
    QVERIFY(!w.h.form.findChild<FrameManager *>());
    QVERIFY(!w.h.form.findChild<FrameAdmin *>());
    QVERIFY(!w.h.form.findChild<FrameCharts *>());

    // The first click makes the screen; the next finds the same one.
    QTest::mouseClick(w.h.form.frameOptions->cmdSetup, Qt::LeftButton);
    auto *setup = w.h.form.findChild<Framesetup *>();
    QVERIFY(setup);
    QCOMPARE(w.h.form.visibleOperationFrame(), setup);
    // Going back and clicking Setup again must reuse the first screen. The count of Framesetup
    // children stays at 1 and the same object is on show.
    QTest::mouseClick(setup->cmdBack, Qt::LeftButton);
    QTest::mouseClick(w.h.form.frameOptions->cmdSetup, Qt::LeftButton);
    QCOMPARE(w.h.form.findChildren<Framesetup *>().size(), 1);
    QCOMPARE(w.h.form.visibleOperationFrame(), setup);
}

void TestLazyScreens::screenMadeLateLooksAsIfMadeFirst_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<quint32>("cardType");
    QTest::addColumn<QString>("screen");
    const QString setup = u"Framesetup"_s;
    const QString operatorScreen = u"FrameOperator"_s;
    const QString admin = u"FrameAdmin"_s;
    const QString manager = u"FrameManager"_s;
    const QString charts = u"FrameCharts"_s;

    const QByteArray both = "CardON=True\nIButtonON=True\n";
    // This row enables cards only, without the I-Button reader, and adds ReadSetup and
    // CompanyCode. It checks that these settings reach a late-made screen too.
    const QByteArray cards = "CardON=True\nIButtonON=False\nReadSetup=True\nCompanyCode=77\n";
    // The language rows add the UTF-16 file written by Window, so translated captions must match
    // as well.
    const QByteArray language = both + "LanguageFile=french.lng\n";
    QTest::newRow("setup, both readers, no card") << both << 0u << setup;
    QTest::newRow("setup, cards, 512K card") << cards << 17u << setup;
    QTest::newRow("setup, language") << language << 17u << setup;
    QTest::newRow("operator, both readers") << both << 0u << operatorScreen;
    QTest::newRow("operator, language") << language << 0u << operatorScreen;
    QTest::newRow("admin, cards") << cards << 0u << admin;
    QTest::newRow("admin, language") << language << 0u << admin;
    QTest::newRow("manager, I-Buttons") << "CardON=False\nIButtonON=True\n"_ba << 0u << manager;
    QTest::newRow("charts, language") << language << 0u << charts;
}

void TestLazyScreens::screenMadeLateLooksAsIfMadeFirst()
{
    QFETCH(QByteArray, settings);
    QFETCH(quint32, cardType);
    QFETCH(QString, screen);
    // Calling screenOf before Form_Load creates the screen in the same state as if it had been
    // made with the window.
    Window first(settings, cardType);
    QWidget *madeFirst = screenOf(first.h.form, screen);
    QVERIFY(first.h.form.Form_Load());
    // The second window has its own temporary folder with identical files. The two windows share
    // nothing but their inputs.
    Window late(settings, cardType);
    QVERIFY(late.h.form.Form_Load());
    QWidget *madeLate = screenOf(late.h.form, screen);
    // The lists are compared entry by entry, in order, so any difference in state or child order
    // fails the row.
    QCOMPARE(looks(madeLate), looks(madeFirst));
}

QTEST_MAIN(TestLazyScreens)
#include "tst_lazyscreens.moc"
