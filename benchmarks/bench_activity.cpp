// Figures for a full manager card: how long decoding and exporting a
// 32768-byte image of about four thousand events takes, and per event.
#include "activity/activityexport.h"
#include "activity/activitylog.h"
#include "platform/randomsource.h"
#include "registry/registry.h"
#include "settings/memorycodec.h"
#include "support/scripteddialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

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
    constexpr int length = 12 + 8 * eventsPerRecord;
    for (int start = 256; start + length <= 32768; start += length) {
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
    m_image[16] = std::uint8_t(m_records >> 8);
    m_image[17] = std::uint8_t(m_records & 0xFF);
    qInfo("%d records, %d events", m_records, m_events);
}

void BenchActivity::decodeAllRecords()
{
    QBENCHMARK
    {
        for (int n = 1; n <= m_records; ++n) {
            const auto record = activity::locateRecord(m_image, n, 32768);
            for (const activity::Event &event : record->events)
                activity::displayLine(event, m_registry);
        }
    }
}

void BenchActivity::exportAllRecords()
{
    QElapsedTimer timer;
    timer.start();
    QString error;
    for (const activity::Record &record : activity::reachableRecords(m_image, 32768))
        activity::writeActivityRecord(record, m_registry, false, m_dir.path(), &error);
    const qint64 ns = timer.nsecsElapsed();
    qInfo("export: %.2f ms for %d events, %.2f us per event", ns / 1e6, m_events,
          ns / 1e3 / m_events);
    QDir(m_dir.path()).removeRecursively();
}

QTEST_MAIN(BenchActivity)
#include "bench_activity.moc"
