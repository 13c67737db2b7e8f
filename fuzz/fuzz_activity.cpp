// Manager cards and I-Buttons come back from the field holding whatever the
// units (or a failing write) left: any image of each kind and card size is
// walked, shown and exported without harm.
#include "activity/activityexport.h"
#include "activity/activitylog.h"
#include "fuzzsupport.h"
#include "platform/randomsource.h"
#include "registry/registry.h"
#include "settings/memorycodec.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

constexpr std::array<std::uint8_t, 3> kinds {imagekind::managerCard, imagekind::managerCard64K,
                                             imagekind::managerIButton};
constexpr std::array<int, 4> cardSizes {8192, 16384, 32768, 65536};
// Records 1..walked are each located; beyond that only the last ones, so an
// image of thousands of tiny records stays quick to try. Each record's export
// lines are made in memory: writing them to files is the export's own test.
constexpr int walked = 300;

void showRecord(const activity::Record &record, const Registry &registry)
{
    activity::readingTime(record);
    activity::ExportLines lines(registry, false);
    QByteArray out;
    for (const activity::Event &event : record.events) {
        activity::displayLine(event, registry);
        lines.appendSiteLine(out, event, record.unit);
        lines.appendUnitLine(out, event);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    auto image = std::make_unique<MemoryImage>();
    std::copy_n(data + 1, std::min<std::size_t>(size - 1, 65536), image->bytes.begin());
    (*image)[0] = kinds[data[0] % kinds.size()];
    const int cardSize = cardSizes[data[0] / kinds.size() % cardSizes.size()];

    fuzz::NoDialogs dialogs;
    RandomSource random(1);
    Registry registry(QString(), dialogs, random);
    registry.cards = {{QStringLiteral("Ann"), 7, 0, 1}};
    registry.sites = {{QStringLiteral("North"), 1}};
    registry.units = {{QStringLiteral("Door"), 2}};

    // The screen steps through the records by number, the export takes them
    // all in one walk: both find the same records.
    const int count = activity::recordCount(*image);
    const QList<activity::Record> records = activity::reachableRecords(*image, cardSize);
    const int reachable = int(records.size());
    for (int n = 1; n <= reachable; ++n) {
        if (n > walked && n < reachable - 2)
            n = reachable - 2;
        const std::optional<activity::Record> record = activity::locateRecord(*image, n, cardSize);
        fuzz::check(record && record->unit == records[n - 1].unit
                            && record->events.size() == records[n - 1].events.size(),
                    "the walk and the record number disagree");
        showRecord(*record, registry);
    }
    // Past them a number finds nothing, or the empty record the walk ended on.
    if (reachable < count) {
        const std::optional<activity::Record> beyond
                = activity::locateRecord(*image, reachable + 1, cardSize);
        fuzz::check(!beyond || (reachable > 0 && beyond->unit == records.constLast().unit),
                    "a record beyond the walk");
    }
    return 0;
}
