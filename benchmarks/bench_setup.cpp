// Figures for the setup screen's codec and setup files: how long one encode,
// one decode onto the screen, and one setup-file save and load take.
// Run: build/release/benchmarks/bench_setup (QT_QPA_PLATFORM=offscreen).
#include "platform/atomicfile.h"
#include "platform/randomsource.h"
#include "registry/registry.h"
#include "settings/setupfile.h"
#include "support/scripteddialogs.h"
#include "ui/framesetup.h"

#include <QTemporaryDir>
#include <QTest>

class BenchSetup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void encodeMemory();
    void decodeMemoryOntoScreen();
    void saveSetupFile();
    void loadSetupFile();

private:
    QTemporaryDir m_dir;
    ScriptedDialogs m_dialogs;
    RandomSource m_random {1};
    Registry m_registry {m_dir.path(), m_dialogs, m_random};
    MemoryImage m_image;
    Framesetup m_screen {m_registry, m_image, m_dialogs, m_dir.path()};
};

void BenchSetup::encodeMemory()
{
    QBENCHMARK
    {
        m_screen.encodeMemory();
    }
}

void BenchSetup::decodeMemoryOntoScreen()
{
    m_screen.encodeMemory();
    QBENCHMARK
    {
        m_screen.decodeMemory(setup::ImageSource::SmartCard);
    }
}

void BenchSetup::saveSetupFile()
{
    m_screen.encodeMemory();
    const QString path = m_dir.filePath(QStringLiteral("setup.txt"));
    QBENCHMARK
    {
        replaceFile(path, setupfile::content(m_image));
    }
}

void BenchSetup::loadSetupFile()
{
    const QByteArray content = setupfile::content(m_image);
    QBENCHMARK
    {
        setupfile::read(content, m_image);
        m_screen.decodeMemory(setup::ImageSource::SetupFile);
    }
}

QTEST_MAIN(BenchSetup)
#include "bench_setup.moc"
