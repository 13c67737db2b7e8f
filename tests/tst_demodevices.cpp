// The demo's installation and media, without a window: a data folder made
// afresh with the registry and settings, and media filled as the program
// itself fills them, which its own codecs read back.

#include "activity/activitylog.h"
#include "demo/demodevices.h"
#include "demo/demofolder.h"
#include "operator/operatorcard.h"
#include "platform/iniprofile.h"
#include "platform/instancelock.h"
#include "platform/medium.h"
#include "platform/randomsource.h"
#include "platform/simulated/ibutton.h"
#include "platform/simulated/simulatedreaders.h"
#include "platform/simulated/virtualcard.h"
#include "registry/registry.h"
#include "settings/memorycodec.h"
#include "settings/settings.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <set>

using namespace Qt::StringLiterals;
using Card = DemoDevices::Card;
using IButtonMedium = DemoDevices::IButtonMedium;

namespace {

// A fixed day, so the demo media's event dates can be checked against a known 31-day window.
const QDate today(2026, 3, 31);

// The demo folder prepared, its registry loaded, and the demo's media.
struct DemoBench
{
    // The registry member is built before this body runs, but its files exist only after
    // prepareFolder, so the three loads must come after it.
    DemoBench()
    {
        QVERIFY(demo::prepareFolder(folder()));
        registry.loadSitesDataFile();
        registry.loadCardsDataFile(true);
        registry.loadUnitsDataFile();
    }

    QString folder() const { return dir.filePath(u"demo"_s); }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    RandomSource random {1};
    // Declared after dir, dialogs and random, which it uses; folder() also reads dir.
    Registry registry {folder(), dialogs, random};
    SimulatedReaders readers;
    std::unique_ptr<DemoDevices> devices;

    // Built on first use, so tests that only check the folder never make media, and later calls
    // return the same devices.
    DemoDevices &media()
    {
        if (!devices)
            devices = std::make_unique<DemoDevices>(readers, registry, demo::companyCode, today);
        return *devices;
    }
};

// Copies the medium's bytes from the start of the image, and the remaining bytes keep their
// default values.
MemoryImage imageOf(const std::vector<std::uint8_t> &memory)
{
    MemoryImage image;
    std::copy(memory.begin(), memory.end(), image.bytes.begin());
    return image;
}

MemoryImage memoryOf(DemoDevices &devices, Card card)
{
    return imageOf(devices.card(card).memory());
}

MemoryImage memoryOf(DemoDevices &devices, IButtonMedium medium)
{
    // The dynamic_cast on a reference throws std::bad_cast if the medium is not a Ds1996.
    return imageOf(dynamic_cast<Ds1996 &>(devices.iButton(medium)).memory);
}

} // namespace

class TestDemoDevices : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void folderIsMadeAfresh();
    void folderInUseIsLeftAlone();
    void managerMediaHoldAMonth_data();
    void managerMediaHoldAMonth();
    void setupMediaDecode_data();
    void setupMediaDecode();
    void operatorCardNamesRegisteredOperator();
    void oneMediumPerReader();
    void pullPartWayIsSpentOnce();
};

// A file left from a previous demo must be removed when the folder is prepared again.
void TestDemoDevices::folderIsMadeAfresh()
{
    DemoBench bench;
    const QString leftOver = QDir(bench.folder()).filePath(u"unit12.csv"_s);
    QVERIFY(writeFile(leftOver, "from the last demo\r\n"));
    QVERIFY(demo::prepareFolder(bench.folder()));
    QVERIFY(!QFile::exists(leftOver));

    // The settings read back have both readers on and the demo company code, and the loaded
    // registry holds exactly the demo's sites, units and operators.
    Settings settings;
    loadSettings(settings, IniProfile(QDir(bench.folder()).filePath(u"Tarnell.ini"_s)));
    QVERIFY(settings.CardON);
    QVERIFY(settings.IButtonON);
    QCOMPARE(settings.CompanyCode, demo::companyCode);
    QCOMPARE(bench.registry.sites, demo::sites());
    QCOMPARE(bench.registry.units, demo::units());
    QCOMPARE(bench.registry.cards, demo::operators());
    QVERIFY(bench.dialogs.allAnswered());
}

// A demo still running on the folder keeps it.
void TestDemoDevices::folderInUseIsLeftAlone()
{
    DemoBench bench;
    platform::InstanceLock running(QDir(bench.folder()).filePath(u"orvane-setup.lock"_s));
    QCOMPARE(running.tryLock(), platform::InstanceLock::Outcome::Locked);
    const platform::Result<> prepared = demo::prepareFolder(bench.folder());
    QVERIFY(!prepared);
    QCOMPARE(prepared.failure().text, u"A demo is already running."_s);
    QVERIFY(QFile::exists(QDir(bench.folder()).filePath(u"CardList.txt"_s)));
}

void TestDemoDevices::managerMediaHoldAMonth_data()
{
    QTest::addColumn<bool>("iButton");
    QTest::newRow("manager card") << false;
    QTest::newRow("manager I-Button") << true;
}

// Every event kind, over several units, in the month before today, every
// card number a registered operator's, and every record within the medium.
void TestDemoDevices::managerMediaHoldAMonth()
{
    QFETCH(bool, iButton);
    DemoBench bench;
    DemoDevices &devices = bench.media();
    const MemoryImage image = iButton ? memoryOf(devices, IButtonMedium::Manager)
                                      : memoryOf(devices, Card::Manager);
    const int size = iButton ? iButtonMemorySize : devices.card(Card::Manager).capacity();
    // Byte 0 holds the image kind, and bytes 6 and 7 the company code, high byte first.
    QCOMPARE(image[0], iButton ? imagekind::managerIButton : imagekind::managerCard);
    QCOMPARE(image[6] << 8 | image[7], demo::companyCode);

    const QList<activity::Record> records = activity::reachableRecords(image, size);
    // Every record counted in the header must be reachable within the medium's size.
    QCOMPARE(records.size(), activity::recordCount(image));
    std::set<int> units;
    std::set<int> codes;
    const QDate monthBefore = today.addDays(-31);
    for (const activity::Record &record : records) {
        units.insert(record.unit);
        QVERIFY(!bench.registry.getSiteName(record.site).contains(u"Unknown"_s));
        for (const activity::Event &event : record.events) {
            codes.insert(event.code);
            // Event years are kept as an offset from 2000. The window runs from 31 days before
            // today up to, but not including, today.
            const QDate day(2000 + event.date.year, event.date.month, event.date.day);
            QVERIFY2(day >= monthBefore && day < today, qPrintable(day.toString()));
            if (activity::usesCard(event.code))
                QVERIFY(bench.registry.hasCardNumber(event.value));
        }
    }
    QVERIFY(units.size() >= 2);
    // With 15 distinct codes ranging from 1 to 15, every code from 1 to 15 appears.
    QCOMPARE(codes.size(), std::size_t(15));
    QCOMPARE(*codes.begin(), 1);
    QCOMPARE(*codes.rbegin(), 15);
}

void TestDemoDevices::setupMediaDecode_data()
{
    QTest::addColumn<QString>("medium");
    QTest::addColumn<int>("kind");
    QTest::newRow("setup card") << u"setup card"_s << int(imagekind::setupCard);
    QTest::newRow("installer card") << u"installer card"_s << int(imagekind::installerCard);
    QTest::newRow("setup I-Button") << u"setup I-Button"_s << int(imagekind::setupIButton);
}

void TestDemoDevices::setupMediaDecode()
{
    QFETCH(QString, medium);
    QFETCH(int, kind);
    DemoBench bench;
    DemoDevices &devices = bench.media();
    const bool iButton = medium.endsWith(u"I-Button"_s);
    const MemoryImage image = iButton                     ? memoryOf(devices, IButtonMedium::Setup)
                              : medium == u"setup card"_s ? memoryOf(devices, Card::Setup)
                                                          : memoryOf(devices, Card::Installer);
    QCOMPARE(image[0], kind);
    // Both setup kinds and the installer card carry the format marker in bytes 14 and 15.
    QCOMPARE(image[14], formatMarkerHigh);
    QCOMPARE(image[15], formatMarkerLow);
    const auto source = iButton ? setup::ImageSource::IButton : setup::ImageSource::SmartCard;
    if (kind == imagekind::installerCard) {
        // Bytes 2 and 3, high byte first, give a site the registry knows.
        QVERIFY(!bench.registry.getSiteName(image[2] << 8 | image[3]).contains(u"Unknown"_s));
        return; // installer cards are named, not decoded onto the screen
    }
    QCOMPARE(setup::kindRefusal(image, source), QString());
    // The setup media pass the kind check and decode to default unit settings.
    QCOMPARE(setup::decodeMemory(image, source, bench.registry, {}), setup::UnitSettings {});
}

void TestDemoDevices::operatorCardNamesRegisteredOperator()
{
    DemoBench bench;
    const VirtualCard &card = bench.media().card(Card::Operator);
    std::array<std::int32_t, 257> cardData {};
    const VirtualCard::Bytes memory = card.memory();
    std::copy(memory.begin(), memory.end(), cardData.begin());
    // Entries 30 and 31 hold the company code, high byte first.
    QCOMPARE(cardData[30] << 8 | cardData[31], demo::companyCode);
    const std::optional<operatorcard::Identity> identity = operatorcard::readRecord(cardData);
    QVERIFY(identity);
    const CardEntry person = demo::cardOperator();
    QCOMPARE(identity->number, person.number);
    QCOMPARE(identity->site, person.siteNumber);
    QCOMPARE(identity->flags, person.flagBits);
    const VirtualCard::Code psc = card.psc();
    // The code stored in the record is the card's own PSC, and it differs from the blank one.
    QCOMPARE(identity->psc, (operatorcard::Psc {psc[0], psc[1], psc[2]}));
    QVERIFY(identity->psc != operatorcard::blankPSC);
    QVERIFY(bench.registry.hasCardNumber(person.number));

    const IButton &token = bench.media().iButton(IButtonMedium::Operator);
    QCOMPARE(token.rom()[0], ibuttonfamily::identity);
    // The I-Button's ROM byte 0 is the identity family, and bytes 1 and 2, low byte first, give a
    // registered card number.
    QVERIFY(bench.registry.hasCardNumber(token.rom()[2] << 8 | token.rom()[1]));
}

void TestDemoDevices::oneMediumPerReader()
{
    DemoBench bench;
    DemoDevices &devices = bench.media();
    QSignalSpy changed(&devices, &DemoDevices::changed);
    devices.insertCard(Card::Setup);
    devices.insertCard(Card::Blank64K);
    // A second insert replaces the first card, and the simulated readers show the same media as
    // the devices.
    QCOMPARE(devices.cardInReader(), Card::Blank64K);
    QCOMPARE(bench.readers.cards.card(), &devices.card(Card::Blank64K));
    devices.touchIButton(IButtonMedium::Setup);
    devices.touchIButton(IButtonMedium::Operator);
    QCOMPARE(devices.iButtonOnReader(), IButtonMedium::Operator);
    QCOMPARE(bench.readers.adapter.iButton(), &devices.iButton(IButtonMedium::Operator));
    devices.removeCard();
    devices.removeIButton();
    QCOMPARE(devices.cardInReader(), std::nullopt);
    QCOMPARE(bench.readers.cards.card(), nullptr);
    QCOMPARE(bench.readers.adapter.iButton(), nullptr);
    // Six changes, one for each insert, touch and remove above.
    QCOMPARE(changed.count(), 6);
}

// The I-Button leaves after the bytes of its memory asked for, however
// often its ROM is read first; the fault is then spent for both readers,
// and the devices say what is left in them.
void TestDemoDevices::pullPartWayIsSpentOnce()
{
    DemoBench bench;
    DemoDevices &devices = bench.media();
    devices.insertCard(Card::Blank64K);
    // The pull is set before the I-Button is touched, and the five bytes are reported while it
    // waits.
    devices.pullPartWay(5);
    devices.touchIButton(IButtonMedium::Setup);
    QCOMPARE(devices.pullAfterBytes(), 5);
    QSignalSpy changed(&devices, &DemoDevices::changed);
    Ds2480Adapter &adapter = bench.readers.adapter;
    adapter.powerUp();
    adapter.take(0xC1); // calibration
    const QByteArray readRom = "\xC5\xE1\x33\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xE3"_ba;
    // Ten ROM reads do not count toward the five bytes: the I-Button is still on the reader
    // afterwards.
    for (int poll = 0; poll < 10; ++poll) {
        for (const char byte : readRom)
            adapter.take(std::uint8_t(byte));
    }
    QCOMPARE(devices.iButtonOnReader(), IButtonMedium::Setup);
    // Read Memory from 0: its command, address and two data bytes are five.
    for (const char byte : "\xC5\xE1\xCC\xF0\x00\x00\xFF\xFF"_ba)
        adapter.take(std::uint8_t(byte));
    // After the five memory bytes the I-Button is gone from the devices and the adapter, the pull
    // is cleared, and the card is left in place.
    QCOMPARE(devices.iButtonOnReader(), std::nullopt);
    QCOMPARE(adapter.iButton(), nullptr);
    QCOMPARE(devices.pullAfterBytes(), std::nullopt);
    QCOMPARE(devices.cardInReader(), Card::Blank64K);
    QVERIFY(changed.count() >= 1);

    // The fault is spent: after a fresh touch, further bytes leave the I-Button on the reader.
    devices.touchIButton(IButtonMedium::Setup);
    adapter.take(0xE3);
    for (int i = 0; i < 20; ++i)
        adapter.take(0xC5);
    QCOMPARE(devices.iButtonOnReader(), IButtonMedium::Setup);
}

QTEST_GUILESS_MAIN(TestDemoDevices)
#include "tst_demodevices.moc"
