// Setup files are saved, mailed and edited: any bytes read without harm, and
// the image read is saved and read back byte for byte.
#include "fuzzsupport.h"
#include "settings/memorycodec.h"
#include "settings/setupfile.h"

#include <algorithm>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    auto image = std::make_unique<MemoryImage>();
    setupfile::read(QByteArrayView(data, qsizetype(size)), *image);
    auto again = std::make_unique<MemoryImage>();
    std::fill(again->bytes.begin(), again->bytes.end(), 0xA5);
    setupfile::read(setupfile::content(*image), *again);
    fuzz::check(std::equal(image->bytes.begin(), image->bytes.begin() + setupImageSize,
                           again->bytes.begin()),
                "setup file changed by saving");
    return 0;
}
