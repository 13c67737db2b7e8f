#pragma once

#include <QString>

class IniProfile;

// The installation's seven settings, named after their keys in Tarnell.ini.
// A fresh Settings is all zero, False and empty: loadSettings() then takes
// each key from the file or from its default.
struct Settings
{
    qint32 CompanyCode = 0; // 1..60000, written to operator cards and manager media
    qint32 COMport = 0; // serial port of the I-Button adapter, 1..20
    bool IButtonON = false; // the I-Button reader is in use
    bool CardON = false; // the smart-card reader is in use
    bool ReadSetup = false; // "Make Read Setup Card" is offered
    QString LanguageFile; // relative to the data folder; empty for none
    QString DateFormat; // "US" or anything else for the UK layout of exports
};

inline constexpr qint32 minCompanyCode = 1;
inline constexpr qint32 maxCompanyCode = 60000;

// Reads every key of section "SetUp". A key that is missing takes its
// default; a key that is present but empty, or that does not convert, keeps
// the value the setting had. A company number outside 1..60000 becomes 1.
void loadSettings(Settings &settings, const IniProfile &profile);

// Writes every key, in the order above; false when the file could not be
// written.
bool saveSettings(const Settings &settings, IniProfile &profile);

// Takes a company number from the drop file kxcc1.lf once: a valid number on
// its first line becomes CompanyCode and is saved at once, and only then is
// the drop file deleted, so the number is never lost between the two. A
// file holding no number, or one outside 1..60000, stays where it is and
// changes nothing. True when a number was imported.
bool loadCompanyNumber(Settings &settings, IniProfile &profile, const QString &dropFilePath);
