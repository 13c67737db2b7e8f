#include "setupfile.h"

#include "memorycodec.h"
#include "platform/numbers.h"

#include <algorithm>

namespace setupfile {

namespace {

double hexField(QByteArrayView field)
{
    QString text = QString::fromLatin1(field);
    text.remove(u'"');
    return numbers::leadingNumber(QStringLiteral("&H") + text);
}

} // namespace

QByteArray content(const MemoryImage &image)
{
    QByteArray text;
    constexpr qsizetype lineLength = 13; // "0000","00" and CR LF
    text.reserve(setupImageSize * lineLength);
    for (int address = 0; address < setupImageSize; ++address)
        text += '"' + numbers::hex4(address).toLatin1() + "\",\""
                + numbers::hex2(image[address]).toLatin1() + "\"\r\n";
    return text;
}

void read(QByteArrayView content, MemoryImage &image)
{
    std::fill_n(image.bytes.begin(), setupImageSize, 0);
    for (QByteArrayView line : QByteArray(content.data(), content.size()).split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype comma = line.indexOf(',');
        if (line.size() < 9 || comma <= 0)
            continue;
        const double address = hexField(line.first(comma));
        const double value = hexField(line.sliced(comma + 1));
        if (address < 65535 && value <= 255)
            image[int(address)] = std::uint8_t(value);
    }
}

QString withTxtExtension(const QString &path, bool appendWhenMissing)
{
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
