#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// What the setup screen shows, as plain values: text-box texts as typed,
// ticks, and list positions. The memory-image codec works on this struct; the
// screen turns its controls into one and back. Member defaults are the
// screen's defaults, the settings a fresh start encodes.
namespace setup {

inline constexpr int dayCount = 7; // Sunday first
inline constexpr int phoneCount = 4;
inline constexpr int messageCount = 5;
inline constexpr int triggerCount = 5; // per phone number, one per message
inline constexpr int timeItemCount = 96; // 00:00 to 23:45 in quarters

// List positions of the setup screen's fixed lists.
enum HourStyle { Hour12 = 0, Hour24 = 1 };
enum DateStyle { DayFirst = 0, MonthFirst = 1 };
enum DaylightSaving { DstOff = 0, DstEurope = 1, DstUsa = 2 };
enum Footfall { FootfallOff = 0, FootfallDaily = 1, FootfallHourly = 2 };
enum Model { Bronze = 0, BronzePlus = 1, Silver = 2, SilverPlus = 3, Gold = 4 };

// The two feature bytes of each unit model (models 5 to 7 have no list item),
// carried in every setup image so a unit knows them all.
inline constexpr std::array<std::uint8_t, 16> modelFeatures = {
        24, 4, 25, 4, 123, 5, 255, 125, 255, 255, 255, 127, 255, 127, 255, 127,
};

struct DaySettings
{
    QString dayCount = QStringLiteral("60");
    QString nightCount = QStringLiteral("120");
    int nightStart = 23 * 4; // list position of 23:00
    int nightEnd = 7 * 4; // 07:00

    bool operator==(const DaySettings &) const = default;
};

struct PhoneSettings
{
    QString number;
    // Inspection Due, Repeat when negative, Poor Presses, Battery Low,
    // Footfall Limit: trigger k sends message k.
    std::array<bool, triggerCount> triggers {};

    bool operator==(const PhoneSettings &) const = default;
};

struct UnitSettings
{
    int sitePosition = 0; // in the site list that ends with "Unknown"

    // Operating modes
    bool countdown = true;
    bool negative = true;
    bool sound = true;
    bool countMinutes = false;
    bool clockInMode = false;
    bool clock = true;
    int hourStyle = Hour24;
    QString soundSeconds = QStringLiteral("20");
    bool switches = true;
    QString presses = QStringLiteral("5");
    QString filter = QStringLiteral("20");
    int footfall = FootfallOff;
    bool nightOff = false;
    bool upCounter = false;

    // Display modes
    bool date = true;
    bool dayOfWeek = true;
    bool memoryBars = true;
    bool battery = true;
    bool logo = true;
    bool dayDateWithClock = true;
    bool flashInspection = true;
    int dateStyle = DayFirst;

    // Reset methods
    bool cardReset = true;
    bool magnet = false;
    bool infraRed = true;
    bool iButtonReset = false;

    // Clock
    int daylightSaving = DstEurope;
    int clockRatio = 4; // list position, showing 1..16
    int inspectionRatio = 4;

    std::array<DaySettings, dayCount> days {};

    // SMS
    std::array<PhoneSettings, phoneCount> phones {};
    QString repeatMinutes = QStringLiteral("10");
    QString smsLimit = QStringLiteral("3");
    QString footfallTrigger = QStringLiteral("100");
    std::array<QString, messageCount> messages = {
            QStringLiteral("Inspection Due"),      QStringLiteral("Inspection Overdue"),
            QStringLiteral("Inspection Required"), QStringLiteral("Replace Battery"),
            QStringLiteral("Footfall Limit"),
    };

    bool operator==(const UnitSettings &) const = default;
};

// The items of the night start and end lists: "00:00", "00:15", ... "23:45".
QStringList nightTimeItems();

} // namespace setup
