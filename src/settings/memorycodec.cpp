/*
 * Translates between the setup screen's UnitSettings and the bytes of setup cards, I-Buttons and
 * setup files, and lays out installer cards. encodeMemory zeroes the image, then packs flags bit
 * by bit, pulls typed numbers into their fields' ranges and stores words high byte first, followed
 * by day records, phone triggers, numbers and messages. decodeMemory reads the same addresses back
 * into a copy of the settings it is given. Site positions go both ways through the registry's site
 * list. kindRefusal tells whether the image's kind byte suits the medium it came from.
 */
#include "memorycodec.h"

#include "platform/cp1252.h"
#include "platform/numbers.h"
#include "registry/registry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace setup {

namespace {

// Numbers typed into the screen. A number beyond the 32-bit range is taken
// as the nearest 32-bit value, so it clamps like any other number too large
// or too small for its field.
qint64 typedNumber(const QString &text)
{
    // The number is rounded to the nearest integer, halves going to even under the default
    // rounding mode, and then held to 32 bits: 3.5 gives 4, 2.5 gives 2, and 5e9 gives 2147483647.
    const double value = std::nearbyint(numbers::leadingNumber(text));
    constexpr double lowest = std::numeric_limits<qint32>::min();
    constexpr double highest = std::numeric_limits<qint32>::max();
    return qint64(std::clamp(value, lowest, highest));
}

qint64 clamped(const QString &text, qint64 low, qint64 high)
{
    return std::clamp(typedNumber(text), low, high);
}

// Unlike clamped, an out-of-range value is replaced by the fallback rather than pulled to the
// nearer bound: a filter of 300 becomes 10, not 250.
qint64 inRangeOr(const QString &text, qint64 low, qint64 high, qint64 fallback)
{
    const qint64 value = typedNumber(text);
    return value < low || value > high ? fallback : value;
}

void putWord(MemoryImage &image, int address, qint64 value)
{
    // High byte first: 1440 is 0x05A0, stored as 0x05 then 0xA0.
    image[address] = std::uint8_t((value >> 8) & 0xFF);
    image[address + 1] = std::uint8_t(value & 0xFF);
}

int word(const MemoryImage &image, int address)
{
    return image[address] * 256 + image[address + 1];
}

std::uint8_t bcd(int value)
{
    // Two decimal digits in one byte, so value must be 0..99: 23 gives 0x23.
    return std::uint8_t((value / 10) * 16 + value % 10);
}

// A night time list position as BCD hours and minutes; no selection reads
// as 00:00.
void putTime(MemoryImage &image, int address, int position)
{
    // Position p is the p-th quarter hour: 55 gives 13:45, stored as the bytes 0x13 and 0x45.
    const int quarter = std::clamp(position, 0, timeItemCount - 1);
    image[address] = bcd(quarter / 4);
    image[address + 1] = bcd(quarter % 4 * 15);
}

// BCD hours and minutes as a list position: hours beyond the list (above
// 0x23, or with a tens digit above 9) select the last item; minutes fall to
// the quarter below.
int timePosition(std::uint8_t hours, std::uint8_t minutes)
{
    const int h = std::min<int>(hours, 0x23);
    const int m = std::min<int>(minutes, 0x45);
    // Traced: hours 0x21 and minutes 0x30 give (2*10+1)*4 + 48/21 = 84 + 2 = 86, which is 21:30.
    // Minutes 0x14 give 20/21 = 0, the quarter below.
    return std::min((h / 16 * 10 + h % 16) * 4 + m / 21, timeItemCount - 1);
}

template<typename... Bits>
std::uint8_t flags(Bits... bits)
{
    // The first argument is bit 0, the next bit 1, and so on: flags(true, false, true) gives 5.
    int value = 0;
    int bit = 1;
    ((value |= bits ? bit : 0, bit <<= 1), ...);
    return std::uint8_t(value);
}

bool bit(std::uint8_t byte, int number)
{
    return (byte >> number) & 1;
}

void encodePhone(MemoryImage &image, int address, const QString &number)
{
    // A number longer than 20 characters, or holding anything but digits and "+", is stored as 20
    // zero bytes rather than cut short. A shorter number is padded with zeros.
    const bool storable
            = number.size() <= 20 && std::all_of(number.cbegin(), number.cend(), [](QChar c) {
                  return (c >= u'0' && c <= u'9') || c == u'+';
              });
    for (int k = 0; k < 20; ++k)
        image[address + k] = storable && k < number.size() ? std::uint8_t(number[k].unicode()) : 0;
}

// Messages are one Windows-1252 byte per character; a character the code
// page lacks is sent as "?", as Windows itself does.
void encodeMessage(MemoryImage &image, int address, const QString &text)
{
    // Texts are cut at 32 characters; shorter ones are padded with zero bytes.
    for (int k = 0; k < 32; ++k)
        image[address + k]
                = k < text.size() ? std::uint8_t(cp1252::fromUnicode(text[k]).value_or('?')) : 0;
}

QString decodePhone(const MemoryImage &image, int address)
{
    QString number;
    for (int k = 0; k < 20; ++k) {
        const std::uint8_t c = image[address + k];
        // The zero padding stops the loop, so the number ends where its digits end.
        if (!((c >= '0' && c <= '9') || c == '+'))
            break;
        number.append(QChar(c));
    }
    return number;
}

QString decodeMessage(const MemoryImage &image, int address)
{
    QByteArray bytes;
    // Stops at the first byte below 32, so the zero padding, or any control byte, ends the
    // message.
    for (int k = 0; k < 32 && image[address + k] >= 32; ++k)
        bytes.append(char(image[address + k]));
    return cp1252::toUnicode(bytes);
}

int decodedSitePosition(const MemoryImage &image, const Registry &registry)
{
    // Positions 0..siteCount are scanned, the last being the extra item, whose siteNumberAt is 0.
    // A later match wins. A number that no position has falls to siteCount, as a stored 0 does.
    const int number = word(image, 2);
    int position = registry.siteCount();
    for (int i = 0; i <= registry.siteCount(); ++i) {
        if (registry.siteNumberAt(i) == number)
            position = i;
    }
    return position;
}

void decodeFootfall(std::uint8_t byte, UnitSettings &s)
{
    s.upCounter = bit(byte, 2);
    s.nightOff = bit(byte, 1);
    // Bit 0 turns footfall on; bit 3 then picks hourly over daily, matching how encodeMemory packs
    // byte 120.
    s.footfall = !bit(byte, 0) ? FootfallOff : bit(byte, 3) ? FootfallHourly : FootfallDaily;
}

QString decimal(int value)
{
    return numbers::formatNumber(value, u"0");
}

// Format "#": no digit at all for 0.
QString decimalOrEmpty(int value)
{
    return value == 0 ? QString() : QString::number(value);
}

} // namespace

QStringList nightTimeItems()
{
    QStringList items;
    // Item p reads as the p-th quarter hour from "00:00", the same positions that putTime and
    // timePosition use.
    for (int quarter = 0; quarter < timeItemCount; ++quarter)
        items << QStringLiteral("%1:%2")
                         .arg(quarter / 4, 2, 10, QChar(u'0'))
                         .arg(quarter % 4 * 15, 2, 10, QChar(u'0'));
    return items;
}

void encodeMemory(UnitSettings &s, const Registry &registry, MemoryImage &image)
{
    // Only setupImageSize bytes are zeroed, so any fields left unset below that read as 0.
    std::fill_n(image.bytes.begin(), setupImageSize, 0);
    image[0] = imagekind::setupCard;
    // No site selected counts as the position after the last site.
    putWord(image, 2, registry.siteNumberAt(s.sitePosition) & 0xFFFF);
    image[7] = 1;
    image[14] = formatMarkerHigh;
    image[15] = formatMarkerLow;

    // Flags start at bit 0 in argument order. Bit 3 is always written as 0. decodeMemory reads bit
    // 6 as the 12-hour style and bit 7 as the clock.
    image[32] = flags(s.countdown, s.negative, s.sound, false, s.countMinutes, s.clockInMode,
                      s.hourStyle == Hour12, s.clock);
    image[39] = flags(s.date, s.dayOfWeek, s.memoryBars, s.battery, s.logo, s.dayDateWithClock,
                      s.flashInspection, s.dateStyle == MonthFirst);
    image[40] = flags(s.cardReset, s.magnet, s.infraRed, s.iButtonReset);
    // Every setting other than off and USA is stored as 0xFF, which decodeMemory reads back as
    // Europe, as it does any byte above 1.
    image[41] = s.daylightSaving == DstOff ? 0 : s.daylightSaving == DstUsa ? 1 : 0xFF;
    // Clock ratio in the high nibble, inspection ratio in the low: 3 and 5 give 0x35.
    image[42] = std::uint8_t(16 * std::clamp(s.clockRatio, 0, 15)
                             + std::clamp(s.inspectionRatio, 0, 15));
    // Seconds take the low 7 bits and the sound switch bit 7: 30 seconds with sound on gives 158.
    // Because seconds are at least 1, this byte is never 0 here, the value decodeMemory takes as
    // the one-day layout.
    image[43] = std::uint8_t(clamped(s.soundSeconds, 1, 120) + (s.sound ? 128 : 0));
    image[46] = std::uint8_t(clamped(s.presses, 1, 120) + (s.switches ? 128 : 0));
    // An out-of-range filter falls back to 10, and the settings' text is rewritten to the stored
    // value, so a typed "300" comes back as "10".
    const qint64 filter = inRangeOr(s.filter, 10, 250, 10);
    image[47] = std::uint8_t(filter);
    s.filter = decimal(int(filter));
    std::copy(modelFeatures.cbegin(), modelFeatures.cend(), image.bytes.begin() + 48);

    const qint64 ceiling = s.upCounter ? (s.countMinutes ? 9999 : 5999) : 1440;
    for (int d = 0; d < dayCount; ++d) {
        // Each day takes 8 bytes from 64: day count, night count, night start and night end; the
        // second day starts at 80.
        const int base = 64 + 8 * d;
        putWord(image, base, clamped(s.days[d].dayCount, 1, ceiling));
        putWord(image, base + 2, clamped(s.days[d].nightCount, 1, ceiling));
        putTime(image, base + 4, s.days[d].nightStart);
        putTime(image, base + 6, s.days[d].nightEnd);
    }
    // Units that know only one day read Sunday's record here.
    image[33] = image[64];
    image[34] = image[65];
    // The night count goes to 44..45 and the night times to 35..38, the addresses decodeMemory
    // reads for a one-day image.
    image[44] = image[66];
    image[45] = image[67];
    image[35] = image[68];
    image[36] = image[69];
    image[37] = image[70];
    image[38] = image[71];

    image[120] = flags(s.footfall != FootfallOff, s.nightOff, s.upCounter,
                       s.footfall == FootfallHourly);

    for (int i = 0; i < phoneCount; ++i) {
        const auto &t = s.phones[i].triggers;
        // Each phone's five triggers are bits 0..4 of its own byte at 256 plus the phone's index.
        image[256 + i] = flags(t[0], t[1], t[2], t[3], t[4]);
    }
    // Repeat minutes outside 5..120 become 10, while the SMS limit below is pulled to the nearer
    // bound.
    image[260] = std::uint8_t(inRangeOr(s.repeatMinutes, 5, 120, 10));
    image[261] = std::uint8_t(clamped(s.smsLimit, 2, 50));
    putWord(image, 262, clamped(s.footfallTrigger, 0, 65535));
    for (int i = 0; i < phoneCount; ++i)
        encodePhone(image, 264 + 20 * i, s.phones[i].number);
    for (int i = 0; i < messageCount; ++i)
        encodeMessage(image, 352 + 32 * i, s.messages[i]);
}

void layOutInstaller(MemoryImage &image, qint32 site, qint32 firstUnit)
{
    // Only bytes 0..7 are written; the rest of the image keeps what it held. Site and first unit
    // number go high byte first into 2..3 and 4..5.
    image[0] = imagekind::installerCard;
    image[1] = 0x86;
    image[2] = std::uint8_t((site >> 8) & 0xFF);
    image[3] = std::uint8_t(site & 0xFF);
    image[4] = std::uint8_t((firstUnit >> 8) & 0xFF);
    image[5] = std::uint8_t(firstUnit & 0xFF);
    image[6] = 0;
    image[7] = 1;
}

QString kindRefusal(const MemoryImage &image, ImageSource source)
{
    // An empty string means the image may be decoded. A setup file is accepted whatever its kind
    // byte.
    const std::uint8_t kind = image[0];
    switch (source) {
    case ImageSource::SmartCard:
        if (kind != imagekind::readSetupCard && kind != imagekind::setupCard
            && kind != imagekind::managerCard && kind != imagekind::managerCard64K)
            return QStringLiteral("Incorrect Card Type");
        break;
    case ImageSource::IButton:
        if (kind != imagekind::setupIButton)
            return QStringLiteral("Incorrect I-Button Type");
        break;
    case ImageSource::SetupFile:
        break;
    }
    return {};
}

UnitSettings decodeMemory(const MemoryImage &image, ImageSource source, const Registry &registry,
                          UnitSettings s)
{
    // A setup file, or a card or I-Button holding a setup image, is decoded in full. Any other
    // kind updates only the footfall settings, and the rest of s is returned as passed in.
    const bool full = source == ImageSource::SetupFile || image[0] == imagekind::setupCard
                      || image[0] == imagekind::setupIButton;
    if (full) {
        s.sitePosition = decodedSitePosition(image, registry);

        const std::uint8_t modes = image[32];
        s.clock = bit(modes, 7);
        s.clockInMode = bit(modes, 5);
        s.countMinutes = bit(modes, 4);
        s.sound = bit(modes, 2);
        s.negative = bit(modes, 1);
        s.countdown = bit(modes, 0);
        s.hourStyle = bit(modes, 6) ? Hour12 : Hour24;

        const std::uint8_t display = image[39];
        s.dateStyle = bit(display, 7) ? MonthFirst : DayFirst;
        s.flashInspection = bit(display, 6);
        s.dayDateWithClock = bit(display, 5);
        s.logo = bit(display, 4);
        s.battery = bit(display, 3);
        s.memoryBars = bit(display, 2);
        s.dayOfWeek = bit(display, 1);
        s.date = bit(display, 0);

        const std::uint8_t resets = image[40];
        s.cardReset = bit(resets, 0);
        s.magnet = bit(resets, 1);
        s.infraRed = bit(resets, 2);
        s.iButtonReset = bit(resets, 3);

        // 0 is off, 1 is USA, and any other byte is Europe.
        s.daylightSaving = image[41] == 0 ? DstOff : image[41] == 1 ? DstUsa : DstEurope;
        s.inspectionRatio = image[42] % 16;
        s.clockRatio = image[42] / 16;

        s.sound = bit(image[43], 7);
        // Byte 158 gives sound on and "30"; byte 128 gives sound on and an empty field.
        s.soundSeconds = decimalOrEmpty(image[43] % 128);
        s.switches = bit(image[46], 7);
        s.presses = decimalOrEmpty(image[46] % 128);
        s.filter = decimal(image[47]);

        // A sound byte of 0 marks the older image that holds one day only.
        const bool singleDay = image[43] == 0;
        for (int d = 0; d < dayCount; ++d) {
            const int base = 64 + 8 * d;
            DaySettings &day = s.days[d];
            // In the one-day layout, every day gets the same values, read from the copies at 33,
            // 44 and 35..38.
            day.dayCount = decimal(singleDay ? word(image, 33) : word(image, base));
            day.nightCount = decimal(singleDay ? word(image, 44) : word(image, base + 2));
            day.nightStart = singleDay ? timePosition(image[35], image[36])
                                       : timePosition(image[base + 4], image[base + 5]);
            day.nightEnd = singleDay ? timePosition(image[37], image[38])
                                     : timePosition(image[base + 6], image[base + 7]);
        }

        for (int i = 0; i < phoneCount; ++i) {
            for (int k = 0; k < triggerCount; ++k)
                s.phones[i].triggers[k] = bit(image[256 + i], k);
        }
        s.repeatMinutes = decimal(image[260]);
        // The SMS limit is pulled into 2..50, the range encodeMemory stores, while the repeat
        // minutes are shown as stored.
        s.smsLimit = decimal(std::clamp<int>(image[261], 2, 50));
        s.footfallTrigger = decimal(word(image, 262));
        for (int i = 0; i < phoneCount; ++i)
            s.phones[i].number = decodePhone(image, 264 + 20 * i);
        for (int i = 0; i < messageCount; ++i)
            s.messages[i] = decodeMessage(image, 352 + 32 * i);
    }
    // Footfall is decoded from byte 120 for every image, full or not.
    decodeFootfall(image[120], s);
    return s;
}

} // namespace setup
