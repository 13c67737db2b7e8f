// Figures for a full manager card: how long decoding a 32768-byte image of
// about four thousand events takes, and exporting it next to writing the
// same CSV bytes with one plain write per file, timed in the same run.
#include "activity/activityexport.h"
#include "activity/activitylog.h"
#include "platform/randomsource.h"
#include "registry/registry.h"
#include "settings/memorycodec.h"
#include "support/scripteddialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

// Builds a manager-card image once, then times decoding every record into display lines under
// QBENCHMARK. It also times exporting all reachable records to CSV files against writing the same
// files' bytes directly. initTestCase must run first, since both timed slots read the image,
// counts and registry it fills.
class BenchActivity : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void decodeAllRecords();
    void exportAllRecords();

private:
    QTemporaryDir m_dir;
    ScriptedDialogs m_dialogs;
    RandomSource m_random {1};
    // Members are built in declaration order, so the folder, dialogs and random source must stay
    // declared above the registry that takes them.
    Registry m_registry {m_dir.path(), m_dialogs, m_random};
    MemoryImage m_image;
    int m_records = 0;
    int m_events = 0;
};

// Records of 60 events each, as many as fit a 256K card.
void BenchActivity::initTestCase()
{
    m_registry.sites = {{QStringLiteral("North"), 512}};
    m_registry.units = {{QStringLiteral("Gents 1"), 12}};
    m_registry.cards = {{QStringLiteral("Ann"), 345, 1, 0}};
    m_image[0] = imagekind::managerCard;
    constexpr int eventsPerRecord = 60;
    // A 12-byte head plus 8 bytes per event: 12 + 8 * 60 = 492.
    constexpr int length = 12 + 8 * eventsPerRecord;
    // Records fit while they end by byte 32768: (32768 - 256) / 492 rounds down to 66 records, or
    // 3960 events.
    for (int start = 256; start + length <= 32768; start += length) {
        // Length high byte first: 492 gives 1 and 236.
        m_image[start] = length >> 8;
        m_image[start + 1] = length & 0xFF;
        m_image[start + 2] = 0x02;
        m_image[start + 5] = 12;
        for (int e = 0; e < eventsPerRecord; ++e) {
            const int at = start + 12 + 8 * e;
            m_image[at] = std::uint8_t(0x10 + (e % 15) * 0x10); // codes 1..15
            m_image[at + 1] = 0x4F;
            m_image[at + 2] = 0x30;
            m_image[at + 3] = 0x65;
            m_image[at + 5] = 0x59; // card 345
            ++m_events;
        }
        ++m_records;
    }
    // The count is written after the loop, high byte first, because only then is it known.
    m_image[16] = std::uint8_t(m_records >> 8);
    m_image[17] = std::uint8_t(m_records & 0xFF);
    qInfo("%d records, %d events", m_records, m_events);
}

void BenchActivity::decodeAllRecords()
{
    QBENCHMARK
    {
        for (int n = 1; n <= m_records; ++n) {
            // Records are looked up by number, from 1 through m_records.
            const auto record = activity::locateRecord(m_image, n, 32768);
            for (const activity::Event &event : record->events)
                activity::displayLine(event, m_registry);
        }
    }
}

namespace {

constexpr int runs = 21;

double medianMs(QList<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    // With 21 runs the sorted index 10 is the middle value; nanoseconds become milliseconds.
    return ns[ns.size() / 2] / 1e6;
}

// The files an export made, by name, with their bytes.
QList<std::pair<QString, QByteArray>> filesIn(const QString &folder)
{
    QList<std::pair<QString, QByteArray>> files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        // A file that cannot be opened is left out.
        if (file.open(QIODevice::ReadOnly))
            files.append({name, file.readAll()});
    }
    return files;
}

} // namespace

void BenchActivity::exportAllRecords()
{
    const QList<activity::Record> records = activity::reachableRecords(m_image, 32768);
    QList<qint64> ours;
    QList<qint64> anchor;
    for (int run = 0; run < runs; ++run) {
        // A fresh folder each run, so every export writes into an empty directory.
        QTemporaryDir exported;
        QElapsedTimer timer;
        timer.start();
        activity::writeActivityRecords(records, m_registry, false, exported.path());
        ours.append(timer.nsecsElapsed());

        // The exported files are read back before the timer restarts, so the anchor times only
        // writing the same names and bytes.
        const auto files = filesIn(exported.path());
        QTemporaryDir plain;
        timer.restart();
        for (const auto &[name, bytes] : files) {
            QFile file(QDir(plain.path()).filePath(name));
            if (file.open(QIODevice::Append))
                file.write(bytes);
        }
        anchor.append(timer.nsecsElapsed());
    }
    const double oursMs = medianMs(ours);
    const double anchorMs = medianMs(anchor);
    std::printf("export: ours %.3f ms, anchor %.3f ms, ratio %.2f\n", oursMs, anchorMs,
                oursMs / anchorMs);
    // Milliseconds times 1000 over the event count gives microseconds per event.
    qInfo("%d events, %.2f us per event exported", m_events, oursMs * 1e3 / m_events);
}

QTEST_MAIN(BenchActivity)
#include "bench_activity.moc"
