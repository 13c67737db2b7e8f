// The charts screen as the program gets it: from its module, loaded when the
// screen is first shown, with everything it needs inside it.
#include "activity/activityexport.h"
#include "platform/randomsource.h"
#include "registry/registry.h"
#include "support/scripteddialogs.h"
#include "ui/chartsscreen.h"

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestChartsModule : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void makesTheScreenFromTheModule();
    void missingModuleSaysWhereItLooked();
};

void TestChartsModule::makesTheScreenFromTheModule()
{
    // A folder without the module comes first, as the program's own folder
    // does once installed.
    QTemporaryDir empty;
    const platform::Result<ChartsScreenMaker> loaded
            = loadChartsModule({empty.path(), QStringLiteral(CHARTS_MODULE_DIR)});
    QVERIFY2(loaded, qPrintable(loaded ? QString() : loaded.failure().text));

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    RandomSource random {1};
    Registry registry(dir.path(), dialogs, random);
    registry.sites = {{u"North"_s, 512}};
    registry.units = {{u"Gents 1"_s, 12}};
    const activity::PackedDate date {1, 3, 24};
    const activity::Record record {512, 12, date, 9, 0, {{8, 8, 30, date, 0, 0}}};
    QVERIFY(activity::writeActivityRecords({record}, registry, false, dir.path()).isEmpty());
    std::unique_ptr<ChartsScreen> screen((*loaded)(registry, dialogs, dir.path()));
    QCOMPARE(screen->objectName(), u"FrameCharts"_s);
    QVERIFY(screen->cmdBack != nullptr);
    // The module's own copy of the registry code reads the program's registry.
    screen->showCharts(u"UK"_s, false);
    const auto *sources = screen->findChild<QComboBox *>(u"cmbChartSource"_s);
    QVERIFY(sources != nullptr);
    QVERIFY(sources->findText(u"North"_s, Qt::MatchContains) >= 0);
    QVERIFY(dialogs.allAnswered());
}

void TestChartsModule::missingModuleSaysWhereItLooked()
{
    QTemporaryDir empty;
    const platform::Result<ChartsScreenMaker> loaded = loadChartsModule({empty.path()});
    QVERIFY(!loaded);
    QCOMPARE(loaded.failure().title, u"Charts"_s);
    QCOMPARE(loaded.failure().text, u"The charts cannot be shown: its module is not installed "
                                    "(looked for %1/orvane-charts.so)."_s.arg(empty.path()));
}

QTEST_MAIN(TestChartsModule)
#include "tst_chartsmodule.moc"
