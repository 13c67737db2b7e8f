// Bytes 0..511 of a card, an I-Button or a setup file, as the setup screen
// takes them: refused unless the kind fits the medium, otherwise decoded to
// settings the screen can show and write back out.
#include "fuzzsupport.h"
#include "platform/randomsource.h"
#include "registry/registry.h"
#include "settings/memorycodec.h"

#include <algorithm>
#include <memory>

using setup::ImageSource;

namespace {

bool inList(int position)
{
    return position >= 0 && position < setup::timeItemCount;
}

void checkDecoded(const setup::UnitSettings &s, const Registry &registry)
{
    fuzz::check(s.sitePosition >= 0 && s.sitePosition <= registry.siteCount(),
                "site position outside the list");
    for (const setup::DaySettings &day : s.days)
        fuzz::check(inList(day.nightStart) && inList(day.nightEnd), "night time outside the list");
    fuzz::check(s.clockRatio >= 0 && s.clockRatio <= 15 && s.inspectionRatio >= 0
                        && s.inspectionRatio <= 15,
                "ratio outside the list");
    for (const setup::PhoneSettings &phone : s.phones)
        fuzz::check(phone.number.size() <= 20, "phone number longer than its field");
    for (const QString &message : s.messages)
        fuzz::check(message.size() <= 32, "message longer than its field");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const auto source = ImageSource(data[0] % 3);
    auto image = std::make_unique<MemoryImage>();
    std::copy_n(data + 1, std::min<std::size_t>(size - 1, setupImageSize), image->bytes.begin());

    fuzz::NoDialogs dialogs;
    RandomSource random(1);
    Registry registry(QString(), dialogs, random);
    registry.sites = {{QStringLiteral("North"), 1},
                      {QStringLiteral("South"), 0x1234},
                      {QStringLiteral("Depot"), 0xFFFF}};

    if (!setup::kindRefusal(*image, source).isEmpty())
        return 0;
    setup::UnitSettings decoded = setup::decodeMemory(*image, source, registry, {});
    checkDecoded(decoded, registry);

    // What is shown can be written to a new medium straight away.
    auto written = std::make_unique<MemoryImage>();
    setup::encodeMemory(decoded, registry, *written);
    fuzz::check(setup::kindRefusal(*written, ImageSource::SmartCard).isEmpty(),
                "encoded image refused");
    return 0;
}
