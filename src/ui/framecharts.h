#pragma once

#include "activity/activityhistory.h"
#include "activity/activitysummary.h"
#include "activitycharts.h"
#include "chartsscreen.h"
#include "platform/memoryimage.h"

#include <array>
#include <optional>

class Registry;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;
namespace platform {
class Dialogs;
}

// The charts screen: what the units reported, per day, per hour and per
// unit, counted from a site's or a unit's export files or from the manager
// medium read last, in a range of days. A chart can be saved as PNG or SVG,
// and its counts as a CSV table.
class FrameCharts : public ChartsScreen
{
    Q_OBJECT
public:
    FrameCharts(const Registry &registry, platform::Dialogs &dialogs, QString dataFolder,
                QWidget *parent = nullptr);

    void showCharts(const QString &dateFormat, bool mediumFirst) override;
    void takeMedium(const MemoryImage &image, int cardSize) override;

    enum class PictureFormat { Png, Svg };
    // Saves the chart in view at a size in pixels; false after reporting a
    // failed write.
    bool saveChart(const QString &path, PictureFormat format, QSize size);
    bool saveTable(const QString &path);

    void cmdSavePng_Click();
    void cmdSaveSvg_Click();
    void cmdSaveTable_Click();

    QLabel *lblChartSource; // "Data"
    QComboBox *cmbChartSource;
    QLabel *lblChartFrom;
    QDateEdit *dtpChartFrom;
    QLabel *lblChartTo;
    QDateEdit *dtpChartTo;
    QLabel *lblChartNote; // where the counts come from, and what was left out
    QTabWidget *tabCharts;
    std::array<QChartView *, charts::chartKinds> chartView;
    QPushButton *cmdSavePng;
    QPushButton *cmdSaveSvg;
    QPushButton *cmdSaveTable;

private:
    QWidget *buildChoices();
    QWidget *buildButtons();
    void listSources();
    void sourceChosen();
    void readChosenData();
    void offerDays(const activity::DateRange &span);
    void rangeChosen();
    void drawCharts();
    QString sourceNote() const;
    charts::ChartInput chartInput() const;
    QString unitLabel(int unit) const;
    // The path the user picked for a file like suggestedName, its extension
    // added when left out, once the user agreed to replace a file already
    // there; empty when the user stopped.
    QString pickFile(const QString &title, const QString &filter, const QString &suggestedName);
    bool writeFile(const QString &path, const QByteArray &content);
    // The file names' common start: what the data are ("site12").
    QString sourceTag() const;
    QSize pictureSize() const;
    void savePicture(PictureFormat format);

    const Registry &m_registry;
    platform::Dialogs &m_dialogs;
    QString m_dataFolder;
    bool m_usDates = false;
    QList<activity::HistoryFile> m_files;
    std::optional<activity::ActivitySummary> m_medium;
    QString m_mediumName;
    activity::ActivitySummary m_summary; // of the data chosen
    std::optional<platform::Failure> m_readFailure;
};

// The maker the charts module exports (chartsMakerSymbol); programs that
// link the screen in call it directly.
extern "C" Q_DECL_EXPORT ChartsScreen *orvaneMakeChartsScreen(const Registry &registry,
                                                              platform::Dialogs &dialogs,
                                                              const QString &dataFolder);
