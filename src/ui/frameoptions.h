#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The main menu: one button for each operation.
class FrameOptions : public QWidget
{
    Q_OBJECT
public:
    explicit FrameOptions(QWidget *parent = nullptr);

    QLabel *LabelMainTitle;
    QPushButton *cmdSetup;
    QPushButton *cmdMgr;
    QPushButton *cmdOp;
    QPushButton *cmdAdmin;
    QPushButton *cmdCharts;
    // The about panel: a notice, a web address and a telephone line, which
    // an installation's language file fills in.
    QLabel *Label7;
    QLabel *Label1;
    QLabel *Label6;
};
