#include "cp1252.h"

#include <array>

namespace cp1252 {

namespace {

// 0x80..0x9F, where Windows-1252 differs from Latin-1; 0 marks an unused code.
constexpr std::array<char16_t, 32> highControls = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

QChar decode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F && highControls[byte - 0x80] != 0)
        return QChar(highControls[byte - 0x80]);
    return QChar(byte); // Latin-1, and the unused codes as their C1 controls
}

} // namespace

QString toUnicode(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char byte : bytes)
        text.append(decode(static_cast<unsigned char>(byte)));
    return text;
}

std::optional<char> fromUnicode(QChar c)
{
    const char16_t code = c.unicode();
    if (code >= 0x80 && code <= 0x9F) {
        // Only the unused codes decode to C1 controls, and they go back to
        // their own bytes.
        if (highControls[code - 0x80] == 0)
            return char(code);
        return std::nullopt;
    }
    if (code <= 0xFF)
        return char(code);
    for (std::size_t i = 0; i < highControls.size(); ++i) {
        if (highControls[i] == code)
            return char(0x80 + i);
    }
    return std::nullopt;
}

} // namespace cp1252
