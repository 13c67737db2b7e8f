#pragma once

#include "platform/memoryimage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Setup files: bytes 0..511 of the memory image as 512 lines of a quoted
// four-digit hexadecimal address and a quoted two-digit value.
namespace setupfile {

QByteArray content(const MemoryImage &image);

// Clears bytes 0..511, then stores every readable line. The reader is
// lenient: quotes anywhere are ignored, any hexadecimal number is accepted,
// lines shorter than 9 characters or without a comma are skipped. A line
// whose value does not fit a byte is skipped too (its byte stays 0), and so
// is one whose address lies beyond the image.
void read(QByteArrayView content, MemoryImage &image);

// The name with everything from the last "." of its file name replaced by
// ".txt", unless that is ".txt" in any case already; a name without a "."
// gets ".txt" appended when appendWhenMissing.
QString withTxtExtension(const QString &path, bool appendWhenMissing);

} // namespace setupfile
