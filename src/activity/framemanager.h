#pragma once

#include <QGroupBox>

class QPushButton;

// The manager screen: activity data read from manager media.
class FrameManager : public QGroupBox
{
    Q_OBJECT
public:
    explicit FrameManager(QWidget *parent = nullptr);

    QPushButton *cmdBack; // member 0 of the main window's back-button group
};
