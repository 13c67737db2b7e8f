// Tarnell.ini as the user (or an editor, or a full disk) left it: the
// settings load without harm; saving them then loading again gives the same
// values; the save changes no line but those of the saved keys; and saving
// the same settings again changes nothing.
#include "fuzzsupport.h"
#include "platform/cp1252.h"
#include "platform/iniprofile.h"
#include "settings/settings.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

const QStringList savedKeys = {u"CompanyCode"_s, u"COMport"_s,      u"IButtonON"_s, u"CardON"_s,
                               u"ReadSetup"_s,   u"LanguageFile"_s, u"DateFormat"_s};

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    [[maybe_unused]] const QString text = utf8(bytes);
    return !utf8.hasError();
}

// A line a save may change or add: a [SetUp] header, a blank line before it,
// or an entry of one of the saved keys. The check errs on the side of
// leaving out more lines than a save touches, never fewer.
bool maySave(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(u"[SetUp]"_s, Qt::CaseInsensitive) == 0)
        return true;
    const QString key = trimmed.section(u'=', 0, 0).trimmed();
    return trimmed.contains(u'=') && savedKeys.contains(key, Qt::CaseInsensitive);
}

// The lines of the file, each with its line end, less those a save may
// touch. The text tells which those are, the bytes are what is compared;
// both files are read in the encoding of the one before the save, so that
// the same bytes always tell the same.
QList<QByteArray> untouchedLines(const QByteArray &file, bool utf8)
{
    const QString text = utf8 ? QString::fromUtf8(file) : cp1252::toUnicode(file);
    const QStringList textLines = text.split(u'\n');
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (const QString &line : textLines) {
        const qsizetype end = file.indexOf('\n', start);
        const qsizetype next = end < 0 ? file.size() : end + 1;
        if (!maySave(line))
            lines.append(file.sliced(start, next - start));
        start = next;
    }
    return lines;
}

// Every line of before that no save may touch is in after, in order and
// byte for byte. A last line without a line end may have gained one, since
// lines were added after it.
bool keepsOtherLines(const QByteArray &before, const QByteArray &after)
{
    const bool utf8 = isUtf8(before);
    QList<QByteArray> kept = untouchedLines(before, utf8);
    const QList<QByteArray> now = untouchedLines(after, utf8);
    if (!kept.isEmpty() && !kept.last().endsWith('\n') && now.size() == kept.size()
        && (now.last() == kept.last() + '\n' || now.last() == kept.last() + "\r\n"))
        kept.last() = now.last();
    return kept == now;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray original(reinterpret_cast<const char *>(data), qsizetype(size));
    IniProfile profile = IniProfile::fromContents(original);
    Settings loaded;
    loadSettings(loaded, profile);
    fuzz::check(loaded.CompanyCode >= minCompanyCode && loaded.CompanyCode <= maxCompanyCode,
                "company number out of range");
    fuzz::check(loaded.LanguageFile.size() <= IniProfile::maxValueLength
                        && loaded.DateFormat.size() <= IniProfile::maxValueLength,
                "value longer than the profile limit");
    const QString port = profile.readString(u"Ports"_s, u"COM1"_s, QString());

    fuzz::check(saveSettings(loaded, profile), "settings not saved");
    const QByteArray saved = profile.contents().value_or(QByteArray());
    fuzz::check(keepsOtherLines(original, saved), "a line no key was saved to changed");
    if (!original.isEmpty())
        fuzz::check(original.endsWith('\n') == saved.endsWith('\n'), "final line break changed");

    // The encoding is told from the bytes: a save that drops the only bytes
    // that are not UTF-8 (in a number that did not convert, say) leaves a
    // file that reads as UTF-8 from then on, and its other non-ASCII bytes
    // as other characters. What reads back, and what a second save writes,
    // compare while the encoding stays.
    Settings again;
    loadSettings(again, profile);
    if (isUtf8(original) == isUtf8(saved)) {
        fuzz::check(again.CompanyCode == loaded.CompanyCode && again.COMport == loaded.COMport
                            && again.IButtonON == loaded.IButtonON && again.CardON == loaded.CardON
                            && again.ReadSetup == loaded.ReadSetup,
                    "saved settings read back differently");
        fuzz::check(again.LanguageFile == loaded.LanguageFile, "language file changed by saving");
        fuzz::check(again.DateFormat == loaded.DateFormat, "date format changed by saving");
        fuzz::check(profile.readString(u"Ports"_s, u"COM1"_s, QString()) == port,
                    "another section changed by saving");
        fuzz::check(saveSettings(again, profile) && profile.contents() == saved,
                    "saving the same settings twice changed the file");
    }

    return 0;
}
