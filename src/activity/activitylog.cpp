/*
 * Decodes the activity records that units write onto a manager medium's memory image and turns
 * their events into screen and export text. Records are found by walking the length word at the
 * start of each record from address 256, and every walk stops at the medium's end from mediumEnd.
 * recordAt unpacks a record's fields and its 8-byte events with word, packedDate and eventAt.
 * displayText and exportText share commonText and differ only for codes 1, 2, 3 and 11, where the
 * screen adds card names and signed counts.
 */
#include "activitylog.h"

#include "platform/numbers.h"
#include "registry/registry.h"
#include "settings/memorycodec.h"

#include <algorithm>

namespace activity {

namespace {

constexpr int firstRecord = 256;
constexpr int iButtonSize = 8192;
constexpr int eventSize = 8;
// The length, site, unit and reading time of a record fill its first bytes.
constexpr int recordFieldsSize = 10;

// Words are stored big-endian, high byte first: bytes 0x01 0x2C give 1 * 256 + 44 = 300.
int word(const MemoryImage &image, int address)
{
    return image[address] * 256 + image[address + 1];
}

PackedDate packedDate(int word)
{
    // Day takes the low 5 bits, month the next 4 and the two-digit year the top 7: day 5, month 3,
    // year 24 packs as 24 * 512 + 3 * 32 + 5 = 12389.
    return {word & 0x1F, (word >> 5) & 0x0F, (word >> 9) & 0x7F};
}

int fromBcd(int byte)
{
    // Each nibble holds one decimal digit, so 0x59 reads as 59; a nibble above 9 is not refused.
    return (byte >> 4) * 10 + (byte & 0x0F);
}

bool fromIButton(const MemoryImage &image)
{
    return image[0] == imagekind::managerIButton;
}

// Where the medium's data ends; never past the image.
int mediumEnd(const MemoryImage &image, int cardSize)
{
    // The clamp keeps the end inside the image even when cardSize is larger than the image or
    // negative.
    return std::clamp(fromIButton(image) ? iButtonSize : cardSize, 0, MemoryImage::size - 1);
}

Event eventAt(const MemoryImage &image, int address)
{
    // The first word holds the code in its top 4 bits, the hour in bits 6 to 10 and the minute in
    // the low 6 bits.
    const int w = word(image, address);
    // S is stored as 16-bit two's complement, so 0xFFFB becomes 65531 - 65536 = -5.
    const int s = word(image, address + 6);
    return {w >> 12,
            (w >> 6) & 0x1F,
            w & 0x3F,
            packedDate(word(image, address + 2)),
            word(image, address + 4),
            s >= 0x8000 ? s - 0x10000 : s};
}

QString twoDigits(int value, const char *suffix)
{
    return numbers::formatNumber(value, QLatin1String("00") + QLatin1String(suffix));
}

QString dateText(const PackedDate &date, bool usDates, const char *end)
{
    return usDates ? twoDigits(date.month, "/") + twoDigits(date.day, "/")
                             + twoDigits(date.year, end)
                   : twoDigits(date.day, "/") + twoDigits(date.month, "/")
                             + twoDigits(date.year, end);
}

// A signed count, flagged when it went below zero.
QString signedCount(int value)
{
    // The stars mark a count that went below zero, so -3 prints as "-3" followed by "  *****".
    return numbers::formatNumber(value, u" 0")
           + (value < 0 ? QStringLiteral("  *****") : QString());
}

QString gsmError(int value)
{
    switch (value) {
    case 1:
        return QStringLiteral("No SMS board");
    case 2:
        return QStringLiteral("SIM Card");
    case 3:
        return QStringLiteral("No Network");
    case 4:
    case 5:
    case 6:
    case 7:
        // Values 4 to 7 name phone numbers 1 to 4; any value not listed gives an empty reason.
        return QStringLiteral("Phone No ") + numbers::formatNumber(value - 3, u"0");
    default:
        return {};
    }
}

// The texts both views share; codes 1, 2, 3 and 11 differ between them.
QString commonText(const Event &e)
{
    switch (e.code) {
    case 4:
        return e.value == 1 ? QStringLiteral(" Installer Card") : QStringLiteral(" Setup Card");
    case 5:
        return QStringLiteral(" Activity Read");
    case 6:
        return QStringLiteral(" Poor Switch");
    case 7:
        return QStringLiteral(" Fair Switch");
    case 8:
        return QStringLiteral(" Good Switch");
    case 9:
        return QStringLiteral(" Excellent Switch");
    case 10:
        return QStringLiteral(" Poor/Fair limit reached");
    case 12:
        return QStringLiteral(" GSM Error : ") + gsmError(e.value);
    case 13:
        return QStringLiteral(" SMS Text sent  ") + numbers::hex2(e.value);
    case 14:
        return QStringLiteral(" Footfall Count  ") + numbers::formatNumber(e.value, u"0");
    case 15:
        return QStringLiteral(" Daytime Reset");
    default:
        return QStringLiteral("Unknown");
    }
}

// The record that starts at start, on a medium whose data ends at end.
Record recordAt(const MemoryImage &image, int start, int end)
{
    Record record;
    record.site = word(image, start + 2);
    record.unit = word(image, start + 4);
    record.readingDate = packedDate(word(image, start + 6));
    record.readingHour = fromBcd(image[start + 8]);
    record.readingMinute = fromBcd(image[start + 9]);
    // The record ends at its length or at the medium's end, whichever is first.
    const int recordEnd = std::min(start + word(image, start), end);
    // Events start 16 bytes into a record on a manager I-Button and 12 bytes in on a card, and an
    // event that would cross the record's end is not read.
    for (int address = start + (fromIButton(image) ? 16 : 12); address + eventSize <= recordEnd;
         address += eventSize) {
        // An event whose first byte is zero is skipped rather than reported as an unknown event.
        if (image[address] != 0)
            record.events.append(eventAt(image, address));
    }
    return record;
}

} // namespace

bool usesCard(int code)
{
    return code == 1 || code == 3;
}

int recordCount(const MemoryImage &image)
{
    return word(image, 16);
}

QList<Record> reachableRecords(const MemoryImage &image, int cardSize)
{
    const int end = mediumEnd(image, cardSize);
    const int count = recordCount(image);
    QList<Record> records;
    // The walk stops at the number of records the header announces or when the 10 fixed bytes of
    // the next record would pass the medium's end, whichever comes first.
    for (int start = firstRecord; records.size() < count && start + recordFieldsSize <= end;) {
        records.append(recordAt(image, start, end));
        const int length = word(image, start);
        // A zero length would make every later pass land on the same start, so the walk ends here
        // after keeping this record once.
        if (length == 0)
            break;
        start += length;
    }
    return records;
}

std::optional<Record> locateRecord(const MemoryImage &image, int n, int cardSize)
{
    const int end = mediumEnd(image, cardSize);
    int start = firstRecord;
    // Record n sits n - 1 lengths past address 256, so n of 1 or less gives the first record.
    for (int i = 1; i < n && start < end; ++i)
        start += word(image, start);
    if (start + recordFieldsSize > end)
        return std::nullopt;
    return recordAt(image, start, end);
}

QString displayText(const Event &e, const Registry &registry)
{
    switch (e.code) {
    case 1:
        // A card number the registry does not know is shown in brackets after the name so the
        // reset can still be traced.
        return QStringLiteral(" Card/ID Reset ") + registry.getCardName(e.value)
               + (registry.hasCardNumber(e.value) ? QStringLiteral("  ")
                                                  : numbers::formatNumber(e.value, u" (0) "))
               + signedCount(e.signedValue);
    case 2:
        return QStringLiteral(" Switch Reset   ") + signedCount(e.signedValue);
    case 3:
        return QStringLiteral(" Clock In/Out ") + registry.getCardName(e.value)
               + numbers::formatNumber(e.value, u" (0)");
    case 11:
        return QStringLiteral(" IR Reset   ") + signedCount(e.signedValue);
    default:
        return commonText(e);
    }
}

QString exportText(const Event &e)
{
    switch (e.code) {
    case 1:
        return QStringLiteral(" Card/ID Reset");
    case 2:
        return QStringLiteral(" Switch Reset");
    case 3:
        return QStringLiteral(" Clock In/Out");
    case 11:
        return QStringLiteral(" IR Reset");
    default:
        return commonText(e);
    }
}

QString readingTime(const Record &record)
{
    return dateText(record.readingDate, false, " ") + twoDigits(record.readingHour, ":")
           + twoDigits(record.readingMinute, "");
}

QString displayLine(const Event &e, const Registry &registry)
{
    return dateText(e.date, false, " ") + twoDigits(e.hour, ":") + twoDigits(e.minute, " ")
           + displayText(e, registry);
}

} // namespace activity
