/*
 * Converts bytes 0..511 of a memory image to and from setup-file text, and normalises setup-file
 * names. content writes fixed-width lines, so the buffer size is known before writing. read splits
 * the text into lines and parses both quoted fields of each line as hexadecimal through a
 * leading-number parser. withTxtExtension changes only the extension within the file-name part of
 * a path.
 */
#include "setupfile.h"

#include "memorycodec.h"
#include "platform/numbers.h"

#include <algorithm>

namespace setupfile {

namespace {

// Quotes are removed wherever they occur, then "&H" is put in front so leadingNumber takes the
// digits as hexadecimal; "\"01FF\"" becomes "&H01FF", which is 511.
double hexField(QByteArrayView field)
{
    QString text = QString::fromLatin1(field);
    text.remove(u'"');
    return numbers::leadingNumber(QStringLiteral("&H") + text);
}

// A line of the file: "0000","00" and CR LF.
constexpr qsizetype lineLength = 13;

// Writes the low digits hexadecimal digits of value at out, upper-case and
// zero-padded, and returns where they end.
char *upperHex(char *out, unsigned value, int digits)
{
    // Walks from the highest nibble down. With 4 digits and value 0x1F, the shifts are 12, 8, 4
    // and 0, giving "001F".
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        *out++ = "0123456789ABCDEF"[(value >> shift) & 0xFu];
    return out;
}

} // namespace

QByteArray content(const MemoryImage &image)
{
    // Left uninitialised because the loop overwrites every byte: 1 + 4 + 3 + 2 + 3 = 13 per
    // address, for all 512 addresses.
    QByteArray text(setupImageSize * lineLength, Qt::Uninitialized);
    char *out = text.data();
    for (int address = 0; address < setupImageSize; ++address) {
        *out++ = '"';
        out = upperHex(out, unsigned(address), 4);
        out = std::copy_n("\",\"", 3, out);
        out = upperHex(out, image[address], 2);
        out = std::copy_n("\"\r\n", 3, out);
    }
    return text;
}

void read(QByteArrayView content, MemoryImage &image)
{
    // Only the setup range is cleared; bytes above 511 keep whatever the image held.
    std::fill_n(image.bytes.begin(), setupImageSize, 0);
    // Splitting on LF and then dropping a trailing CR accepts both CR LF and bare LF line ends.
    for (QByteArrayView line : QByteArray(content.data(), content.size()).split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype comma = line.indexOf(',');
        // A comma at position 0 would leave an empty address field, so it is rejected along with a
        // missing comma.
        if (line.size() < 9 || comma <= 0)
            continue;
        const double address = hexField(line.first(comma));
        const double value = hexField(line.sliced(comma + 1));
        // A value above 255 skips the line, leaving the byte at the 0 it was cleared to.
        if (address < 65535 && value <= 255)
            image[int(address)] = std::uint8_t(value);
    }
}

QString withTxtExtension(const QString &path, bool appendWhenMissing)
{
    // With no "/" in the path, lastIndexOf gives -1, so nameStart is 0. A dot before nameStart
    // belongs to a folder name: in "a.b/file" the dot is at 1 and nameStart is 4, so the file
    // counts as having no extension.
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    // Files copied from Windows often carry the extension in capitals.
    if (dot >= nameStart
        && QStringView(path).sliced(dot).compare(u".txt", Qt::CaseInsensitive) == 0)
        return path;
    if (dot >= nameStart)
        return path.first(dot) + QStringLiteral(".txt");
    return appendWhenMissing ? path + QStringLiteral(".txt") : path;
}

} // namespace setupfile
