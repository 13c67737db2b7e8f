#include "captions.h"

#include "settings/language.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>

namespace {

// The control of that name in the part of the main window given, the part
// itself included; dialogs of their own (the unit dialog reuses some names)
// are not part of it.
QWidget *control(QWidget &part, const char *name)
{
    const QString objectName = QLatin1String(name);
    if (part.objectName() == objectName)
        return &part;
    for (QWidget *widget : part.findChildren<QWidget *>(objectName)) {
        if (widget->window() == part.window())
            return widget;
    }
    return nullptr;
}

void setCaption(QWidget *widget, const QString &caption)
{
    if (auto *frame = qobject_cast<QGroupBox *>(widget))
        frame->setTitle(caption);
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->setText(caption);
    else if (auto *label = qobject_cast<QLabel *>(widget))
        label->setText(caption);
}

// The script a Windows character-set number stands for.
QFontDatabase::WritingSystem writingSystem(int charset)
{
    switch (charset) {
    case 128:
        return QFontDatabase::Japanese;
    case 129:
    case 130:
        return QFontDatabase::Korean;
    case 134:
        return QFontDatabase::SimplifiedChinese;
    case 136:
        return QFontDatabase::TraditionalChinese;
    case 161:
        return QFontDatabase::Greek;
    case 177:
        return QFontDatabase::Hebrew;
    case 178:
        return QFontDatabase::Arabic;
    case 204:
        return QFontDatabase::Cyrillic;
    case 222:
        return QFontDatabase::Thai;
    case 163:
        return QFontDatabase::Vietnamese;
    default:
        return QFontDatabase::Latin;
    }
}

// Qt shows any script once a font has its glyphs; the character set only
// decides which font family the caption uses. The control's own family is
// kept when it covers the script or no installed family does.
void applyCharset(QWidget *widget, int charset)
{
    const QFontDatabase::WritingSystem script = writingSystem(charset);
    QFont font = widget->font();
    if (QFontDatabase::writingSystems(font.family()).contains(script))
        return;
    const QStringList families = QFontDatabase::families(script);
    if (families.isEmpty())
        return;
    font.setFamily(families.first());
    widget->setFont(font);
}

} // namespace

void LoadControlLanguage(QWidget &part, const LanguageTexts &texts)
{
    for (const auto &[index, name] : controlLanguageTable()) {
        if (QWidget *widget = control(part, name)) {
            setCaption(widget, texts.text(index));
            applyCharset(widget, texts.languageCharset);
        }
    }
}

void updateCaptions(QWidget &part, bool cardOn, bool iButtonOn)
{
    for (const ReaderCaption &row : readerCaptionTable()) {
        const char *caption = cardOn && iButtonOn ? row.both
                              : iButtonOn         ? row.iButtonsOnly
                                                  : row.cardsOnly;
        if (QWidget *widget = control(part, row.control))
            setCaption(widget, QString::fromUtf8(caption));
    }
}
