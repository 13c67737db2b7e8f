/*
 * Makes every demo medium once and moves media in and out of the simulated readers. makeCards and
 * makeIButtons fill fixed arrays indexed by the Card and IButtonMedium enums, and this object
 * keeps ownership of them. insertCard and touchIButton hand the readers a reference, so what the
 * program writes stays on the medium between insertions. pullPartWay arms a part-way pull on both
 * readers. When either reader reports its medium gone, the matching slot is cleared and
 * keepMediaIn disarms both readers, so each arming is spent by one pull.
 */
#include "demodevices.h"

#include "demoactivity.h"
#include "demofolder.h"
#include "operator/operatorcard.h"
#include "platform/medium.h"
#include "platform/randomsource.h"
#include "platform/simulated/ibutton.h"
#include "platform/simulated/simulatedreaders.h"
#include "platform/simulated/virtualcard.h"
#include "settings/memorycodec.h"

#include <algorithm>

namespace {

constexpr int setupCardSize = 32768;
constexpr int managerCardSize = 32768;
constexpr int sleSize = 256;
// The site and first unit number the installer card hands out.
constexpr qint32 installerSite = 513;
constexpr qint32 installerFirstUnit = 20;

// count must not exceed the image's size; the first count bytes become the card's contents.
VirtualCard::Bytes firstBytes(const MemoryImage &image, int count)
{
    return {image.bytes.begin(), image.bytes.begin() + count};
}

std::unique_ptr<VirtualCard> i2cCard(int capacity, const VirtualCard::Bytes &image = {})
{
    auto card = std::make_unique<VirtualCard>(VirtualCard::Kind::I2c, capacity);
    card->setMemory(0, image);
    return card;
}

// Copies image over the start of the button's memory and leaves the rest as Ds1996 made it.
std::unique_ptr<Ds1996> memoryIButton(std::uint64_t serial, const VirtualCard::Bytes &image = {})
{
    auto button = std::make_unique<Ds1996>(serial);
    std::copy(image.begin(), image.end(), button->memory.begin());
    return button;
}

// Encodes default unit settings as the program would, then sets byte 0 to kind, which the card
// poll reads to tell what sort of image it holds.
MemoryImage setupImage(const Registry &registry, std::uint8_t kind)
{
    setup::UnitSettings settings;
    MemoryImage image;
    setup::encodeMemory(settings, registry, image);
    image[0] = kind;
    return image;
}

// An SLE4442 as the operator screen programs one for the demo's operator:
// its record enciphered under seeds of its own, and the PSC it names.
std::unique_ptr<VirtualCard> operatorCard(qint32 companyCode)
{
    // One element longer than the card, and only the first sleSize elements go onto it. The seeds
    // and PSC are drawn from a RandomSource built on the company code.
    std::array<std::int32_t, sleSize + 1> cardData {};
    cardData.fill(0xFF);
    RandomSource random(companyCode);
    const operatorcard::Psc psc = operatorcard::drawSeedsAndPsc(cardData, random);
    const CardEntry person = demo::cardOperator();
    operatorcard::layOutRecord(cardData, companyCode, person.siteNumber, person.number,
                               person.flagBits);
    auto card = std::make_unique<VirtualCard>(VirtualCard::Kind::Sle4442);
    VirtualCard::Bytes memory(cardData.begin(), cardData.begin() + sleSize);
    card->setMemory(0, memory);
    // Gives the card the PSC, as three bytes, that the record was laid out for.
    card->setPsc({std::uint8_t(psc[0]), std::uint8_t(psc[1]), std::uint8_t(psc[2])});
    return card;
}

} // namespace

DemoDevices::DemoDevices(SimulatedReaders &readers, const Registry &registry, qint32 companyCode,
                         QDate today, QObject *parent)
    : QObject(parent)
    , m_readers(readers)
{
    makeCards(registry, companyCode, today);
    makeIButtons(registry, companyCode, today);
    // Whether the person took the medium out or the fault pulled it, its slot is cleared and the
    // fault is disarmed on both readers.
    m_readers.cards.setOnCardLeft([this] {
        m_cardIn.reset();
        keepMediaIn();
    });
    connect(&m_readers.adapter, &Ds2480Adapter::iButtonLeft, this, [this] {
        m_iButtonOn.reset();
        keepMediaIn();
    });
}

DemoDevices::~DemoDevices()
{
    // The readers outlive the media: leave them empty.
    m_readers.cards.setOnCardLeft({});
    m_readers.cards.remove();
    m_readers.adapter.remove();
}

void DemoDevices::makeCards(const Registry &registry, qint32 companyCode, QDate today)
{
    // The 64K..512K names count bits, so these are 8192..65536 bytes.
    m_cards[int(Card::Blank64K)] = i2cCard(8192);
    m_cards[int(Card::Blank128K)] = i2cCard(16384);
    m_cards[int(Card::Blank256K)] = i2cCard(32768);
    m_cards[int(Card::Blank512K)] = i2cCard(65536);
    m_cards[int(Card::BlankSle4442)] = std::make_unique<VirtualCard>(VirtualCard::Kind::Sle4442);
    const MemoryImage setup = setupImage(registry, imagekind::setupCard);
    // The setup and installer cards are 32768 bytes, but only setupImageSize bytes of image are
    // written to them. The installer image is the setup image with the installer layout laid over
    // it.
    m_cards[int(Card::Setup)] = i2cCard(setupCardSize, firstBytes(setup, setupImageSize));
    MemoryImage installer = setup;
    setup::layOutInstaller(installer, installerSite, installerFirstUnit);
    m_cards[int(Card::Installer)] = i2cCard(setupCardSize, firstBytes(installer, setupImageSize));
    // Records may fill the whole card, so all managerCardSize bytes of the month go onto it.
    const MemoryImage month
            = demo::managerActivity(false, managerCardSize, companyCode, registry, today);
    m_cards[int(Card::Manager)] = i2cCard(managerCardSize, firstBytes(month, managerCardSize));
    m_cards[int(Card::Operator)] = operatorCard(companyCode);
}

void DemoDevices::makeIButtons(const Registry &registry, qint32 companyCode, QDate today)
{
    m_iButtons[int(IButtonMedium::Operator)]
            = std::make_unique<Ds1990a>(demo::operatorIButtonSerial);
    m_iButtons[int(IButtonMedium::BlankMemory)] = memoryIButton(0x00001996A001);
    const MemoryImage setup = setupImage(registry, imagekind::setupIButton);
    m_iButtons[int(IButtonMedium::Setup)]
            = memoryIButton(0x00001996A002, firstBytes(setup, setupImageSize));
    // cardSize is 0 because an I-Button's records end at iButtonMemorySize instead.
    const MemoryImage month = demo::managerActivity(true, 0, companyCode, registry, today);
    m_iButtons[int(IButtonMedium::Manager)]
            = memoryIButton(0x00001996A003, firstBytes(month, iButtonMemorySize));
}

QString DemoDevices::cardName(Card card)
{
    switch (card) {
    case Card::Blank64K:
        return QStringLiteral("Blank 64K card (I2C)");
    case Card::Blank128K:
        return QStringLiteral("Blank 128K card (I2C)");
    case Card::Blank256K:
        return QStringLiteral("Blank 256K card (I2C)");
    case Card::Blank512K:
        return QStringLiteral("Blank 512K card (I2C)");
    case Card::BlankSle4442:
        return QStringLiteral("Blank operator card (SLE4442)");
    case Card::Setup:
        return QStringLiteral("Setup card");
    case Card::Installer:
        return QStringLiteral("Installer card");
    case Card::Manager:
        return QStringLiteral("Manager card with a month of activity");
    case Card::Operator:
        return QStringLiteral("Operator card of %1").arg(demo::cardOperator().name);
    }
    // Reached only for a value outside the enum, which gets an empty name.
    return {};
}

QString DemoDevices::iButtonName(IButtonMedium medium)
{
    switch (medium) {
    case IButtonMedium::Operator:
        return QStringLiteral("Operator I-Button of %1").arg(demo::iButtonOperator().name);
    case IButtonMedium::BlankMemory:
        return QStringLiteral("Blank memory I-Button (DS1996)");
    case IButtonMedium::Setup:
        return QStringLiteral("Setup I-Button");
    case IButtonMedium::Manager:
        return QStringLiteral("Manager I-Button with a month of activity");
    }
    return {};
}

void DemoDevices::insertCard(Card card)
{
    // The reader gets a reference to the card owned here, which keeps whatever is written to it.
    m_readers.cards.insert(*m_cards[int(card)]);
    m_cardIn = card;
    Q_EMIT changed();
}

void DemoDevices::removeCard()
{
    m_readers.cards.remove();
    m_cardIn.reset();
    Q_EMIT changed();
}

void DemoDevices::touchIButton(IButtonMedium medium)
{
    // A fault armed earlier is armed again on the adapter for this I-Button.
    m_readers.adapter.touch(*m_iButtons[int(medium)]);
    m_iButtonOn = medium;
    // A fault armed before applies to the I-Button now on the bus.
    if (m_pullAfterBytes)
        m_readers.adapter.leaveAfter(*m_pullAfterBytes, Ds2480Adapter::Counted::FunctionBytes);
    Q_EMIT changed();
}

void DemoDevices::removeIButton()
{
    m_readers.adapter.remove();
    m_iButtonOn.reset();
    Q_EMIT changed();
}

void DemoDevices::pullPartWay(int bytes)
{
    // Counts below 1 become 1. Both readers get the same count, and whichever medium first moves
    // that many bytes leaves.
    m_pullAfterBytes = std::max(bytes, 1);
    m_readers.cards.pullAfterBytes(*m_pullAfterBytes);
    m_readers.adapter.leaveAfter(*m_pullAfterBytes, Ds2480Adapter::Counted::FunctionBytes);
    Q_EMIT changed();
}

void DemoDevices::keepMediaIn()
{
    m_pullAfterBytes.reset();
    // -1 disarms the card reader, and leaveAfter(-1) disarms the adapter.
    m_readers.cards.pullAfterBytes(-1);
    m_readers.adapter.leaveAfter(-1);
    Q_EMIT changed();
}

// The reference stays valid as long as this DemoDevices does, since it owns the medium.
VirtualCard &DemoDevices::card(Card card) const
{
    return *m_cards[int(card)];
}

IButton &DemoDevices::iButton(IButtonMedium medium) const
{
    return *m_iButtons[int(medium)];
}
