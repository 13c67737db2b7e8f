// CardList.txt, SiteList.txt and UnitList.txt from any installation: each
// reads without harm within its capacity, every line is either kept or
// counted as dropped, and what was kept is saved and read back unchanged.
#include "fuzzsupport.h"
#include "registry/registry.h"

namespace {

// Two cards match only when all four saved fields agree.
bool sameCard(const CardEntry &a, const CardEntry &b)
{
    return a.name == b.name && a.number == b.number && a.flagBits == b.flagBits
           && a.siteNumber == b.siteNumber;
}

template<typename Entry>
bool sameNamedNumber(const Entry &a, const Entry &b)
{
    return a.name == b.name && a.number == b.number;
}

// Parses content, checks the bounds, saves each entry as one CRLF-ended line, then parses that
// again. The round trip must drop no line and give equal entries in the same order.
template<typename Entry, typename Parse, typename Line, typename Same>
void checkList(const QByteArray &content, Parse parse, Line line, Same same, int capacity)
{
    const registryfiles::Parsed<Entry> read = parse(content);
    fuzz::check(read.entries.size() <= capacity, "more entries than the capacity");
    // A file with n newlines has n+1 lines, the last possibly empty.
    fuzz::check(read.entries.size() + read.droppedLines <= content.count('\n') + 1,
                "more lines than the file has");
    QByteArray saved;
    for (const Entry &entry : read.entries) {
        fuzz::check(!entry.name.isEmpty(), "entry without a name");
        saved += line(entry).toUtf8() + "\r\n";
    }
    const registryfiles::Parsed<Entry> again = parse(saved);
    fuzz::check(again.droppedLines == 0, "a saved line does not read back");
    // The four-iterator form of std::equal also fails when the two lists differ in length.
    fuzz::check(std::equal(read.entries.cbegin(), read.entries.cend(), again.entries.cbegin(),
                           again.entries.cend(), same),
                "entries changed by saving");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // fromRawData avoids a copy; data outlives every use within this call.
    const QByteArray content
            = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // The same bytes are tried as each of the three list kinds in turn.
    checkList<CardEntry>(content, registryfiles::parseCards, registryfiles::cardLine, sameCard,
                         Registry::cardCapacity);
    checkList<SiteEntry>(content, registryfiles::parseSites, registryfiles::siteLine,
                         sameNamedNumber<SiteEntry>, Registry::siteCapacity);
    checkList<UnitEntry>(content, registryfiles::parseUnits, registryfiles::unitLine,
                         sameNamedNumber<UnitEntry>, Registry::unitCapacity);
    return 0;
}
