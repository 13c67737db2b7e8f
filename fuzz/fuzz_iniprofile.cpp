// Tarnell.ini as the user (or an editor, or a full disk) left it: the
// settings load without harm, and saving them then loading again gives the
// same values.
#include "app/settings.h"
#include "fuzzsupport.h"
#include "platform/iniprofile.h"

namespace {

// What a text setting reads back as once saved: the reader trims the value
// and takes off one pair of quotes, so only texts it leaves alone compare.
bool survivesSaving(const QString &text)
{
    return text == text.trimmed() && !text.startsWith(u'"') && !text.startsWith(u'\'');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    IniProfile profile(fuzz::inputFile(QStringLiteral("Tarnell.ini"), data, size));
    Settings loaded;
    loadSettings(loaded, profile);
    fuzz::check(loaded.CompanyCode >= minCompanyCode && loaded.CompanyCode <= maxCompanyCode,
                "company number out of range");
    fuzz::check(loaded.LanguageFile.size() <= IniProfile::maxValueLength
                        && loaded.DateFormat.size() <= IniProfile::maxValueLength,
                "value longer than the profile limit");
    profile.readString(QStringLiteral("Ports"), QStringLiteral("COM1"), QString());

    fuzz::check(saveSettings(loaded, profile), "settings not saved");
    Settings again;
    loadSettings(again, profile);
    fuzz::check(again.CompanyCode == loaded.CompanyCode && again.COMport == loaded.COMport
                        && again.IButtonON == loaded.IButtonON && again.CardON == loaded.CardON
                        && again.ReadSetup == loaded.ReadSetup,
                "saved settings read back differently");
    if (survivesSaving(loaded.LanguageFile))
        fuzz::check(again.LanguageFile == loaded.LanguageFile, "language file changed by saving");
    if (survivesSaving(loaded.DateFormat))
        fuzz::check(again.DateFormat == loaded.DateFormat, "date format changed by saving");
    return 0;
}
