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

// A 256K manager card filled to its end with records of every event kind
// (and codes no unit sends), over three sites and four units, from a fixed
// pseudo-random sequence: the same card at every run.
inline MemoryImage fullManagerCard()
{
    ImageBuilder b(imagekind::managerCard);
    std::uint32_t state = 12345;
    auto next = [&state](std::uint32_t range) {
        state = state * 1103515245U + 12345U;
        return int((state >> 8) % range);
    };
    constexpr int sites[] = {512, 513, 7};
    constexpr int units[] = {12, 13, 14, 99};
    constexpr int cards[] = {345, 346, 0, 65535};
    while (true) {
        const int events = 1 + next(40);
        if (b.next + 12 + 8 * events > 32768)
            break;
        QList<QByteArray> list;
        for (int e = 0; e < events; ++e) {
            const int code = next(16);
            const int time = (next(24) << 6) | next(60);
            const int date = (next(100) << 9) | ((1 + next(12)) << 5) | (1 + next(31));
            const int value = code == 1 || code == 3 ? cards[next(4)] : next(70000) & 0xFFFF;
            const int count = next(400) - 100;
            list.append(entry((code << 12) | time, date, value, count));
        }
        b.addRecord(sites[next(3)], units[next(4)], list);
    }
    return b.image;
}
