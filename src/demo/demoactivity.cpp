/*
 * Builds a manager medium holding four weekly visits of activity. managerActivity encodes an empty
 * manager image, then goes through the visits oldest first. For each visit, visitEvents gathers
 * every unit's events since the last visit from dayAtUnit and faults, and RecordWriter appends
 * them as one record. A single Dice with a fixed start state drives every choice, so the same
 * month comes out at each start. The fill stops at the first record that does not fit.
 */
#include "demoactivity.h"

#include "demofolder.h"
#include "platform/medium.h"
#include "settings/managerimage.h"

#include <QList>

namespace demo {

namespace {

constexpr int headerSize = 256;
constexpr int eventSize = 8;
constexpr int daysBetweenVisits = 7;
constexpr int visits = 4;

// The event codes units log.
enum Code {
    CardReset = 1,
    SwitchReset = 2,
    ClockInOut = 3,
    SetupCardRead = 4,
    ActivityRead = 5,
    PoorSwitch = 6,
    FairSwitch = 7,
    GoodSwitch = 8,
    ExcellentSwitch = 9,
    PoorFairLimit = 10,
    InfraRedReset = 11,
    GsmError = 12,
    SmsSent = 13,
    FootfallCount = 14,
    DaytimeReset = 15,
};

struct Event
{
    int code;
    QDate day;
    int hour;
    int minute;
    int value = 0;
    int signedValue = 0;
};

// The day goes in bits 0..4, the month in bits 5..8 and the two-digit year from bit 9 up, so years
// 0..99 still fit the 16 bits putWord stores.
int packedDate(QDate day)
{
    return (day.year() % 100) << 9 | day.month() << 5 | day.day();
}

// Two decimal digits as packed BCD: 15 gives 1<<4 | 5 = 0x15; values above 99 do not fit.
int bcd(int value)
{
    return (value / 10) << 4 | value % 10;
}

// The same sequence at every start, so the demo shows the same month.
class Dice
{
public:
    // A linear congruential step that wraps as unsigned; the low 8 bits are dropped before the
    // modulo. range must be positive, and the result is 0..range-1.
    int roll(int range)
    {
        m_state = m_state * 1103515245U + 12345U;
        return int((m_state >> 8) % std::uint32_t(range));
    }

private:
    std::uint32_t m_state = 2412;
};

// One day of a unit: its visitors counted at night, cleaners' resets through
// the day, now and then a switch report, and the odd fault.
QList<Event> dayAtUnit(QDate day, int unitIndex, Dice &dice)
{
    const QList<CardEntry> staff = operators();
    QList<Event> events;
    // staff[1] clocks in at 06:30..06:49 and out at 20:00..20:29, so operators() must hold at
    // least two entries.
    events.append({ClockInOut, day, 6, 30 + dice.roll(20), staff[1].number});
    // Resets come every 3 or 4 hours from 08:00, all within hours 8..19. A quarter of them carry a
    // lateness of -1..-30 and the rest 0..39.
    for (int hour = 8; hour < 20; hour += 3 + dice.roll(2)) {
        const CardEntry &cleaner = staff[dice.roll(int(staff.size()))];
        const int late = dice.roll(4) == 0 ? -dice.roll(30) - 1 : dice.roll(40);
        events.append({CardReset, day, hour, dice.roll(60), cleaner.number, late});
    }
    events.append({ClockInOut, day, 20, dice.roll(30), staff[1].number});
    if (dice.roll(3) == 0)
        events.append({SwitchReset, day, 13, dice.roll(60), 0, dice.roll(30) - 5});
    if (dice.roll(4) == 0)
        events.append({InfraRedReset, day, 15, dice.roll(60), 0, dice.roll(25)});
    if (day.dayOfWeek() == Qt::Sunday)
        events.append({GoodSwitch + dice.roll(2), day, 23, 50});
    if (dice.roll(5) == 0)
        events.append({DaytimeReset, day, 12, 0});
    // Example: unit 1 on a Saturday with a roll of 0 gives 180 + 60 + 0 + 150 = 390 visitors.
    const int visitors
            = 180 + 60 * unitIndex + dice.roll(140) + (day.dayOfWeek() >= Qt::Saturday ? 150 : 0);
    events.append({FootfallCount, day, 23, 59, visitors});
    return events;
}

// Now and then something goes wrong at a unit, and it says so.
QList<Event> faults(QDate day, int unitIndex)
{
    // Only remainders 0, 3, 6 and 8 bring faults; for example, unit 0 on the 11th gets the switch
    // reports.
    switch ((day.day() + unitIndex) % 11) {
    case 0:
        return {{PoorSwitch, day, 9, 12}, {FairSwitch, day, 16, 40}, {PoorFairLimit, day, 16, 41}};
    case 3:
        return {{GsmError, day, 10, 5, 3}, {SmsSent, day, 10, 20, 0x21}};
    case 6:
        return {{ExcellentSwitch, day, 7, 0}, {SmsSent, day, 18, 2, 0x14}};
    case 8:
        return {{GsmError, day, 2, 0, 5}};
    default:
        return {};
    }
}

class RecordWriter
{
public:
    // Events start 16 bytes into a record on an I-Button and 12 bytes in on a card; the bytes from
    // 10 up to that point are left as they were.
    RecordWriter(MemoryImage &image, int end, bool iButton)
        : m_image(image)
        , m_end(end)
        , m_eventsFrom(iButton ? 16 : 12)
    { }

    // False, with the image unchanged, when the record does not fit.
    bool append(int site, int unit, QDate readingDay, const QList<Event> &events)
    {
        // Example: a card record of 50 events takes 12 + 8 * 50 = 412 bytes.
        const int length = m_eventsFrom + eventSize * int(events.size());
        if (m_next + length > m_end)
            return false;
        const int start = m_next;
        putWord(start, length);
        putWord(start + 2, site);
        putWord(start + 4, unit);
        putWord(start + 6, packedDate(readingDay));
        m_image[start + 8] = std::uint8_t(bcd(10));
        m_image[start + 9] = std::uint8_t(bcd(15 + 5 * (unit % 8)));
        int at = start + m_eventsFrom;
        for (const Event &event : events) {
            // The code takes the top 4 bits, the hour bits 6..11 and the minute bits 0..5, so
            // codes up to 15 fit.
            putWord(at, event.code << 12 | event.hour << 6 | event.minute);
            putWord(at + 2, packedDate(event.day));
            putWord(at + 4, event.value);
            // Kept as 16-bit two's complement: -5 is stored as 0xFFFB.
            putWord(at + 6, event.signedValue & 0xFFFF);
            at += eventSize;
        }
        m_next += length;
        ++m_records;
        // The header's record count and next free address are rewritten after every record, so an
        // image whose fill stopped early still describes what it holds.
        putWord(16, m_records);
        putWord(18, m_next);
        return true;
    }

private:
    void putWord(int address, int value)
    {
        m_image[address] = std::uint8_t((value >> 8) & 0xFF);
        m_image[address + 1] = std::uint8_t(value & 0xFF);
    }

    MemoryImage &m_image;
    const int m_end;
    const int m_eventsFrom;
    int m_next = headerSize;
    int m_records = 0;
};

QList<Event> visitEvents(QDate from, QDate readingDay, int unitIndex, Dice &dice)
{
    QList<Event> events;
    // Covers every day from from up to, but not including, readingDay. Because the dice is shared,
    // the order of the calls decides every value.
    for (QDate day = from; day < readingDay; day = day.addDays(1))
        events += dayAtUnit(day, unitIndex, dice) + faults(day, unitIndex);
    // The last visit's own marks: the medium read, and a new setup taken on.
    events.append({ActivityRead, readingDay, 10, 10});
    events.append({SetupCardRead, readingDay, 10, 12, unitIndex == 0 ? 1 : 0});
    return events;
}

} // namespace

MemoryImage managerActivity(bool iButton, int cardSize, int companyCode, const Registry &registry,
                            QDate lastDay)
{
    MemoryImage image;
    const ManagerChoice everySite {0, false, true, true};
    encodeMemoryM(everySite, iButton, cardSize, companyCode, registry, image);
    const int end = iButton ? iButtonMemorySize : cardSize;
    RecordWriter records(image, end, iButton);
    Dice dice;
    const QList<SiteEntry> siteList = sites();
    const QList<UnitEntry> unitList = units();
    // An I-Button holds less: its round takes in fewer units.
    const int unitsVisited = iButton ? 2 : int(unitList.size());
    // Oldest first: visit 4 reads on lastDay - 22 and covers from lastDay - 29, while visit 1
    // reads on lastDay - 1.
    for (int visit = visits; visit >= 1; --visit) {
        const QDate readingDay = lastDay.addDays(-1 - daysBetweenVisits * (visit - 1));
        const QDate from = readingDay.addDays(-daysBetweenVisits);
        for (int u = 0; u < unitsVisited; ++u) {
            // Sites are reused in turn: unit index 3 with three sites goes to site index 0.
            const int site = siteList[u % siteList.size()].number;
            // A record that does not fit ends the whole fill, so later visits are dropped rather
            // than written past end.
            if (!records.append(site, unitList[u].number, readingDay,
                                visitEvents(from, readingDay, u, dice)))
                return image;
        }
    }
    return image;
}

} // namespace demo
