#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// The texts of a language file: numbered captions and messages that replace
// the English ones. A file is UTF-16 little-endian with its byte-order mark,
// one "index,english,text[,alternative]" line per text.
class LanguageTexts
{
public:
    static constexpr int size = 301;
    static constexpr int defaultCharset = 134;

    // Reads the file; false when it is unreadable or not UTF-16 LE with its
    // mark, and then every text is empty.
    bool load(const QString &path);
    // The same for the file's bytes.
    bool parse(QByteArrayView bytes);
    // Empties every text.
    void EraseText();
    // The loaded text at index when a language was loaded at start-up,
    // otherwise the English default.
    QString getText(const QString &defaultText, int index) const;

    const QString &text(int index) const { return languageTexts.at(std::size_t(index)); }

    // The Windows character-set number of the file (134 unless it says).
    int languageCharset = defaultCharset;
    bool languageLoaded = false;

private:
    void readLine(const QString &line);

    std::array<QString, size> languageTexts;
};

// Which text goes to which control: (index, control name), in the order
// they are applied; a control listed twice keeps the later text.
const QList<std::pair<int, const char *>> &controlLanguageTable();

// The captions that name the reading medium, for the thirteen controls that
// show them: control name and the captions for cards and I-Buttons, I-Buttons
// only, and cards only (also used when neither reader is on).
struct ReaderCaption
{
    const char *control;
    const char *both;
    const char *iButtonsOnly;
    const char *cardsOnly;
};
const QList<ReaderCaption> &readerCaptionTable();
