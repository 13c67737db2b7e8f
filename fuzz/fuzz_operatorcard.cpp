// The 256 bytes of any SLE4442 card put on the reader as an operator card:
// the record deciphers without harm, and an accepted identity is laid out
// and read back unchanged.
#include "fuzzsupport.h"
#include "operator/operatorcard.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::array<std::int32_t, 256> card {};
    std::copy_n(data, std::min<std::size_t>(size, card.size()), card.begin());
    const std::array<std::int32_t, 256> original = card;

    operatorcard::isBlankCard(card);
    const std::optional<operatorcard::Identity> identity = operatorcard::readRecord(card);
    if (!identity)
        return 0;
    for (const int value : {identity->site, identity->number, identity->flags})
        fuzz::check(value >= 0 && value <= 0xFFFF, "identity field beyond two bytes");
    for (const int value : identity->psc)
        fuzz::check(value >= 0 && value <= 0xFF, "PSC byte beyond a byte");

    std::array<std::int32_t, 256> rewritten = original;
    std::copy(identity->psc.begin(), identity->psc.end(), rewritten.begin() + 39);
    operatorcard::layOutRecord(rewritten, original[30] * 256 + original[31], identity->site,
                               identity->number, identity->flags);
    const std::optional<operatorcard::Identity> again = operatorcard::readRecord(rewritten);
    fuzz::check(again && again->site == identity->site && again->number == identity->number
                        && again->flags == identity->flags && again->psc == identity->psc,
                "identity changed by writing it again");
    return 0;
}
