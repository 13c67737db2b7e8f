/*
 * Tests the language texts and the captions they produce. LanguageTexts reads a UTF-16 file of
 * comma-separated lines into texts by index and a charset from index 0 lines, refuses other
 * encodings, and answers getText with the English default until a language is loaded. Through a
 * Form1 started over a temporary data folder with fake services, it then checks which caption each
 * named control shows: reader settings pick a default text, a language file overrides texts in
 * controlLanguageTable, and a settings save puts the reader captions back. Screens made lazily
 * after start-up must match what they would have shown if made with the window.
 */
#include "platform/randomsource.h"
#include "settings/language.h"
#include "support/fakememorycards.h"
#include "support/fakeserialport.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"
#include "ui/captions.h"
#include "ui/form1.h"
#include "ui/formconfigure.h"
#include "ui/frameadmin.h"
#include "ui/framecharts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::MsgIcon;

namespace {

// Returns the title or text of the first control with this object name whose top-level window is
// the given one; "<missing>" means no such control of a group box, button or label type was found.
QString caption(QWidget &window, const QString &name)
{
    for (QWidget *widget : window.findChildren<QWidget *>(name)) {
        // Skips controls of the same name in other top-level windows, such as an open dialog, so
        // only the main window's captions are read.
        if (widget->window() != &window)
            continue;
        if (auto *frame = qobject_cast<QGroupBox *>(widget))
            return frame->title();
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            return button->text();
        if (auto *label = qobject_cast<QLabel *>(widget))
            return label->text();
    }
    return u"<missing>"_s;
}

// The screens other than the main options are made when first opened:
// opened after start-up, they carry the captions start-up gave.
void openEveryScreen(Form1 &form)
{
    // Each call makes its screen if it does not exist yet, so its controls become children of the
    // window that caption can search.
    form.framesetup();
    form.frameOperator();
    form.frameManager();
    form.frameAdmin();
    form.frameCharts();
}

// The main window started over a data folder with the given settings.
struct Started
{
    explicit Started(const QByteArray &ini, const QByteArray &languageFile = {})
    {
        // The [SetUp] header is prepended, so callers pass only the key lines.
        writeFile(dir.filePath(u"Tarnell.ini"_s), "[SetUp]\n" + ini);
        // Gives the fake card service one reader named "Reader".
        cards.readers = {"Reader"};
        // Without language bytes no french.lng is written, so a LanguageFile setting would point
        // at a missing file.
        if (!languageFile.isNull())
            writeFile(dir.filePath(u"french.lng"_s), languageFile);
        // The result is stored for the test to check, since a constructor cannot hand back a
        // value.
        ok = form.Form_Load();
    }
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    RandomSource random {1};
    FakeMemoryCards cards;
    FakeSerialPort serialPort;
    // Members are built in declaration order, so the folder and every fake exist before machine
    // refers to them, and machine before form.
    MachineServices machine {dir.path(), dialogs,    random,  cards,
                             cards,      serialPort, nullptr, orvaneMakeChartsScreen};
    Form1 form {machine};
    bool ok = false;
};

} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsTextLines_data();
    void readsTextLines();
    void decidesCharset_data();
    void decidesCharset();
    void refusesOtherEncodings_data();
    void refusesOtherEncodings();
    void getTextAnswersDefaultsUntilLoaded();
    void captionsFollowReaders_data();
    void captionsFollowReaders();
    void languageFileReachesScreens();
    void everyListedControlExists();
    void missingFileWarnsAndKeepsEnglish();
    void saveSettingsRestoresReaderCaptions();
    void screenOpenedLateHasCaptionsOfItsTime_data();
    void screenOpenedLateHasCaptionsOfItsTime();
};

// Rows give the file text, an index and what text(index) should return; the first field is the
// index and the second is the English text.
void TestLanguage::readsTextLines_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::newRow("three fields") << u"5,Clock In modes,Modes horloge"_s << 5 << u"Modes horloge"_s;
    // With a fourth field present the third is passed over and the fourth is the text.
    QTest::newRow("four fields") << u"5,Clock In modes,Modes horloge,Pointage"_s << 5
                                 << u"Pointage"_s;
    // From the fourth field on, everything is kept, commas included, giving "b,c".
    QTest::newRow("alternative keeps commas") << u"7,x,a,b,c"_s << 7 << u"b,c"_s;
    // An empty second field leaves the text empty even though a third field is present.
    QTest::newRow("empty second field") << u"5,,text"_s << 5 << QString();
    QTest::newRow("two fields") << u"5,only english"_s << 5 << QString();
    QTest::newRow("index 255") << u"255,x,last"_s << 255 << u"last"_s;
    // Index 255 is the highest kept; a line for 256 is dropped.
    QTest::newRow("index 256 ignored") << u"256,x,beyond"_s << 256 << QString();
    QTest::newRow("later line wins") << u"9,a,first\r\n9,b,second"_s << 9 << u"second"_s;
    // Blanks inside the index are dropped, so " 1 2" is read as 12.
    QTest::newRow("blank in index") << u" 1 2,x,twelve"_s << 12 << u"twelve"_s;
    QTest::newRow("unicode") << u"3,x,\u8d1f\u6570"_s << 3 << u"\u8d1f\u6570"_s;
}

void TestLanguage::readsTextLines()
{
    QFETCH(QString, file);
    QFETCH(int, index);
    QTemporaryDir dir;
    // utf16File writes the UTF-16 form the loader accepts; the other forms are refused in
    // refusesOtherEncodings.
    writeFile(dir.filePath(u"l.lng"_s), utf16File(file));
    LanguageTexts texts;
    QVERIFY(texts.load(dir.filePath(u"l.lng"_s)));
    QTEST(texts.text(index), "text");
}

// The charset comes from the last index 0 line's second field; with no such line it is 134.
void TestLanguage::decidesCharset_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("charset");
    QTest::newRow("no index 0 line") << u"5,a,b"_s << 134;
    // The empty line after the final break counts as an index 0 line with no charset, so the
    // result is 0, not 161.
    QTest::newRow("final line break") << u"0,161\r\n5,a,b\r\n"_s << 0;
    QTest::newRow("index 0 line") << u"5,a,b\r\n0,161"_s << 161;
    QTest::newRow("last index 0 decides") << u"0,161\r\n0,204,x"_s << 204;
    // A word in the index field reads as index 0, so that line's second field, 5, becomes the
    // charset.
    QTest::newRow("words as index") << u"0,161\r\nhello,5,b"_s << 5;
    QTest::newRow("empty line") << u"0,161\r\n\r\n5,a,b"_s << 0;
}

void TestLanguage::decidesCharset()
{
    QFETCH(QString, file);
    QTemporaryDir dir;
    writeFile(dir.filePath(u"l.lng"_s), utf16File(file));
    LanguageTexts texts;
    QVERIFY(texts.load(dir.filePath(u"l.lng"_s)));
    QTEST(texts.languageCharset, "charset");
}

// Only the UTF-16 form utf16File produces loads; UTF-8 with or without a mark, big-endian UTF-16
// and an empty file are all refused.
void TestLanguage::refusesOtherEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("UTF-8") << "5,a,b"_ba;
    QTest::newRow("UTF-8 with mark") << "\xEF\xBB\xBF"
                                        "5,a,b"_ba;
    // The length is given because the embedded null bytes would otherwise end the literal at the
    // first one.
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0005\0,\0a\0,\0b", 12);
    QTest::newRow("empty") << QByteArray();
}

void TestLanguage::refusesOtherEncodings()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    // A good file is loaded first, so the check below shows that a refused load clears old texts
    // rather than keeping them.
    writeFile(dir.filePath(u"l.lng"_s), utf16File(u"5,a,old"_s));
    LanguageTexts texts;
    QVERIFY(texts.load(dir.filePath(u"l.lng"_s)));
    writeFile(dir.filePath(u"l.lng"_s), bytes);
    QVERIFY(!texts.load(dir.filePath(u"l.lng"_s)));
    QCOMPARE(texts.text(5), QString()); // a refused file leaves no texts
}

// Before a language is loaded getText returns its English default; once languageLoaded is set, an
// index with no text gives an empty string instead.
void TestLanguage::getTextAnswersDefaultsUntilLoaded()
{
    LanguageTexts texts;
    QCOMPARE(texts.getText(u"Add New Card"_s, 66), u"Add New Card"_s);
    texts.languageLoaded = true;
    QCOMPARE(texts.getText(u"Add New Card"_s, 66), QString());
}

void TestLanguage::captionsFollowReaders_data()
{
    QTest::addColumn<QByteArray>("readers");
    QTest::addColumn<QString>("mainTitle");
    QTest::addColumn<QString>("readButton");
    QTest::addColumn<QString>("cardLabel");
    QTest::newRow("both") << "CardON=True\nIButtonON=True\n"_ba
                          << u"SELECT OPERATION OR INSERT SMART CARD / I-BUTTON"_s
                          << u"Read Card/I-button"_s << u"Card/I-Button"_s;
    QTest::newRow("I-Buttons only")
            << "CardON=False\nIButtonON=True\n"_ba << u"SELECT OPERATION OR INSERT I-BUTTON"_s
            << u"Read I-button"_s << u"I-Button"_s;
    QTest::newRow("cards only") << "CardON=True\nIButtonON=False\n"_ba
                                << u"SELECT OPERATION OR INSERT SMART CARD"_s << u"Read Card"_s
                                << u"Card"_s;
    // With neither reader on, the captions are the same as with cards only.
    QTest::newRow("neither") << "CardON=False\nIButtonON=False\n"_ba
                             << u"SELECT OPERATION OR INSERT SMART CARD"_s << u"Read Card"_s
                             << u"Card"_s;
}

void TestLanguage::captionsFollowReaders()
{
    QFETCH(QByteArray, readers);
    Started s(readers);
    QVERIFY(s.ok);
    // Label12_8 is on a lazily made screen, so every screen is opened before reading captions.
    openEveryScreen(s.form);
    QTEST(caption(s.form, u"LabelMainTitle"_s), "mainTitle");
    QTEST(caption(s.form, u"cmdRead"_s), "readButton");
    QTEST(caption(s.form, u"Label12_8"_s), "cardLabel");
}

// Builds a file giving every index in controlLanguageTable the text T plus its index, except 47;
// the "0,0" line sets charset 0.
void TestLanguage::languageFileReachesScreens()
{
    QString file = u"0,0\r\n"_s;
    for (const auto &[index, name] : controlLanguageTable()) {
        if (index != 47)
            file += u"%1,english,T%1\r\n"_s.arg(index);
    }
    Started s("IButtonON=True\nLanguageFile=french.lng\n"_ba, utf16File(file));
    QVERIFY(s.ok);
    openEveryScreen(s.form);
    QCOMPARE(caption(s.form, u"FrameTimings"_s), u"T1"_s);
    QCOMPARE(caption(s.form, u"LblDay_6"_s), u"T42"_s);
    QCOMPARE(caption(s.form, u"cmdsettings"_s), u"T118"_s); // listed twice: the later wins
    QCOMPARE(caption(s.form, u"Label12_7"_s), u"T76"_s);
    QCOMPARE(caption(s.form, u"cmdBack_0"_s), u"T61"_s);
    QCOMPARE(caption(s.form, u"cmdBack_3"_s), u"T93"_s);
    QCOMPARE(caption(s.form, u"cmdMgr"_s), u"T115"_s); // the file wins over the readers
    QCOMPARE(caption(s.form, u"Label7"_s), u"T119"_s);
    // Index 47 has no line in the file, so its control shows an empty caption rather than the
    // English one.
    QCOMPARE(caption(s.form, u"cmdLoad"_s), QString()); // no text 47
    QCOMPARE(caption(s.form, u"cmdRead"_s), u"Read Card/I-button"_s); // not in the table
    QVERIFY(s.form.language().languageLoaded);
    // With the file loaded, getText gives the file's text for index 66 rather than its default
    // argument.
    QCOMPARE(s.form.language().getText(u"x"_s, 66), u"T66"_s);
}

// Every name in both tables must match a control in the main window once all screens exist, else
// it is collected in missing.
void TestLanguage::everyListedControlExists()
{
    Started s("IButtonON=True\n"_ba);
    openEveryScreen(s.form);
    QStringList missing;
    for (const auto &[index, name] : controlLanguageTable()) {
        if (caption(s.form, QLatin1String(name)) == u"<missing>"_s)
            missing << QLatin1String(name);
    }
    for (const ReaderCaption &row : readerCaptionTable()) {
        if (caption(s.form, QLatin1String(row.control)) == u"<missing>"_s)
            missing << QLatin1String(row.control);
    }
    QCOMPARE(missing, QStringList());
}

void TestLanguage::missingFileWarnsAndKeepsEnglish()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(u"Tarnell.ini"_s),
              "[SetUp]\nCardON=False\nIButtonON=True\nLanguageFile=none.lng\n");
    ScriptedDialogs dialogs;
    // ScriptedDialogs expects exactly this warning with the full path of the missing file, this
    // title and this icon.
    dialogs.expectMessage(u"Language File\n"_s + dir.filePath(u"none.lng"_s)
                                  + u"\ncannot be found"_s,
                          u"Warning"_s, MsgIcon::Exclamation);
    RandomSource random(1);
    FakeMemoryCards cards;
    FakeSerialPort serialPort;
    MachineServices machine {dir.path(), dialogs, random, cards, cards, serialPort};
    Form1 form(machine);
    QVERIFY(form.Form_Load());
    // languageLoaded stays false, so captions keep their English defaults, as the FrameTimings
    // check shows.
    QVERIFY(!form.language().languageLoaded);
    form.framesetup();
    QCOMPARE(caption(form, u"FrameTimings"_s), u"Operating Modes"_s);
    // A missing language file is only reported; nothing creates it.
    QVERIFY(!QFile::exists(dir.filePath(u"none.lng"_s)));
}

void TestLanguage::saveSettingsRestoresReaderCaptions()
{
    Started s("IButtonON=True\nLanguageFile=french.lng\n"_ba,
              utf16File(u"115,english,Afficher\r\n"_s));
    // The language text for index 115 first overrides the reader caption of cmdMgr.
    QCOMPARE(caption(s.form, u"cmdMgr"_s), u"Afficher"_s);
    s.form.cmdsettings_Click();
    auto *dialog = s.form.findChild<FormConfigure *>();
    // Turning the card reader on changes the reader settings, and the save then puts the English
    // reader caption back on cmdMgr.
    dialog->CheckCard->setChecked(true);
    QTest::mouseClick(dialog->CommandSave, Qt::LeftButton);
    QCOMPARE(caption(s.form, u"cmdMgr"_s), u"Display Manager Card/I-button Data"_s);
}

// A screen made after start-up shows what it would have shown had it been
// made with the window: the language's caption over the readers', until a
// save of the settings puts the readers' back.
void TestLanguage::screenOpenedLateHasCaptionsOfItsTime_data()
{
    QTest::addColumn<bool>("saveSettings");
    QTest::addColumn<bool>("openedBeforeSave");
    QTest::addColumn<QString>("managerButton");
    QTest::newRow("opened after start-up") << false << false << u"Gérer"_s;
    QTest::newRow("opened after a save")
            << true << false << u"Create/Clear Manager Card/I-Button"_s;
    QTest::newRow("opened before a save")
            << true << true << u"Create/Clear Manager Card/I-Button"_s;
}

void TestLanguage::screenOpenedLateHasCaptionsOfItsTime()
{
    QFETCH(bool, saveSettings);
    QFETCH(bool, openedBeforeSave);
    Started s("IButtonON=True\nLanguageFile=french.lng\n"_ba,
              utf16File(u"91,english,Gérer\r\n2,english,Décompte\r\n"_s));
    QVERIFY(s.ok);
    // With this row the admin screen exists before the save, so the save has to change a screen
    // already made.
    if (openedBeforeSave)
        s.form.frameAdmin();
    if (saveSettings) {
        s.form.cmdsettings_Click();
        auto *dialog = s.form.findChild<FormConfigure *>();
        dialog->CheckCard->setChecked(true);
        QTest::mouseClick(dialog->CommandSave, Qt::LeftButton);
    }
    // frameAdmin() makes the screen if it does not exist yet, so the rows differ only in whether
    // it was made before or after the save.
    QTEST(s.form.frameAdmin()->cmdManager->text(), "managerButton");
    // Only in the language's table: the file's text whatever came after.
    s.form.framesetup();
    QCOMPARE(caption(s.form, u"chkCountdown"_s), u"Décompte"_s);
}

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
