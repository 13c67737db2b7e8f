/*
 * Tests the setup codec that turns a UnitSettings screen into a memory image and back.
 * encodeMemory writes the image using the registry's site list, and decodeMemory reads it using
 * the image source and the current screen. The data rows trace how out-of-range text boxes, phone
 * numbers, messages and sites are encoded, and how night times and the single-day form are
 * decoded. Further tests cover which image kinds each source accepts, and a seeded random round
 * trip in which decoding and then encoding again must reproduce the bytes.
 */
#include "platform/randomsource.h"
#include "registry/registry.h"
#include "settings/memorycodec.h"
#include "support/scripteddialogs.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace setup;

namespace {

// Holds one image that every encode overwrites; the registry is empty unless a test sets its
// sites.
struct Fixture
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    RandomSource random {11};
    Registry registry {dir.path(), dialogs, random};
    MemoryImage image;

    QByteArray encode(UnitSettings settings)
    {
        encodeMemory(settings, registry, image);
        // Returns only the setup part of the image, setupImageSize bytes from address 0.
        return bytes(0, setupImageSize);
    }
    // from plus count must lie within the image.
    QByteArray bytes(int from, int count) const
    {
        return QByteArray(reinterpret_cast<const char *>(image.bytes.data()) + from, count);
    }
};

UnitSettings randomSettings(RandomSource &random)
{
    // Scales next() by limit and truncates it to an int. With seeded sources this gives the same
    // screens on every run.
    auto number = [&random](int limit) {
        return int(random.next() * limit);
    };
    auto tick = [&random] {
        return random.next() < 0.5;
    };
    UnitSettings s;
    s.sitePosition = number(3);
    for (bool *box :
         {&s.countdown,       &s.negative,   &s.sound,    &s.countMinutes, &s.clockInMode,
          &s.clock,           &s.switches,   &s.nightOff, &s.upCounter,    &s.date,
          &s.dayOfWeek,       &s.memoryBars, &s.battery,  &s.logo,         &s.dayDateWithClock,
          &s.flashInspection, &s.cardReset,  &s.magnet,   &s.infraRed,     &s.iButtonReset})
        *box = tick();
    // Several ranges reach past valid values, such as sound seconds down to -20 and the footfall
    // trigger above 65535, so the codec's limits are exercised.
    s.hourStyle = number(2);
    s.dateStyle = number(2);
    s.daylightSaving = number(3);
    s.clockRatio = number(16);
    s.inspectionRatio = number(16);
    s.footfall = number(3);
    s.soundSeconds = QString::number(number(200) - 20);
    s.presses = QString::number(number(200));
    s.filter = QString::number(number(300));
    for (DaySettings &day : s.days) {
        day = {QString::number(number(12000)), QString::number(number(12000)),
               number(timeItemCount), number(timeItemCount)};
    }
    for (PhoneSettings &phone : s.phones) {
        // "0 1" has a blank inside, so it encodes as an empty number.
        phone.number = tick() ? u"+44"_s + QString::number(number(1000000)) : u"0 1"_s;
        for (bool &trigger : phone.triggers)
            trigger = tick();
    }
    s.repeatMinutes = QString::number(number(130));
    s.smsLimit = QString::number(number(60));
    s.footfallTrigger = QString::number(number(70000));
    for (QString &message : s.messages)
        message = QString(number(40), QChar(u'a' + number(26)));
    return s;
}

} // namespace

class TestMemoryCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void encodesDefaultScreen();
    void clampsNumbers_data();
    void clampsNumbers();
    void encodesPhoneNumbers_data();
    void encodesPhoneNumbers();
    void encodesMessages();
    void encodesSite();
    void decodesNightTimes_data();
    void decodesNightTimes();
    void decodesSingleDayForm();
    void checksKindForSource_data();
    void checksKindForSource();
    void managerCardSetsOnlyFootfall();
    void roundTripsRandomScreens();
};

void TestMemoryCodec::encodesDefaultScreen()
{
    Fixture f;
    const QByteArray image = f.encode(UnitSettings {});
    // The default screen encodes as the setup-card kind.
    QCOMPARE(quint8(image[0]), 0xA1);
    QCOMPARE(image.mid(1, 15), QByteArray::fromHex("000000000000"
                                                   "01"
                                                   "000000000000"
                                                   "2719"));
    QCOMPARE(image.mid(16, 16), QByteArray(16, 0));
    QCOMPARE(image.mid(32, 16).toHex(), "87003c23000700"
                                        "7f05ff44940078"
                                        "8514"_ba);
    QCOMPARE(image.mid(48, 16).toHex(), "18041904"
                                        "7b05ff7d"
                                        "ffffff7f"
                                        "ff7fff7f"_ba);
    // Each of the dayCount day records is 8 bytes from address 64, and all are the same on the
    // default screen.
    for (int d = 0; d < dayCount; ++d)
        QCOMPARE(image.mid(64 + 8 * d, 8), QByteArray::fromHex("003c007823000700"));
    QCOMPARE(quint8(image[120]), 0);
    QCOMPARE(image.mid(121, 135), QByteArray(135, 0));
    QCOMPARE(image.mid(256, 8), QByteArray::fromHex("000000000a030064"));
    QCOMPARE(image.mid(264, 88), QByteArray(88, 0));
    // Messages are 32-byte fields, padded with zeros.
    QCOMPARE(image.mid(352, 32), "Inspection Due"_ba + QByteArray(18, 0));
    QCOMPARE(image.mid(480, 32), "Footfall Limit"_ba + QByteArray(18, 0));
}

// Each row sets one text box and checks the bytes it encodes to.
void TestMemoryCodec::clampsNumbers_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("upCounter");
    QTest::addColumn<bool>("minutes");
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("day 2000, up and minutes")
            << u"day"_s << u"2000"_s << true << true << 88 << QByteArray::fromHex("07d0");
    QTest::newRow("day 2000, up only")
            << u"day"_s << u"2000"_s << true << false << 88 << QByteArray::fromHex("07d0");
    QTest::newRow("day 6000, up only")
            << u"day"_s << u"6000"_s << true << false << 88 << QByteArray::fromHex("176f");
    QTest::newRow("day 12000, up and minutes")
            << u"day"_s << u"12000"_s << true << true << 88 << QByteArray::fromHex("270f");
    QTest::newRow("day 2000, neither")
            << u"day"_s << u"2000"_s << false << false << 88 << QByteArray::fromHex("05a0");
    QTest::newRow("day 0") << u"day"_s << u"0"_s << false << false << 88
                           << QByteArray::fromHex("0001");
    QTest::newRow("day beyond 32 bits")
            << u"day"_s << u"99999999999"_s << false << false << 88 << QByteArray::fromHex("05a0");
    QTest::newRow("day below 32 bits")
            << u"day"_s << u"-99999999999"_s << false << false << 88 << QByteArray::fromHex("0001");
    // A filter outside 10 to 250 is not clamped but replaced by 10, as the 5 and 251 rows show.
    QTest::newRow("filter 5") << u"filter"_s << u"5"_s << false << false << 47 << "\x0a"_ba;
    QTest::newRow("filter 250") << u"filter"_s << u"250"_s << false << false << 47 << "\xfa"_ba;
    QTest::newRow("filter 251") << u"filter"_s << u"251"_s << false << false << 47 << "\x0a"_ba;
    // Repeat minutes outside 5 to 120 are likewise replaced by 10.
    QTest::newRow("repeat 4") << u"repeat"_s << u"4"_s << false << false << 260 << "\x0a"_ba;
    QTest::newRow("repeat 5") << u"repeat"_s << u"5"_s << false << false << 260 << "\x05"_ba;
    QTest::newRow("repeat 120") << u"repeat"_s << u"120"_s << false << false << 260 << "\x78"_ba;
    QTest::newRow("repeat 121") << u"repeat"_s << u"121"_s << false << false << 260 << "\x0a"_ba;
    // The rows expect 0x80 plus a value held in 1 to 120: 0 gives 0x81, 500 gives 0xf8, and "&H10"
    // is read as hex 16, giving 0x90.
    QTest::newRow("sound 0") << u"sound"_s << u"0"_s << false << false << 43 << "\x81"_ba;
    QTest::newRow("sound 500") << u"sound"_s << u"500"_s << false << false << 43 << "\xf8"_ba;
    QTest::newRow("sound hex") << u"sound"_s << u"&H10"_s << false << false << 43 << "\x90"_ba;
    // The SMS limit is held in 2 to 50.
    QTest::newRow("sms limit 1") << u"limit"_s << u"1"_s << false << false << 261 << "\x02"_ba;
    QTest::newRow("sms limit 51") << u"limit"_s << u"51"_s << false << false << 261 << "\x32"_ba;
    // The footfall trigger is held in 0 to 65535 over two bytes.
    QTest::newRow("trigger 70000")
            << u"trigger"_s << u"70000"_s << false << false << 262 << QByteArray::fromHex("ffff");
    QTest::newRow("trigger -1") << u"trigger"_s << u"-1"_s << false << false << 262
                                << QByteArray::fromHex("0000");
}

void TestMemoryCodec::clampsNumbers()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, address);
    QFETCH(QByteArray, expected);
    Fixture f;
    UnitSettings s;
    QFETCH(bool, upCounter);
    QFETCH(bool, minutes);
    s.upCounter = upCounter;
    s.countMinutes = minutes;
    if (field == u"day")
        s.days[3].dayCount = text;
    else if (field == u"filter")
        s.filter = text;
    else if (field == u"repeat")
        s.repeatMinutes = text;
    else if (field == u"sound")
        s.soundSeconds = text;
    else if (field == u"limit")
        s.smsLimit = text;
    else
        s.footfallTrigger = text;
    encodeMemory(s, f.registry, f.image);
    QCOMPARE(f.bytes(address, expected.size()).toHex(), expected.toHex());
    // encodeMemory writes the replacement back into the filter text, so 5 becomes "10".
    if (field == u"filter") // the screen shows what was encoded
        QCOMPARE(s.filter, QString::number(quint8(expected[0])));
}

void TestMemoryCodec::encodesPhoneNumbers_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QByteArray>("expected");
    // Only '+' and digits are kept, in a 20-byte zero-padded field. Any other character, more than
    // 20 characters, or empty text gives all zeros.
    QTest::newRow("plus and digits") << u"+447123"_s << "+447123"_ba + QByteArray(13, 0);
    QTest::newRow("blank inside") << u"+447 123"_s << QByteArray(20, 0);
    QTest::newRow("dash") << u"0123-456"_s << QByteArray(20, 0);
    QTest::newRow("20 digits") << QString(20, u'9') << QByteArray(20, '9');
    QTest::newRow("21 digits") << QString(21, u'9') << QByteArray(20, 0);
    QTest::newRow("empty") << QString() << QByteArray(20, 0);
}

void TestMemoryCodec::encodesPhoneNumbers()
{
    QFETCH(QString, number);
    QFETCH(QByteArray, expected);
    Fixture f;
    UnitSettings s;
    s.phones[1].number = number;
    encodeMemory(s, f.registry, f.image);
    // Phone 1's field starts at address 284.
    QCOMPARE(f.bytes(284, 20), expected);
    // Decoding returns the bytes up to the first zero, so a refused number comes back empty.
    QCOMPARE(decodeMemory(f.image, ImageSource::SetupFile, f.registry, {}).phones[1].number,
             QString::fromLatin1(expected.constData()));
}

void TestMemoryCodec::encodesMessages()
{
    Fixture f;
    UnitSettings s;
    s.messages[0] = QString(40, u'x');
    // é and € have single-byte codes (0xe9 and 0x80), while Ж becomes '?'.
    s.messages[1] = u"Caf\u00e9 \u20ac \u0416"_s; // the last has no single-byte code
    s.messages[4].clear();
    encodeMemory(s, f.registry, f.image);
    // Forty characters are cut to the 32-byte field, and decoding returns 32.
    QCOMPARE(f.bytes(352, 32), QByteArray(32, 'x'));
    QCOMPARE(f.bytes(384, 32), "Caf\xe9 \x80 ?"_ba + QByteArray(24, 0));
    QCOMPARE(f.bytes(480, 32), QByteArray(32, 0));
    const UnitSettings decoded = decodeMemory(f.image, ImageSource::SetupFile, f.registry, {});
    QCOMPARE(decoded.messages[0], QString(32, u'x'));
    QCOMPARE(decoded.messages[1], u"Caf\u00e9 \u20ac ?"_s);
    QCOMPARE(decoded.messages[4], QString());
}

void TestMemoryCodec::encodesSite()
{
    Fixture f;
    f.registry.sites = {{u"North"_s, 0x1234}, {u"South"_s, 70000}};
    UnitSettings s;
    s.sitePosition = 1;
    encodeMemory(s, f.registry, f.image);
    // Only the low 16 bits of a site code fit: 70000 gives 0x1170.
    QCOMPARE(f.bytes(2, 2), QByteArray::fromHex("1170")); // low 16 bits of 70000
    s.sitePosition = 0;
    encodeMemory(s, f.registry, f.image);
    QCOMPARE(f.bytes(2, 2), QByteArray::fromHex("1234"));
    QCOMPARE(decodeMemory(f.image, ImageSource::SetupFile, f.registry, {}).sitePosition, 0);
    // Position 2 is one past the two sites, the "Unknown" entry. Both it and -1 encode as zero.
    for (int unknown : {2, -1}) { // "Unknown", and no selection
        s.sitePosition = unknown;
        encodeMemory(s, f.registry, f.image);
        QCOMPARE(f.bytes(2, 2), QByteArray(2, 0));
    }
    f.image[2] = 0x55; // a site that is not registered
    // A code that matches no site decodes as position 2, the entry after the list.
    QCOMPARE(decodeMemory(f.image, ImageSource::SetupFile, f.registry, {}).sitePosition, 2);
}

void TestMemoryCodec::decodesNightTimes_data()
{
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("item");
    // The hours and minutes bytes are read as two-digit BCD pairs, as the quarter row shows.
    QTest::newRow("beyond the list") << 0x25 << 0x50 << u"23:45"_s;
    // A time between quarters drops to the quarter before it, 07:20 to 07:15. A time beyond the
    // list, or with a hex tens digit, gives the last item, 23:45.
    QTest::newRow("between quarters") << 0x07 << 0x20 << u"07:15"_s;
    QTest::newRow("quarter") << 0x12 << 0x30 << u"12:30"_s;
    QTest::newRow("hex tens digit") << 0x1E << 0x00 << u"23:45"_s;
    QTest::newRow("midnight") << 0x00 << 0x00 << u"00:00"_s;
}

void TestMemoryCodec::decodesNightTimes()
{
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(QString, item);
    Fixture f;
    f.encode(UnitSettings {});
    // Day 2's record starts at 64 + 16; offsets 4 and 5 hold its night start.
    f.image[64 + 8 * 2 + 4] = std::uint8_t(hours);
    f.image[64 + 8 * 2 + 5] = std::uint8_t(minutes);
    const UnitSettings decoded = decodeMemory(f.image, ImageSource::SmartCard, f.registry, {});
    QCOMPARE(nightTimeItems().value(decoded.days[2].nightStart), item);
}

void TestMemoryCodec::decodesSingleDayForm()
{
    Fixture f;
    f.encode(UnitSettings {});
    // A zero at address 43 selects the single-day form, read from addresses 33 to 38 and 44 to 45.
    f.image[43] = 0;
    // 0x012C is 300.
    f.image[33] = 0x01; // day count 300
    f.image[34] = 0x2C;
    f.image[44] = 0x00; // night count 7
    f.image[45] = 0x07;
    // 22:15 and 06:45. Items are quarter hours from 00:00, so these are 22*4+1 and 6*4+3.
    f.image[35] = 0x22;
    f.image[36] = 0x15;
    f.image[37] = 0x06;
    f.image[38] = 0x45;
    // The single-day form fills every day from the header and ignores the week table.
    f.image[64] = 0x7F; // the week table is ignored
    const UnitSettings decoded = decodeMemory(f.image, ImageSource::SmartCard, f.registry, {});
    for (const DaySettings &day : decoded.days)
        QCOMPARE(day, (DaySettings {u"300"_s, u"7"_s, 22 * 4 + 1, 6 * 4 + 3}));
    // In this form the sound settings come back empty and off.
    QCOMPARE(decoded.soundSeconds, QString());
    QVERIFY(!decoded.sound);
}

void TestMemoryCodec::checksKindForSource_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("refusal");
    const int card = int(ImageSource::SmartCard);
    const int button = int(ImageSource::IButton);
    const int file = int(ImageSource::SetupFile);
    // A smart card accepts the setup, read-setup and two manager kinds, and refuses the I-Button
    // and installer kinds and zero.
    for (int kind : {0xA1, 0xA2, 0xB1, 0xB2})
        QTest::addRow("card %x", kind) << kind << card << QString();
    for (int kind : {0xC1, 0xD1, 0x00, 0xC3})
        QTest::addRow("card %x", kind) << kind << card << u"Incorrect Card Type"_s;
    // An I-Button accepts 0xC1 and refuses the other kinds listed here.
    QTest::newRow("I-Button c1") << 0xC1 << button << QString();
    for (int kind : {0xC2, 0xC3, 0xA1})
        QTest::addRow("I-Button %x", kind) << kind << button << u"Incorrect I-Button Type"_s;
    QTest::newRow("file b1") << 0xB1 << file << QString();
}

void TestMemoryCodec::checksKindForSource()
{
    QFETCH(int, kind);
    QFETCH(int, source);
    Fixture f;
    f.image[0] = std::uint8_t(kind);
    QTEST(kindRefusal(f.image, ImageSource(source)), "refusal");
}

void TestMemoryCodec::managerCardSetsOnlyFootfall()
{
    Fixture f;
    UnitSettings written;
    written.countdown = false;
    written.footfall = FootfallHourly;
    written.nightOff = true;
    written.upCounter = true;
    f.encode(written);
    // From a smart card, both kinds yield the default screen except for footfall, nightOff and
    // upCounter, which the image carries. countdown, written as false, stays at the default.
    UnitSettings expected; // the screen as it was, but for the footfall byte
    expected.footfall = FootfallHourly;
    expected.nightOff = true;
    expected.upCounter = true;
    for (std::uint8_t kind : {imagekind::managerCard, imagekind::readSetupCard}) {
        f.image[0] = kind;
        QCOMPARE(decodeMemory(f.image, ImageSource::SmartCard, f.registry, {}), expected);
    }
    f.image[0] = imagekind::managerCard;
    // From a setup file the same manager kind is decoded in full, so countdown comes back false.
    QCOMPARE(decodeMemory(f.image, ImageSource::SetupFile, f.registry, {}).countdown, false);
}

void TestMemoryCodec::roundTripsRandomScreens()
{
    Fixture f;
    f.registry.sites = {{u"North"_s, 512}, {u"South"_s, 1033}};
    RandomSource random(2024);
    for (int round = 0; round < 500; ++round) {
        const QByteArray first = f.encode(randomSettings(random));
        // The kind byte alternates between setup I-Button and setup card, with the matching
        // source, so both decode paths are checked.
        f.image[0] = round % 2 ? imagekind::setupIButton : imagekind::setupCard;
        const ImageSource source = round % 2 ? ImageSource::IButton : ImageSource::SmartCard;
        const UnitSettings decoded = decodeMemory(f.image, source, f.registry, {});
        const QByteArray second = f.encode(decoded);
        // The second encode must equal the first byte for byte: values the first encode clamped or
        // replaced must survive the decode unchanged.
        QCOMPARE(second.toHex(), first.toHex());
    }
}

QTEST_GUILESS_MAIN(TestMemoryCodec)
#include "tst_memorycodec.moc"
