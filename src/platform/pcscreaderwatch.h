#pragma once

#include "readerwatch.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace platform {

// Waits for reader events inside pcscd on a thread of its own, as an
// event-driven reader monitor does, and hands them to the thread that owns
// it as changed(). Readers come and go through the service's plug-and-play
// pseudo-reader; while the service cannot be reached the watch tries again
// every second and is not watching meanwhile.
class PcscReaderWatch final : public ReaderWatch
{
    Q_OBJECT
public:
    explicit PcscReaderWatch(QObject *parent = nullptr);
    ~PcscReaderWatch() override;
    PcscReaderWatch(const PcscReaderWatch &) = delete;
    PcscReaderWatch &operator=(const PcscReaderWatch &) = delete;

    void start() override;
    void stop();
    bool watching() const override { return m_watching; }

private:
    void run();
    bool openContext();
    void closeContext();
    bool watchListedReaders();
    void tellChanged();
    bool stopping();

    std::thread m_thread;
    std::mutex m_mutex; // guards the three below
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_finished = false;
    // Written only by the thread, read by stop() to cancel its wait.
    std::intptr_t m_context = 0;
    std::atomic<bool> m_watching = false;
};

} // namespace platform
