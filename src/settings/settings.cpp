/*
 * Loads and saves the installation settings as text in the "SetUp" section of an INI profile, and
 * imports a company number from a drop file. On load, each key goes through readKey with a
 * converter for numbers, booleans or text. A converter that yields nothing leaves the setting as
 * it was, so earlier values act as fallbacks. Saving hands all keys to the profile in one
 * writeStrings call. loadCompanyNumber relies on that call's result to decide whether the drop
 * file may be removed.
 */
#include "settings.h"

#include "platform/iniprofile.h"
#include "platform/numbers.h"

#include <QFile>

#include <optional>

namespace {

// Every key is read from and written to this one section, so values kept under any other section
// are never seen.
const QString section = QStringLiteral("SetUp");

// Empty when the text is not a decimal number or when numbers::toInt32 gives nothing for the
// parsed value.
std::optional<qint32> toNumber(const QString &text)
{
    const std::optional<double> value = numbers::parseDecimal(text);
    return value ? numbers::toInt32(*value) : std::nullopt;
}

// Trimmed "True" or "False" in any case is read directly; any other text must be a decimal number,
// where nonzero is true. So "0" gives false, "2" gives true, and "yes" gives nothing, which keeps
// the setting.
std::optional<bool> toBoolean(const QString &text)
{
    const QString word = text.trimmed();
    if (word.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
    const std::optional<double> value = numbers::parseDecimal(text);
    return value ? std::optional<bool>(*value != 0) : std::nullopt;
}

QString booleanText(bool value)
{
    // These exact words are what toBoolean reads back first.
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Reads one key; an empty answer or a failed conversion keeps the setting.
template<typename T, typename Convert>
void readKey(const IniProfile &profile, const QString &key, const QString &defaultValue, T &setting,
             Convert convert)
{
    // An empty text returns before conversion, so a key that is present but blank keeps the
    // setting rather than taking the default.
    const QString text = profile.readString(section, key, defaultValue);
    if (text.isEmpty())
        return;
    if (const auto value = convert(text))
        setting = *value;
}

// Text always converts, so only an empty text leaves a text setting unchanged.
std::optional<QString> asText(const QString &text)
{
    return text;
}

} // namespace

void loadSettings(Settings &settings, const IniProfile &profile)
{
    // Cleared first because the default for this key is empty and readKey returns on empty text.
    // Without this, a reload would keep the previous language file when the key is missing or
    // blank.
    settings.LanguageFile.clear();
    readKey(profile, QStringLiteral("CompanyCode"), QStringLiteral("1"), settings.CompanyCode,
            toNumber);
    // Checked after reading, so a value out of range in the file falls back to 1. A failed
    // conversion on a fresh Settings also falls back, since it keeps the 0 it started with.
    if (settings.CompanyCode < minCompanyCode || settings.CompanyCode > maxCompanyCode)
        settings.CompanyCode = 1;
    readKey(profile, QStringLiteral("COMport"), QStringLiteral("1"), settings.COMport, toNumber);
    readKey(profile, QStringLiteral("IButtonON"), QStringLiteral("True"), settings.IButtonON,
            toBoolean);
    readKey(profile, QStringLiteral("CardON"), QStringLiteral("True"), settings.CardON, toBoolean);
    readKey(profile, QStringLiteral("ReadSetup"), QStringLiteral("False"), settings.ReadSetup,
            toBoolean);
    readKey(profile, QStringLiteral("LanguageFile"), QString(), settings.LanguageFile, asText);
    readKey(profile, QStringLiteral("DateFormat"), QStringLiteral("UK"), settings.DateFormat,
            asText);
}

bool saveSettings(const Settings &settings, IniProfile &profile)
{
    return profile.writeStrings(
            section, {
                             {QStringLiteral("CompanyCode"), QString::number(settings.CompanyCode)},
                             {QStringLiteral("COMport"), QString::number(settings.COMport)},
                             {QStringLiteral("IButtonON"), booleanText(settings.IButtonON)},
                             {QStringLiteral("CardON"), booleanText(settings.CardON)},
                             {QStringLiteral("ReadSetup"), booleanText(settings.ReadSetup)},
                             {QStringLiteral("LanguageFile"), settings.LanguageFile},
                             {QStringLiteral("DateFormat"), settings.DateFormat},
                     });
}

bool loadCompanyNumber(Settings &settings, IniProfile &profile, const QString &dropFilePath)
{
    QFile file(dropFilePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Only the first line counts, and the file is closed before it may be removed.
    const QString firstLine = QString::fromLocal8Bit(file.readLine());
    file.close();
    const std::optional<qint32> number = numbers::readInt32(firstLine);
    // Only a number that fits the two bytes it occupies on cards and manager
    // media is taken; anything else stays in the file for the user to fix.
    if (!number || *number < minCompanyCode || *number > maxCompanyCode)
        return false;
    settings.CompanyCode = *number;
    // The drop file is deleted only after a successful save. If saving fails, the file stays but
    // CompanyCode has already been changed in memory, and true is still returned.
    if (saveSettings(settings, profile))
        file.remove();
    return true;
}
