// Language files come with installations and are edited by hand: any bytes
// load without harm and leave every index readable.
#include "fuzzsupport.h"
#include "settings/language.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    LanguageTexts texts;
    const bool loaded = texts.parse(QByteArrayView(data, qsizetype(size)));
    texts.languageLoaded = loaded;
    qsizetype total = 0;
    for (int index = 0; index < LanguageTexts::size; ++index) {
        if (!loaded)
            fuzz::check(texts.text(index).isEmpty(), "text left from a refused file");
        total += texts.text(index).size();
        texts.getText(QStringLiteral("English"), index);
    }
    fuzz::check(total <= qsizetype(size / 2), "more text than the file holds");
    return 0;
}
