/*
 * Reads a language file into numbered texts and a character-set number, and holds two tables: one
 * says which text captions which control, the other gives the captions that name the reading
 * medium. load opens the file and hands its bytes to parse. parse checks the UTF-16 LE mark,
 * decodes the rest and passes each line to readLine, which splits up to three comma fields and
 * stores a text or the charset. Each load or parse begins by emptying every text, so a failed read
 * leaves none from an earlier file.
 */
#include "language.h"

#include "platform/numbers.h"

#include <QFile>
#include <QStringDecoder>

namespace {

int numericValue(const QString &text)
{
    // Text that does not read as a 32-bit number, an empty field included, gives 0.
    return numbers::readInt32(text).value_or(0);
}

// Splits off the text before the first comma when there is one that is not
// the first character.
bool splitField(const QString &text, QString &before, QString &after)
{
    // "12,Hello" gives "12" and "Hello"; ",x" and "x" both give false and leave before and after
    // as they were.
    const qsizetype comma = text.indexOf(u',');
    if (comma <= 0)
        return false;
    before = text.first(comma);
    after = text.sliced(comma + 1);
    return true;
}

} // namespace

bool LanguageTexts::load(const QString &path)
{
    QFile file(path);
    // An unopenable file still empties the texts, as parse does for bytes without the mark.
    if (!file.open(QIODevice::ReadOnly)) {
        EraseText();
        return false;
    }
    return parse(file.readAll());
}

bool LanguageTexts::parse(QByteArrayView bytes)
{
    EraseText();
    if (!bytes.startsWith("\xFF\xFE"))
        return false;
    // The two mark bytes are cut off before decoding. Stateless decodes the remainder in one call,
    // carrying no state between calls.
    QStringDecoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
    const QString content = utf16(bytes.sliced(2));
    // Only a CR LF pair ends a line, so a lone LF stays inside the text of its line.
    for (const QString &line : content.split(QStringLiteral("\r\n")))
        readLine(line);
    return true;
}

void LanguageTexts::readLine(const QString &line)
{
    QString index;
    QString remainder;
    QString second;
    QString text;
    QString alternative;
    // Traced: "5,Start,Begin" gives index "5", second "Start" and text "Begin". "5,Start,Begin,Go"
    // also sets alternative "Go", which is what gets stored. "7" alone gives only an index, and no
    // text is stored for it.
    if (splitField(line, index, remainder)) {
        QString rest;
        // When rest has no further comma, splitField leaves text empty, so the whole of rest
        // becomes the text.
        if (splitField(remainder, second, rest)) {
            if (!splitField(rest, text, alternative))
                text = rest;
        } else if (!remainder.startsWith(u',')) {
            second = remainder; // "0,134": the character set alone
        }
    } else if (!line.startsWith(u',')) {
        index = line;
    }
    // Index 0 is the character-set line; indexes 1..255 store a text, and others are skipped. A
    // later line with the same index replaces the earlier text. A line with neither text nor
    // alternative keeps what is there.
    const int n = numericValue(index);
    if (n == 0)
        languageCharset = numericValue(second);
    else if (n >= 1 && n <= 255 && (!text.isEmpty() || !alternative.isEmpty()))
        languageTexts[std::size_t(n)] = alternative.isEmpty() ? text : alternative;
}

void LanguageTexts::EraseText()
{
    // Only the texts are emptied; languageCharset and languageLoaded keep their values.
    languageTexts.fill(QString());
}

QString LanguageTexts::getText(const QString &defaultText, int index) const
{
    // text uses at, so once a language is loaded an index outside 0..300 throws std::out_of_range.
    return languageLoaded ? text(index) : defaultText;
}

const QList<std::pair<int, const char *>> &controlLanguageTable()
{
    // Indexes run out of order and some are shared: 76 captions both Frame1's Label12_0 and
    // Label12_7, and 55 both Label12_5 and Label23. cmdsettings is listed under 49 and again under
    // 118; applied in order, it keeps text 118.
    static const QList<std::pair<int, const char *>> table = {
            {1, "FrameTimings"},
            {2, "chkCountdown"},
            {3, "chkNegative"},
            {4, "chkClock"},
            {5, "chkClockInMode"},
            {6, "chkCardReset"},
            {7, "chkCountMinutes"},
            {8, "chkNightOff"},
            {9, "chkUpCounter"},
            {10, "LabelFootFall"},
            {11, "Label29"},
            {12, "chkSound"},
            {13, "Labelsound"},
            {15, "chkSwitches"},
            {16, "LabelSwitch"},
            {17, "FrameDisplay"},
            {18, "chkDate"},
            {19, "chkDay"},
            {21, "chkDayDate"},
            {22, "chkMemory"},
            {23, "chkBattery"},
            {24, "chkLogo"},
            {25, "chkInspection"},
            {26, "LabelDateStyle"},
            {27, "FrameClock"},
            {29, "LabelClockStyle"},
            {30, "Label25"},
            {31, "Label26"},
            {32, "Label13"},
            {33, "Frame4"},
            {34, "Label14"},
            {35, "frmDayNight"},
            {36, "LblDay_0"},
            {37, "LblDay_1"},
            {38, "LblDay_2"},
            {39, "LblDay_3"},
            {40, "LblDay_4"},
            {41, "LblDay_5"},
            {42, "LblDay_6"},
            {43, "Labeltiming1"},
            {44, "labeltiming2"},
            {45, "LabelTiming3"},
            {46, "labelTiming4"},
            {47, "cmdLoad"},
            {48, "cmdSave"},
            {49, "cmdsettings"},
            {50, "Label12_9"},
            {51, "cmdBack_2"},
            {52, "Label30"},
            {114, "cmdSetup"},
            {115, "cmdMgr"},
            {116, "cmdOp"},
            {117, "cmdAdmin"},
            {118, "cmdsettings"},
            {66, "FrameCard"},
            {67, "lblTitle"},
            {68, "chkReset"},
            {69, "chkClockIn"},
            {70, "LabelSite"},
            {71, "cmdPgm"},
            {72, "cmdBlank"},
            {73, "CancelButton"},
            {74, "cmdBack_1"},
            {75, "Frame1"},
            {76, "Label12_0"},
            {81, "Label12_1"},
            {86, "cmdAddSite"},
            {87, "cmdMakeInstallerCard"},
            {77, "Frame3"},
            {55, "Label12_5"},
            {82, "Label12_4"},
            {88, "cmdaddUnit"},
            {90, "cmdEditUnit"},
            {89, "cmdDeleteUnit"},
            {78, "FramemanagerCards"},
            {76, "Label12_7"},
            {80, "Label12_8"},
            {83, "chkFullRead"},
            {91, "cmdManager"},
            {79, "FrameOperatorCards"},
            {84, "Label3"},
            {92, "cmdDeleteCard"},
            {93, "cmdBack_3"},
            {54, "Label19"},
            {55, "Label23"},
            {56, "Label20"},
            {57, "cmdFirst"},
            {58, "cmdNext"},
            {59, "cmdPrevious"},
            {60, "cmdLast"},
            {61, "cmdBack_0"},
            {119, "Label7"},
            {120, "Label1"},
            {121, "Label6"},
            {65, "LabelOSC"},
            {122, "LabelOSC2"},
    };
    return table;
}

const QList<ReaderCaption> &readerCaptionTable()
{
    // Several of these controls (cmdManager, cmdDeleteCard, cmdMgr, cmdOp, Label12_8) also take a
    // numbered text from controlLanguageTable.
    static const QList<ReaderCaption> table = {
            {"FramemanagerCards", "Manager Cards/I-Buttons", "Manager I-Buttons", "Manager Cards"},
            {"FrameOperatorCards", "Operator Cards/I-Buttons", "Operator I-Buttons",
             "Operator Cards"},
            {"cmdManager", "Create/Clear Manager Card/I-Button", "Create/Clear Manager I-Button",
             "Create/Clear Manager Card"},
            {"cmdDeleteCard", "Delete Operator Card/I-Button", "Delete Operator I-Button",
             "Delete Operator Card"},
            {"FrameManager", "Manager Smart Cards/I-Buttons", "Manager I-Buttons",
             "Manager Smart Cards"},
            {"cmdRead", "Read Card/I-button", "Read I-button", "Read Card"},
            {"cmdWrite_0", "Make Setup Card/I-button", "Make Setup I-button", "Make Setup Card"},
            {"cmdWrite_1", "Make Read Setup Card/button", "Make Read Setup I-button",
             "Make Read Setup Card"},
            {"cmdMgr", "Display Manager Card/I-button Data", "Display Manager I-button Data",
             "Display Manager Card Data"},
            {"cmdOp", "Create or Change Operator Card/I-button",
             "Create or Change Operator I-button", "Create or Change Operator Card"},
            {"FrameOperator", "Operator Smart Cards/I-Buttons", "Operator I-Buttons",
             "Operator Smart Cards"},
            {"Label12_8", "Card/I-Button", "I-Button", "Card"},
            {"LabelMainTitle", "SELECT OPERATION OR INSERT SMART CARD / I-BUTTON",
             "SELECT OPERATION OR INSERT I-BUTTON", "SELECT OPERATION OR INSERT SMART CARD"},
    };
    return table;
}
