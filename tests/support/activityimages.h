#pragma once

// Manager images built record by record, for the activity codecs, the
// manager screen and the manager media workflow.

#include "activity/activitylog.h"
#include "platform/medium.h"
#include "platform/memoryimage.h"

#include <QByteArray>
#include <QList>

inline void putWord(MemoryImage &image, int address, int value)
{
    image[address] = std::uint8_t(value >> 8);
    image[address + 1] = std::uint8_t(value & 0xFF);
}

struct ImageBuilder
{
    explicit ImageBuilder(std::uint8_t kind) { image[0] = kind; }

    bool iButton() const { return image[0] == imagekind::managerIButton; }

    // A record at the next free address with the given 8-byte events.
    int addRecord(int site, int unit, const QList<QByteArray> &events)
    {
        const int start = next;
        const int header = iButton() ? 16 : 12;
        const int length = header + 8 * int(events.size());
        putWord(image, start, length);
        putWord(image, start + 2, site);
        putWord(image, start + 4, unit);
        putWord(image, start + 6, 0x3065); // 05/03/24
        image[start + 8] = 0x14; // 14:35
        image[start + 9] = 0x35;
        for (int i = 0; i < events.size(); ++i) {
            for (int k = 0; k < 8; ++k)
                image[start + header + 8 * i + k] = std::uint8_t(events[i][k]);
        }
        next += length;
        putWord(image, 16, activity::recordCount(image) + 1);
        return start;
    }

    MemoryImage image;
    int next = 256;
};

// One 8-byte event: its four 16-bit words.
inline QByteArray entry(int w, int date, int v, int s)
{
    return QByteArray::fromHex(QByteArray::number((quint64(w) << 48) | (quint64(date) << 32)
                                                          | (quint64(v) << 16)
                                                          | quint64(s & 0xFFFF),
                                                  16)
                                       .rightJustified(16, '0'));
}

// 09:15 in an event's first word.
inline constexpr int w0915 = (9 << 6) | 15;
