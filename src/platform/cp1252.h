#pragma once

#include <QByteArrayView>
#include <QChar>
#include <QString>

#include <optional>

// Windows-1252, the 8-bit code page of the text that units read from media
// and that files of older installations hold.
namespace cp1252 {

QString toUnicode(QByteArrayView bytes);

// The code of one character; nothing when the code page has no such character.
// The inverse of toUnicode(): every byte it decodes encodes back to itself.
std::optional<char> fromUnicode(QChar c);

} // namespace cp1252
